// The layer's own dialogs, run the way nobody watches them: fed a test's
// events as the desktop would give them, or acting out scripted answers.
// What the keys, the mouse and text input do to the controls, the key hook
// before all of it, the words of a scripted answer and the transcript, and
// the picture of a dialog.
#include "platform/dialog_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "support/dialog_events.h"

namespace {

namespace pt = plat::testing;
using plat::ItemKind;
using namespace orvtest::dialog_events;

// These numbers serve both as the item ids in Form() and as the values RunModalDialog returns.
// FormProc ends the dialog with the id of the button pressed, and leaving 2 unused keeps Escape's
// command off every item.
enum : int { kOk = 1, kOther = 3, kLabel = 10, kEdit = 11, kAlpha = 12, kBeta = 13, kTick = 14 };

// A form with one of each control; OK ends it with 1, "other" with 3,
// the close with 0. Escape's command (2) names no item and is ignored.
plat::DialogTemplate Form() {
    // Positions and sizes are in dialog units. The picture test turns them into pixels with
    // DialogUnitsToPixelsX/Y, so 160 x 100 here becomes the client area it measures.
    plat::DialogTemplate t;
    t.kind = "form";
    t.title = "題名";
    t.width = 160;
    t.height = 100;
    // Each item gives id, kind, x, y, width, height, text, a flag and a name. The name is the word
    // a scripted answer uses to click it, as in "beta tick". The label and the edit have no name,
    // so words that match no name are typed into the edit.
    t.items = {
        {kLabel, ItemKind::Label, 4, 4, 150, 10, "ラベル", false, ""},
        {kEdit, ItemKind::Edit, 4, 16, 150, 14, "", false, ""},
        {kAlpha, ItemKind::Radio, 4, 34, 70, 12, "alpha", true, "alpha"},
        {kBeta, ItemKind::Radio, 80, 34, 70, 12, "beta", false, "beta"},
        {kTick, ItemKind::Check, 4, 50, 150, 12, "tick", false, "tick"},
        {kOk, ItemKind::DefaultButton, 4, 70, 60, 16, "OK", false, "ok"},
        {kOther, ItemKind::Button, 80, 70, 60, 16, "other", false, "other"},
    };
    return t;
}

// Holds one "id:note" string per WM_COMMAND, in arrival order. Each test clears it before
// comparing.
std::vector<std::string> g_log;

// On init, alpha is checked, so every run starts with alpha chosen unless the events change it. A
// close ends the dialog with 0. Handled messages return 1, and any other message returns 0.
intptr_t FormProc(plat::DialogHandle d, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
    case plat::kWmInitDialog: plat::CheckDialogButton(d, kAlpha, 1); return 1;
    case plat::kWmClose: plat::EndDialog(d, 0); return 1;
    case plat::kWmCommand: {
        // The low 16 bits of wParam carry the item id and the high bits the note. For example,
        // wParam (1024 << 16) | 11 is logged as "11:1024".
        const int id = static_cast<int>(wParam & 0xFFFF), note = static_cast<int>(wParam >> 16);
        g_log.push_back(std::to_string(id) + ":" + std::to_string(note));
        // Only OK and "other" end the dialog. Any other command is logged, and the dialog stays
        // open.
        if (id == kOk || id == kOther) plat::EndDialog(d, id);
        return 1;
    }
    default: return 0;
    }
}

// What a dialog was left holding as it ended.
struct Left {
    // -1 until Run stores RunModalDialog's result. The other fields are filled in as the dialog is
    // destroyed.
    int result = -1;
    std::string text;
    int alpha = 0, beta = 0, tick = 0;
};
Left g_left;

// Reads the controls on WM_DESTROY, while the items still exist, and leaves everything else to
// FormProc. A test can therefore see the edit text and button states after RunModalDialog has
// returned.
intptr_t RecordingProc(plat::DialogHandle d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == plat::kWmDestroy) {
        g_left.text = plat::GetDialogItemText(d, kEdit);
        g_left.alpha = plat::IsDialogButtonChecked(d, kAlpha);
        g_left.beta = plat::IsDialogButtonChecked(d, kBeta);
        g_left.tick = plat::IsDialogButtonChecked(d, kTick);
        return 1;
    }
    return FormProc(d, message, wParam, lParam);
}

