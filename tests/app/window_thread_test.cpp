// What the window's thread does while the game thread goes on: a repaint
// (shown by the headless stand-in for the window), the device restore on
// regaining the focus in full screen, and the close button (the music
// stopped, the quit question decided from the game's flags). Each test runs the game thread's side on thGame and the window's
// side on the test's own thread, as the program does; ThreadSanitizer
// (tools/tsan.sh) checks that the two never touch the same state unordered.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/requests.h"
#include "app/startup.h"
#include "audio/bgm_player.h"
#include "audio/sound_slots.h"
#include "core/shell_link.h"
#include "core/thread.h"
#include "core/timing.h"
#include "frontend/options_scene.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/replay.h"
#include "frontend/ranking.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "gfx/dd.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/picture_testing.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "project/database.h"
#include "project/flow.h"
#include "project/option.h"
#include "project/stage_info.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"
#include "stage/stage_setup.h"
#include "support/headless_layer.h"
#include "support/flows.h"
#include "support/logged_test.h"
#include "support/stage_file.h"
#include "support/test_support.h"
#include "tools/sample_game/sample_game.h"

namespace {

class WindowThreadTest : public orvtest::LoggedTest {
protected:
    void SetUp() override {
        LoggedTest::SetUp();
        g_WindowGroupObject.Build();
        g_MainWndObject.Build();
        // This thread owns the window: what the game thread sends waits for
        // it, as for the window's thread of the program.
        plat::SetWindowProc(window, MainWndProc);
        plat::testing::ClearDialogScript();
        plat::testing::ClearDialogTranscript();
    }
    void TearDown() override {
        thGame.Exit();
        thGame.Wait();
        g_BgmPlayer.Release();
        if (lpDTCon || lpDDCon) orvtest::StopHeadlessLayer();
        plat::testing::UseRealTime();
        plat::testing::ClearDialogScript();
        plat::testing::ClearDialogTranscript();
        g_bRunning = 0;
        g_bWindowed = 0;
        g_bActive = 0;
        g_bStartStageFile = 0;
        g_MainWndObject.Release();
        g_WindowGroupObject.Release();
        g_Database.SetDefault();
        g_SystemData.SetDefault();
        ResetProgramObjects();
        LoggedTest::TearDown();
    }

    // The window's loop for a while: sent requests served, posted messages
    // handled, until `done` says so; false when a minute of real time has
    // gone first.
    template <typename Done>
    bool RunWindowUntil(Done done) {
        const double end = RealSeconds() + 60;
        while (!done()) {
            if (RealSeconds() > end) return false;
            plat::Message m;
            while (plat::PeekWindowMessage(window, m)) MainWndProc(window, m.id, m.wParam, m.lParam);
            plat::WaitWindowMessage(window, 1);
        }
        return true;
    }

    static double RealSeconds() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    static bool GameRuns() { return thGame.Running() && !thGame.Ended(); }

    // Declared after what the game thread uses: stops it before that goes,
    // however the test ends.
    struct StopGameAtEnd {
        ~StopGameAtEnd() {
            thGame.Exit();
            thGame.Wait();
        }
    };

    // The newest frame's pixel as 0xRRGGBB.
    static uint32_t ShownRgb(int x, int y) {
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        if (!plat::LastPresentedFrame(&argb, &width, &height) || x >= width || y >= height) return 0xDEADBEEF;
        return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
    }
};

// ---------------------------------------------------------------------------
// A repaint

// Frames of one colour each, presented as the scene manager presents them.
unsigned DrawPlainFrames(void*) {
    for (int i = 0; i < 30 && !plat::StopRequested(); ++i) {
        plat::FreezePoint();
        DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, static_cast<uint32_t>(1 + i % 2));
        g_SceneMgr.Present();
    }
    return 1;
}

// The picture the window shows now, pixel (x, y) as 0xRRGGBB.
uint32_t WindowRgb(int x, int y) {
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!plat::testing::StandInWindowPicture(&argb, &width, &height) || x >= width || y >= height) return 0xDEADBEEF;
    return argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF;
}

TEST_F(WindowThreadTest, ARepaintDuringFramesShowsOnlyFinishedFrames) {
    // The window's side runs headless on this thread, as on the desktop.
    plat::testing::UseStandInWindow(true);
    struct StandInOff {
        ~StandInOff() { plat::testing::UseStandInWindow(false); }
    } standInOff;
    ASSERT_TRUE(orvtest::StartHeadlessLayer(0));
    plat::testing::UseVirtualTime(0);
    g_bRunning = 1;

    // The window is repainted again and again while the game draws; each
    // repaint shows one whole frame.
    StopGameAtEnd stop;
    ASSERT_TRUE(thGame.Start(DrawPlainFrames, nullptr));
    int repaints = 0, torn = 0;
    ASSERT_TRUE(RunWindowUntil([&] {
        MainWndProc(window, plat::kWmPaint, 0, 0);
        const uint32_t top = WindowRgb(0, 0);
        if (top != 0xDEADBEEF) {
            ++repaints;
            if (WindowRgb(639, 479) != top || (top != orvtest::LayerRgb(1) && top != orvtest::LayerRgb(2))) ++torn;
        }
        return !GameRuns();
    }));
    thGame.Wait();
    EXPECT_EQ(torn, 0) << repaints << " repaints";

    // A repaint while a frame is half drawn still shows the last whole one.
    DDFillRect(&g_BackBufferSD, 0, 0, 640, 480, 3);
    g_SceneMgr.Present();
    DDFillRect(&g_BackBufferSD, 0, 0, 640, 240, 4);
    MainWndProc(window, plat::kWmPaint, 0, 0);
    EXPECT_EQ(ShownRgb(0, 0), orvtest::LayerRgb(3));
    EXPECT_EQ(ShownRgb(639, 479), orvtest::LayerRgb(3));
    EXPECT_EQ(WindowRgb(0, 0), orvtest::LayerRgb(3));
    EXPECT_EQ(WindowRgb(639, 479), orvtest::LayerRgb(3));
}

