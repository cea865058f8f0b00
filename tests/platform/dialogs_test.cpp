#include "platform/dialogs.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog_ui.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "support/dialog_events.h"
#include "support/test_support.h"

namespace {

using orvtest::ReadHostFile;
using orvtest::ScopedTempFolder;
using orvtest::WriteHostFile;
namespace pt = plat::testing;

TEST(Dialog, HeadlessRunUsesScriptedBoxes) {
    // The test environment has ORV_HEADLESS set; a desktop box here would hang.
    EXPECT_EQ(plat::CurrentDialogBackend(), plat::DialogBackend::Scripted);
}

class DialogScripted : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ORV_DIALOG_SCRIPT");
        unsetenv("ORV_DIALOG_TRANSCRIPT");
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
    void TearDown() override {
        unsetenv("ORV_DIALOG_SCRIPT");
        unsetenv("ORV_DIALOG_TRANSCRIPT");
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
};

TEST_F(DialogScripted, UnscriptedBoxTakesItsDefaultButton) {
    const std::pair<uint32_t, int> cases[] = {
        {plat::kMbOk, plat::kIdOk},
        {plat::kMbOkCancel | plat::kMbIconError, plat::kIdOk},
        {plat::kMbAbortRetryIgnore, plat::kIdAbort},
        {plat::kMbYesNoCancel | plat::kMbIconQuestion, plat::kIdYes},
        {plat::kMbYesNo | plat::kMbIconInformation, plat::kIdYes},
        {plat::kMbRetryCancel | plat::kMbIconWarning, plat::kIdRetry},
        {0xF, plat::kIdOk},  // buttons we do not know: a lone OK
        // The type may name another default.
        {plat::kMbYesNo | plat::kMbDefButton2, plat::kIdNo},
        {plat::kMbYesNoCancel | plat::kMbDefButton3, plat::kIdCancel},
        {plat::kMbAbortRetryIgnore | plat::kMbDefButton2, plat::kIdRetry},
        {plat::kMbOk | plat::kMbDefButton2, plat::kIdOk},  // no second button: the first
    };
    for (const auto& [type, answer] : cases) EXPECT_EQ(plat::ShowMessageBox("t", "c", type), answer) << type;
}

TEST_F(DialogScripted, ScriptedAnswersComeInOrderAndAreRecorded) {
    pt::ScriptDialogAnswer("msgbox", plat::kIdNo);
    pt::ScriptDialogAnswer("filebox", 42);  // another kind: not for message boxes
    pt::ScriptDialogAnswer("msgbox", plat::kIdCancel);

    EXPECT_EQ(plat::ShowMessageBox("保存しますか？", "確認", plat::kMbYesNoCancel), plat::kIdNo);
    EXPECT_EQ(plat::ShowMessageBox("二つ目", "確認", plat::kMbYesNoCancel), plat::kIdCancel);
    EXPECT_EQ(plat::ShowMessageBox("三つ目", "確認", plat::kMbYesNoCancel), plat::kIdYes);

    const auto log = pt::DialogTranscript();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, "msgbox");
    EXPECT_EQ(log[0].caption, "確認");
    EXPECT_EQ(log[0].text, "保存しますか？");
    EXPECT_EQ(log[0].answer, plat::kIdNo);
    EXPECT_EQ(log[1].answer, plat::kIdCancel);
    EXPECT_EQ(log[2].answer, plat::kIdYes);

    pt::ClearDialogTranscript();
    EXPECT_TRUE(pt::DialogTranscript().empty());
    pt::ClearDialogScript();
    EXPECT_EQ(plat::ShowMessageBox("t", "c", plat::kMbRetryCancel), plat::kIdRetry);
}

TEST_F(DialogScripted, TranscriptFileGetsOneLinePerBox) {
    ScopedTempFolder temp;
    const std::string file = temp.host() + "/transcript.txt";
    setenv("ORV_DIALOG_TRANSCRIPT", file.c_str(), 1);
    pt::ScriptDialogAnswer("msgbox", plat::kIdIgnore);
    plat::ShowMessageBox("一行目\r\n二行目\n三\tend", "エラー", plat::kMbAbortRetryIgnore | plat::kMbIconError);
    plat::ShowMessageBox("", "", plat::kMbOk);
    EXPECT_EQ(ReadHostFile(file),
              "msgbox\tエラー\t一行目\\n二行目\\n三\\tend\t5\n"
              "msgbox\t\t\t1\n");
}