// Every test runs on the scripted backend, so no desktop window opens. SetUp empties the script,
// the transcript, g_log and g_left so that nothing carries over from an earlier test.
class DialogUi : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        g_log.clear();
        g_left = Left();
    }
    void TearDown() override {
        // Dropping the hook here keeps one test's key hook from seeing the next test's keys.
        plat::SetDialogKeyHook(nullptr);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        pt::KeepDialogPictures(false);
    }
    // Queues the events for dialogs of kind "form", then runs the form. A dialog still open once
    // the events are spent is closed, so an empty list gives 0. Run returns a copy of g_left.
    static Left Run(std::vector<E> events) {
        pt::QueueDialogEvents("form", std::move(events));
        g_left.result = plat::RunModalDialog(Form(), RecordingProc);
        return g_left;
    }
};

// Turns a u8 literal into a std::string of the same UTF-8 bytes for ScriptDialogText.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST_F(DialogUi, KeysAndClicksWorkTheControls) {
    using plat::kVkDown;
    using plat::kVkReturn;
    using plat::kVkSpace;
    using plat::kVkTab;
    // The focus order is edit, radios, tick, OK, "other", and the label is skipped. Four Tabs
    // reach "other", and one Shift+Tab wraps back to it. From alpha, three Downs go beta, alpha,
    // beta, ending on beta.
    const struct Case {
        const char* what;
        std::vector<E> events;
        int result;
        int alpha, beta, tick;
    } cases[] = {
        {"Enter presses the default button", {Key(kVkReturn)}, kOk, 1, 0, 0},
        // The focus starts in the edit box; the radios are one stop.
        {"Tab to the other button, Enter presses it", {Key(kVkTab), Key(kVkTab), Key(kVkTab), Key(kVkTab),
                                                        Key(kVkReturn)}, kOther, 1, 0, 0},
        {"Shift+Tab goes back round", {Key(kVkTab, true), Key(kVkReturn)}, kOther, 1, 0, 0},
        {"space ticks the box with the focus", {Key(kVkTab), Key(kVkTab), Key(kVkSpace), Key(kVkReturn)}, kOk, 1, 0,
         1},
        {"an arrow moves the radio choice and wraps", {Key(kVkTab), Key(kVkDown), Key(kVkDown), Key(kVkDown),
                                                       Key(kVkReturn)}, kOk, 0, 1, 0},
        {"clicks", {Click(kBeta), Click(kTick), Click(kTick), Click(kTick), Click(kOther)}, kOther, 0, 1, 1},
        // Escape's command names no item here: the dialog stays.
        {"Escape alone, then closed", {Key(plat::kVkEscape), Close()}, 0, 1, 0, 0},
        {"left open: closed", {}, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const Left left = Run(c.events);
        EXPECT_EQ(left.result, c.result) << c.what;
        EXPECT_EQ(left.alpha, c.alpha) << c.what;
        EXPECT_EQ(left.beta, c.beta) << c.what;
        EXPECT_EQ(left.tick, c.tick) << c.what;
    }
}

// Left, Delete and Backspace move over a double-byte character as one unit. Two Shift+Lefts after
// "表示" select both characters, and typing "x" replaces them.
TEST_F(DialogUi, AnEditBoxKeepsItsCharactersWhole) {
    using plat::kVkBack;
    using plat::kVkDelete;
    using plat::kVkHome;
    using plat::kVkLeft;
    using plat::kVkRight;
    const struct Case {
        const char* what;
        std::vector<E> events;
        const char* text;
    } cases[] = {
        {"typed", {Text(u8"aあb")}, "aあb"},
        {"Backspace takes the double-byte character whole", {Text(u8"aあb"), Key(kVkLeft), Key(kVkBack)}, "ab"},
        {"Delete too", {Text(u8"aあb"), Key(kVkHome), Key(kVkRight), Key(kVkDelete)}, "ab"},
        {"a selection is replaced", {Text(u8"表示"), Key(kVkLeft, true), Key(kVkLeft, true), Text(u8"x")}, "x"},
        {"a character Shift-JIS lacks is refused", {Text(u8"x😀y")}, "xy"},
    };
    for (const Case& c : cases) {
        const Left left = Run(c.events);
        EXPECT_EQ(left.text, c.text) << c.what;
    }
    // Every change of the text is told to the procedure.
    g_log.clear();
    Run({Text(u8"ab"), Key(kVkBack)});
    // There are three notes: one for each typed character and one for the Backspace.
    EXPECT_EQ(g_log, (std::vector<std::string>{"11:1024", "11:1024", "11:1024"}));
}

