// The program's dialogs, run headless: the start-up question and its
// "user_data\Boot.dat", the name dialog's limits, the file requests the
// main window serves with the file dialogs, the keyboard hook, and what
// the framework's dialogs rely on of it.
#include "app/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/keyboard_hook.h"
#include "app/main_window.h"
#include "app/requests.h"
#include "core/record.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "project/option.h"
#include "project/chara_def.h"
#include "project/path_table.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "support/logged_test.h"
#include "support/stage_file.h"

namespace {

namespace pt = plat::testing;
using E = pt::DialogEvent;
using orvtest::Hex;
using orvtest::ReadHostFile;
using orvtest::WriteHostFile;

// Reinterprets the bytes of a char8_t literal as a plain std::string without converting them, so
// u8 text can be stored in a DialogEvent and compared with the program's strings.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Sets only the key code and leaves kind at its default, which these tests use as a key stroke
// sent to the dialog.
E Key(int vk) {
    E e;
    e.vk = vk;
    return e;
}
// Committed text, as typed or as an input method commits it. The name cases show that one such
// event may carry more characters than the dialog keeps.
E Text(const char8_t* utf8) {
    E e;
    e.kind = E::Text;
    e.text = U8(utf8);
    return e;
}
// Text the input method is still composing. While composition is open, Enter belongs to the input
// method and does not end the dialog.
E Compose(const char8_t* utf8) {
    E e;
    e.kind = E::Compose;
    e.text = U8(utf8);
    return e;
}
// Closes the dialog without an answer. In the name cases this leaves the stored name unchanged.
E Close() {
    E e;
    e.kind = E::Close;
    return e;
}

// Each test starts with the window group, main window and boot data built fresh, and with the
// scripted dialog backend empty.
class DialogsTest : public orvtest::LoggedTest {
protected:
    // The window group is built before the main window, which the group later holds. Dialogs
    // answer from the script, so its queue and transcript are cleared and no earlier test leaks
    // into this one. The replay folder exists up front because the replay dialogs offer it.
    void SetUp() override {
        LoggedTest::SetUp();
        g_WindowGroupObject.Build();
        g_MainWndObject.Build();
        g_BootDataObject.Build();
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        std::filesystem::create_directories("user_data/rpl4");
        // MainWndProc and ClosePosted both work on the fixture's window, so the main window object
        // is given that handle.
        g_MainWnd.m_hWnd = window;
    }
    // Releases objects in the reverse order of SetUp. It also unhooks the keyboard and stops
    // keeping dialog pictures in case a test left either on.
    void TearDown() override {
        pt::ClearDialogScript();
        pt::ClearDialogTranscript();
        pt::KeepDialogPictures(false);
        UnhookKeyboard();
        g_BootDataObject.Release();
        g_MainWndObject.Release();
        g_WindowGroupObject.Release();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }
    // Flattens each dialog record as kind:text:answer so that a whole sequence can be compared at
    // once, e.g. "startup:direct3d:1".
    static std::vector<std::string> Transcript() {
        std::vector<std::string> lines;
        for (const pt::DialogRecord& r : pt::DialogTranscript())
            lines.push_back(r.kind + ":" + r.text + ":" + std::to_string(r.answer));
        return lines;
    }
    // Drains every pending message of the window and reports whether any of them was a close. The
    // loop keeps peeking after a close is found, so the queue is empty afterwards.
    bool ClosePosted() {
        plat::Message m;
        bool closed = false;
        while (plat::PeekWindowMessage(window, m)) closed = closed || m.id == plat::kWmClose;
        return closed;
    }
};

// ---- the start-up question ----

std::string BootBytes(int32_t version, int32_t mode, int32_t noAsk) {
    // Writes v as four little-endian bytes, byte i being v shifted right by 8*i. For example, 258
    // gives 02 01 00 00. The cast through uint32_t turns -1 into four FF bytes.
    auto i32 = [](int32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
        return b;
    };
    // Five words make 20 bytes. The short cases below cut this at 4, 10 and 16 bytes: after the
    // version word, inside the drawing-mode word, and before the last word.
    return i32(version) + i32(2) + i32(mode) + i32(noAsk) + i32(0);
}

// A Direct3D setting of 2 means the question is asked. The scripted answer ticks DirectDraw and
// "do not ask", and the dialog's answer of 1 is recorded in the transcript.
TEST_F(DialogsTest, TheDrawingModeChosenIsStoredInBootDatAndAskedNoMore) {
    g_SystemIni.Direct3D = 2;
    pt::ScriptDialogText("startup", "directdraw noask");
    ASSERT_TRUE(AskDrawingMode());
    EXPECT_EQ(g_SystemIni.Direct3D, 0);
    // Version 901, two fields, DirectDraw (0), do not ask (1), no strings.
    EXPECT_EQ(Hex(ReadHostFile("user_data/Boot.dat")), Hex(BootBytes(901, 0, 1)));
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"startup:directdraw noask:1"}));

    // The next start takes the stored choice without a word.
    g_SystemIni.Direct3D = 2;
    ASSERT_TRUE(AskDrawingMode());
    EXPECT_EQ(g_SystemIni.Direct3D, 0);
    // The transcript still holds one record, so the second call read Boot.dat and showed no
    // dialog.
    EXPECT_EQ(pt::DialogTranscript().size(), 1u);
    // A setting of 0 or 1 is taken as it is.
    g_SystemIni.Direct3D = 1;
    ASSERT_TRUE(AskDrawingMode());
    EXPECT_EQ(g_SystemIni.Direct3D, 1);
}