// ---------------------------------------------------------------------------
// The restore on regaining the focus in full screen

struct RestoreScene {
    DDSURFACEDATA* picture = nullptr;
    std::atomic<int> frames{0};
};

// Each frame makes and drops a picture of its own, as scenes do, so the
// list of surfaces changes all the time, and draws a loaded one.
unsigned DrawWithPictures(void* arg) {
    RestoreScene& scene = *static_cast<RestoreScene*>(arg);
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        DDSURFACEDATA passing;
        if (DDCreateSurface(&passing, 32, 32, 0, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0)) {
            DDFillRect(&passing, 0, 0, 32, 32, 5);
            DDBlt(&g_BackBufferSD, 0, 0, 32, 32, &passing, 0, 0, DDBLT_OPAQUE);
            DDReleaseSurface(&passing);
        }
        DDBlt(&g_BackBufferSD, 40, 0, 8, 8, scene.picture, 0, 0, DDBLT_OPAQUE);
        g_SceneMgr.Present();
        ++scene.frames;
    }
    return 1;
}

TEST_F(WindowThreadTest, TheRestoreOnRegainingTheFocusInFullScreenComesBetweenFrames) {
    ASSERT_TRUE(orvtest::StartHeadlessLayer(1, 0));
    ASSERT_TRUE(IsFullscreenBackBuffer(&g_BackBufferSD));
    plat::testing::UseVirtualTime(0);
    FrameTiming() = TimingState();
    g_SceneMgr.m_nFrameRate = 60;
    g_bActive = 1;
    orvtest::WriteLayerBmp("picture.bmp", 8, 8, [](int, int) { return 6; });
    RestoreScene scene;
    DDSURFACEDATA picture;
    scene.picture = &picture;
    struct Release {
        DDSURFACEDATA* surface;
        ~Release() { DDReleaseSurface(surface); }
    } release{&picture};
    StopGameAtEnd stop;
    ASSERT_EQ(DDCreateSurfaceFromFile(&picture, "picture.bmp", 0, g_nBpp, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0, 0, 0, 0),
              0);
    const size_t registered = DDRegisteredSurfaces().size();

    ASSERT_TRUE(thGame.Start(DrawWithPictures, &scene));
    ASSERT_TRUE(RunWindowUntil([&] { return scene.frames >= 3; }));
    // The device goes; the full-screen window is put away until the player
    // comes back to it.
    plat::testing::LoseDevice(0);
    ASSERT_TRUE(RunWindowUntil([] { return plat::FrameWindowMinimized(); }));
    MainWndProc(window, plat::kWmActivateApp, 0, 0);
    MainWndProc(window, plat::kWmActivateApp, 1, 0);
    const uint64_t presented = plat::PresentedFrameCount();
    ASSERT_TRUE(RunWindowUntil([&] { return plat::PresentedFrameCount() >= presented + 3; }));
    thGame.Exit();
    thGame.Wait();

    EXPECT_FALSE(plat::FrameWindowMinimized());
    EXPECT_EQ(ShownRgb(0, 0), orvtest::LayerRgb(5));
    EXPECT_EQ(ShownRgb(40, 0), orvtest::LayerRgb(6)) << "the loaded picture comes back from its file";
    EXPECT_EQ(DDRegisteredSurfaces().size(), registered);
}

// ---------------------------------------------------------------------------
// The close button

struct MusicSwitch {
    cOptionScene* options = nullptr;
    std::atomic<int> switches{0};
};

// The options' music asked for as its screen opens, then the music switch
// turned over and over as the screen is left.
unsigned SwitchMusic(void* arg) {
    MusicSwitch& music = *static_cast<MusicSwitch*>(arg);
    g_SceneMgr.RequestSceneBgm(3);
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        g_Option.m_nMusic = g_Option.m_nMusic ? 0 : 1;
        music.options->ApplyBgmSetting();
        ++music.switches;
    }
    return 1;
}

TEST_F(WindowThreadTest, ACloseWhileTheOptionsRemakeTheMusicPlayerEndsTheGameSilently) {
    std::string error;
    ASSERT_TRUE(sample::WriteSounds("", &error)) << error;
    g_Database.m_vBgm.resize(2);
    g_Database.m_vBgm[1].m_strFile = "bgm\\Stage.ogg";
    g_SystemData.m_vSceneBgm.assign(4, 1);
    g_SystemData.m_vSceneBgmLoop.assign(4, 1);
    g_Option.m_nMusic = 1;
    ASSERT_EQ(g_BgmPlayer.Init(1, g_OggTracks, g_MidiTracks, kBgmSlotCount, 0), 1);

    cOptionScene options;
    MusicSwitch music;
    music.options = &options;
    StopGameAtEnd stop;
    ASSERT_TRUE(thGame.Start(SwitchMusic, &music));
    ASSERT_TRUE(RunWindowUntil([&] { return music.switches >= 10; }));
    MainWndProc(window, plat::kWmClose, 0, 0);

    EXPECT_TRUE(thGame.WaitEnded(10000));
    EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
    EXPECT_EQ(g_BgmPlayer.Vox().PlayingChannel(), -1);
}

