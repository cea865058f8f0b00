// The title: its menu of the enabled commands and where the cursor starts,
// what each command leads to, the save-slot lists of a new and a continued
// story, and the world map's automatic start of a story's first stage.
#include "frontend/title_scene.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/input_state.h"
#include "app/requests.h"
#include "audio/sound_slots.h"
#include "core/record_file.h"
#include "frontend/map_menu_scene.h"
#include "frontend/menu.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/stage_select_scene.h"
#include "frontend/world_map_scene.h"
#include "gfx/system_bitmaps.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/world_map.h"
#include "support/headless_layer.h"
#include "support/logged_test.h"
#include "support/sent_messages.h"
#include "support/stage_file.h"
#include "support/test_support.h"

namespace {

using orvtest::SentParams;

// Whether the file dialogs of the window's thread report a file chosen.
int g_fileChosen = 0;

// The window: records what the game side sends and answers the file
// requests as the window's thread does once its dialog closes.
intptr_t Window(plat::WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    // Only the two file requests are answered here, and the result is stored before the done flag:
    // once the flag reads 1 it already holds g_fileChosen, so a cancelled or chosen dialog is
    // settled in the same send.
    if (id == WM_REQ_OPENSTAGE || id == WM_REQ_LOADREPLAY) {
        g_bFileRequestResult = g_fileChosen;
        g_bFileRequestDone = 1;
    }
    // Every message, the file requests included, goes on to the recorder, which is what SentParams
    // later reads back per message id.
    return orvtest::RecordSent(w, id, wParam, lParam);
}

// Each test starts on a headless layer with flat-coloured title pictures in bmp/, the user_data
// folders made, Window as the window procedure and a three-stage project; TearDown puts the shared
// program objects back so no test sees another's state.
class TitleTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        // A fatal failure here stops SetUp and the test body does not run, so no test works
        // without a layer.
        ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        // The scenes make their pictures from the program's table.
        g_DDConfig.lpGameDefs = g_SysBmpDef;
        // The table pointer and its count are set together and cleared together in TearDown.
        g_DDConfig.nGameSurfaceCount = kSysBmpCount;
        std::filesystem::create_directories("bmp");
        std::filesystem::create_directories("user_data/story");
        std::filesystem::create_directories("user_data/challenge");
        // Each picture is one recognisable value: Title 20, Accessory 40, Window 50, and GameMode
        // seven bands of 32 rows valued 30 + y / 32, 30 to 36, one per title command.
        orvtest::WriteLayerBmp("bmp/Title.bmp", 640, 480, [](int, int) { return 20; });
        orvtest::WriteLayerBmp("bmp/GameMode.bmp", 256, 224, [](int, int y) { return 30 + y / 32; });
        orvtest::WriteLayerBmp("bmp/Accessory.bmp", 256, 64, [](int, int) { return 40; });
        orvtest::WriteLayerBmp("bmp/Window.bmp", 64, 64, [](int, int) { return 50; });
        // Messages left from an earlier test are cleared before Window starts recording.
        orvtest::g_Sent.clear();
        plat::SetWindowProc(window, Window);
        g_fileChosen = 0;
        g_SoundSlots.resize(1);  // the cursor sound's slot
        // A fade speed of 90 lets a scene reach its menu within the four frames Open allows.
        g_SceneMgr.m_nFadeSpeed = 90;
        g_SystemData.Set(kSysStageCount, 3);
        // The play data is reset for the same three stages the project counts.
        g_PlayData.Reset(3);
    }
    void TearDown() override {
        // Both start-stage flags are cleared, since TheCursorStartsOnTheCommandChosenLast sets
        // them and the title reads them at its start.
        g_bStartStageFile = g_bStartStageToTitle = 0;
        orvtest::g_Sent.clear();
        // Menu surfaces and system bitmaps are released while the headless layer still runs; it is
        // stopped only after them.
        ReleaseMenuSurfaces();
        for (DDSURFACEDATA& surface : g_SysBmp) DDReleaseSurface(&surface);
        g_DDConfig.lpGameDefs = nullptr;
        g_DDConfig.nGameSurfaceCount = 0;
        orvtest::StopHeadlessLayer();
        // Program objects are reset after the layer is gone, so the next test begins from their
        // defaults.
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    // One frame with these directions and buttons held.
    static void Step(cScene& scene, int16_t dir = 0, int16_t button = 0) {
        // Only player 0's input is written, and it replaces the last frame's: a direction stays
        // held only while each Step passes it again.
        cInputState& input = g_InputStates.At(0);
        input.m_sDir = dir;
        input.m_sButton = button;
        scene.Frame();
    }
    // A press: one frame held, one let go.
    static void Press(cScene& scene, int16_t dir, int16_t button = 0) {
        // The empty frame after the held one lets the next Press count as a new press and not as a
        // held button.
        Step(scene, dir, button);
        Step(scene);
    }
    // The scene past its fade-in, at its menu.
    static void Open(cScene& scene) {
        // At most four frames; the assertion stops the test if the scene is still fading in,
        // rather than letting later presses land in the fade.
        for (int i = 0; i < 4 && scene.m_nState != 1; ++i) Step(scene);
        ASSERT_EQ(scene.m_nState, 1);
    }
    // Every title command is enabled first, so a case only lists the ones it turns off.
    static void EnableMenu(std::initializer_list<int> disabled) {
        for (cCmd& cmd : g_SystemData.m_vTitleMenu) cmd.m_nEnabled = 1;
        for (int i : disabled) g_SystemData.m_vTitleMenu.At(i).m_nEnabled = 0;
    }
    // Every queued message is drained, not only up to the first close, so a close left over from
    // one case cannot be read in the next.
    bool ClosePosted() {
        plat::Message m;
        bool closed = false;
        while (plat::PeekWindowMessage(window, m)) closed = closed || m.id == plat::kWmClose;
        return closed;
    }
    // The slot number is zero-based and the file name comes from MakeSlotFileName: slot 1 is read
    // back from Story02.dat and slot 97 from Story98.dat; the lives of 7 and the given map column
    // show whether a later load took this play.
    static void SaveSlot(int slot, int mapX) {
        cPlayData play;
        play.Reset(3);
        play.m_nMapX = mapX;
        play.m_nLives = 7;
        ASSERT_EQ(play.SaveFile(MakeSlotFileName(slot).c_str()), 1);
    }
};

// With commands 1 and 4 off the rows hold commands 0, 2, 3, 5 and 6: three downs reach row 3, the
// options (5); six downs wrap past five rows to row 1, command 2; one up from row 0 wraps to row
// 4, Quit.
TEST_F(TitleTest, TheMenuShowsTheEnabledCommandsAndDecidesByThem) {
    struct Case {
        std::vector<int> disabled;
        int downs;
        int command, nextScene, state;
    } cases[] = {
        {{}, 0, kTitleNewGame, -1, cTitleScene::kStateNewGameSlots},
        {{1, 4}, 3, kTitleOptions, kSceneOptions, cTitleScene::kStateLeave},
        {{1, 4}, 6, kTitleStageSelect, kSceneStageSelect, cTitleScene::kStateLeave},  // wraps past the end
        {{1, 4}, -1, kTitleQuit, -1, cTitleScene::kStateMain},
        {{0, 1, 2, 3, 4, 5, 6}, 2, kTitleNewGame, -1, cTitleScene::kStateNewGameSlots},  // none: the first
    };
    for (const Case& c : cases) {
        // The trace names the case by its count of disabled commands and its moves.
        SCOPED_TRACE(testing::Message() << c.disabled.size() << " disabled, " << c.downs << " down");
        EnableMenu({});
        for (int i : c.disabled) g_SystemData.m_vTitleMenu.At(i).m_nEnabled = 0;
        // The last command is set to 0 so every case starts its cursor on the first row.
        g_SceneMgr.m_nTitleCmd = 0;
        g_SceneMgr.m_nNextScene = -1;
        orvtest::g_Sent.clear();
        ClosePosted();
        cTitleScene scene;
        Open(scene);
        // Seven title commands give 7 - k rows with k disabled; with all seven off the menu still
        // holds one row, the first command.
        EXPECT_EQ(scene.m_nCmdCount, c.disabled.size() == 7 ? 1 : 7 - static_cast<int>(c.disabled.size()));
        // The sign of downs picks the direction and its size the number of presses.
        for (int i = 0; i < (c.downs < 0 ? -c.downs : c.downs); ++i) Press(scene, c.downs < 0 ? kDirUp : kDirDown);
        Press(scene, 0, kButtonDecide);
        EXPECT_EQ(g_SceneMgr.m_nTitleCmd, c.command);
        EXPECT_EQ(g_SceneMgr.m_nNextScene, c.nextScene);
        EXPECT_EQ(scene.m_nState, c.state);
        // Only Quit posts a close to the window; ClosePosted also empties the queue for the next
        // case.
        EXPECT_EQ(ClosePosted(), c.command == kTitleQuit);
        // The title's music, then a cursor sound per move and the decide
        // sound (system sounds go through the window).
        EXPECT_EQ(SentParams(WM_REQ_BGM), (std::vector<uintptr_t>{0}));
        EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{1}));
    }
}