// With no script the dialog is unanswered, which counts as Start with what it shows. A setting of
// 3 shows Direct3D with "ask again", which is what Boot.dat stores.
TEST_F(DialogsTest, StartTakesTheChoiceShownAndCancelEndsWithoutAFile) {
    g_SystemIni.Direct3D = 3;
    ASSERT_TRUE(AskDrawingMode()) << "unanswered: Start with the stored values";
    EXPECT_EQ(g_SystemIni.Direct3D, 1);
    EXPECT_EQ(Hex(ReadHostFile("user_data/Boot.dat")), Hex(BootBytes(901, 1, 0)));

    // The file is removed first so that the cancel case below can prove nothing was written, even
    // with "do not ask" ticked.
    std::filesystem::remove("user_data/Boot.dat");
    g_SystemIni.Direct3D = 2;
    pt::ScriptDialogText("startup", "directdraw noask cancel");
    EXPECT_FALSE(AskDrawingMode());
    EXPECT_FALSE(orvtest::HostFileExists("user_data/Boot.dat"));
    // Escape is not the cancel button: the question stays until Enter.
    pt::ScriptDialogText("startup", "escape");
    g_SystemIni.Direct3D = 2;
    EXPECT_TRUE(AskDrawingMode());
}

// Each damaged form must make the program ask again, exactly as if Boot.dat were absent, and must
// not be trusted as a stored choice.
TEST_F(DialogsTest, ACorruptOrShortBootDatCountsAsMissing) {
    const std::string good = BootBytes(901, 0, 1);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the version word only", good.substr(0, 4)},
        {"cut in the drawing mode", good.substr(0, 10)},
        {"cut before the string count", good.substr(0, 16)},
        {"a drawing mode of 2", BootBytes(901, 2, 1)},
        {"a flag of -1", BootBytes(901, 0, -1)},
        {"a newer data version", BootBytes(902, 0, 1)},
    };
    for (const auto& c : cases) {
        WriteHostFile("user_data/Boot.dat", c.bytes);
        pt::ClearDialogTranscript();
        g_SystemIni.Direct3D = 2;
        pt::ScriptDialogText("startup", "enter");
        ASSERT_TRUE(AskDrawingMode()) << c.what;
        // Asked again, with the defaults chosen: Direct3D, ask again.
        EXPECT_EQ(Transcript(), (std::vector<std::string>{"startup:direct3d:1"})) << c.what;
        EXPECT_EQ(g_SystemIni.Direct3D, 1) << c.what;
    }
    // Loading the good bytes directly returns 1 with mode 0. This shows that the refusals above
    // came from the bytes and not from the path.
    WriteHostFile("user_data/Boot.dat", good);
    EXPECT_EQ(g_BootData.Load(g_PathTable[kPathBoot]), 1);
    EXPECT_EQ(g_BootData.m_nDrawMode, 0);
}