struct SceneFlags {
    std::atomic<int> phase{0};  // 0 the story's menus, 1 a start stage file in play
    std::atomic<int> seen{-1};  // the phase whose values are written
};

unsigned WriteSceneFlags(void* arg) {
    SceneFlags& flags = *static_cast<SceneFlags*>(arg);
    for (int i = 0; !plat::StopRequested(); ++i) {
        plat::FreezePoint();
        const int phase = flags.phase;
        if (phase == 0) {
            g_bStartStageFile = 0;
            g_SceneMgr.m_nScene = i % 2 ? kSceneWorldMap : kSceneStageSelect;
        } else {
            g_SceneMgr.m_nScene = kSceneStage;
            g_bStartStageFile = 1;
        }
        flags.seen = phase;
    }
    return 1;
}

TEST_F(WindowThreadTest, TheCloseAsksFromTheScenesAndFlagsTheGameThreadWrites) {
    g_bWindowed = 1;
    plat::testing::ScriptDialogAnswer("msgbox", plat::kIdNo);
    SceneFlags flags;
    StopGameAtEnd stop;
    ASSERT_TRUE(thGame.Start(WriteSceneFlags, &flags));

    // Away from the title, no start stage file: asked, and "no" keeps the
    // game.
    ASSERT_TRUE(RunWindowUntil([&] { return flags.seen == 0; }));
    MainWndProc(window, plat::kWmClose, 0, 0);
    ASSERT_EQ(plat::testing::DialogTranscript().size(), 1u);
    EXPECT_EQ(plat::testing::DialogTranscript()[0].text, "終了しますか？\n");
    EXPECT_TRUE(GameRuns());
    EXPECT_NE(g_hMainWnd, plat::kNoWindow);

    // A start stage file in play closes without the question.
    flags.phase = 1;
    ASSERT_TRUE(RunWindowUntil([&] { return flags.seen == 1; }));
    MainWndProc(window, plat::kWmClose, 0, 0);
    EXPECT_EQ(plat::testing::DialogTranscript().size(), 1u);
    EXPECT_TRUE(thGame.WaitEnded(10000));
    EXPECT_EQ(g_hMainWnd, plat::kNoWindow);
}

// A wait on the pause thread that only a quit ends.
unsigned WaitForQuit(void*) {
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        plat::Message m;
        if (plat::PeekThreadMessage(m) && m.id == plat::kWmQuit) return 1;
        plat::SleepMs(1);
    }
    return 1;
}

// On the world map, a wait begun on the pause thread, then a failure the
// game cannot go on from.
unsigned FailDuringAWait(void* arg) {
    std::atomic<int>& resumed = *static_cast<std::atomic<int>*>(arg);
    g_SceneMgr.m_nScene = kSceneWorldMap;
    if (!thPause.Start(WaitForQuit, nullptr)) return 0;
    PostFatalClose();
    thPause.Wait();
    resumed = 1;
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        plat::SleepMs(1);
    }
    return 1;
}

TEST_F(WindowThreadTest, AFatalFailureEndsTheGameWithoutAskingThoughAWaitRuns) {
    g_bWindowed = 1;
    plat::testing::ScriptDialogAnswer("msgbox", plat::kIdNo);
    std::atomic<int> resumed{0};
    StopGameAtEnd stop;
    ASSERT_TRUE(thGame.Start(FailDuringAWait, &resumed));
    ASSERT_TRUE(RunWindowUntil([&] { return g_hMainWnd == plat::kNoWindow; })) << "the close went through";
    EXPECT_TRUE(plat::testing::DialogTranscript().empty()) << "nothing was asked";
    EXPECT_TRUE(thPause.WaitEnded(10000)) << "the wait was ended with the rest";
    EXPECT_TRUE(thGame.WaitEnded(10000));
    EXPECT_EQ(resumed, 1);
}

// ---------------------------------------------------------------------------
// A close while the game reads a file again

// The game's side: a replay's next pass (the stage set up anew from the
// replay file, read again), or a stage file's play opening its file again
// as the scene leaves it; then the game goes on until it is stopped.
unsigned RestartReplay(void* arg) {
    static_cast<cGameScene*>(arg)->SetStage(1, 0);
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        plat::SleepMs(1);
    }
    return 1;
}

unsigned ReopenStageFile(void* arg) {
    cGameScene& scene = *static_cast<cGameScene*>(arg);
    scene.m_nState = cGameScene::kStateLeave;
    while (scene.m_nState == cGameScene::kStateLeave && !plat::StopRequested()) scene.Leave();
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        plat::SleepMs(1);
    }
    return 1;
}

// The close comes while the game reads a file it reads again: the read is
// held at its open until the close stops the game thread. A read the close
// stopped is no damage: the player ends as closed (no failure, no box or
// log line of the file), and the window's place is saved.
class CloseDuringAReadTest : public WindowThreadTest {
protected:
    // A stage file's play (title command 3) of a small stage with its hero.
    void SetUp() override {
        WindowThreadTest::SetUp();
        std::filesystem::create_directories("user_data/rpl4");
        std::filesystem::create_directories("data/stg4");
        orvtest::MakeHeroStage(g_Stage);
        g_Stage.m_nViewExtX = 640;
        g_Stage.m_nViewExtY = 480;
        g_Stage.m_vChara[0].m_sCol = g_Stage.m_vChara[0].m_sRow = 2;
        g_StageSettings.MakeSettingsCopyOf(g_Stage);
        g_HeroDef = g_Stage.m_vChara[0];
        g_SceneMgr.m_nTitleCmd = 3;
        g_SceneMgr.m_nPlayMode = kModeSingle;
        g_SceneMgr.m_nFadeSpeed = 30;
        g_pGameScene = &scene;
        scene.SetStage(0, 0);
        ASSERT_EQ(scene.m_bStageReady, 1);
        g_WindowPosObject.Build();
    }
    void TearDown() override {
        plat::testing::LetFileReadsGo();
        thGame.Exit();
        thGame.Wait();
        g_pGameScene = nullptr;
        g_SystemIni.WindowMode = 0;
        g_WindowPosObject.Release();
        WindowThreadTest::TearDown();
    }