TEST_F(DialogUi, WhileTheInputMethodComposesEnterAndEscapeAreItsOwn) {
    // While "かん" is still being composed, the input method takes Enter and Escape. Only the
    // committed "漢" and the final Enter reach the dialog.
    const Left left = Run({Compose(u8"かん"), Key(plat::kVkReturn), Key(plat::kVkEscape), Text(u8"漢"),
                           Key(plat::kVkReturn)});
    EXPECT_EQ(left.result, kOk);
    EXPECT_EQ(left.text, "漢");
    EXPECT_EQ(g_log, (std::vector<std::string>{"11:1024", "1:0"})) << "neither Enter nor Escape came through";
}

// The hook sees each key before the dialog, down and up, with the dialog
// that has the keys.
std::vector<std::string> g_hooked;
// Records the key, "v" for down or "^" for up, "c" while composing, and "!" if the dialog passed
// in is not the active one. Returning true swallows the key, and only Enter is swallowed.
bool SwallowEnter(plat::DialogHandle active, int vk, bool down, bool composing) {
    g_hooked.push_back(std::to_string(vk) + (down ? "v" : "^") + (composing ? "c" : "") +
                       (plat::ActiveDialog() == active ? "" : "!"));
    return vk == plat::kVkReturn;
}

TEST_F(DialogUi, TheKeyHookSeesEveryKeyFirstAndMaySwallowIt) {
    g_hooked.clear();
    plat::SetDialogKeyHook(SwallowEnter);
    const Left left = Run({Key(plat::kVkReturn), Compose(u8"a"), Key(plat::kVkTab), Close()});
    EXPECT_EQ(left.result, 0) << "Enter never reached the dialog";
    // Both halves of Enter (13) were swallowed. Tab (9) came while "a" was still being composed,
    // so it is marked "c". Close is not a key, so the hook never sees it.
    EXPECT_EQ(g_hooked, (std::vector<std::string>{"13v", "13^", "9vc", "9^c"}));
}

// The cases show what the transcript records: the edit's text, then the names of the checked
// buttons. After the words, Enter presses the default unless a word already ended the dialog.
TEST_F(DialogUi, ScriptedAnswersAreActedOutWordByWord) {
    const struct Case {
        const char* what;
        std::vector<std::string> answers;  // UTF-8
        int result;
        const char* transcript;
    } cases[] = {
        {"named items, then Enter", {"beta tick"}, kOk, "beta tick"},
        {"words to type, a blank between; quoted text typed as it stands",
         {U8(u8"名前 two \"beta close\"")}, kOk, "名前 two beta close alpha"},
        {"a button named", {"other"}, kOther, "alpha"},
        {"close", {"close"}, 0, "alpha"},
        // Escape's command is ignored here; Enter follows.
        {"keys", {"escape"}, kOk, "alpha"},
        {"no answer: the template's default", {}, kOk, "alpha"},
    };
    for (const Case& c : cases) {
        for (const std::string& a : c.answers) pt::ScriptDialogText("form", a);
        // Clearing the transcript here means only this run's entry is counted. ClearDialogScript
        // below stops unused answers from reaching the next case.
        pt::ClearDialogTranscript();
        EXPECT_EQ(plat::RunModalDialog(Form(), FormProc), c.result) << c.what;
        const auto log = pt::DialogTranscript();
        ASSERT_EQ(log.size(), 1u) << c.what;
        EXPECT_EQ(log[0].kind, "form");
        EXPECT_EQ(log[0].caption, "題名");
        EXPECT_EQ(log[0].text, c.transcript) << c.what;
        EXPECT_EQ(log[0].answer, c.result) << c.what;
        pt::ClearDialogScript();
    }
}