TEST_F(DialogScripted, ScriptFileIsReadAheadOfAnswersGivenInCode) {
    ScopedTempFolder temp;
    const std::string file = temp.host() + "/script.txt";
    WriteHostFile(file,
                  "msgbox no\n"
                  "  msgbox\t 7  \n"
                  "msgbox maybe\n"       // unknown word
                  "broken\n"             // no answer
                  "msgbox yes extra\n"   // too many words
                  "msgbox 3x\n"          // not a number
                  "\n"
                  "other retry\n"        // another kind
                  "msgbox CANCEL\r\n");
    setenv("ORV_DIALOG_SCRIPT", file.c_str(), 1);
    pt::ClearDialogScript();
    pt::ScriptDialogAnswer("msgbox", plat::kIdRetry);

    std::vector<int> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(plat::ShowMessageBox("t", "c", plat::kMbOk));
    EXPECT_EQ(answers, (std::vector<int>{plat::kIdNo, 7, plat::kIdCancel, plat::kIdRetry, plat::kIdOk}));

    // Read once: the same script file does not refill the answers.
    EXPECT_EQ(plat::ShowMessageBox("t", "c", plat::kMbOk), plat::kIdOk);
}

TEST_F(DialogScripted, MissingScriptFileLeavesDefaults) {
    setenv("ORV_DIALOG_SCRIPT", "/nonexistent/orv-script.txt", 1);
    pt::ClearDialogScript();
    EXPECT_EQ(plat::ShowMessageBox("t", "c", plat::kMbYesNo), plat::kIdYes);
}

TEST_F(DialogScripted, BoxesFromManyThreadsEachTakeOneAnswer) {
    for (int i = 0; i < 1000; ++i) pt::ScriptDialogAnswer("msgbox", plat::kIdNo);
    std::vector<std::thread> threads;
    std::vector<int> noCount(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i)
                if (plat::ShowMessageBox("t", "c", plat::kMbYesNo) == plat::kIdNo) ++noCount[t];
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(noCount[0] + noCount[1] + noCount[2] + noCount[3], 1000);
    EXPECT_EQ(pt::DialogTranscript().size(), 2000u);
}

// ---- a box the desktop cannot show ----

using namespace orvtest::dialog_events;

std::vector<std::string> g_reported;
void Collect(const char* line) { g_reported.push_back(line); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The desktop's box fails as it does on an X server without the core fonts
// it is drawn with. The test's desktop shows nothing, so the layer's own box
// is worked by the test's events or the script, as a dialog is headless.
class DesktopBoxFails : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ORV_DIALOG_SCRIPT");
        unsetenv("ORV_DIALOG_TRANSCRIPT");
        plat::SetDialogBackend(plat::DialogBackend::Desktop);
        pt::FailDesktopBoxes(true);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        g_reported.clear();
        plat::SetBoxReport(Collect);
    }
    void TearDown() override {
        plat::SetBoxReport(nullptr);
        plat::SetDialogKeyHook(nullptr);
        pt::FailDialogWindows(false);
        pt::FailDesktopBoxes(false);
        pt::GiveX11BoxFonts(std::nullopt);
        pt::KeepDialogPictures(false);
        pt::UseFixedPatternGlyphs(false);
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
    }
};

TEST_F(DesktopBoxFails, TheLayerDrawsTheBoxAndItsKeysAnswerIt) {
    struct Case {
        uint32_t type;
        std::vector<E> events;  // or, when none, a scripted answer
        int scripted;
        int answer;
    };
    const Case cases[] = {
        {plat::kMbYesNo | plat::kMbIconQuestion, {Key(plat::kVkReturn)}, 0, plat::kIdYes},
        {plat::kMbYesNo, {Key(plat::kVkTab), Key(plat::kVkReturn)}, 0, plat::kIdNo},
        {plat::kMbYesNo | plat::kMbDefButton2, {Key(plat::kVkReturn)}, 0, plat::kIdNo},
        // Escape answers no box that has neither Cancel nor a lone OK.
        {plat::kMbYesNo, {Key(plat::kVkEscape), Key(plat::kVkTab), Key(plat::kVkSpace)}, 0, plat::kIdNo},
        {plat::kMbOkCancel | plat::kMbIconError, {Key(plat::kVkEscape)}, 0, plat::kIdCancel},
        {plat::kMbOk, {Key(plat::kVkEscape)}, 0, plat::kIdOk},
        {plat::kMbYesNoCancel, {Close()}, 0, plat::kIdCancel},
        {plat::kMbAbortRetryIgnore, {Click(plat::kIdIgnore)}, 0, plat::kIdIgnore},
        // Answers scripted as for the desktop's box, by word or by number.
        {plat::kMbYesNo, {}, plat::kIdNo, plat::kIdNo},
        {plat::kMbRetryCancel, {}, plat::kIdCancel, plat::kIdCancel},
    };
    for (const Case& c : cases) {
        if (c.events.empty())
            pt::ScriptDialogAnswer("msgbox", c.scripted);
        else
            pt::QueueDialogEvents("msgbox", c.events);
        EXPECT_EQ(plat::ShowMessageBox("データがありません\n作りますか？", "確認", c.type), c.answer) << c.type;
    }
    const auto log = pt::DialogTranscript();
    ASSERT_EQ(log.size(), std::size(cases));
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].kind, "msgbox");
        EXPECT_EQ(log[i].caption, "確認");
        EXPECT_EQ(log[i].text, "データがありません\n作りますか？");
        EXPECT_EQ(log[i].answer, cases[i].answer) << i;
    }
    // Why the desktop could not show them is reported once.
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0],
              "Message boxes: the player draws them itself, in its window or in a window of their own, as the "
              "desktop cannot show its own: made to fail by a test");
}

