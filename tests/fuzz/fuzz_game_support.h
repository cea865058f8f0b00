// What the fuzz targets share that go on to use a user file as the player
// does: the bundled game, written into the scratch folder and started once
// as the player starts it (headless, on the virtual clock, its window's
// requests served on this thread, every box and dialog answered from the
// script; the user files in memory from then on), and its frames with keys
// pressed.
#pragma once
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "core/shell_link.h"
#include "frontend/scene_mgr.h"
#include "fuzz_support.h"
#include "platform/dialogs.h"
#include "platform/glyphs.h"
#include "platform/input.h"
#include "platform/run_mode.h"
#include "platform/testing.h"
#include "project/system_ini.h"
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

// One frame of the game with these keys pressed (and let go before the
// next). A button pressed on the frame after another reads as still held:
// a frame without keys comes between them.
inline void Tap(std::initializer_list<int> keys) {
    for (int vk : keys) plat::SetKeyDown(vk, true);
    for (int vk : keys) plat::SetKeyDown(vk, false);
    g_SceneMgr.Frame();
}

}  // namespace orvfuzz