// Keeping the dialog pictures lets LastDialogTexts report each control's text. Key -1 holds the
// window caption, which takes the game title.
TEST_F(DialogsTest, TheStartUpDialogTakesTheTitleAndEnglishCaptions) {
    g_SystemData.m_strTitle = "ゲーム";
    g_SystemIni.English = 1;
    g_SystemIni.Direct3D = 2;
    pt::KeepDialogPictures(true);
    ASSERT_TRUE(AskDrawingMode());
    std::map<int, std::string> texts = pt::LastDialogTexts();
    EXPECT_EQ(texts[-1], "ゲーム");
    EXPECT_EQ(texts[kIdcDrawGroup], "Drawing mode");
    EXPECT_EQ(texts[kIdcOk], "Start");
    EXPECT_EQ(texts[kIdcCancel], "Cancel");
    EXPECT_EQ(texts[kIdcNote], "Configure the detail settings at \"System.ini\".");
    EXPECT_EQ(texts[kIdcNoAsk], "Do not ask this dialog again");
    EXPECT_EQ(texts[kIdcRadioD3D], "Direct3D");
    // Showing the start-up question posts no close to the main window.
    EXPECT_FALSE(ClosePosted());
}

// ---- the name dialog ----

TEST_F(DialogsTest, TheNameTakesThreeCharactersCountingADoubleByteOneOnce) {
    // Each case has a name stored before the dialog, the events queued for it, and the expected
    // name afterwards. The limit is three characters, with a double-byte one counting once, so
    // "あいうえ" keeps "あいう". A character Shift-JIS cannot hold is dropped, so "x😀y" becomes "xy".
    const struct Case {
        const char* what;
        const char* stored;
        std::vector<E> events;
        const char* name;
    } cases[] = {
        {"typed over the whole name", "aaa", {Text(u8"ABCD"), Key(plat::kVkReturn)}, "ABC"},
        {"double-byte characters", "aaa", {Text(u8"あいうえ"), Key(plat::kVkReturn)}, "あいう"},
        {"mixed: a fourth is refused", "aaa", {Text(u8"AあB"), Text(u8"C"), Key(plat::kVkReturn)}, "AあB"},
        {"one input method commit of four", "aaa", {Text(u8"漢字変換"), Key(plat::kVkReturn)}, "漢字変"},
        {"a stored name too long is cut", "ABCDE", {Key(plat::kVkReturn)}, "ABC"},
        {"never inside a character", "あいうえお", {Key(plat::kVkReturn)}, "あいう"},
        {"edited at its end", "aaa", {Key(plat::kVkEnd), Key(plat::kVkBack), Text(u8"漢"), Key(plat::kVkReturn)},
         "aa漢"},
        {"a character Shift-JIS lacks", "aaa", {Text(u8"x😀y"), Key(plat::kVkReturn)}, "xy"},
        {"closed: unchanged", "aaa", {Text(u8"XYZ"), Close()}, "aaa"},
        {"Escape ends nothing", "aaa", {Key(plat::kVkEscape), Text(u8"Q"), Key(plat::kVkReturn)}, "Q"},
        {"Enter while composing is the input method's", "aaa",
         {Compose(u8"か"), Key(plat::kVkReturn), Text(u8"か"), Key(plat::kVkReturn)}, "か"},
    };
    g_SceneMgr.m_nTitleCmd = 5;  // the options ask
    for (const Case& c : cases) {
        g_Option.m_strName = c.stored;
        pt::QueueDialogEvents("name", c.events);
        g_bNameEntryDone = 0;
        // The request is handed straight to the window procedure, which runs the dialog to its end
        // before returning.
        MainWndProc(window, WM_REQ_NAME, 0, 0);
        EXPECT_EQ(g_bNameEntryDone, 1) << c.what;
        EXPECT_EQ(g_Option.m_strName, c.name) << c.what;
    }
}

// With title command 0, the typed XYZ is not kept: the name stays aaa, yet the request still
// reports itself done.
TEST_F(DialogsTest, TheNameDialogNamesItsBoxInEnglishAndBindsNothingOutsideOptionsAndStage) {
    g_SystemIni.English = 1;
    g_SceneMgr.m_nTitleCmd = 0;
    g_Option.m_strName = "aaa";
    pt::KeepDialogPictures(true);
    pt::ScriptDialogText("name", "XYZ");
    MainWndProc(window, WM_REQ_NAME, 0, 0);
    EXPECT_EQ(pt::LastDialogTexts()[kIdcNameLabel], "     Name");
    EXPECT_EQ(g_Option.m_strName, "aaa");
    EXPECT_EQ(g_bNameEntryDone, 1);
}