// Commands 1 and 4 off leave five rows, drawn either from the GameMode picture's bands or, with
// the drawing setting at 0, from the commands' texts.
TEST_F(TitleTest, TheMenuIsDrawnFromThePicturesBandsOrFromItsTexts) {
    EnableMenu({1, 4});
    cTitleScene scene;
    Open(scene);
    Step(scene);
    ASSERT_EQ(g_MenuSurfaces.Size(), 1);
    // The picture's 256 pixels plus a 32-pixel column for the cursor.
    EXPECT_EQ(g_MenuSurfaces[0].nWidth, 256 + 32);
    // Five rows of 32 pixels for the five enabled commands, and two pixels more.
    EXPECT_EQ(g_MenuSurfaces[0].nHeight, 5 * 32 + 2);
    // The picture menu is centred on x 288: 288 - 256 / 2 = 160.
    EXPECT_EQ(scene.m_nMenuX, 288 - 256 / 2);
    // Row 3 shows the band of its command, 5 (the options), right of the
    // cursor's column.
    const uint32_t shown = orvtest::ReadLayerRaw(&g_BackBufferSD, scene.m_nMenuX + 40, g_TitleLayout.menuY + 3 * 32 + 8);
    // Command 5's band sits at picture rows 160 to 191, where y / 32 = 5, so its value is 30 + 5 =
    // 35, not the 33 of row 3's own place.
    EXPECT_EQ(shown, orvtest::BackBufferRaw(30 + kTitleOptions));

    // As text: as wide as the widest text shown, 32 pixels a character.
    g_SystemData.Set(kSysTitleMenuDrawing, 0);
    cTitleScene text;
    Open(text);
    // The widest text, six characters at 32 pixels, is 192 pixels, plus 34.
    EXPECT_EQ(g_MenuSurfaces[0].nWidth, 32 * 6 + 34);  // "しゅうりょう"
    // A text menu stands at the layout's fixed x instead of being centred.
    EXPECT_EQ(text.m_nMenuX, g_TitleLayout.menuX);
}

// Options is command 5: row 5 with every command on, row 3 when commands 1 and 4 are off (rows 0,
// 2, 3, 5, 6), and row 0 whenever the start stage file brought the program back to the title.
TEST_F(TitleTest, TheCursorStartsOnTheCommandChosenLast) {
    struct Case {
        int lastCommand, startStageToTitle;
        std::vector<int> disabled;
        int row;
    } cases[] = {
        {kTitleOptions, 0, {}, 5},
        {kTitleOptions, 0, {1, 4}, 3},  // back from the options: the options row
        {kTitleOptions, 1, {}, 0},      // after the start stage file: the first row
    };
    for (const Case& c : cases) {
        EnableMenu({});
        for (int i : c.disabled) g_SystemData.m_vTitleMenu.At(i).m_nEnabled = 0;
        g_SceneMgr.m_nTitleCmd = c.lastCommand;
        // Both flags are set together, and the title must clear each of them.
        g_bStartStageToTitle = g_bStartStageFile = c.startStageToTitle;
        cTitleScene scene;
        Open(scene);
        EXPECT_EQ(g_CursorStack.Current().row, c.row);
        EXPECT_EQ(g_bStartStageToTitle, 0);
        EXPECT_EQ(g_bStartStageFile, 0);
    }
}

// Slot 0 holds a play (map column 9), so the new game must refuse it and take slot 2; the story's
// 3 lives and start point (4, 2) are what the new play must copy.
TEST_F(TitleTest, ANewGameTakesAnEmptySlotAndRemembersIt) {
    g_SystemData.m_vInfiniteLives.At(kModeStory) = 0;
    g_SystemData.m_vLives.At(kModeStory) = 3;
    g_WorldMap.m_nStartX = 4;
    g_WorldMap.m_nStartY = 2;
    SaveSlot(0, 9);
    EnableMenu({});
    cTitleScene scene;
    Open(scene);
    // Row 0 is NEW GAME; its decide opens the slot list.
    Press(scene, 0, kButtonDecide);
    ASSERT_EQ(scene.m_nState, cTitleScene::kStateNewGameSlots);
    // One frame for the slot list to be read; slot 0 is then known to exist.
    Step(scene);
    EXPECT_EQ(g_SaveSlots.At(0).m_bExists, 1);
    // The slot list adds a second cursor level on the menu's own.
    EXPECT_EQ(g_CursorStack.Depth(), 2);
    orvtest::g_Sent.clear();
    Press(scene, 0, kButtonDecide);  // slot 1 holds a play: refused
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{3}));
    EXPECT_EQ(scene.m_nState, cTitleScene::kStateNewGameSlots);
    // Cancel goes back to the menu on its row, and in again.
    Press(scene, 0, kButtonCancel);
    EXPECT_EQ(scene.m_nState, cTitleScene::kStateMain);
    EXPECT_EQ(g_CursorStack.Depth(), 1);
    // Cancel pops the slot list's cursor and the menu's cursor is still on NEW GAME.
    EXPECT_EQ(g_CursorStack.Current().row, 0);
    Press(scene, 0, kButtonDecide);
    Step(scene);
    Press(scene, kDirDown);
    Press(scene, kDirDown);
    // Two downs from row 0 reach row 2; at 16 pixels a row its y is slotsY + 32.
    EXPECT_EQ(g_CursorStack.Current().y, g_TitleLayout.slotsY + 32);
    orvtest::g_Sent.clear();
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{1}));
    EXPECT_EQ(scene.m_nState, cTitleScene::kStateLeave);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneWorldMap);
    EXPECT_EQ(g_SceneMgr.m_nPlayMode, kModeStory);
    // Zero-based slot 2, the third row, is taken and auto-save turned on for it.
    EXPECT_EQ(g_PlayData.m_nSlot, 2);
    EXPECT_EQ(g_PlayData.m_bAutoSave, 1);
    // The map column comes from the world map's start (4), not from slot 0's 9.
    EXPECT_EQ(g_PlayData.m_nMapX, 4);
    EXPECT_EQ(g_PlayData.m_nStartLives, 3);
    // The start lives are the story's 3 and the play's lives one fewer, 2.
    EXPECT_EQ(g_PlayData.m_nLives, 2);
    // The title fades out before the manager switches scene; at most four frames are given for it.
    for (int i = 0; i < 4 && g_SceneMgr.m_nScene != kSceneWorldMap; ++i) Step(scene);
    EXPECT_EQ(g_SceneMgr.m_nScene, kSceneWorldMap);
    EXPECT_EQ(g_SceneMgr.m_nPrevScene, kSceneTitle);

    // Without save slots a new game goes straight to the map.
    g_SystemData.Set(kSysSaveSlots, 0);
    cTitleScene direct;
    Open(direct);
    Press(direct, 0, kButtonDecide);
    Step(direct);
    EXPECT_EQ(direct.m_nState, cTitleScene::kStateLeave);
    EXPECT_EQ(g_PlayData.m_nSlot, -1);
}