TEST_F(DesktopBoxFails, TheBoxShowsItsCaptionTextAndButtons) {
    pt::UseFixedPatternGlyphs(true);
    pt::KeepDialogPictures(true);
    pt::QueueDialogEvents("msgbox", {Key(plat::kVkReturn)});
    plat::ShowMessageBox("一行目\n二行目", "見出し", plat::kMbYesNoCancel);
    const std::map<int, std::string> texts = pt::LastDialogTexts();
    EXPECT_EQ(texts.at(-1), "見出し");
    EXPECT_EQ(texts.at(plat::kIdYes), "Yes");
    EXPECT_EQ(texts.at(plat::kIdNo), "No");
    EXPECT_EQ(texts.at(plat::kIdCancel), "Cancel");
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    ASSERT_TRUE(pt::LastDialogPicture(&argb, &w, &h));
    ASSERT_GT(w, 3 * 75);  // three buttons side by side
    auto at = [&](int x, int y) { return argb[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(4, 4), 0xFF0A246Au) << "the title bar";
    // Two lines of text under the title, then the buttons, both inked.
    int ox = 0, oy = 0;
    plat::DialogClientOffset(true, &ox, &oy);
    auto inkIn = [&](int top, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = ox; x < w - 3; ++x) ink += at(x, y) == 0xFF000000u;
        return ink;
    };
    EXPECT_GT(inkIn(oy + 12, oy + 28), 3) << "the first line";
    EXPECT_GT(inkIn(oy + 28, oy + 44), 3) << "the second line";
    EXPECT_GT(inkIn(oy + 60, h - 3), 30) << "the buttons";
}

std::atomic<std::thread::id> g_keysTakenOn;