// ---- the file requests ----

TEST_F(DialogsTest, TheStageFileRequestLoadsTheChosenFileOrReportsNone) {
    orvtest::SaveStageFile("data\\stg4\\Field.stg4_000", "field");
    WriteHostFile("data/stg4/Broken.stg4_000", "not a stage");
    const struct {
        const char* answer;
        int result;
    } cases[] = {
        {"Field.stg4_000", 1},
        {"cancel", 0},
        // A file that does not load is a request that failed: the loader
        // has said why, and the program goes on.
        {"Broken.stg4_000", 0},
    };
    for (const auto& c : cases) {
        pt::ScriptDialogText("msgbox", "ok");
        pt::ScriptDialogText("open_stage", c.answer);
        g_bFileRequestDone = 0;
        // Starting from -1 shows that the request wrote a result, including 0.
        g_bFileRequestResult = -1;
        MainWndProc(window, WM_REQ_OPENSTAGE, 0, 0);
        EXPECT_EQ(g_bFileRequestDone, 1) << c.answer;
        EXPECT_EQ(g_bFileRequestResult, c.result) << c.answer;
        EXPECT_FALSE(ClosePosted()) << c.answer;
        pt::ClearDialogScript();
    }
    // Broken is chosen after Field, yet the stage still carries Field's name. The failed load left
    // the loaded stage as it was.
    EXPECT_EQ(g_Stage.m_strName, "field");
    const auto log = pt::DialogTranscript();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "ステージファイルの読み込み");
}

// An attempt of two frames on a stage with its hero, as play leaves it.
void MakeAttempt() {
    g_Stage.SetDefault();
    g_Stage.m_nWidth = 20;
    g_Stage.m_nHeight = 15;
    cCharaDef hero;
    hero.m_cOperatedBy = 0;
    hero.m_sChip = 1;
    g_Stage.m_vChara.push_back(hero);
    g_StageSettings.MakeSettingsCopyOf(g_Stage);
    g_ReplayInput.Reset();
    g_ReplayInput.m_nSeed = 77;
    g_ReplayInput.Record(2, 0);
    g_ReplayInput.Record(2, 1);
}

TEST_F(DialogsTest, TheReplaySaveOffersTheReplayNameInItsFolderAndWritesTheChosenFile) {
    // The clock is pinned so the offered file name, built from the stage name without its folder
    // and trailing dot plus the pinned time, is fixed.
    pt::PinLocalTime(plat::LocalDateTime{2017, 7, 24, 1, 13, 5, 0, 0});
    g_PlayData.m_strStage = "data\\stg4\\Grassland.";
    MakeAttempt();
    // Unanswered, the dialog is cancelled with the name it offered.
    g_bFileRequestDone = 0;
    MainWndProc(window, WM_REQ_SAVEREPLAY, 0, 0);
    EXPECT_EQ(g_bFileRequestDone, 1);
    EXPECT_EQ(g_bFileRequestResult, 0);
    // With the offered name already taken, the next offer gains " (2)" before the extension rather
    // than overwriting.
    WriteHostFile("user_data/rpl4/Grassland__2017__07_24__13_05.rpl4_901", "taken");
    // wParam 1 asks for the attempt before. Left unanswered, it is cancelled with the second name
    // in the transcript.
    MainWndProc(window, WM_REQ_SAVEREPLAY, 1, 0);
    pt::ScriptDialogText("save_replay", "mine");
    MainWndProc(window, WM_REQ_SAVEREPLAY, 0, 0);
    EXPECT_EQ(g_bFileRequestResult, 1);
    EXPECT_EQ(Transcript(), (std::vector<std::string>{
                                "save_replay:Grassland__2017__07_24__13_05.rpl4_901:0",
                                "save_replay:Grassland__2017__07_24__13_05 (2).rpl4_901:0",
                                "save_replay:user_data\\rpl4\\mine.rpl4_901:1",
                            }));
    EXPECT_EQ(pt::DialogTranscript()[0].caption, "リプレイファイルの保存");
    // Only the first four bytes of the written replay are checked, against the expected header
    // word.
    EXPECT_EQ(ReadHostFile("user_data/rpl4/mine.rpl4_901").substr(0, 4), std::string("\x85\x03\0\0", 4));
    // The attempt before is saved by its own request; one without a frame
    // is never offered, so its file holds an empty input.
    pt::ScriptDialogText("save_replay", "prev");
    MainWndProc(window, WM_REQ_SAVEREPLAY, 1, 0);
    EXPECT_EQ(g_bFileRequestResult, 1);
    EXPECT_NE(ReadHostFile("user_data/rpl4/prev.rpl4_901"), ReadHostFile("user_data/rpl4/mine.rpl4_901"));
    pt::UnpinLocalTime();
}