// Slots 97 and 98 are written to Story98.dat and Story99.dat; 97's file is removed after the list
// is read, so the list still shows it while the load must fail.
TEST_F(TitleTest, ContinuingLoadsAStoredPlayAndThePagesReachTheLastSlot) {
    g_SystemData.m_vInfiniteLives.At(kModeStory) = 0;
    SaveSlot(97, 6);
    SaveSlot(98, 5);
    EnableMenu({});
    cTitleScene scene;
    Open(scene);
    Press(scene, kDirDown);
    Press(scene, 0, kButtonDecide);
    ASSERT_EQ(scene.m_nState, cTitleScene::kStateContinueSlots);
    Step(scene);
    // Listed, then gone before it is chosen.
    std::filesystem::remove("user_data/story/Story98.dat");
    orvtest::g_Sent.clear();
    Press(scene, 0, kButtonDecide);  // slot 1 is empty: refused
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{3}));
    // Twelve right presses page the list until it ends on the last slot, 98, and stops there.
    for (int i = 0; i < 12; ++i) Press(scene, kDirRight);
    EXPECT_EQ(g_CursorStack.Current().row, 98);
    // The list shows rows 89 to 98, ten rows, with 98 at the bottom: 9 rows of 16 pixels below the
    // first.
    EXPECT_EQ(scene.m_nSlotTop, 89);
    EXPECT_EQ(g_CursorStack.Current().y, g_TitleLayout.slotsY + 9 * 16);
    // The slot that is gone is refused as an empty one, and the play stays.
    Press(scene, kDirUp);
    orvtest::g_Sent.clear();
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{3}));
    EXPECT_EQ(scene.m_nState, cTitleScene::kStateContinueSlots);
    // The failed load leaves the play as it was: map column 0 from the reset, not 6.
    EXPECT_EQ(g_PlayData.m_nMapX, 0);
    Press(scene, kDirDown);
    orvtest::g_Sent.clear();
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{1}));
    EXPECT_EQ(scene.m_nState, cTitleScene::kStateLeave);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneWorldMap);
    // Slot 98's play is loaded: map column 5 and the 7 lives SaveSlot wrote.
    EXPECT_EQ(g_PlayData.m_nMapX, 5);
    EXPECT_EQ(g_PlayData.m_nLives, 7);
}

// What is at a path, without following a link: its kind and its bytes or
// where it leads; "" for nothing.
std::string Snapshot(const std::string& host) {
    // lstat reports a link itself without following it, so a link to itself reads as "link:"
    // instead of failing.
    struct stat st{};
    // Nothing at the path gives "", while an empty file gives "file:".
    if (lstat(host.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode)) return "file:" + orvtest::ReadHostFile(host);
    if (S_ISLNK(st.st_mode)) return "link:" + std::filesystem::read_symlink(host).string();
    return S_ISDIR(st.st_mode) ? "folder" : "other";
}

// A good slot 1 is saved to Story02.dat, its bytes kept and the file removed; each case then
// leaves something broken at that path, and the title must mark the slot damaged, ask before a new
// game overwrites it, refuse each continue with a box, name it once in the report log and leave
// the path as found.
TEST_F(TitleTest, ADamagedSlotIsListedAsSuchAskedBeforeANewGameAndNamedAtEachContinue) {
    const std::string host = "user_data/story/Story02.dat";
    SaveSlot(1, 5);
    // The good file's bytes, used by the cut-short case.
    const std::string whole = orvtest::ReadHostFile(host);
    std::filesystem::remove(host);
    // Each makes the damage at the slot's file; `whole` is a good slot.
    using Make = void (*)(const std::string&, const std::string&);
    struct Damage {
        const char* kind;
        Make make;
    } damages[] = {
        {"empty", [](const std::string& f, const std::string&) { orvtest::WriteHostFile(f, ""); }},
        {"all 0xFF", [](const std::string& f, const std::string&) {
             orvtest::WriteHostFile(f, std::string(64, '\xFF'));
         }},
        {"cut short", [](const std::string& f, const std::string& w) { orvtest::WriteHostFile(f, w.substr(0, 200)); }},
        {"folder", [](const std::string& f, const std::string&) { std::filesystem::create_directory(f); }},
        {"fifo", [](const std::string& f, const std::string&) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }},
        {"link loop", [](const std::string& f, const std::string&) {
             // A relative link resolves in its own folder, so Story02.dat points at itself and
             // opening it loops.
             std::filesystem::create_symlink("Story02.dat", f);
         }},
    };
    EnableMenu({});
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.kind);
        d.make(host, whole);
        ForgetNamedUserFiles();  // each damage in a run of its own
        // The log's length now, so only the lines this case adds are searched below.
        const size_t logBefore = orvtest::ReadHostFile("Report_Game.txt").size();
        // The path's state before the title runs, compared at the end of the case.
        const std::string before = Snapshot(host);
        // The box count starts at 0 for this case.
        plat::testing::ClearDialogTranscript();
        // The cursor starts on NEW GAME.
        g_SceneMgr.m_nTitleCmd = kTitleNewGame;
        cTitleScene scene;
        Open(scene);
        Press(scene, 0, kButtonDecide);
        Step(scene);
        EXPECT_EQ(g_SaveSlots.At(1).m_bDamaged, 1);
        // A damaged slot is not listed as holding a play, while slot 0 stays undamaged.
        EXPECT_EQ(g_SaveSlots.At(1).m_bExists, 0);
        EXPECT_EQ(g_SaveSlots.At(0).m_bDamaged, 0);
        // Down to slot 1's row, the damaged one.
        Press(scene, kDirDown);
        // New game: asked, and No keeps the list, as does the box's default
        // answer (Enter, or a box nobody can answer); Yes takes the slot.
        for (const int answer : {plat::kIdNo, 0}) {
            // An answer of 0 scripts nothing, so that box closes with its default answer.
            if (answer) plat::testing::ScriptDialogAnswer("msgbox", answer);
            orvtest::g_Sent.clear();
            Press(scene, 0, kButtonDecide);
            EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{3})) << answer;
            EXPECT_EQ(scene.m_nState, cTitleScene::kStateNewGameSlots) << answer;
        }
        // Yes to the third box takes the damaged slot for the new game.
        plat::testing::ScriptDialogAnswer("msgbox", plat::kIdYes);
        orvtest::g_Sent.clear();
        Press(scene, 0, kButtonDecide);
        EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{1}));
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateLeave);
        EXPECT_EQ(g_PlayData.m_nSlot, 1);
        // Continue: named in a box at every choice, refused with its sound,
        // and the list stays.
        g_PlayData.Reset(3);
        // The cursor starts on CONTINUE this time.
        g_SceneMgr.m_nTitleCmd = kTitleContinue;
        cTitleScene again;
        Open(again);
        Press(again, 0, kButtonDecide);
        Step(again);
        Press(again, kDirDown);
        // Each of three choices of the damaged slot is refused and opens one box more.
        for (int choice = 1; choice <= 3; ++choice) {
            orvtest::g_Sent.clear();
            Press(again, 0, kButtonDecide);
            EXPECT_EQ(SentParams(WM_REQ_SE), (std::vector<uintptr_t>{3})) << choice;
            EXPECT_EQ(again.m_nState, cTitleScene::kStateContinueSlots) << choice;
            // Three boxes from NEW GAME (No, the default, Yes) plus one per continue choice so
            // far.
            EXPECT_EQ(plat::testing::DialogTranscript().size(), 3u + choice);
        }
        EXPECT_EQ(g_PlayData.m_nMapX, 0);
        EXPECT_FALSE(ClosePosted());
        // The report log named it once, though the list was read twice and
        // the slot chosen three times.
        const std::string log = orvtest::ReadHostFile("Report_Game.txt").substr(logBefore);
        // Each occurrence of the file name counts, since a line could name it more than once.
        size_t lines = 0;
        for (size_t at = log.find("Story02.dat"); at != std::string::npos; at = log.find("Story02.dat", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;

        const std::vector<plat::testing::DialogRecord> boxes = plat::testing::DialogTranscript();
        // Three boxes from NEW GAME and three from CONTINUE.
        ASSERT_EQ(boxes.size(), 6u);
        for (const plat::testing::DialogRecord& box : boxes)
            EXPECT_NE(box.text.find("user_data\\story\\Story02.dat"), std::string::npos) << box.text;
        EXPECT_EQ(boxes[0].answer, plat::kIdNo);
        // The box left to its default records No.
        EXPECT_EQ(boxes[1].answer, plat::kIdNo);
        EXPECT_EQ(boxes[2].answer, plat::kIdYes);
        // Neither the questions nor the taken slot changed what lies at the path.
        EXPECT_EQ(Snapshot(host), before);
        // Removed, whatever its kind, before the next case makes its own damage there.
        std::filesystem::remove(host);
    }
    plat::testing::ClearDialogScript();
}