    // The game thread runs `game` on the scene, in a window in play whose
    // quit question is answered yes; the close comes while `path` is held
    // at its open.
    void CloseWhileReading(const char* path, plat::ThreadProc game) {
        const std::string file = orvtest::ReadHostFile(plat::ToHostPath(path));
        ASSERT_FALSE(file.empty());
        g_bWindowed = 1;
        g_SystemIni.WindowMode = 1;
        g_bRunning = 1;
        g_SceneMgr.m_nScene = kSceneStage;
        plat::testing::ScriptDialogAnswer("msgbox", plat::kIdYes);
        plat::testing::HoldFileReads(path);
        ASSERT_TRUE(thGame.Start(game, &scene));
        ASSERT_TRUE(RunWindowUntil([] { return plat::testing::HeldFileReads() == 1; }));
        MainWndProc(window, plat::kWmClose, 0, 0);

        EXPECT_TRUE(thGame.WaitEnded(10000));
        EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
        ASSERT_EQ(plat::testing::DialogTranscript().size(), 1u) << "the quit question, and no box of the file";
        EXPECT_EQ(plat::testing::DialogTranscript()[0].text, "終了しますか？\n");
        EXPECT_EQ(g_bFatalClose, 0) << "no failure: the player ends with status 0";
        EXPECT_EQ(orvtest::ReadHostFile("user_data/Window.dat").size(), 32u) << "the window's place saved";
        const std::string log = orvtest::ReadHostFile("Report_Game.txt");
        EXPECT_EQ(log.find("stg4"), std::string::npos) << log;
        EXPECT_EQ(log.find("rpl4"), std::string::npos) << log;
        EXPECT_EQ(orvtest::ReadHostFile(plat::ToHostPath(path)), file);
    }

    cGameScene scene;
};

TEST_F(CloseDuringAReadTest, AReplaysNextPass) {
    const char* path = "user_data\\rpl4\\short.rpl4_901";
    g_ReplayInput.Record(2, 0);
    ASSERT_EQ(SaveChosenReplay(0, path), 1);
    g_SceneMgr.m_nTitleCmd = kTitleCmdReplay;
    g_SceneMgr.m_nPlayMode = kModeReplay;
    ASSERT_EQ(LoadChosenReplay(path), 1);
    CloseWhileReading(path, RestartReplay);
    EXPECT_EQ(scene.m_bStageReady, 0) << "the pass stopped is not played";
}

TEST_F(CloseDuringAReadTest, AStageFilesPlayOpeningItAgain) {
    const char* path = "data\\stg4\\Short.stg4";
    ASSERT_EQ(g_Stage.SaveFile(path), 1);
    g_Stage.m_strPath = path;
    CloseWhileReading(path, ReopenStageFile);
}

// ---------------------------------------------------------------------------
// A close while the game is held

// The stage the game loop plays, made before the loop starts and handed to
// the scene manager as its stage scene.
std::unique_ptr<cScene> g_heldStage;
std::unique_ptr<cScene> TakeHeldStage() { return std::move(g_heldStage); }

// The sound request (its slot) at which the window loses the focus, 0 for
// none: a timed hold begun after it does not run down while nobody looks,
// so the close comes while it holds, however busy the machine.
std::atomic<uintptr_t> g_focusLostAtSound{0};

intptr_t LoseFocusAtSound(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_REQ_SE && wParam != 0 && wParam == g_focusLostAtSound)
        MainWndProc(hwnd, plat::kWmActivateApp, 0, 0);
    return MainWndProc(hwnd, message, wParam, lParam);
}

using orvtest::FlowCmd;

// A chara beside the hero whose flow runs `cmds` from the first frame of
// play, as the castle's herald runs the ending.
void AddHerald(std::vector<cFlowCmd> cmds) {
    cCharaDef herald;
    herald.m_sChip = 2;
    herald.m_nCarryItem = -1;
    herald.m_sCol = 8;
    herald.m_sRow = 2;
    cFlow flow;
    flow.m_vCmd.assign(cmds.begin(), cmds.end());
    herald.m_vFlow.push_back(flow);
    g_Stage.m_vChara.push_back(herald);
}

enum : int { kCmdStageClear = 17, kCmdGameWait = 18, kCmdMessage = 19, kCmdPicture = 32, kCmdSound = 35 };

// The game is held, each way it can be, on the game loop's thread as the
// player plays: the window's close comes meanwhile, asks, and is answered.
struct Hold {
    const char* name;
    // The stage as made (a chara whose flow holds the game, say), before
    // it is set up; then the scene as set up, before the first frame.
    std::function<void()> stage;
    std::function<void(cGameScene&)> scene;
    cThread* wait;  // the thread the hold runs on
    uintptr_t focusLostAtSound;
};