TEST_F(DialogsTest, TheReplayLoadRequestOpensFromTheReplayFolderAndLoadsTheChosenFile) {
    MakeAttempt();
    pt::ScriptDialogText("save_replay", "saved");
    MainWndProc(window, WM_REQ_SAVEREPLAY, 0, 0);
    ASSERT_EQ(g_bFileRequestResult, 1);
    g_Stage.SetDefault();
    g_ReplayInput.Reset();
    pt::ClearDialogScript();
    pt::ClearDialogTranscript();

    // A file that is no replay is refused with a box, the game as it was.
    WriteHostFile("user_data/rpl4/a.rpl4_901", "replay");
    pt::ScriptDialogText("msgbox", "ok");
    pt::ScriptDialogText("open_replay", "a.rpl4_901");
    MainWndProc(window, WM_REQ_LOADREPLAY, 0, 0);
    EXPECT_EQ(g_bFileRequestDone, 1);
    EXPECT_EQ(g_bFileRequestResult, 0);
    // The refused file leaves the replay input empty, since nothing of it was taken.
    EXPECT_TRUE(g_ReplayInput.Empty());
    pt::ScriptDialogText("open_replay", "saved.rpl4_901");
    MainWndProc(window, WM_REQ_LOADREPLAY, 0, 0);
    EXPECT_EQ(g_bFileRequestResult, 1);
    EXPECT_EQ(g_Stage.m_strPath, "user_data\\rpl4\\saved.rpl4_901");
    EXPECT_EQ(g_Stage.m_nWidth, 20);
    EXPECT_EQ(g_ReplayInput.m_nSeed, 77);
    EXPECT_EQ(g_ReplayInput.m_vButtonValue, (cVector<int16_t>{0, 1}));
    const std::vector<std::string> log = Transcript();
    ASSERT_EQ(log.size(), 3u);
    // The dialog answers with the full path inside user_data\rpl4, which shows it opened in the
    // replay folder.
    EXPECT_EQ(log[0], "open_replay:user_data\\rpl4\\a.rpl4_901:1");
    EXPECT_EQ(log[1].substr(0, 7), "msgbox:");
    EXPECT_EQ(log[2], "open_replay:user_data\\rpl4\\saved.rpl4_901:1");
    EXPECT_FALSE(ClosePosted());
}