// Each case picks a command from the title: STAGE SELECT reads the challenge record and goes on;
// STAGE FILE and REPLAY send one request to the window, and go on only when Window reports a file
// chosen.
TEST_F(TitleTest, TheOtherCommandsSetThePlayModeAndGoOnOrStay) {
    struct Case {
        int command, fileChosen, challengeFile;
        int playMode, nextScene, state;
    } cases[] = {
        {kTitleStageSelect, 0, 0, kModeChallenge, kSceneStageSelect, cTitleScene::kStateLeave},
        {kTitleStageSelect, 0, 1, kModeChallenge, kSceneStageSelect, cTitleScene::kStateLeave},
        {kTitleStageFile, 0, 0, kModeSingle, -1, cTitleScene::kStateMain},  // the dialog was cancelled
        {kTitleStageFile, 1, 0, kModeSingle, kSceneStage, cTitleScene::kStateLeave},
        {kTitleReplay, 0, 0, kModeReplay, -1, cTitleScene::kStateMain},
        {kTitleReplay, 1, 0, kModeReplay, kSceneStage, cTitleScene::kStateLeave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " chosen " << c.fileChosen);
        EnableMenu({});
        g_fileChosen = c.fileChosen;
        g_SceneMgr.m_nTitleCmd = c.command;
        g_SceneMgr.m_nNextScene = -1;
        cPlayData challenge;
        challenge.Reset(3);
        challenge.m_nOpenStages = 3;
        // Removed first, so the cases without a challenge file read none.
        std::filesystem::remove("user_data/challenge/Challenge.dat");
        if (c.challengeFile) {
            ASSERT_EQ(challenge.SaveFile("user_data\\challenge\\Challenge.dat"), 1);
        }
        // 2 matches neither outcome, so the check below shows the record was read.
        g_PlayData.m_nOpenStages = 2;
        orvtest::g_Sent.clear();
        cTitleScene scene;
        Open(scene);
        Press(scene, 0, kButtonDecide);
        EXPECT_EQ(g_SceneMgr.m_nPlayMode, c.playMode);
        EXPECT_EQ(g_SceneMgr.m_nNextScene, c.nextScene);
        EXPECT_EQ(scene.m_nState, c.state);
        if (c.command == kTitleStageSelect) {
            // With the file its 3 open stages; without it 1, not the 2 set before.
            EXPECT_EQ(g_PlayData.m_nOpenStages, c.challengeFile ? 3 : 1);
        } else {
            const uint32_t request = c.command == kTitleStageFile ? WM_REQ_OPENSTAGE : WM_REQ_LOADREPLAY;
            // One file request per decide.
            EXPECT_EQ(SentParams(request).size(), 1u);
        }
    }
}

// A world map whose start point has one stage link, the stage file on disk.
class WorldMapTest : public TitleTest {
protected:
    // The one point at (3, 4) has a stage link to stage 1, and the play starts there with a single
    // life left.
    void SetUp() override {
        TitleTest::SetUp();
        orvtest::WriteLayerBmp("bmp/WorldMapChip.bmp", 160, 64, [](int, int) { return 60; });
        orvtest::WriteLayerBmp("bmp/WorldEvent.bmp", 64, 64, [](int, int) { return 70; });
        // The file the link names, with a _000 suffix; AStartThatFailsSaysSoOnce removes it to
        // make the start fail.
        orvtest::SaveStageFile("data\\stg4\\first.stg4_000", "first");
        g_WorldMap.SetDefault();
        cWorldPoint point;
        point.SetDefault();
        point.m_nX = 3;
        point.m_nY = 4;
        cWorldLink& link = point.m_vLink[0];
        link.m_nKind = kLinkStage;
        link.m_nStageNo = 1;
        link.m_strStageFile = "data\\stg4\\first.stg4";
        g_WorldMap.m_vPoint.push_back(point);
        g_SystemData.m_vInfiniteLives.At(kModeStory) = 0;
        g_SystemData.m_vLives.At(kModeStory) = 3;
        g_PlayData.Reset(3);
        g_PlayData.m_nMapX = 3;
        g_PlayData.m_nMapY = 4;
        g_PlayData.m_nLives = 1;
    }
    // Up to six frames, stopping at the first frame that leaves.
    static void Run(cScene& scene) {
        for (int i = 0; i < 6 && scene.m_nState != cWorldMapScene::kStateLeave; ++i) Step(scene);
    }
};

// Only a story arriving from the title onto an uncleared stage link that may not be passed starts
// that stage; returning from a stage auto-saves to slot 4, which is Story05.dat.
TEST_F(WorldMapTest, AStoryBeginsWithTheStageItMayNotPassAndSavesOnItsReturn) {
    struct Case {
        int keepLives, pass, cleared, prevScene;
        int starts, startLives;
    } cases[] = {
        {0, 0, 0, kSceneTitle, 1, 3},
        {1, 0, 0, kSceneTitle, 1, 2},   // lives kept: those left, one more for the first the stage takes
        {0, 1, 0, kSceneTitle, 0, 0},   // a link that may be passed waits for the person
        {0, 0, 1, kSceneStage, 0, 0},   // cleared: nothing starts
        {0, 0, 0, kSceneMapMenu, 0, 0}, // back from the map's menu: nothing starts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keepLives << c.pass << c.cleared << c.prevScene);
        g_SystemData.Set(kSysStageLivesRule, c.keepLives);
        g_WorldMap.m_vPoint[0].m_vLink[0].m_nPass = c.pass;
        // Progress of stage 1, the link's stage.
        g_PlayData.m_vProgress[1] = c.cleared;
        g_PlayData.m_nStartLives = 0;
        g_PlayData.m_nSlot = 4;
        g_PlayData.m_bAutoSave = 1;
        // Removed so the save check sees only this case's write.
        std::filesystem::remove("user_data/story/Story05.dat");
        g_SceneMgr.m_nPrevScene = c.prevScene;
        g_SceneMgr.m_nNextScene = -1;
        orvtest::g_Sent.clear();
        cWorldMapScene scene;
        Run(scene);
        // The map asks for music 1 in every case, a start included.
        EXPECT_EQ(SentParams(WM_REQ_BGM), (std::vector<uintptr_t>{1}));
        // The auto-save writes the slot only on the return from a stage.
        EXPECT_EQ(orvtest::HostFileExists("user_data/story/Story05.dat"), c.prevScene == kSceneStage);
        EXPECT_EQ(g_SceneMgr.m_nNextScene, c.starts ? kSceneStage : -1);
        if (!c.starts) continue;
        EXPECT_EQ(g_PlayData.m_nStageNo, 1);
        // Without the lives rule the story's 3; with it the 1 life left plus one, 2.
        EXPECT_EQ(g_PlayData.m_nStartLives, c.startLives);
        // The link's file name with its extension dropped and the dot kept.
        EXPECT_EQ(g_PlayData.m_strStage, "data\\stg4\\first.");
        EXPECT_EQ(g_PlayData.m_pLink, &g_WorldMap.m_vPoint[0].m_vLink[0]);
        // The hero's column before the stage, 3, where he is put back if he leaves it.
        EXPECT_EQ(g_PlayData.m_nRetreatX, 3);
    }
}

// Leaving a stage early sets the retreat flag; an uncleared stage sends the hero to his retreat
// cell (2, 4) and a cleared one leaves him on the stage's point at column 3; the flag is cleared
// either way.
TEST_F(WorldMapTest, AStoryLeftFromAStageComesBackWhereTheHeroStoodBefore) {
    // The pause menu's way to the map: the stage stays uncleared, so the
    // hero stands on the cell he came from and nothing starts.
    struct Case {
        int cleared, wantX;
    } cases[] = {{0, 2}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cleared);
        g_PlayData.m_vProgress[1] = c.cleared;
        g_PlayData.m_bRetreat = 1;
        g_PlayData.m_nRetreatX = 2;
        g_PlayData.m_nRetreatY = 4;
        g_SceneMgr.m_nPrevScene = kSceneStage;
        g_SceneMgr.m_nNextScene = -1;
        cWorldMapScene scene;
        Open(scene);
        Step(scene);
        EXPECT_EQ(g_PlayData.m_bRetreat, 0);
        EXPECT_EQ(g_CursorStack.Current().column, c.wantX);
        EXPECT_EQ(g_CursorStack.Current().row, 4);
        EXPECT_EQ(scene.m_nState, cWorldMapScene::kStateMove);
        // The camera keeps the hero nine columns from its left edge: column 2 gives -7, column 3
        // gives -6.
        EXPECT_EQ(scene.m_nCameraX, c.wantX - 9);
    }
}

// The stage file is gone, so the automatic start fails; the program must close and tell of the
// file without a box each frame.
TEST_F(WorldMapTest, AStartThatFailsSaysSoOnce) {
    std::filesystem::remove("data/stg4/first.stg4_000");
    plat::testing::ClearDialogTranscript();
    cWorldMapScene scene;
    // Thirty frames, far more than the start needs, to show a failed start is not tried again.
    for (int i = 0; i < 30; ++i) Step(scene);
    EXPECT_TRUE(ClosePosted());
    int told = 0;
    for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript())
        told += r.text.find("first.stg4") != std::string::npos;
    EXPECT_GE(told, 1);
    // At most the loader's box and the map's, so no box is repeated.
    EXPECT_LE(told, 2);  // the loader's own box and the map's, once each
}