class HeldStageTest : public WindowThreadTest {
protected:
    // A challenge stage (played from the stage select) in a window: the
    // hero on the ground of a small stage, played on the virtual clock.
    void SetUp() override {
        WindowThreadTest::SetUp();
        ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
        plat::testing::UseVirtualTime(0);
        FrameTiming() = TimingState();
        g_SceneMgr.m_nFrameRate = 60;
        g_WindowPosObject.Build();
        std::filesystem::create_directories("user_data/challenge");
        // The system sounds and one of the project's.
        g_SoundSlots.resize(18);
        plat::SetWindowProc(window, LoseFocusAtSound);
        plat::testing::ClearInputScript();
        plat::ClearKeys();
        orvtest::MakeHeroStage(g_Stage);
        g_Stage.m_nViewExtX = 640;
        g_Stage.m_nViewExtY = 480;
        g_Stage.m_vChara[0].m_sCol = g_Stage.m_vChara[0].m_sRow = 2;
        for (int x = 0; x < g_Stage.m_nWidth; ++x) {
            cPltBlock block;
            block.m_sChip = 1;
            block.m_sCol = static_cast<int16_t>(x);
            block.m_sRow = 5;
            g_Stage.m_vBlock.push_back(block);
        }
        g_SystemData.m_vPlayMode.At(kModeChallenge).m_nEnabled = 1;
        g_SystemData.m_vPlayMode.At(kModeChallenge).m_vRankFlag = cVector<uint8_t>(kRankTypes, 1);
        g_SceneMgr.m_nTitleCmd = kTitleStageSelect;
        g_SceneMgr.SetPlayMode(kModeChallenge);
        g_PlayData.Reset(2);
        g_PlayData.SetCurrentStage("data\\stg4\\c01-1.stg4_000", 0, 0, 0);
        g_PlayData.m_nStageNo = 1;
        g_bWindowed = 1;
        g_SystemIni.WindowMode = 1;
        g_bRunning = 1;
        g_bActive = 1;
    }
    void TearDown() override {
        thRanking.Exit();
        thPause.Exit();
        thGame.Exit();
        thGame.Wait();
        g_SceneMgr.DeleteScenes();
        RegisterSceneMaker(kSceneStage, nullptr);
        g_heldStage.reset();
        g_focusLostAtSound = 0;
        plat::testing::ClearInputScript();
        plat::ClearKeys();
        g_SystemIni.WindowMode = 0;
        g_WindowPosObject.Release();
        WindowThreadTest::TearDown();
    }

    // The stage set up and handed to the game loop, which plays it on the
    // game thread as the player does.
    void Play(const Hold& hold) {
        if (hold.stage) hold.stage();
        g_StageSettings.MakeSettingsCopyOf(g_Stage);
        g_HeroDef = g_Stage.m_vChara[0];
        auto scene = std::make_unique<cGameScene>();
        g_pGameScene = scene.get();
        scene->SetStage(0, 0);
        ASSERT_EQ(scene->m_bStageReady, 1);
        scene->m_nState = cGameScene::kStatePlay;
        if (hold.scene) hold.scene(*scene);
        g_pGameScene = nullptr;
        g_heldStage = std::move(scene);
        RegisterSceneMaker(kSceneStage, TakeHeldStage);
        g_SceneMgr.m_nScene = kSceneStage;
        g_focusLostAtSound = hold.focusLostAtSound;
        ASSERT_TRUE(thGame.Start(GameLoop, nullptr));
    }

    static bool Held(const cThread& wait) { return wait.Running() && !wait.Ended(); }
    static int64_t FramesBegun() { return plat::FramesBegun().frames; }

    // Every file under user_data with its size and a hash of its bytes.
    static std::map<std::string, std::pair<size_t, size_t>> UserFiles() {
        std::map<std::string, std::pair<size_t, size_t>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("user_data")) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = orvtest::ReadHostFile(entry.path());
            files[entry.path().generic_string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
        }
        return files;
    }
    static std::vector<int> Answers() {
        std::vector<int> answers;
        for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript()) {
            EXPECT_EQ(r.text, "終了しますか？\n") << "only the quit question is asked";
            answers.push_back(r.answer);
        }
        return answers;
    }
};

// The result panel of a clear that takes the first place of the score
// ranking, entered the way `entryMode` of the options says; Z is pressed
// on it two frames on.
void ZOnTheResultPanel(cGameScene& scene, int entryMode) {
    g_Option.m_nRankEntry = entryMode;
    g_Stage.m_bClearBanner = 0;
    scene.m_nState = cGameScene::kStateStageEnd;
    scene.m_nSubState = 0;
    scene.m_bRankIn = 1;
    scene.m_vRankValue = {100, 0, 0, 0, 0};
    scene.m_vRankPos = {0, -1, -1, -1, -1};
    const int64_t f = plat::FramesBegun().frames;
    plat::testing::ScriptInput(static_cast<int>(f + 2), 'Z', true);
    plat::testing::ScriptInput(static_cast<int>(f + 4), 'Z', false);
}

// The answer, then the hold.
using HeldParam = std::tuple<bool, int>;

class CloseWhileHeldTest : public HeldStageTest, public ::testing::WithParamInterface<HeldParam> {};