// A damaged file chosen in the file dialogs, again and again: each choice
// shows its box, so the person sees why nothing starts, and the game goes
// on at the title; the report log names the file once. Read whole in
// between, its next damage is named again.
TEST_F(DialogsTest, ADamagedFileChosenAgainShowsItsBoxEachTimeAndIsLoggedOnce) {
    MakeAttempt();
    ASSERT_EQ(g_ReplayInput.SaveFile("user_data\\rpl4\\good.rpl4_901", g_Stage, g_StageSettings, g_PlayData), 1);
    const std::string replay = ReadHostFile("user_data/rpl4/good.rpl4_901");
    orvtest::SaveStageFile("data\\stg4\\Good.stg4_000", "good");
    const std::string stage = ReadHostFile("data/stg4/Good.stg4_000");
    // Appended after a half stage, it lets that case pass the end check and fail while reading,
    // while the third case keeps the length and breaks only the end.
    const std::string trailer("\x15\xCD\x5B\x07", 4);  // 123456789, the end of every stage file
    struct Case {
        const char* what;
        uint32_t request;
        const char* kind;  // of the file dialog
        const char* file;  // in the dialog's folder
        std::string host, good, damaged;
        const char* box;  // what the box says after the file's name
    } cases[] = {
        {"a replay cut short", WM_REQ_LOADREPLAY, "open_replay", "bad.rpl4_901", "user_data/rpl4/bad.rpl4_901",
         replay, replay.substr(0, replay.size() / 2), " が破損しているので読み込めません！"},
        {"a stage file cut short", WM_REQ_OPENSTAGE, "open_stage", "Cut.stg4_000", "data/stg4/Cut.stg4_000", stage,
         stage.substr(0, stage.size() / 2) + trailer, " の読み込みに失敗しました！"},
        {"a stage file with a wrong end", WM_REQ_OPENSTAGE, "open_stage", "End.stg4_000", "data/stg4/End.stg4_000",
         stage, stage.substr(0, stage.size() - 4) + std::string(4, '\x7F'), " が破損しています！"},
    };
    // Runs one request through the main window's handle and returns the result it left.
    auto choose = [](const Case& c) {
        pt::ScriptDialogText(c.kind, c.file);
        g_bFileRequestDone = 0;
        g_bFileRequestResult = -1;
        MainWndProc(g_hMainWnd, c.request, 0, 0);
        EXPECT_EQ(g_bFileRequestDone, 1);
        return g_bFileRequestResult.load();
    };
    // Counts the message boxes so far. Each one must name the chosen file followed by that case's
    // text.
    auto boxes = [](const Case& c) {
        size_t n = 0;
        for (const pt::DialogRecord& r : pt::DialogTranscript()) {
            if (r.kind != "msgbox") continue;
            EXPECT_NE(r.text.find(std::string(c.file) + c.box), std::string::npos) << r.text;
            ++n;
        }
        return n;
    };
    // Counts each place the report log names the file. Stepping from at + 1 finds every
    // occurrence.
    auto lines = [](const Case& c) {
        const std::string log = ReadHostFile("Report_Game.txt");
        size_t n = 0;
        for (size_t at = log.find(c.file); at != std::string::npos; at = log.find(c.file, at + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts the report log anew, so its counts cover only that case.
        ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
        pt::ClearDialogTranscript();
        WriteHostFile(c.host, c.damaged);
        // The box count rises with every choice, 1, 2, 3, while the log names the file once.
        for (int choice = 1; choice <= 3; ++choice) {
            EXPECT_EQ(choose(c), 0) << choice;
            EXPECT_EQ(boxes(c), static_cast<size_t>(choice));
        }
        EXPECT_FALSE(ClosePosted());
        EXPECT_EQ(lines(c), 1u) << ReadHostFile("Report_Game.txt");
        // Failed reads leave the damaged file as it was.
        EXPECT_EQ(ReadHostFile(c.host), c.damaged);

        // Mended and read whole, then damaged again: news.
        WriteHostFile(c.host, c.good);
        EXPECT_EQ(choose(c), 1);
        WriteHostFile(c.host, c.damaged);
        EXPECT_EQ(choose(c), 0);
        EXPECT_EQ(boxes(c), 4u);
        EXPECT_EQ(lines(c), 2u) << ReadHostFile("Report_Game.txt");
        EXPECT_FALSE(ClosePosted());
    }
}

TEST_F(DialogsTest, EscapeCancelsTheFileDialogsButNotTheNameOrStartUpDialog) {
    orvtest::SaveStageFile("data\\stg4\\Field.stg4_000", "field");
    MakeAttempt();
    // Saving first gives the load case an existing saved.rpl4_901.
    pt::ScriptDialogText("save_replay", "saved");
    MainWndProc(window, WM_REQ_SAVEREPLAY, 0, 0);
    ASSERT_EQ(g_bFileRequestResult, 1);
    const struct {
        uint32_t request;
        const char* kind;
        const char8_t* name;  // a name the dialog takes
    } files[] = {
        {WM_REQ_SAVEREPLAY, "save_replay", u8"other"},
        {WM_REQ_OPENSTAGE, "open_stage", u8"Field.stg4_000"},
        {WM_REQ_LOADREPLAY, "open_replay", u8"saved.rpl4_901"},
    };
    for (const auto& f : files) {
        // The name typed after Escape would be taken by a dialog still open.
        for (const bool escape : {true, false}) {
            std::vector<E> events{Text(f.name), Key(plat::kVkReturn)};
            if (escape) events.insert(events.begin(), Key(plat::kVkEscape));
            pt::QueueDialogEvents(f.kind, events);
            g_bFileRequestDone = 0;
            g_bFileRequestResult = -1;
            MainWndProc(window, f.request, 0, 0);
            EXPECT_EQ(g_bFileRequestDone, 1) << f.kind;
            EXPECT_EQ(g_bFileRequestResult, escape ? 0 : 1) << f.kind << (escape ? " after Escape" : "");
        }
    }
    EXPECT_FALSE(ClosePosted());

    // These two have no Cancel that Escape would stand for.
    g_SceneMgr.m_nTitleCmd = 5;
    g_Option.m_strName = "aaa";
    pt::QueueDialogEvents("name", {Key(plat::kVkEscape), Text(u8"Q"), Key(plat::kVkReturn)});
    MainWndProc(window, WM_REQ_NAME, 0, 0);
    EXPECT_EQ(g_Option.m_strName, "Q");
    g_SystemIni.Direct3D = 2;
    pt::QueueDialogEvents("startup", {Key(plat::kVkEscape), Key(plat::kVkReturn)});
    EXPECT_TRUE(AskDrawingMode());
}

// ---- the keyboard hook ----

TEST_F(DialogsTest, TheHookCopiesKeysToItsDialogAndKeepsEscapeFromOthers) {
    // The dialog window stands for the hooked dialog and the other window for any other active
    // window. Copies must reach only the dialog.
    const plat::WindowHandle dialog = plat::CreateMessageWindow();
    const plat::WindowHandle other = plat::CreateMessageWindow();
    cHook hook;
    // Installing the hook for the dialog returns 1.
    ASSERT_EQ(KeyboardHook(&hook, dialog, 1), 1);
    const struct Case {
        const char* what;
        plat::WindowHandle active;
        int vk;
        bool down, composing;
        bool swallowed;
        // The cases run in order and share the hook's state. The Ctrl cases depend on the ones
        // before them, so reordering breaks them.
        std::vector<uint32_t> posted;  // message ids posted to the dialog
    } cases[] = {
        {"an arrow goes on and comes as its own message", dialog, plat::kVkLeft, true, false, false, {WM_HOOKKEY}},
        {"F8 too", dialog, plat::kVkF8, true, false, false, {WM_HOOKKEY}},
        {"a letter is copied", dialog, 'A', true, false, false, {plat::kWmKeyDown}},
        {"a key let go is copied", dialog, 'A', false, false, false, {WM_KEYUP}},
        {"an arrow while composing is copied as a key", dialog, plat::kVkLeft, true, true, false, {plat::kWmKeyDown}},
        {"Tab only goes on", dialog, plat::kVkTab, true, false, false, {}},
        {"Enter while composing only goes on", dialog, plat::kVkReturn, true, true, false, {}},
        {"Enter otherwise is copied", dialog, plat::kVkReturn, true, false, false, {plat::kWmKeyDown}},
        {"Escape in the dialog is copied", dialog, plat::kVkEscape, true, false, false, {plat::kWmKeyDown}},
        {"Escape elsewhere is swallowed", other, plat::kVkEscape, true, false, true, {}},
        {"... let go too", other, plat::kVkEscape, false, false, true, {}},
        {"... unless composing", other, plat::kVkEscape, true, true, false, {}},
        {"other keys elsewhere go on", other, 'A', true, false, false, {}},
        // While Ctrl is held, the copies stop; its own key-up is copied.
        {"Ctrl down", dialog, plat::kVkControl, true, false, false, {}},
        {"a letter under Ctrl", dialog, 'A', true, false, false, {}},
        {"Ctrl up", dialog, plat::kVkControl, false, false, false, {WM_KEYUP}},
        {"a letter after", dialog, 'A', true, false, false, {plat::kWmKeyDown}},
    };
    for (const Case& c : cases) {
        // HookProc is called directly with the active window, key, direction and composition
        // state. True means the key is swallowed and goes no further.
        EXPECT_EQ(cHook::HookProc(c.active, c.vk, c.down, c.composing), c.swallowed) << c.what;
        std::vector<uint32_t> posted;
        plat::Message m;
        while (plat::PeekWindowMessage(dialog, m)) {
            posted.push_back(m.id);
            // Every copy posted to the dialog carries the key code as its wParam.
            EXPECT_EQ(m.wParam, static_cast<uintptr_t>(c.vk)) << c.what;
        }
        EXPECT_EQ(posted, c.posted) << c.what;
        while (plat::PeekWindowMessage(other, m)) ADD_FAILURE() << c.what << ": something reached the other window";
    }
    UnhookKeyboard();
    EXPECT_FALSE(KeyboardHookInstalled());
    plat::DestroyMessageWindow(dialog);
    plat::DestroyMessageWindow(other);
}

// ---- the framework ----

// A dialog of the name resource whose OK command tries what the framework
// refuses: a second modal loop, a command inside a command.
class ProbeDialog : public cDialog {
public:
    // Builds a dialog of the name resource with no parent, in the program's window group.
    ProbeDialog() : cDialog(kDlgName, nullptr, 1, &g_WindowGroup) {}
    void OnInit(uintptr_t, intptr_t) override { OnInitDialog(); }
    // Commands other than OK go to the framework. For OK, the probe counts the call, looks itself
    // up in the group, tries a nested modal loop, and sends itself a command from inside this one.
    // End(7) then makes the outer DoModal return 7.
    int OnCommand(uintptr_t wParam, intptr_t lParam) override {
        if ((wParam & 0xFFFF) != kIdcOk) return cDialog::OnCommand(wParam, lParam);
        ++m_nCommands;
        m_pFoundWhileOpen = g_WindowGroup.Find(m_hWnd);
        m_nNested = DoModal(0);
        m_nInner = static_cast<int>(DlgProc(m_hWnd, plat::kWmCommand, wParam, lParam));
        End(7);
        return 1;
    }
    // The -1 starting values let a 0 show that the call returned 0 rather than never ran.
    int m_nCommands = 0, m_nNested = -1, m_nInner = -1;
    cWindow* m_pFoundWhileOpen = nullptr;
};

TEST_F(DialogsTest, TheFrameworkRefusesASecondLoopAndACommandInsideACommand) {
    ProbeDialog probe;
    EXPECT_EQ(probe.DoModal(0), 7);
    // One command despite the inner DlgProc call shows that the nested command never reached
    // OnCommand.
    EXPECT_EQ(probe.m_nCommands, 1);
    EXPECT_EQ(probe.m_nNested, 0);
    EXPECT_EQ(probe.m_nInner, 0);
    EXPECT_FALSE(KeyboardHookInstalled()) << "the hook goes with the dialog that installed it";
    // The group finds the open dialog by its handle, and forgets the handle
    // with the window.
    EXPECT_EQ(probe.m_pFoundWhileOpen, &probe);
    // After the dialog closes, the group's handle map is empty again.
    EXPECT_TRUE(g_WindowGroup.m_mEntry.empty());
}

TEST_F(DialogsTest, TheWindowGroupHoldsEachWindowObjectWhileItExists) {
    // Counts how many times the group's list holds a given window object.
    auto holds = [](const cWindow* w) { return std::ranges::count(g_WindowGroup.m_vWindow, w); };
    EXPECT_EQ(holds(&g_MainWnd), 1);
    {
        cNameDialog dialog(&g_MainWnd);
        EXPECT_EQ(holds(&dialog), 1);
        EXPECT_EQ(g_WindowGroup.m_vWindow.size(), 2u);
    }
    // Leaving the scope destroyed the dialog, and the group dropped it, leaving only the main
    // window.
    EXPECT_EQ(g_WindowGroup.m_vWindow.size(), 1u);
}

// A first position that would put the window's outer edge past 640 or 480 is moved so that edge
// meets the limit. A negative position goes to 0, and one that fits is kept.
TEST(DialogPlacement, AFirstPositionPastTheEdgeIsPulledBack) {
    cWindow w;
    w.SetGeometry(200, 100, 0, 0, 640, 480, 1);
    const struct {
        int firstX, firstY;
        int x, y;
    } cases[] = {
        {240, 220, 240, 220},
        {600, 220, 640 - w.OuterWidth(), 220},
        {240, 470, 240, 480 - w.OuterHeight()},
        {-30, -5, 0, 0},
    };
    for (const auto& c : cases) {
        w.m_nFirstX = c.firstX;
        w.m_nFirstY = c.firstY;
        w.PlaceInitial();
        EXPECT_EQ(w.m_nX, c.x) << c.firstX;
        EXPECT_EQ(w.m_nY, c.y) << c.firstY;
    }
}

}  // namespace