// A link holds only when each of its conditions does: its required stage's progress set, its
// variable compared with its operand, and the best total reaching its threshold, where 100 against
// 100 holds and 99 does not.
TEST_F(WorldMapTest, ALinkCountsWhenItsConditionsHold) {
    struct Case {
        int required, progress, variable, value, op, operand, threshold, best;
        bool holds;
    } cases[] = {
        {5, 0, 0, 0, 0, 0, 0, 0, false}, {5, 1, 0, 0, 0, 0, 0, 0, true},  {0, 0, 3, 6, 6, 0, 0, 0, true},
        {0, 0, 3, 6, 7, 0, 0, 0, false}, {0, 0, 3, -6, 6, 3, 0, 0, true}, {0, 0, 3, 6, 8, 6, 0, 0, false},
        {0, 0, 3, 6, 2, 6, 0, 0, true},  {0, 0, 0, 0, 0, 0, 100, 99, false}, {0, 0, 0, 0, 0, 0, 100, 100, true},
        {0, 0, 3, INT32_MIN, 6, -1, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.required << " " << c.op << " " << c.operand);
        g_PlayData.Reset(3);
        g_PlayData.m_vProgress[5] = c.progress;
        g_PlayData.m_vVar.At(3) = c.value;
        g_PlayData.m_nBestTotal = c.best;
        cWorldPoint point;
        point.SetDefault();
        cWorldLink& link = point.m_vLink[0];
        link.m_nRequiredFlag = c.required;
        link.m_nVariable = c.variable;
        link.m_nOperator = c.op;
        link.m_nCompareValue = c.operand;
        link.m_nScoreThreshold = c.threshold;
        EXPECT_EQ(cWorldMapScene::FindLink(&point) != nullptr, c.holds);
    }
    // A null point has no link.
    EXPECT_EQ(cWorldMapScene::FindLink(nullptr), nullptr);
}

// INT32_MIN with -1 is the pair whose 32-bit division overflows, and 0 as operand must give a
// result without dividing; INT32_MAX against INT32_MIN spans more than 32 bits; -1 is no operator
// and never holds.
TEST_F(WorldMapTest, LinkOperatorsComputeInSixtyFourBitsAndNeverDivideByZero) {
    struct Case {
        int op;
        int32_t v, d;
        bool holds;
    } cases[] = {
        {6, INT32_MIN, -1, true},  {7, INT32_MIN, -1, false}, {6, INT32_MIN, 0, true},
        {7, INT32_MIN, 0, false},  {6, INT32_MIN, 3, false},  {7, INT32_MIN, 3, true},
        {6, INT32_MIN, INT32_MIN, true}, {4, INT32_MAX, INT32_MIN, true}, {5, INT32_MIN, INT32_MAX, true},
        {-1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.op << " " << c.v << " " << c.d);
        EXPECT_EQ(CompareLinkValue(c.op, c.v, c.d), c.holds);
    }
}

// On an 8 by 6 map each coordinate is clamped to its range: (500, -3) becomes (7, 0) and (-1, 9)
// becomes (0, 5), in both the cursor and the play.
TEST_F(WorldMapTest, APlaceOffTheMapIsBroughtOntoIt) {
    g_WorldMap.SetSize(8, 6);
    struct Case {
        int x, y, wantX, wantY;
    } cases[] = {{500, -3, 7, 0}, {-1, 9, 0, 5}, {3, 4, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        g_PlayData.m_nMapX = c.x;
        g_PlayData.m_nMapY = c.y;
        // From the map menu nothing starts, so one frame only places the hero.
        g_SceneMgr.m_nPrevScene = kSceneMapMenu;
        cWorldMapScene scene;
        Step(scene);
        EXPECT_EQ(g_CursorStack.Current().column, c.wantX);
        EXPECT_EQ(g_CursorStack.Current().row, c.wantY);
        EXPECT_EQ(g_PlayData.m_nMapX, c.wantX);
        EXPECT_EQ(g_PlayData.m_nMapY, c.wantY);
    }
    // A row above the map reads the first row; one below it, the last.
    EXPECT_EQ(WorldCellIndex(g_WorldMap, 9, -2), 7);
    // Column -4 clamps to 0 and row 99 to 5; a row starts at its number shifted by the map's
    // shift.
    EXPECT_EQ(WorldCellIndex(g_WorldMap, -4, 99), 5 << g_WorldMap.m_nShift);
}

// A blocked move keeps the hero where he is but turns him, and every press, blocked or not,
// records the column it started from as the retreat column.
TEST_F(WorldMapTest, WallsAndBlockingTilesKeepTheHeroButTurnHim) {
    // Cell (4, 4) is water; the point at (3, 5) is a wall.
    g_WorldMap.m_vTile.resize(2);
    g_WorldMap.m_vTile[1].m_nImpassable = 1;
    g_WorldMap.Cell(4, 4) = 1;
    cWorldPoint wall;
    wall.SetDefault();
    wall.m_nX = 3;
    wall.m_nY = 5;
    wall.m_vLink[0].m_nKind = kLinkWall;
    g_WorldMap.m_vPoint.push_back(wall);
    // Without this the hero could not leave the stage's cell and every press would be held there.
    g_WorldMap.m_vPoint[0].m_vLink[0].m_nPass = 1;  // the hero may leave the stage's cell
    g_SceneMgr.m_nPrevScene = kSceneMapMenu;
    cWorldMapScene scene;
    Open(scene);
    struct Case {
        int16_t dir;
        int column, row, facing;
    } cases[] = {{kDirRight, 3, 4, 3}, {kDirDown, 3, 4, 0}, {kDirLeft, 2, 4, 2}, {kDirRight, 3, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir);
        // Reset to -1 so each press must write its starting column again.
        g_PlayData.m_nRetreatX = -1;
        const int fromX = g_CursorStack.Current().column;
        Press(scene, c.dir);
        EXPECT_EQ(g_CursorStack.Current().column, c.column);
        EXPECT_EQ(g_CursorStack.Current().row, c.row);
        EXPECT_EQ(scene.m_nDir, c.facing);
        EXPECT_EQ(g_PlayData.m_nRetreatX, fromX);
        // The camera follows the hero at nine columns, whether he moved or not.
        EXPECT_EQ(scene.m_nCameraX, c.column - 9);
    }
}

// The rank view and rank type change once per press: five held frames toggle the view once, to 1;
// a release then a press toggles it back.
TEST_F(WorldMapTest, TheRankingButtonsActOnThePressNotWhileHeld) {
    g_SystemData.m_vPlayMode.At(kModeStory).m_nEnabled = 1;
    g_SystemData.m_vPlayMode.At(kModeStory).m_vRankFlag = cVector<uint8_t>{1, 1, 0, 0, 0};
    g_WorldMap.m_vPoint[0].m_vLink[0].m_nPass = 1;
    g_SceneMgr.m_nPrevScene = kSceneMapMenu;
    g_PlayData.m_bRankView = 0;
    g_PlayData.m_nRankType = 0;
    cWorldMapScene scene;
    Open(scene);
    for (int i = 0; i < 5; ++i) Step(scene, 0, kButtonRankView);
    EXPECT_EQ(g_PlayData.m_bRankView, 1);
    Step(scene);
    Step(scene, 0, kButtonRankView);
    EXPECT_EQ(g_PlayData.m_bRankView, 0);
    for (int i = 0; i < 4; ++i) Step(scene, 0, kButtonRankType);
    // Four held frames move the rank type on by one only.
    EXPECT_EQ(g_PlayData.m_nRankType, 1);

    // Update reports only buttons within the mask that were not held the frame before.
    cButtonPress press;
    // 1 is outside the mask 12, so only 4 is new.
    EXPECT_EQ(press.Update(4 | 1, 12), 4);
    // 4 is still held, so only 8 is new.
    EXPECT_EQ(press.Update(4 | 8, 12), 8);
    EXPECT_EQ(press.Update(0, 12), 0);
    // After the release, 4 counts as new again.
    EXPECT_EQ(press.Update(4, 12), 4);
}

// The second stage at (5, 4) is neither cleared nor passable, so stepping onto it asks; No puts
// the hero back on (4, 4), the cell he came from.
TEST_F(WorldMapTest, DecidingAsksAndNoPutsTheHeroBackOnAnImpassableLink) {
    // The stage two cells right, not cleared and not to be passed.
    g_WorldMap.m_vPoint[0].m_vLink[0].m_nPass = 1;
    // A copy of the first point, moved to column 5 and made impassable for stage 2.
    cWorldPoint next = g_WorldMap.m_vPoint[0];
    next.m_nX = 5;
    next.m_vLink[0].m_nPass = 0;
    next.m_vLink[0].m_nStageNo = 2;
    g_WorldMap.m_vPoint.push_back(next);
    g_SceneMgr.m_nPrevScene = kSceneMapMenu;
    cWorldMapScene scene;
    Open(scene);
    // One step right lands on the empty cell (4, 4), where nothing asks.
    Press(scene, kDirRight);
    EXPECT_EQ(scene.m_nState, cWorldMapScene::kStateMove);
    Press(scene, kDirRight);
    ASSERT_EQ(scene.m_nState, cWorldMapScene::kStateConfirmEnter);
    // The play's column is already the stage's, 5, while the question is open.
    EXPECT_EQ(g_PlayData.m_nMapX, 5);
    // One frame for the question to set its cursor.
    Step(scene);
    EXPECT_EQ(g_CursorStack.Current().row, 1);  // on "no"
    Press(scene, 0, kButtonDecide);
    EXPECT_EQ(scene.m_nState, cWorldMapScene::kStateMove);
    // No returns the hero to column 4, one short of the stage.
    EXPECT_EQ(g_CursorStack.Current().column, 4);
    // Back on the first stage, decide asks; yes starts it.
    Press(scene, kDirLeft);
    Press(scene, 0, kButtonDecide);
    ASSERT_EQ(scene.m_nState, cWorldMapScene::kStateConfirmEnter);
    Step(scene);
    Press(scene, kDirUp);
    Step(scene, 0, kButtonDecide);
    EXPECT_EQ(scene.m_nState, cWorldMapScene::kStateLeave);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneStage);
    EXPECT_EQ(g_PlayData.m_nStageNo, 1);
}


