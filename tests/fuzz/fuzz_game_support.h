// What the fuzz targets share that go on to use a user file as the player
// does: the bundled game, written into the scratch folder and started once
// as the player starts it (headless, on the virtual clock, every box and
// dialog answered from the script; the user files in memory from then on);
// its window's requests served on a window thread of their own while this
// thread plays the game thread's part; its frames with keys pressed; and a
// clear of its first challenge stage entered in the rankings.
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "../support/play_drive.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/shell_link.h"
#include "frontend/ranking.h"
#include "frontend/scene_mgr.h"
#include "frontend/stage_select_scene.h"
#include "frontend/title_scene.h"
#include "fuzz_stage_support.h"
#include "fuzz_support.h"
#include "platform/dialogs.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/run_mode.h"
#include "platform/testing.h"
#include "project/stage_file.h"
#include "project/system_ini.h"
#include "stage/game_scene.h"
#include "tools/sample_game/sample_game.h"

namespace orvfuzz {

// The main window and the program objects of its files, as the program
// builds them before anything runs.
inline void BuildMainWindow() {
    ClosePosted();  // the main window
    g_WindowGroupObject.Build();
    g_MainWndObject.Build();
    g_WindowPosObject.Build();
    g_BootDataObject.Build();
    g_MainWnd.m_hWnd = g_hMainWnd;
}

// Starts the game on the first call; false when it could not start.
inline bool StartBundledGame() {
    static const bool started = [] {
        setenv("ORV_HEADLESS", "1", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        plat::ChooseRunMode(true);
        EnterScratchFolder();
        plat::SetDialogBackend(plat::DialogBackend::Scripted);
        plat::testing::UseVirtualTime(1000);
        // Text drawn by the layer's own pattern glyphs: no font files read,
        // the same on every host.
        plat::testing::UseFixedPatternGlyphs(true);
        std::string error;
        if (!sample::WriteGame(".", &error)) return false;
        // A script of no lines: nothing looks at the frames, so the present
        // only counts them.
        if (!sample::WriteFileBytes("keys.script", "", &error)) return false;
        setenv("ORV_INPUT_SCRIPT", "keys.script", 1);
        BuildMainWindow();
        plat::SetWindowProc(g_hMainWnd, MainWndProc);
        if (!GameInit(CommandLine{})) return false;
        g_SystemIni.ShowFps = 0;
        g_bActive = 1;
        // A fade of one frame: the frames go to what the file's values reach.
        g_SceneMgr.m_nFadeSpeed = 255;
        UseMemoryFiles();
        return true;
    }();
    return started;
}

// From the first call on, the main window belongs to a window thread of its
// own that serves every request with the program's window procedure, as the
// player's window thread does (the name dialog, sounds, music), while this
// thread plays the game thread's part. Work that the player does on its
// window thread (start-up's reading of the user's files) goes through
// WindowThread::Run.
inline void ServeWindowOnItsThread() { playdrive::ServeWindowUntilExit({}, MainWndProc); }

// The first challenge stage, loaded and set up once on this thread as the
// stage select starts it, and held at its clear: the stage scene that a
// clear's registration belongs to.
inline cGameScene& ClearedStage() {
    static cGameScene* const scene = [] {
        g_SceneMgr.SetPlayMode(kModeChallenge);
        g_SceneMgr.m_nTitleCmd = kTitleStageSelect;
        g_PlayData.Reset(g_SystemData.Get(kSysStageCount));
        Check(OpenStageFile(ChallengeStageName(1).c_str(), 1, &g_StageSettings, &g_HeroDef) == 1);
        g_PlayData.SetCurrentStage(g_Stage.m_strPath.c_str(), 0, 0, 0);
        auto* s = new cGameScene();
        g_pGameScene = s;
        s->SetStage(0, 1);
        Check(s->m_bStageReady == 1);
        s->m_nState = cGameScene::kStateStageEnd;
        g_pGameScene = nullptr;
        // Its pace is the stage's; the menus keep theirs.
        g_SceneMgr.m_nFrameRate = 60;
        return s;
    }();
    return *scene;
}

// A clear of that stage entering `values` (one a ranking type) in the
// rankings held now, as the stage end enters a clear's values: each value's
// place in its table, the name by the options' entry mode (asked in the name
// dialog of the window's thread), the tables saved, and the ranking window
// on the ranking thread, drawn, then `looked` at (turned with V and drawn
// again) before it is closed with Z, or closed with Z at once. The budget's
// close (UseFrameBudget) ends the window whatever the keys did.
inline void RegisterClear(const int (&values)[kRankTypes], bool looked = true) {
    cGameScene& scene = ClearedStage();
    g_SceneMgr.SetPlayMode(kModeChallenge);
    g_SceneMgr.m_nTitleCmd = kTitleStageSelect;
    g_PlayData.SetCurrentStage(ChallengeStageName(1).c_str(), 0, 0, 0);
    scene.m_bQuit = 0;
    scene.m_bRanked = 0;
    scene.m_bRankIn = 0;
    scene.m_vRankValue.assign(values, values + kRankTypes);
    scene.m_vRankPos.assign(kRankTypes, -1);
    for (size_t t = 0; t < kRankTypes; ++t) {
        const int place = g_RankingDb.m_vTables[t].FindInsertPos(values[t]);
        Check(place >= -1 && place < kRankPlaces);
        scene.m_vRankPos[t] = place;
        if (place != -1) scene.m_bRankIn = 1;
    }
    // The window's frames counted from its first, which is drawn before any
    // key; a button pressed on the frame after another's would read as still
    // held.
    plat::testing::ClearInputScript();
    const int close = looked ? 3 : 1;
    if (looked) {
        plat::testing::ScriptInput(1, 'V', true);
        plat::testing::ScriptInput(2, 'V', false);
    }
    plat::testing::ScriptInput(close, 'Z', true);
    plat::testing::ScriptInput(close + 1, 'Z', false);
    g_pGameScene = &scene;
    scene.RegisterRanking();
    g_pGameScene = nullptr;
    ReleaseKeys();
}

// One frame of the game with these keys pressed (and let go before the
// next). A button pressed on the frame after another reads as still held:
// a frame without keys comes between them.
inline void Tap(std::initializer_list<int> keys) {
    for (int vk : keys) plat::SetKeyDown(vk, true);
    for (int vk : keys) plat::SetKeyDown(vk, false);
    g_SceneMgr.Frame();
}

}  // namespace orvfuzz