const std::vector<Hold>& Holds() {
    static const std::vector<Hold> holds = {
        {"MessageUntilTheKey",
         [] {
             AddHerald({FlowCmd(kCmdMessage, {0, 320, 120, 0, 0, 0, 0, 0, 1}, "Hello"), FlowCmd(kCmdGameWait, {5}),
                        FlowCmd(kCmdStageClear, {3})});
         },
         nullptr, &thPause, 0},
        {"PictureUntilTheKey",
         [] {
             orvtest::WriteLayerBmp("picture.bmp", 8, 8, [](int, int) { return 3; });
             g_Database.m_vPicture.resize(2);
             g_Database.m_vPicture.At(1).m_strFile = "picture.bmp";
             AddHerald({FlowCmd(kCmdPicture, {1, 0, 0, 0, 0, 0, 0, 100, 0, 0, 1}), FlowCmd(kCmdGameWait, {5}),
                        FlowCmd(kCmdStageClear, {3})});
         },
         nullptr, &thPause, 0},
        // The ending's holds are timed: a wait, then a message.
        {"TimedWaitThenATimedMessage",
         [] {
             AddHerald({FlowCmd(kCmdSound, {1}), FlowCmd(kCmdGameWait, {100}),
                        FlowCmd(kCmdMessage, {0, 320, 120, 0, 0, 0, 2, 40, 1}, "Bye"), FlowCmd(kCmdStageClear, {3})});
         },
         nullptr, &thPause, 17},
        // The clear's tally earns a life, whose message holds the game.
        {"ExtraLifeMessage",
         [] {
             g_SystemData.Set(kSysExtraLifePoints, 1000);
             g_SystemData.Set(kSysExtraLifeOn, 1);
             AddHerald({FlowCmd(kCmdStageClear, {3})});
         },
         [](cGameScene&) {
             g_PlayData.m_nScore = 1000;
             g_PlayData.m_nLives = 2;
         },
         &thPause, 15},
        // Z on the result panel enters the places (under the options' name)
        // and shows the ranking table until Z again.
        {"RankingTable", nullptr, [](cGameScene& scene) { ZOnTheResultPanel(scene, 3); }, &thRanking, 0},
    };
    return holds;
}

// Yes ends the player at once, whatever holds the game: the window's place
// saved, status 0 (no failure), asked once, and nothing else written after
// the answer (no clear saved, no place entered). No leaves the hold as it
// was; a later Yes ends the player as well.
TEST_P(CloseWhileHeldTest, YesEndsThePlayerAtOnceAndNoLeavesTheHold) {
    const bool yes = std::get<0>(GetParam());
    const Hold& hold = Holds()[static_cast<size_t>(std::get<1>(GetParam()))];
    Play(hold);
    ASSERT_TRUE(RunWindowUntil([&] { return Held(*hold.wait); }));
    if (!hold.focusLostAtSound) {
        // Its frames are drawn: the close comes during them.
        const int64_t f = FramesBegun();
        ASSERT_TRUE(RunWindowUntil([&] { return FramesBegun() >= f + 3; }));
        ASSERT_TRUE(Held(*hold.wait));
    }
    const auto before = UserFiles();
    plat::testing::ScriptDialogAnswer("msgbox", yes ? plat::kIdYes : plat::kIdNo);
    MainWndProc(window, plat::kWmClose, 0, 0);

    if (!yes) {
        EXPECT_NE(g_hMainWnd, plat::kNoWindow);
        EXPECT_TRUE(GameRuns());
        EXPECT_TRUE(Held(*hold.wait)) << "the hold goes on";
        // In front again, its frames go on.
        MainWndProc(window, plat::kWmActivateApp, 1, 0);
        const int64_t f = FramesBegun();
        ASSERT_TRUE(RunWindowUntil([&] { return FramesBegun() >= f + 3; }));
        EXPECT_EQ(Answers(), (std::vector<int>{plat::kIdNo}));
        EXPECT_EQ(UserFiles(), before);
        plat::testing::ScriptDialogAnswer("msgbox", plat::kIdYes);
        MainWndProc(window, plat::kWmClose, 0, 0);
    }
    EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
    EXPECT_TRUE(thGame.WaitEnded(10000));
    EXPECT_TRUE(thPause.Ended());
    EXPECT_TRUE(thRanking.Ended());
    EXPECT_EQ(g_bFatalClose, 0) << "no failure: the player ends with status 0";
    const std::vector<int> asked = yes ? std::vector<int>{plat::kIdYes} : std::vector<int>{plat::kIdNo, plat::kIdYes};
    EXPECT_EQ(Answers(), asked);
    auto after = UserFiles();
    EXPECT_EQ(after["user_data/Window.dat"].first, 32u) << "the window's place saved";
    after.erase("user_data/Window.dat");
    EXPECT_EQ(after, before) << "nothing else written after the answer";
}

std::string HeldName(const ::testing::TestParamInfo<HeldParam>& param) {
    return std::string(Holds()[static_cast<size_t>(std::get<1>(param.param))].name) +
           (std::get<0>(param.param) ? "Yes" : "No");
}

INSTANTIATE_TEST_SUITE_P(Holds, CloseWhileHeldTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, static_cast<int>(Holds().size()))),
                         HeldName);

// The person's asks to end that reach the window before the quit question
// is answered (the close button pressed again, Escape, while the question
// was on its way or shown) are that one question: No leaves play with
// nothing more asked. A stop signal's close is no press of the person's
// and asks again; so does a close after the answer.
TEST_F(HeldStageTest, AsksToEndBeforeTheAnswerAreTheQuestionAnswered) {
    Play(Holds()[0]);
    ASSERT_TRUE(RunWindowUntil([&] { return Held(thPause); }));
    // Posted all at once, as they wait for the window's thread; each answer
    // scripted ahead of a question it would take.
    auto ask = [&](std::vector<plat::Message> asks, std::vector<int> answers) {
        for (int answer : answers) plat::testing::ScriptDialogAnswer("msgbox", answer);
        for (const plat::Message& m : asks) plat::PostWindowMessage(window, m.id, m.wParam, m.lParam);
        return RunWindowUntil([&] { return plat::PendingWindowMessages(window) == 0; });
    };
    const plat::Message person{plat::kWmClose, plat::kCloseByPerson, 0};
    const plat::Message escape{plat::kWmKeyDown, static_cast<uintptr_t>(plat::kVkEscape), 0};
    const plat::Message signal{plat::kWmClose, plat::kCloseBySignal, static_cast<intptr_t>(plat::StopSignalCount() + 1)};
    ASSERT_TRUE(ask({person, person, escape}, {plat::kIdNo}));
    EXPECT_EQ(Answers(), std::vector<int>{plat::kIdNo});
    ASSERT_TRUE(ask({person, signal}, {plat::kIdNo, plat::kIdNo}));
    EXPECT_EQ(Answers(), (std::vector<int>{plat::kIdNo, plat::kIdNo, plat::kIdNo}));
    EXPECT_TRUE(GameRuns());
    EXPECT_TRUE(Held(thPause)) << "the hold goes on";
    ASSERT_TRUE(ask({person}, {plat::kIdYes}));
    EXPECT_EQ(Answers(), (std::vector<int>{plat::kIdNo, plat::kIdNo, plat::kIdNo, plat::kIdYes}));
    EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
}