// With no slot and auto-save off, the map menu's auto-save shows a notice instead; saving to a
// slot then lets auto-save turn on and save to that slot at once.
TEST_F(TitleTest, TheMapMenuSavesToTheSlotChosenAndAutoSaveNeedsOne) {
    g_PlayData.m_nSlot = -1;
    g_PlayData.m_bAutoSave = 0;
    cMapMenuScene menu;
    Open(menu);
    // Auto-save without a slot saved to: the notice, which any button closes.
    Press(menu, kDirDown);
    Press(menu, 0, kButtonDecide);
    ASSERT_EQ(menu.m_nState, cMapMenuScene::kStateAutoSave);
    // Sub-state 2 is the notice shown when there is no slot to save to.
    EXPECT_EQ(menu.m_nSubState, 2);
    Press(menu, 0, kButtonCancel);
    EXPECT_EQ(menu.m_nState, cMapMenuScene::kStateMain);
    // Save: the list opens on row 0; slot 6 (row 5), yes.
    Press(menu, kDirUp);
    Press(menu, 0, kButtonDecide);
    ASSERT_EQ(menu.m_nState, cMapMenuScene::kStateSaveSlots);
    // Five downs from row 0 reach row 5, zero-based slot 5, the file Story06.dat.
    for (int i = 0; i < 5; ++i) Press(menu, kDirDown);
    Press(menu, 0, kButtonDecide);
    EXPECT_EQ(g_CursorStack.Current().row, 1);  // the question starts on no
    Press(menu, kDirUp);
    Press(menu, 0, kButtonDecide);
    // The slot saved to becomes the play's slot.
    EXPECT_EQ(g_PlayData.m_nSlot, 5);
    EXPECT_TRUE(orvtest::HostFileExists("user_data/story/Story06.dat"));
    cPlayData saved;
    ASSERT_EQ(saved.LoadFile("user_data/story/Story06.dat"), 1);
    // The saved file holds the slot number it was written to.
    EXPECT_EQ(saved.m_nSlot, 5);
    // Auto-save on now saves to that slot at once.
    std::filesystem::remove("user_data/story/Story06.dat");
    Press(menu, 0, kButtonCancel);
    Press(menu, kDirDown);
    Press(menu, 0, kButtonDecide);
    // One frame for the question before moving to yes.
    Step(menu);
    Press(menu, kDirUp);
    Press(menu, 0, kButtonDecide);
    EXPECT_EQ(g_PlayData.m_bAutoSave, 1);
    EXPECT_TRUE(orvtest::HostFileExists("user_data/story/Story06.dat"));
    // Cancel goes back to the map.
    Press(menu, 0, kButtonCancel);
    // Up to six frames for the menu to fade out and the map to return.
    for (int i = 0; i < 6 && g_SceneMgr.m_nScene != kSceneWorldMap; ++i) Step(menu);
    EXPECT_EQ(g_SceneMgr.m_nScene, kSceneWorldMap);
    EXPECT_EQ(g_SceneMgr.m_nPrevScene, kSceneMapMenu);
}

// With only TO TITLE enabled the menu has one row, and its question starts on No as the others do.
TEST_F(TitleTest, AMapMenuOfOnlyToTitleAsksFromNo) {
    for (cCmd& cmd : g_SystemData.m_vMapMenu) cmd.m_nEnabled = 0;
    g_SystemData.m_vMapMenu.At(kMapMenuTitle).m_nEnabled = 1;
    cMapMenuScene menu;
    Open(menu);
    EXPECT_EQ(menu.m_nCmdCount, 1);
    Press(menu, 0, kButtonDecide);
    ASSERT_EQ(menu.m_nState, cMapMenuScene::kStateToTitle);
    EXPECT_EQ(g_CursorStack.Current().row, 1);
    Press(menu, kDirUp);
    Step(menu, 0, kButtonDecide);
    EXPECT_EQ(menu.m_nState, cMapMenuScene::kStateLeave);
    EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneTitle);
}

// A stage is listed when it is open or all are open; ten rows show at once, fewer near the end: 25
// listed from top 20 leaves 5; with nothing open the list is empty.
TEST_F(TitleTest, TheStageSelectListsTheOpenStagesAndKeepsItsRow) {
    struct Case {
        int allOpen, count, open, top, listed, rows;
    } cases[] = {{0, 25, 3, 0, 3, 3}, {1, 25, 3, 0, 25, 10}, {1, 25, 3, 20, 25, 5}, {0, 3, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allOpen << " " << c.open << " " << c.top);
        g_SystemData.Set(kSysChallengeAllOpen, c.allOpen);
        g_SystemData.Set(kSysStageCount, c.count);
        g_PlayData.m_nOpenStages = c.open;
        EXPECT_EQ(CountListedStages(), c.listed);
        EXPECT_EQ(VisibleStageRows(c.listed, c.top), c.rows);
    }
    // Stage numbers are two digits, zero-padded.
    EXPECT_EQ(ChallengeStageName(1), "data\\stg4\\c01-1.stg4");
    EXPECT_EQ(ChallengeStageName(10), "data\\stg4\\c10-1.stg4");

    // Stage 2 played: its row is kept for the next visit.
    orvtest::SaveStageFile("data\\stg4\\c02-1.stg4_000", "second");
    g_SystemData.Set(kSysChallengeAllOpen, 0);
    g_PlayData.m_nOpenStages = 2;
    // Kept row and top start at 0.
    g_SceneMgr.m_nSelCursor = g_SceneMgr.m_nSelTop = 0;
    {
        // The first scene lives in its own block, so the kept row is read after it is gone.
        cStageSelectScene select;
        Open(select);
        EXPECT_EQ(select.m_nRows, 2);
        Press(select, kDirDown);
        // Moving the cursor alone sets the play's stage name.
        EXPECT_EQ(g_PlayData.m_strStage, "data\\stg4\\c02.");
        Step(select, 0, kButtonDecide);
        EXPECT_EQ(select.m_nState, cStageSelectScene::kStateLeave);
        EXPECT_EQ(g_SceneMgr.m_nNextScene, kSceneStage);
        EXPECT_EQ(g_PlayData.m_nStageNo, 2);
        EXPECT_EQ(g_PlayData.m_bSeries, 1);
    }
    // The row of stage 2 is kept for the next scene.
    EXPECT_EQ(g_SceneMgr.m_nSelCursor, 1);
    cStageSelectScene again;
    Open(again);
    EXPECT_EQ(g_CursorStack.Current().row, 1);
    // Stage 1 has no file: refused, the list stays.
    Press(again, kDirUp);
    // A Step, since the check follows in the same frame; stage 1 has no file, so the decide is
    // refused.
    Step(again, 0, kButtonDecide);
    EXPECT_EQ(again.m_nState, cStageSelectScene::kStateMain);
}