// A dialog that refuses its first answer takes the next one; without
// another it is closed.
intptr_t RefusingProc(plat::DialogHandle d, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // While the edit holds "no", OK empties it and is answered without ending the dialog. The next
    // scripted answer is then acted out. With no answer left, the dialog is closed and returns 0.
    if (message == plat::kWmCommand && (wParam & 0xFFFF) == kOk &&
        plat::GetDialogItemText(d, kEdit).find("no") != std::string::npos) {
        plat::SetDialogItemText(d, kEdit, "");
        return 1;
    }
    return FormProc(d, message, wParam, lParam);
}

TEST_F(DialogUi, AnAnswerLeftOpenTakesTheNextOrIsClosed) {
    pt::ScriptDialogText("form", "no");
    pt::ScriptDialogText("form", "yes");
    EXPECT_EQ(plat::RunModalDialog(Form(), RefusingProc), kOk);
    pt::ScriptDialogText("form", "no");
    EXPECT_EQ(plat::RunModalDialog(Form(), RefusingProc), 0);
    const auto log = pt::DialogTranscript();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "yes alpha");
    // Only the accepted answer's text is written to the transcript. Each run still adds exactly
    // one entry.
    EXPECT_EQ(log[1].answer, 0);
}

TEST_F(DialogUi, TheDialogsPictureShowsItsControls) {
    pt::UseFixedPatternGlyphs(true);
    pt::KeepDialogPictures(true);
    auto picture = [](std::vector<E> events, std::vector<uint32_t>* argb, int* w, int* h) {
        pt::QueueDialogEvents("form", std::move(events));
        plat::RunModalDialog(Form(), FormProc);
        ASSERT_TRUE(pt::LastDialogPicture(argb, w, h));
    };
    std::vector<uint32_t> plain, ticked;
    int w = 0, h = 0;
    picture({Close()}, &plain, &w, &h);
    int outerW = 0, outerH = 0, ox = 0, oy = 0;
    // The picture covers the whole outer box. Its size must equal the outer size computed for a
    // 160 x 100 dialog-unit client area, and (ox, oy) is where that client area starts within the
    // picture.
    plat::DialogOuterSize(plat::DialogUnitsToPixelsX(160), plat::DialogUnitsToPixelsY(100), true, &outerW, &outerH);
    plat::DialogClientOffset(true, &ox, &oy);
    EXPECT_EQ(w, outerW);
    EXPECT_EQ(h, outerH);
    // Pixels are stored row-major. This lambda copies w from the first picture, which is valid
    // because both runs draw the same form at the same size.
    auto at = [w](const std::vector<uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(plain, 4, 4), 0xFF0A246Au) << "the title bar";
    EXPECT_EQ(at(plain, w / 2, oy + 2), 0xFFD4D0C8u) << "the face of the client area";
    // The box of the check mark: white, and inked once ticked.
    const int boxX = ox + plat::DialogUnitsToPixelsX(4), boxY = oy + plat::DialogUnitsToPixelsY(50);
    picture({Click(kTick), Close()}, &ticked, &w, &h);
    int inkPlain = 0, inkTicked = 0;
    // Counts black pixels over the 13-pixel-wide box at the tick's position, (4, 50) in dialog
    // units. The unticked box must have none and the ticked box more than 10.
    for (int y = 0; y < plat::DialogUnitsToPixelsY(12); ++y)
        for (int x = 0; x < 13; ++x) {
            inkPlain += at(plain, boxX + x, boxY + y) == 0xFF000000u;
            inkTicked += at(ticked, boxX + x, boxY + y) == 0xFF000000u;
        }
    EXPECT_EQ(inkPlain, 0);
    EXPECT_GT(inkTicked, 10);
    // TearDown resets KeepDialogPictures but not the fixed glyphs, so this test turns them off
    // itself.
    pt::UseFixedPatternGlyphs(false);
}

}  // namespace