// The close comes while the ranking's name dialog is open, as the desktop's
// own loop hands it to the window meanwhile, and is answered; the dialog
// then ends as it would (a name typed). Whether the game thread had ended
// before that end: -1 not asked.
std::atomic<int> g_answerInTheNameDialog{plat::kIdYes};
std::atomic<int> g_gameEndedInTheNameDialog{-1};

intptr_t CloseInTheNameDialog(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_REQ_NAME) {
        plat::testing::ScriptDialogAnswer("msgbox", g_answerInTheNameDialog);
        MainWndProc(hwnd, plat::kWmClose, 0, 0);
        if (g_answerInTheNameDialog == plat::kIdYes) g_gameEndedInTheNameDialog = thGame.WaitEnded(10000) ? 1 : 0;
        plat::testing::ScriptDialogText("name", "XYZ");
    }
    return MainWndProc(hwnd, message, wParam, lParam);
}

// The quit questions answered so far, in order.
std::vector<int> QuitAnswersSoFar() {
    std::vector<int> answers;
    for (const plat::testing::DialogRecord& r : plat::testing::DialogTranscript())
        if (r.kind == "msgbox" && r.text == "終了しますか？\n") answers.push_back(r.answer);
    return answers;
}

// The quit questions asked as the name request was served; -1 before.
std::atomic<int> g_questionsAsTheNameWasServed{-1};

intptr_t CountQuestionsAsTheNameIsServed(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) {
    const intptr_t result = MainWndProc(hwnd, message, wParam, lParam);
    if (message == WM_REQ_NAME) g_questionsAsTheNameWasServed = static_cast<int>(QuitAnswersSoFar().size());
    return result;
}

class CloseInTheNameDialogTest : public HeldStageTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        g_answerInTheNameDialog = plat::kIdYes;
        g_gameEndedInTheNameDialog = -1;
        g_questionsAsTheNameWasServed = -1;
        HeldStageTest::TearDown();
    }
    static std::vector<std::string> EnteredNames() {
        std::vector<std::string> names;
        for (const cRankTable& table : g_RankingDb.m_vTables)
            for (const cRankEntry& entry : table.m_vEntries)
                if (entry.m_bUsed) names.push_back(entry.m_strName);
        return names;
    }
    // The answers the quit question took, in order.
    static std::vector<int> QuitAnswers() { return QuitAnswersSoFar(); }
    using Files = std::map<std::string, std::pair<size_t, size_t>>;
    // After a Yes: nothing entered, and the window's place is all that was
    // written since `before`.
    static void ExpectNothingButTheWindowsPlace(const Files& before) {
        EXPECT_TRUE(EnteredNames().empty());
        Files after = UserFiles();
        EXPECT_EQ(after["user_data/Window.dat"].first, 32u) << "the window's place saved";
        after.erase("user_data/Window.dat");
        EXPECT_EQ(after, before) << "nothing else written after the answer";
    }
    // After a No: `name` entered and the ranking saved, its table shown;
    // then a close answered Yes ends the game.
    void ExpectEnteredThenQuit(const std::string& name, const Files& before) {
        EXPECT_EQ(EnteredNames(), std::vector<std::string>{name});
        EXPECT_EQ(UserFiles().size(), before.size() + 1) << "the ranking saved";
        plat::testing::ScriptDialogAnswer("msgbox", plat::kIdYes);
        MainWndProc(window, plat::kWmClose, 0, 0);
        EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
        EXPECT_TRUE(thGame.WaitEnded(10000));
    }
};

// Z on the result panel asks the name for the place the clear takes. A
// close answered Yes while the dialog is open ends the game there: it
// waits for nothing the dialog would give, enters no place and saves no
// ranking (the window's place only). No leaves the dialog to end as it
// does: the name typed is entered and saved, and the ranking table shows.
TEST_P(CloseInTheNameDialogTest, YesEntersAndSavesNoRankingAndNoEntersTheNameTyped) {
    const bool yes = GetParam();
    g_answerInTheNameDialog = yes ? plat::kIdYes : plat::kIdNo;
    const Hold nameDialog{"NameDialog", nullptr, [](cGameScene& scene) { ZOnTheResultPanel(scene, 2); }, &thRanking,
                          0};
    plat::SetWindowProc(window, CloseInTheNameDialog);
    g_PlayData.m_strName = "bob";
    const auto before = UserFiles();
    Play(nameDialog);
    if (yes) {
        ASSERT_TRUE(RunWindowUntil([&] { return QuitAnswers().size() == 1 && g_gameEndedInTheNameDialog != -1; }));
        EXPECT_EQ(g_gameEndedInTheNameDialog, 1) << "the game ended while the dialog was open";
        EXPECT_EQ(g_hMainWnd, plat::kNoWindow) << "the close went through";
        EXPECT_TRUE(thGame.WaitEnded(10000));
        EXPECT_EQ(g_PlayData.m_strName, "bob");
        ExpectNothingButTheWindowsPlace(before);
        return;
    }
    ASSERT_TRUE(RunWindowUntil([&] { return Held(thRanking); })) << "the ranking table after the entry";
    EXPECT_EQ(QuitAnswers(), std::vector<int>{plat::kIdNo});
    EXPECT_EQ(g_PlayData.m_strName, "XYZ");
    ExpectEnteredThenQuit("XYZ", before);
}