// Another thread's box is drawn by the thread that opened the game window
// (here headless, so nothing opens), the only one that may draw in it,
// while the asking thread waits.
TEST_F(DesktopBoxFails, AnotherThreadsBoxIsDrawnByTheWindowsThread) {
    ASSERT_TRUE(plat::OpenFrameWindow("game", 640, 480, false));
    const plat::WindowHandle window = plat::CreateMessageWindow();
    plat::SetDialogKeyHook([](plat::DialogHandle, int, bool, bool) {
        g_keysTakenOn = std::this_thread::get_id();
        return false;
    });
    pt::QueueDialogEvents("msgbox", {Key(plat::kVkTab), Key(plat::kVkReturn)});
    std::atomic<int> answer{0};
    std::thread asker([&answer] { answer = plat::ShowMessageBox("続けますか？", "確認", plat::kMbYesNo); });
    // The window's loop serves it; a box never shown would end the wait.
    for (int pass = 0; pass < 20000 && answer == 0; ++pass) {
        plat::PumpDesktopEvents(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (answer == 0) plat::CloseFrameWindow();  // gives the box back unshown
    asker.join();
    plat::CloseFrameWindow();
    plat::DestroyMessageWindow(window);
    EXPECT_EQ(answer, plat::kIdNo);
    EXPECT_EQ(g_keysTakenOn.load(), std::this_thread::get_id());
}

// ---- the dialogs' own loop on the desktop ----

// What SDL queues as each dialog first shows: per dialog, in order, events
// whose window (0) is the one the dialog shows in.
std::vector<std::vector<SDL_Event>> g_atShow;

void QueueAtShow(uint32_t windowId) {
    if (g_atShow.empty()) return;
    for (SDL_Event e : g_atShow.front()) {
        if (e.type == SDL_WINDOWEVENT && !e.window.windowID) e.window.windowID = windowId;
        SDL_PushEvent(&e);
    }
    g_atShow.erase(g_atShow.begin());
}

SDL_Event WindowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    return e;
}

SDL_Event Pressed(SDL_Keycode sym, SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
}

// The player's own boxes, run by the desktop loop of the layer's dialogs
// on SDL's dummy driver, fed SDL's events.
class DialogLoop : public DesktopBoxFails {
protected:
    void SetUp() override {
        DesktopBoxFails::SetUp();
        g_atShow.clear();
        pt::ShowDialogsOnUnseenDesktop(QueueAtShow);
    }
    void TearDown() override {
        pt::ShowDialogsOnUnseenDesktop(nullptr);
        g_atShow.clear();
        DesktopBoxFails::TearDown();
    }
    orvtest::ScopedRunMode m_mode{nullptr, "dummy"};
};

// Two presses of the close button before the box over the game took the
// first are one: the box ends and no close is left over for the game,
// whose quit question (or, on the title, its end) would follow.
TEST_F(DialogLoop, ClosesThatCameWhileABoxWasUpAreAllItsOwn) {
    ASSERT_TRUE(plat::OpenFrameWindow("game", 640, 480, false));
    const plat::WindowHandle window = plat::CreateMessageWindow();
    plat::PumpDesktopEvents(window);
    g_atShow = {{WindowClose(), WindowClose()}};
    EXPECT_EQ(plat::ShowMessageBox("続けますか？", "確認", plat::kMbOkCancel), plat::kIdCancel);
    plat::PumpDesktopEvents(window);
    plat::Message m;
    int closes = 0;
    while (plat::PeekWindowMessage(window, m)) closes += m.id == plat::kWmClose;
    EXPECT_EQ(closes, 0);
    plat::DestroyMessageWindow(window);
    plat::CloseFrameWindow();
}

// Before the game window, a box shows in a window of its own, the only one
// SDL has: its close comes as that window's close and then as SDL's quit
// event, which stays queued once the box has ended. The next box is not
// closed by it: it waits for its own answer.
TEST_F(DialogLoop, SDLsQuitAfterTheCloseOfItsLastWindowClosesNoLaterBox) {
    // The player holds the display from its start to its end.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    g_atShow = {{WindowClose(), quit},
                {Pressed(SDLK_RETURN, SDL_SCANCODE_RETURN, true), Pressed(SDLK_RETURN, SDL_SCANCODE_RETURN, false)}};
    EXPECT_EQ(plat::ShowMessageBox("一つ目", "確認", plat::kMbOkCancel), plat::kIdCancel);
    EXPECT_EQ(plat::ShowMessageBox("二つ目", "確認", plat::kMbOkCancel), plat::kIdOk);
    EXPECT_TRUE(g_atShow.empty());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- a box whose text the desktop's box would show as other letters ----

// The X server's answer as the desktop's box makes its font set: the
// locale's sets in the order the box matches characters to them, and
// whether the server has a face of each at the box's size.
plat::X11BoxFonts Server(std::vector<std::pair<std::string, bool>> sets, const char* locale = "C.UTF-8",
                         const char* codeset = "UTF-8") {
    plat::X11BoxFonts answer;
    answer.display = ":9";
    answer.locale = locale;
    answer.codeset = codeset;
    answer.fontSet = true;
    answer.charsets = std::move(sets);
    return answer;
}

// The sets of a UTF-8 locale, as many as the server has.
std::vector<std::pair<std::string, bool>> Utf8Sets(bool latin2, bool jis, bool ksc, bool gb, bool kana, bool ucs) {
    return {{"ISO8859-1", true}, {"ISO8859-1", true},  {"ISO8859-2", latin2},       {"ISO8859-5", false},
            {"KOI8-R", false},   {"ISO8859-15", true}, {"JISX0208.1983-0", jis},    {"KSC5601.1987-0", ksc},
            {"GB2312.1980-0", gb}, {"JISX0201.1976-0", kana}, {"ISO10646-1", ucs}};
}

// The desktop's box is asked where its fonts draw the whole text (here it
// then fails on purpose, which the report names); elsewhere the player
// draws the box itself and says once why.
TEST_F(DesktopBoxFails, TheDesktopsBoxIsPassedOverWhereItsFontsCannotDrawTheText) {
    const auto latinOnly = Server(Utf8Sets(true, false, false, false, false, false));  // Type1 faces only
    const auto all = Server(Utf8Sets(true, true, true, true, true, true));
    const auto koreanOnly = Server(Utf8Sets(true, false, true, true, true, true));
    const auto noKana = Server(Utf8Sets(true, true, true, true, false, true));
    const auto noKorean = Server(Utf8Sets(true, true, false, true, true, true));
    const auto noUcs = Server(Utf8Sets(true, true, true, true, true, false));
    const auto cLocale = Server({{"ISO8859-1", true}}, "C", "ANSI_X3.4-1968");
    auto noFontSet = latinOnly;
    noFontSet.fontSet = false;
    noFontSet.charsets.clear();
    struct Case {
        const char* text;
        plat::X11BoxFonts server;
        const char* why;  // nullptr: the desktop's box
    };
    const Case cases[] = {
        {"Data missing.\nCreate it?", latinOnly, nullptr},
        {"3×3", latinOnly, nullptr},  // "×" is Latin-1's
        {"終了しますか？\n", latinOnly,
         "the X server at :9 has no face at 12 points of JISX0208.1983-0 (for 「終」 (U+7D42)) in the locale "
         "C.UTF-8 (on Debian the xfonts-base package has such faces, where the server may scale its bitmap faces)"},
        {"終了しますか？\n", all, nullptr},
        {"ﾃﾞｰﾀ", all, nullptr},
        // The box takes the first set that holds a character, whether the
        // server has a face of it or not.
        {"終了しますか？\n", koreanOnly, "has no face at 12 points of JISX0208.1983-0 (for 「終」 (U+7D42))"},
        {"ﾃﾞｰﾀ", noKana, "of JISX0201.1976-0 (for 「ﾃ」 (U+FF83))"},
        {"あ～ん", noKorean, "of KSC5601.1987-0 (for 「～」 (U+FF5E))"},
        {"㈱データ", noUcs, "of ISO10646-1 (for 「㈱」 (U+3231))"},
        {"データ～ﾃﾞｰﾀ", latinOnly,
         "of JISX0208.1983-0 (for 「デ」 (U+30C7)), of KSC5601.1987-0 (for 「～」 (U+FF5E)) nor of "
         "JISX0201.1976-0 (for 「ﾃ」 (U+FF83)) in the locale C.UTF-8 (on Debian the xfonts-base"},
        {"Data missing.", cLocale, nullptr},
        {"終了しますか？", cLocale,
         "the box is drawn in the locale C, whose character set ANSI_X3.4-1968 has no 「終」 (U+7D42); a UTF-8 "
         "locale (C.UTF-8, say) would hold it"},
        {"Data missing.", noFontSet,
         "the X server at :9 has no face for the box's font set (-*-*-medium-r-normal--*-120-*-*-*-*-*-*) in the "
         "locale C.UTF-8"},
    };
    const std::string ownBox =
        "Message boxes: the player draws a box itself, in its window or in a window of its own, where the "
        "desktop's box cannot draw its text: ";
    for (const Case& c : cases) {
        pt::FailDesktopBoxes(true);  // forgets the last case's failure
        pt::GiveX11BoxFonts(c.server);
        g_reported.clear();
        pt::ClearDialogTranscript();
        pt::QueueDialogEvents("msgbox", {Key(plat::kVkReturn)});
        EXPECT_EQ(plat::ShowMessageBox(c.text, "確認", plat::kMbOk), plat::kIdOk) << c.text;
        ASSERT_EQ(g_reported.size(), 1u) << c.text;
        if (!c.why) {
            EXPECT_TRUE(Has(g_reported[0], "made to fail by a test")) << c.text << ": " << g_reported[0];
        } else {
            EXPECT_EQ(g_reported[0].rfind(ownBox, 0), 0u) << c.text << ": " << g_reported[0];
            EXPECT_TRUE(Has(g_reported[0], c.why)) << c.text << ": " << g_reported[0];
        }
        // Either way the player's own box asked the question.
        ASSERT_EQ(pt::DialogTranscript().size(), 1u) << c.text;
        EXPECT_EQ(pt::DialogTranscript()[0].text, c.text);
    }
    // A set of whose faces xfonts-base brings none (a Ukrainian locale's,
    // say) names no package, alone or before a set that it does bring.
    const struct {
        plat::X11BoxFonts server;
        const char* text;
        std::string ending;
    } noPackage[] = {
        {Server({{"ISO8859-1", true}, {"KOI8-U", false}, {"ISO10646-1", true}}), "Дата",
         "has no face at 12 points of KOI8-U (for 「Д」 (U+0414)) in the locale C.UTF-8"},
        {Server({{"ISO8859-1", true}, {"KOI8-U", false}, {"JISX0208.1983-0", false}, {"ISO10646-1", true}}),
         "Дата 終了",
         "has no face at 12 points of KOI8-U (for 「Д」 (U+0414)) nor of JISX0208.1983-0 (for 「終」 (U+7D42)) "
         "in the locale C.UTF-8"},
    };
    for (const auto& c : noPackage) {
        pt::FailDesktopBoxes(true);
        pt::GiveX11BoxFonts(c.server);
        g_reported.clear();
        pt::QueueDialogEvents("msgbox", {Key(plat::kVkReturn)});
        plat::ShowMessageBox(c.text, "確認", plat::kMbOk);
        ASSERT_EQ(g_reported.size(), 1u) << c.text;
        EXPECT_TRUE(g_reported[0].size() >= c.ending.size() &&
                    g_reported[0].compare(g_reported[0].size() - c.ending.size(), c.ending.size(), c.ending) == 0)
            << g_reported[0];
    }
}

// The reason is said once; a later text the box can draw is the desktop's
// again.
TEST_F(DesktopBoxFails, WhyTheDesktopsBoxWasPassedOverIsSaidOnce) {
    pt::GiveX11BoxFonts(Server(Utf8Sets(true, false, false, false, false, false)));
    ::testing::internal::CaptureStderr();
    for (const char* text : {"終了しますか？\n", "データが存在しません！\n"}) {
        pt::QueueDialogEvents("msgbox", {Key(plat::kVkTab), Key(plat::kVkReturn)});
        EXPECT_EQ(plat::ShowMessageBox(text, "終了確認", plat::kMbYesNo), plat::kIdNo);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_TRUE(Has(g_reported[0], "(for 「終」 (U+7D42))")) << g_reported[0];
    EXPECT_TRUE(Has(err, reinterpret_cast<const char*>(u8"player: Message boxes: the player draws a box itself")))
        << err;
    EXPECT_TRUE(Has(err, reinterpret_cast<const char*>(u8"(for 「終」 (U+7D42))"))) << err;
    pt::QueueDialogEvents("msgbox", {Key(plat::kVkReturn)});
    plat::ShowMessageBox("Quit?", "Quit", plat::kMbYesNo);
    ASSERT_EQ(g_reported.size(), 2u);
    EXPECT_TRUE(Has(g_reported[1], "made to fail by a test")) << g_reported[1];
}

// Where no window can show it either, the box takes its default button and
// says so on standard error and in the report.
TEST_F(DesktopBoxFails, ABoxNothingCanShowTakesItsDefaultAndSaysSo) {
    pt::FailDialogWindows(true);
    const std::pair<uint32_t, int> cases[] = {
        {plat::kMbOk, plat::kIdOk},
        {plat::kMbYesNo | plat::kMbIconQuestion, plat::kIdYes},
        {plat::kMbYesNoCancel, plat::kIdYes},
        {plat::kMbRetryCancel | plat::kMbIconWarning, plat::kIdRetry},
        {plat::kMbAbortRetryIgnore, plat::kIdAbort},
        {plat::kMbYesNo | plat::kMbDefButton2, plat::kIdNo},
    };
    for (const auto& [type, answer] : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(plat::ShowMessageBox("t", "c", type), answer) << type;
        EXPECT_TRUE(Has(::testing::internal::GetCapturedStderr(), "answer taken: ")) << type;
    }
    g_reported.clear();
    ::testing::internal::CaptureStderr();
    plat::ShowMessageBox("データがありません\r\n作りますか？\n", "確認", plat::kMbYesNo);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Has(err, reinterpret_cast<const char*>(u8"caption: 確認\n"))) << err;
    EXPECT_TRUE(Has(err, reinterpret_cast<const char*>(u8"text: データがありません\n        作りますか？\n  answer")))
        << err;
    EXPECT_TRUE(Has(err, "answer taken: Yes\n")) << err;
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0],
              "Message box 「確認」 could not be shown (made to fail by a test; nor could the player draw it in a "
              "window): its default answer Yes was taken");
    EXPECT_TRUE(pt::DialogTranscript().empty()) << "not a scripted box";
}

}  // namespace