// The challenge record read again between two visits of one run holds
// fewer open stages (its file removed or damaged): the row kept from the
// first visit stays inside the shorter list, so Z starts an open stage.
TEST_F(TitleTest, TheKeptRowStaysInsideAListThatShrankBetweenVisits) {
    // The row kept from the first visit must still be a listed, visible row after the record reads
    // back fewer open stages, whether the file went missing or was cut short.
    constexpr int kStages = 12;
    struct Case {
        const char* what;
        int open;     // stages open in the first visit
        int row;      // the row decided there
        bool damage;  // the file damaged, else removed
    } cases[] = {
        {"one past the list, the file removed", 2, 1, false},
        {"one past the list, the file damaged", 2, 1, true},
        {"scrolled far past it, the file removed", kStages, kStages - 1, false},
        {"scrolled far past it, the file damaged", kStages, kStages - 1, true},
    };
    EnableMenu({});
    g_SystemData.Set(kSysStageCount, kStages);
    g_SystemData.Set(kSysChallengeAllOpen, 0);
    // Every stage has a file, so a decided row never fails on its file.
    for (int n = 1; n <= kStages; ++n) orvtest::SaveStageFile(ChallengeStageName(n) + "_000", "stage");
    // From the title's STAGE SELECT, which reads the record, to Z on the
    // row the list comes back with, `down` rows further.
    auto visit = [](int down) {
        // The cursor starts on STAGE SELECT, whose decide reads the record.
        g_SceneMgr.m_nTitleCmd = kTitleStageSelect;
        {
            cTitleScene title;
            Open(title);
            Press(title, 0, kButtonDecide);
            ASSERT_EQ(g_SceneMgr.m_nNextScene, kSceneStageSelect);
        }
        cStageSelectScene select;
        Open(select);
        for (int i = 0; i < down; ++i) Press(select, kDirDown);
        const CURSORDATA& cursor = g_CursorStack.Current();
        // The row is inside the list and within the rows shown from its top.
        EXPECT_LT(cursor.row, select.m_nCount);
        EXPECT_GE(cursor.row, select.m_nTop);
        EXPECT_LT(cursor.row, select.m_nTop + select.m_nRows);
        Step(select, 0, kButtonDecide);
        EXPECT_EQ(select.m_nState, cStageSelectScene::kStateLeave);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_SceneMgr.m_nSelCursor = g_SceneMgr.m_nSelTop = 0;
        cPlayData challenge;
        challenge.Reset(kStages);
        challenge.m_nOpenStages = c.open;
        ASSERT_EQ(challenge.SaveFile("user_data\\challenge\\Challenge.dat"), 1);
        visit(c.row);
        // Stage numbers are one-based: row r starts stage r + 1.
        ASSERT_EQ(g_PlayData.m_nStageNo, c.row + 1);
        ASSERT_EQ(g_SceneMgr.m_nSelCursor, c.row);

        if (c.damage) {
            // Only the first 40 bytes of the record are kept.
            orvtest::WriteHostFile("user_data/challenge/Challenge.dat",
                                   orvtest::ReadHostFile("user_data/challenge/Challenge.dat").substr(0, 40));
        } else {
            std::filesystem::remove("user_data/challenge/Challenge.dat");
        }
        visit(0);
        // Without a readable record one stage is open, and the kept row and top come back to 0.
        EXPECT_EQ(g_PlayData.m_nOpenStages, 1);
        EXPECT_EQ(g_PlayData.m_nStageNo, 1);
        EXPECT_EQ(g_PlayData.m_strStage, "data\\stg4\\c01.");
        EXPECT_EQ(g_SceneMgr.m_nSelCursor, 0);
        EXPECT_EQ(g_SceneMgr.m_nSelTop, 0);
    }
}