// A stop signal while the name dialog waits on the desktop closes the
// dialog, and the quit question it asks comes before the game enters the
// name, however far the game gets before the signal's close is taken: Yes
// enters and saves no ranking (the window's place only); No enters the
// name as it was before the dialog, saves the ranking and shows its table.
TEST_P(CloseInTheNameDialogTest, AStopSignalAsksBeforeTheNameIsEntered) {
    const bool yes = GetParam();
    // The dialog waits as on the desktop, nobody answering, and a stop
    // signal comes.
    plat::CloseOnStopSignals(window);
    plat::testing::ScriptDialogText("name", "wait");
    std::thread signaller([] {
        while (plat::testing::WaitingBoxes() != 1) plat::SleepMs(1);
        raise(SIGTERM);
    });
    struct Undo {
        std::thread& signaller;
        ~Undo() {
            signaller.join();
            plat::StopCloseOnSignals();
        }
    } undo{signaller};
    plat::testing::ScriptDialogAnswer("msgbox", yes ? plat::kIdYes : plat::kIdNo);
    g_PlayData.m_strName = "bob";
    const auto before = UserFiles();
    plat::SetWindowProc(window, CountQuestionsAsTheNameIsServed);
    Play({"NameDialog", nullptr, [](cGameScene& scene) { ZOnTheResultPanel(scene, 2); }, &thRanking, 0});
    // Forced order: the name request served, the game goes as far as it can
    // (it saves the ranking, or it ends) before the window's thread takes
    // the signal's close, posted meanwhile; the requests the game sends (its
    // sounds) are served. A minute of 1-ms waits at most, a busy machine's
    // room.
    const size_t files = UserFiles().size();
    int waits = 60000 * orvtest::TimeScale();
    for (; waits > 0 && g_questionsAsTheNameWasServed == -1; --waits) {
        plat::HandleSentMessages(window);
        usleep(1000);
    }
    for (; waits > 0 && !thGame.Ended() && UserFiles().size() == files; --waits) {
        plat::HandleSentMessages(window);
        usleep(1000);
    }
    EXPECT_EQ(g_questionsAsTheNameWasServed, 1) << "asked before the game could take the name";
    if (yes) {
        ASSERT_TRUE(RunWindowUntil([] { return g_hMainWnd == plat::kNoWindow; })) << "the close went through";
        EXPECT_TRUE(thGame.WaitEnded(10000));
        EXPECT_EQ(QuitAnswers(), std::vector<int>{plat::kIdYes});
        ExpectNothingButTheWindowsPlace(before);
        return;
    }
    ASSERT_TRUE(RunWindowUntil([&] { return Held(thRanking); })) << "the ranking table after the entry";
    EXPECT_EQ(QuitAnswers(), std::vector<int>{plat::kIdNo});
    ExpectEnteredThenQuit("bob", before);
}

INSTANTIATE_TEST_SUITE_P(NameDialog, CloseInTheNameDialogTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Yes" : "No"; });

// A scene whose first frame meets a failure the game cannot go on from.
struct FailingScene : cScene {
    static inline std::atomic<int> frames{0};
    void Frame() override {
        if (frames++ == 0) PostFatalClose();
    }
};

TEST_F(WindowThreadTest, NoFrameRunsAfterAFatalFailureWhileTheCloseWaits) {
    // On the real clock: the game thread runs its frames while this one
    // sleeps.
    ASSERT_TRUE(orvtest::StartHeadlessLayer(1));
    FailingScene::frames = 0;
    RegisterSceneMaker(kSceneTitle, [] { return std::unique_ptr<cScene>(std::make_unique<FailingScene>()); });
    struct Unregister {
        ~Unregister() {
            g_SceneMgr.DeleteScenes();
            RegisterSceneMaker(kSceneTitle, nullptr);
        }
    } unregister;
    g_SceneMgr.m_nScene = kSceneTitle;
    g_bActive = 1;
    g_bWindowed = 1;
    StopGameAtEnd stop;
    ASSERT_TRUE(thGame.Start(GameLoop, nullptr));
    const double end = RealSeconds() + 60;
    while (FailingScene::frames == 0 && RealSeconds() < end) plat::SleepMs(1);
    ASSERT_EQ(FailingScene::frames, 1);
    // The window's thread is busy a while before it takes the close: a frame
    // run meanwhile could save over the player's files what the failure
    // left.
    const timespec busy{0, 200'000'000};
    nanosleep(&busy, nullptr);
    ASSERT_TRUE(RunWindowUntil([] { return g_hMainWnd == plat::kNoWindow; })) << "the close went through";
    EXPECT_TRUE(thGame.WaitEnded(10000));
    EXPECT_TRUE(plat::testing::DialogTranscript().empty()) << "nothing was asked";
    EXPECT_EQ(FailingScene::frames, 1);
}

}  // namespace