// A key file whose entries nothing attached can press alone, read as the start
// reads it, then the title's menu worked with the keys: the cursor goes
// down and up, decide opens NEW GAME's slot list and cancel closes it. The
// file is named in one report line either way.
TEST_F(TitleTest, NoKeyFileLocksTheMenus) {
    // Each edit puts a keyboard code into one entry; entries go left, right, up, down, decide,
    // cancel, then buttons 3 to 8, as the report lines name them.
    auto key = [](int i, int code) {
        return [=](cKeyConfig& c) { c.m_Entries[i] = KeyEntry{kKeyDeviceKeyboard, static_cast<int16_t>(code), 0}; };
    };
    // One joystick code per entry in entry order: the four stick directions, then buttons as
    // single bits 1 to 128.
    const int16_t joyCodes[kKeyConfigEntries] = {kJoyAxisLeft, kJoyAxisRight, kJoyAxisUp, kJoyAxisDown, 1, 2, 4, 8,
                                                 16, 32, 64, 128};
    // A joystick of two buttons, for the case asking for bit 4, its third.
    plat::JoyReading twoButtons;
    twoButtons.buttonCount = 2;
    struct Case {
        const char* name;
        std::function<void(cKeyConfig&)> edit;  // on the default entries, read through them
        std::optional<plat::JoyReading> joystick0;  // none: not attached
        int up, down, decide, cancel;  // the keys that do it
        const char* line;  // in the report line about the file
    };
    // Where the file's own key cannot serve, the default (Up, Down, Z or X) must work the menu
    // instead; each case's line is a piece of its one report line.
    const Case cases[] = {
        {"decide on code 1", key(4, 1), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "decide by Z (no key sends code 1)"},
        {"decide on code 7", key(4, 7), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "decide by Z (no key sends code 7)"},
        {"decide on code 254", key(4, 254), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "decide by Z (no key sends code 254)"},
        {"cancel on code 1", key(5, 1), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "cancel by X (no key sends code 1)"},
        {"cancel on code 7, the directions on I and K",
         [&](cKeyConfig& c) {
             key(5, 7)(c);
             key(2, 'I')(c);
             key(3, 'K')(c);
         },
         std::nullopt, 'I', 'K', 'Z', 'X', ": cancel by X (no key sends code 7)\n"},
        {"cancel on code 254", key(5, 254), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "cancel by X (no key sends code 254)"},
        {"four entries", [](cKeyConfig& c) { c.m_nEntryCount = 4; }, std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": decide by Z, cancel by X, button 3 by C, button 4 by V, button 5 by A, button 6 by S, button 7 by D, "
         "button 8 by F (the file has 4 entries)\n"},
        {"five entries, decide on Enter",
         [&](cKeyConfig& c) {
             c.m_nEntryCount = 5;
             // Enter is within the five entries read, so decide keeps it; cancel on falls back.
             key(4, plat::kVkReturn)(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, plat::kVkReturn, 'X', ": cancel by X, button 3 by C,"},
        {"every entry on joystick 0, not attached",
         [&](cKeyConfig& c) {
             // Every entry on joystick 0, left unattached below, so all twelve fall back to their
             // keys.
             for (int i = 0; i < kKeyConfigEntries; ++i) c.m_Entries[i] = KeyEntry{0, joyCodes[i], 0};
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": left by Left, right by Right, up by Up, down by Down, decide by Z, cancel by X, button 3 by C, button 4 by "
         "V, button 5 by A, button 6 by S, button 7 by D, button 8 by F (joystick 0 is not attached; until it is)\n"},
        {"decide on the third button of a joystick of two", [](cKeyConfig& c) { c.m_Entries[4] = KeyEntry{0, 4, 0}; },
         twoButtons, plat::kVkUp, plat::kVkDown, 'Z', 'X', ": decide by Z (joystick 0 has no such button or stick)\n"},
        {"decide and cancel on Q",
         [&](cKeyConfig& c) {
             // Q on two entries falls back for both, not only the second.
             key(4, 'Q')(c);
             key(5, 'Q')(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": decide by Z, cancel by X (Q presses another entry too)\n"},
        {"up and down on I",
         [&](cKeyConfig& c) {
             key(2, 'I')(c);
             key(3, 'I')(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": up by Up, down by Down (I presses another entry too)\n"},
        {"down and decide on K",
         [&](cKeyConfig& c) {
             key(3, 'K')(c);
             key(4, 'K')(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": down by Down, decide by Z (K presses another entry too)\n"},
        {"every entry on Q",
         [&](cKeyConfig& c) {
             for (int i = 0; i < kKeyConfigEntries; ++i) key(i, 'Q')(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": left by Left, right by Right, up by Up, down by Down, decide by Z, cancel by X, button 3 by C, button 4 by "
         "V, button 5 by A, button 6 by S, button 7 by D, button 8 by F (Q presses another entry too)\n"},
        {"down, decide and cancel on Escape",
         [&](cKeyConfig& c) {
             for (int i : {3, 4, 5}) key(i, plat::kVkEscape)(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": down by Down, decide by Z, cancel by X (the player keeps Escape for itself)\n"},
        {"right on Space", key(1, plat::kVkSpace), std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": right by Right (the player keeps Space for itself)\n"},
        {"fire and jump on F1",
         [&](cKeyConfig& c) {
             key(4, plat::kVkF1)(c);
             key(5, plat::kVkF1)(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         ": decide by Z, cancel by X (the player keeps F1 for itself)\n"},
        {"cancel on code 7, its X decide's key: not used",
         [&](cKeyConfig& c) {
             // Cancel's fallback X would collide with decide's X, so the whole file is set aside
             // and the defaults kept.
             key(4, 'X')(c);
             key(5, 7)(c);
         },
         std::nullopt, plat::kVkUp, plat::kVkDown, 'Z', 'X',
         "was not read (X, the default key standing in for cancel, is the file's key of decide)"},
    };
    EnableMenu({});
    std::filesystem::create_directories("user_data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Value-initialised first, so the struct's bytes written raw below hold no leftovers.
        cKeyConfig file{};
        DefaultKeyConfig(file);
        file.m_nUseMapping = 1;
        c.edit(file);
        // The struct's raw bytes are the file, as the game reads it.
        const std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
        orvtest::WriteHostFile("user_data/KeyConfig.dat", bytes);
        plat::testing::ClearJoysticks();
        if (c.joystick0) plat::testing::SetJoystick(0, *c.joystick0);
        // Each case's whole log is read below, so the log starts again here.
        ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
        // Each file is named afresh, as in a run of its own.
        ForgetNamedUserFiles();  // each file a run of its own
        // As the start does: a file that fails to load leaves the defaults in place.
        if (!LoadKeyConfig("user_data\\KeyConfig.dat", g_KeyConfig)) DefaultKeyConfig(g_KeyConfig);

        cTitleScene scene;
        // Keys are cleared and at most one held, then the input is polled and one frame run.
        auto frame = [&](int held) {
            plat::ClearKeys();
            if (held) plat::SetKeyDown(held, true);
            g_SceneMgr.PollInput(g_InputStates);
            scene.Frame();
        };
        auto press = [&](int vk) {
            frame(vk);
            frame(0);
        };
        // Up to four frames to reach the menu.
        for (int i = 0; i < 4 && scene.m_nState != cTitleScene::kStateMain; ++i) frame(0);
        ASSERT_EQ(scene.m_nState, cTitleScene::kStateMain);
        // Down from row 0 to row 1 and back, decide on NEW GAME opens its slots, cancel closes
        // them.
        press(c.down);
        EXPECT_EQ(g_CursorStack.Current().row, 1);
        press(c.up);
        EXPECT_EQ(g_CursorStack.Current().row, 0);
        press(c.decide);
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateNewGameSlots);
        press(c.cancel);
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateMain);

        const std::string log = orvtest::ReadHostFile("Report_Game.txt");
        size_t lines = 0;
        // Every occurrence counts, so a second line or a repeat within one line would show.
        for (size_t at = log.find("KeyConfig.dat"); at != std::string::npos; at = log.find("KeyConfig.dat", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    plat::ClearKeys();
    plat::testing::ClearJoysticks();
    DefaultKeyConfig(g_KeyConfig);
}

// A key file with buttons on two joysticks and the keys C, V, S and D
// moved along one entry, read as the start reads it: with both joysticks
// attached the title's menu is worked by them as the file says; without
// them the default keys work it, and the report log tells of each change.
TEST_F(TitleTest, AKeyFileOfTwoJoysticksWorksTheMenusWithThemAndWithout) {
    // Entries 8 to 11 (buttons 5 to 8) get C, V, S and D, so button 3's default C is the file's
    // key of button 5 once joystick 1 is gone.
    cKeyConfig file{};
    DefaultKeyConfig(file);
    file.m_nUseMapping = 1;
    file.m_nJoyCount = 2;
    const int16_t stick[4] = {kJoyAxisLeft, kJoyAxisRight, kJoyAxisUp, kJoyAxisDown};
    // Joystick 0's stick moves the cursor.
    for (int i = 0; i < 4; ++i) file.m_Entries[i] = KeyEntry{0, stick[i], 0};
    file.m_Entries[4] = KeyEntry{0, 1, 0};
    // Cancel and button 3 are on joystick 1, decide and button 4 on joystick 0.
    file.m_Entries[5] = KeyEntry{1, 1, 0};
    file.m_Entries[6] = KeyEntry{1, 2, 0};
    file.m_Entries[7] = KeyEntry{0, 2, 0};
    const int16_t moved[4] = {'C', 'V', 'S', 'D'};
    for (int i = 0; i < 4; ++i) file.m_Entries[8 + i] = KeyEntry{kKeyDeviceKeyboard, moved[i], 0};
    const std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    EnableMenu({});
    std::filesystem::create_directories("user_data");
    orvtest::WriteHostFile("user_data/KeyConfig.dat", bytes);
    // Both are attached, with neutral readings, when the file is read.
    plat::testing::SetJoystick(0, plat::JoyReading{});
    plat::testing::SetJoystick(1, plat::JoyReading{});
    ASSERT_EQ(InitReportLog("Report_Game.txt"), 1);
    ASSERT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", g_KeyConfig), 1);
    // A fresh input state, so nothing counts as held from earlier.
    g_InputStates.At(0) = cInputState();

    // An input is a key, or a joystick's stick or buttons.
    struct Input {
        int vk = 0;
        unsigned joystick = 0;
        plat::JoyReading reading;
    };
    const auto key = [](int vk) { return Input{vk, 0, plat::JoyReading{}}; };
    // The stick's y alone: 0 is full up and 65535 full down.
    const auto stickY = [](unsigned y) {
        plat::JoyReading r;
        r.y = y;
        return Input{0, 0, r};
    };
    const auto button = [](unsigned joystick, uint32_t buttons) {
        plat::JoyReading r;
        r.buttons = buttons;
        return Input{0, joystick, r};
    };
    cTitleScene scene;
    bool attached = true;
    // While attached, both joysticks are set neutral each frame, then the input overrides one of
    // them.
    auto frame = [&](const Input* in) {
        plat::ClearKeys();
        if (attached) {
            plat::testing::SetJoystick(0, plat::JoyReading{});
            plat::testing::SetJoystick(1, plat::JoyReading{});
        }
        if (in && in->vk) plat::SetKeyDown(in->vk, true);
        if (in && !in->vk) plat::testing::SetJoystick(in->joystick, in->reading);
        g_SceneMgr.PollInput(g_InputStates);
        scene.Frame();
    };
    auto press = [&](const Input& in) {
        frame(&in);
        frame(nullptr);
    };
    auto workTheMenu = [&](const Input& up, const Input& down, const Input& decide, const Input& cancel) {
        press(down);
        EXPECT_EQ(g_CursorStack.Current().row, 1);
        press(up);
        EXPECT_EQ(g_CursorStack.Current().row, 0);
        press(decide);
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateNewGameSlots);
        press(cancel);
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateMain);
    };
    for (int i = 0; i < 4 && scene.m_nState != cTitleScene::kStateMain; ++i) frame(nullptr);
    ASSERT_EQ(scene.m_nState, cTitleScene::kStateMain);
    {
        SCOPED_TRACE("both joysticks attached");
        // Up and down by joystick 0's stick, decide by its button bit 1, cancel by joystick 1's
        // bit 1.
        workTheMenu(stickY(0), stickY(65535), button(0, 1), button(1, 1));
        // Z and X are nothing of the file's; C is its button 5.
        press(key('Z'));
        EXPECT_EQ(scene.m_nState, cTitleScene::kStateMain);
        // Nothing fell back while both were attached, so nothing was logged.
        EXPECT_EQ(orvtest::ReadHostFile("Report_Game.txt"), "");
    }
    {
        SCOPED_TRACE("without them");
        attached = false;
        // The next poll finds no joystick attached.
        plat::testing::ClearJoysticks();
        workTheMenu(key(plat::kVkUp), key(plat::kVkDown), key('Z'), key('X'));
        const std::string log = orvtest::ReadHostFile("Report_Game.txt");
        // One line for the whole change, naming the clash that stops C from standing in for button
        // 3.
        EXPECT_EQ(log,
                  "key configuration: the default keys now stand in for what nothing attached can press: every entry "
                  "by its default key, as C, standing in for button 3 (joystick 1 is not attached; until it is), is "
                  "the file's key of button 5\n");
    }
    // Falling back changed nothing in the file on disk.
    EXPECT_EQ(orvtest::ReadHostFile("user_data/KeyConfig.dat"), bytes);
    plat::ClearKeys();
    DefaultKeyConfig(g_KeyConfig);
}

}  // namespace
