#include "app/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs.h"
#include "app/input_state.h"
#include "app/main_window.h"
#include "audio/bgm_player.h"
#include "audio/sound_slots.h"
#include "core/message_box.h"
#include "core/record.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/system_report.h"
#include "core/text.h"
#include "core/thread.h"
#include "core/timing.h"
#include "flow/arrange.h"
#include "frontend/play_data.h"
#include "frontend/program_objects.h"
#include "frontend/scene_mgr.h"
#include "frontend/title_scene.h"
#include "gfx/dd.h"
#include "gfx/font.h"
#include "gfx/system_bitmaps.h"
#include "objects/effect_state.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/paths.h"
#include "platform/presenter.h"
#include "platform/random.h"
#include "platform/raster_device.h"
#include "platform/run_mode.h"
#include "platform/shell.h"
#include "platform/text_codec.h"
#include "platform/threads.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/option.h"
#include "project/path_table.h"
#include "project/program_data.h"
#include "project/stage_file.h"
#include "project/system_data.h"
#include "project/system_ini.h"
#include "project/world_map.h"
#include "stage/game_scene.h"

const char* const kScreenModeWindowText =
    "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！";
const char* const kScreenModeText = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";

int g_bStartCancelled = 0;

namespace {

constexpr const char* kInstanceName = "ゲーム";
constexpr const char* kTextureFailedText =
    "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\n"
    "System.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。";


// The depth is the resolved "Bpp"; a failing textured-quad device falls
// back to the blit display for the rest of the run.
bool InitDisplay() {
    const int vsync = g_SystemIni.VSync != 0 ? 1 : 0;
    const plat::WindowHandle hwnd = g_MainWnd.m_hWnd;
    int ok = DDInit(g_SystemIni.Direct3D, hwnd, 640, 480, g_SystemIni.Bpp, vsync, g_bWindowed, 1, 60, vsync,
                    g_SysBmp, g_SysBmpDef, kSysBmpCount, 0);
    if (!ok && g_SystemIni.Direct3D) {
        DDRelease();
        g_SystemIni.Direct3D = 0;
        ok = DDInit(0, hwnd, 640, 480, g_SystemIni.Bpp, vsync, g_bWindowed, 1, 60, vsync, g_SysBmp, g_SysBmpDef,
                    kSysBmpCount, 0);
    }
    if (!ok) {
        // The layer has said why where it could; this says what it meant.
        ReportError("DDInit失敗");
        return false;
    }
    return true;
}

bool SetPaletteAndKey() {
    // Every display takes the palette: at 16 and 32 bits the palette colour
    // numbers of fills and text map through it too.
    if (lpDTCon || (lpDDCon && g_lpDD)) {
        if (!DDLoadPaletteFromFile(g_Palette, g_SysBmpDef[kSysBmpPalette].szFile, g_bWindowed)) {
            ReportError("DDLoadPaletteFromFile失敗 (%s)", g_SysBmpDef[kSysBmpPalette].szFile);
            return false;
        }
        std::copy(g_Palette, g_Palette + 256, g_BasePalette);
    }
    const int colourMode = g_SystemData.Get(kSysColourMode);
    const uint8_t* key = g_SystemData.m_bTransColour;
    if (colourMode == 0 || g_nBpp == 16) {
        if (!DDSetTransmit(g_SysBmpDef[kSysBmpPalette].szFile)) {
            ReportError("DDSetTransmit失敗");
            return false;
        }
        if (colourMode != 0) {
            const RGBTRIPLE project{key[2], key[1], key[0]};
            if (lpDTCon) lpDTCon->rgbTransmit = project;
            if (lpDDCon) lpDDCon->rgbTransmit = project;
        }
    } else {
        DDSetTransmit(key[0], key[1], key[2]);
    }
    return true;
}

bool CreateFontsFromProject() {
    const char* face = FontFaceName(g_SystemData.Get(kSysFontFaceIndex));
    for (FONTDEF& def : g_FontDef) {
        std::snprintf(def.szFace, sizeof def.szFace, "%s", face);
        if (def.nCache == 2) def.nCache = lpDTCon ? g_SystemIni.D3D_FontCache : g_SystemIni.DD_FontCache;
    }
    if (!CreateFonts(g_Font, g_FontDef, kFontCount)) return false;
    Font10.m_bIcon = 0;
    Font16.m_bIcon = g_SystemData.Get(kSysIconLetters);
    Font16.m_bCenter = g_SystemData.Get(kSysTextMode);
    Font32.m_bIcon = 0;
    return CreateNumberSurfaces(g_FontNumberSD, g_FontNumberDef, 3, g_Font, g_FontDef) != 0;
}

// Slot n is system sound n (0..16), slot 16 + n Sound record n; each one
// voice at the options' volume.
bool CreateSoundSlotsFromProject() {
    const int records = g_Database.m_vSound.Size();
    const size_t count = static_cast<size_t>(kSystemSoundCount + std::max(records - 1, 0));
    g_SoundSlots.resize(count);
    g_SoundFiles.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const std::string* name = nullptr;
        if (i < static_cast<size_t>(kSystemSoundCount)) {
            if (i < g_SystemData.m_vSoundName.size()) name = &g_SystemData.m_vSoundName[i];
        } else {
            name = &g_Database.m_vSound[i - kSystemSoundCount + 1].m_strFile;
        }
        DSSOUNDFILE& file = g_SoundFiles[i];
        std::snprintf(file.szPath, sizeof file.szPath, "%s", name ? name->c_str() : "");
        file.nCount = 1;
        file.nVolume = 0;
        file.nFlag = 1;
    }
    if (!DS_Init(g_MainWnd.m_hWnd, 22050, 8, 1)) {
        WriteDebugLog("DS_Init失敗！");
        return false;
    }
    WriteDebugLog("DSCreate");
    const int step = std::clamp(g_Option.m_nVolume, 0, kSeVolumeSteps - 1);
    DS_CreateSoundSlots(&g_SoundSlots, &g_SoundFiles, g_SeVolumeTable[step]);
    return true;
}

bool StartStageFileIfAsked() {
    if (g_SystemIni.FreeStage[0] == '\0') return true;
    std::string path = g_SystemIni.FreeStage;
    std::string found;
    if (FindNumberedFile(found, path, "stg4")) path = found;
    // Only a missing file is passed over quietly; a link in a loop goes on
    // to the load, which says so in a box.
    if (!plat::PathExists(path) && !plat::LinkLoops(path)) {
        WriteReportDebug("「%s」の読み込みに失敗しました！", path.c_str());
        g_SystemIni.FreeStage[0] = '\0';
        return true;
    }
    std::snprintf(g_SystemIni.FreeStage, sizeof g_SystemIni.FreeStage, "%s", path.c_str());
    g_bStartStageFile = 1;
    if (g_SystemData.Get(kSysStartStageThenTitle) && !g_bEditorLaunch) {
        g_bStartStageToTitle = 1;
        g_SceneMgr.m_bRanking = 0;
    } else {
        g_SceneMgr.m_bRanking = 1;
    }
    if (!StartStageFile(path.c_str(), 1)) return false;
    g_PlayData.m_bSeries = 0;
    g_SceneMgr.m_nPlayMode = 2;
    g_SceneMgr.m_nTitleCmd = 3;
    g_SceneMgr.m_nScene = kSceneStage;
    g_SceneMgr.m_nPrevScene = kSceneTitle;
    return true;
}

// Why the player ends, where whoever started it looks and in the report
// log.
void TellEnd(const std::string& text) {
    WriteReport("%s", text.c_str());
    std::fprintf(stderr, "player: %s\n", text.c_str());
}

// A display that cannot be opened ends the player so.
void TellNoDisplay(const std::string& why) {
    TellEnd(why + "; start it with --headless or ORV_HEADLESS=1 to run without a window");
}

}  // namespace

// ---------------------------------------------------------------------------

ScreenModeOut ResolveScreenMode(const ScreenModeIn& in) {
    ScreenModeOut out;
    const bool d3d = in.direct3D != 0;
    const bool windowed = in.windowMode != 0;
    out.vsync = in.vsync;
    if (d3d) {
        if (out.vsync >= 2) out.vsync = 1;
    } else if (windowed) {
        out.vsync = 0;
    } else if (out.vsync >= 2) {
        out.vsync = in.windowsAtLeast6 ? 0 : 1;
    }
    if (in.bpp != 0) {
        out.depth = in.bpp;
    } else if (windowed) {
        out.depth = in.desktopBpp;
    } else if (d3d) {
        out.depth = in.d3dDepth == 1 ? 16 : 32;
    } else {
        out.depth = in.ddDepth == 1 ? 16 : in.ddDepth == 2 ? (in.colourMode == 0 ? 8 : 32) : 32;
    }
    const bool eightAllowed = !d3d && in.colourMode == 0;
    const bool allowed = out.depth == 16 || out.depth == 32 || (out.depth == 8 && eightAllowed);
    bool pass = allowed;
    if (windowed) pass = (out.depth == 16 || out.depth == 32) && out.depth == in.desktopBpp;
    if (!pass) out.error = windowed && (out.depth == 16 || out.depth == 32) ? 1 : 2;
    out.resizable = pass && d3d && in.windowMode == 2;
    return out;
}

std::string ScreenModeRefusalLine(const ScreenModeIn& in, const ScreenModeOut& out, const std::string& layerSource) {
    if (!out.error) return "";
    const bool d3d = in.direct3D != 0;
    const bool windowed = in.windowMode != 0;
    const bool usual = out.depth == 16 || out.depth == 32;
    std::string why;
    if (windowed && usual)
        why = "a window draws at the desktop's depth, " + std::to_string(in.desktopBpp) + " bits";
    else if (windowed)
        why = "a window draws at 16 or 32 bits only";
    else if (d3d)
        why = "Direct3D draws at 16 or 32 bits only";
    else if (in.colourMode == 0)
        why = "DirectDraw draws at 8, 16 or 32 bits only";
    else
        why = "a true-colour game draws at 16 or 32 bits only";
    const char* depthFrom = in.bpp != 0 ? "" : windowed ? ", the desktop's depth," : ", the game's full-screen depth,";
    const std::string box = out.error == 1 ? kScreenModeWindowText : kScreenModeText;
    std::string line;
    StrFormat(line, "%s (%s at %d bits in %s: %s; %d bits%s from Bpp=%d and %s from WindowMode=%d in System.ini, "
              "the drawing layer %s)",
              box.substr(0, box.find('\n')).c_str(), d3d ? "Direct3D" : "DirectDraw", out.depth,
              windowed ? "a window" : "full screen", why.c_str(), out.depth, depthFrom, in.bpp,
              windowed ? "a window" : "full screen", in.windowMode, layerSource.c_str());
    return line;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-play") == 0) {
            line.editorLaunch = true;
            if (i + 1 < argc && std::strcmp(argv[i + 1], "--headless") != 0) line.stage = plat::Utf8ToSjis(argv[++i]);
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            line.headless = true;
        }
    }
    return line;
}

bool RestoreWindowPlacement() {
    if (!g_bWindowed) return false;
    const bool placed = g_WindowPos.Load(g_PathTable[kPathWindow]);
    // Only a window the user may size takes the size it was left at.
    if (placed && lpDTCon && g_SystemIni.WindowMode == 2 && g_WindowPos.m_nWidth > 0 && g_WindowPos.m_nHeight > 0) {
        g_MainWnd.m_nClientWidth = g_WindowPos.m_nWidth;
        g_MainWnd.m_nClientHeight = g_WindowPos.m_nHeight;
        plat::SetFrameWindowClientSize(g_MainWnd.m_nClientWidth, g_MainWnd.m_nClientHeight);
    }
    if (placed) plat::MoveFrameWindow(g_WindowPos.m_nX, g_WindowPos.m_nY);
    plat::FrameWindowPosition(&g_MainWnd.m_nX, &g_MainWnd.m_nY);
    plat::SetFrameWindowResizable(g_MainWnd.m_bResizable != 0);
    if (placed && g_WindowPos.m_bMaximized) plat::MaximizeFrameWindow();
    return placed;
}

bool GameInit(const CommandLine& commandLine) {
    plat::SeedRand(plat::TimeMs());
    g_DataVersion = 901;
    g_StripCR = 1;
    g_FileTooNew = 0;
    InitArrangeParamTable();

    if (!SetupProgramFolders()) return false;
    GetElapsedTime(true);

    if (!SetupDatabase()) return false;
    InitCharaEffectStates(g_CharaEffectProtos, g_CharaEffectProtosRev);
    InitScrEffectStates(g_ScrEffectProtos, g_ScrEffectProtosRev);
    if (!LoadSystemData(g_PathTable[kPathSystemDat])) return false;
    SetupSystemIni(g_SystemIni, g_SystemData.m_vIniKey);

    // A cancelled question of the drawing mode ends the program as the
    // user asked, without a message.
    if (!AskDrawingMode()) {
        g_bStartCancelled = 1;
        return false;
    }

    if (g_bEditorLaunch) {
        if (!commandLine.stage.empty())
            std::snprintf(g_SystemIni.FreeStage, sizeof g_SystemIni.FreeStage, "%s", commandLine.stage.c_str());
        else if (g_SystemData.Get(kSysStartStageThenTitle))
            g_SystemIni.FreeStage[0] = '\0';
    }

    g_SceneMgr.m_nFrameRate = 60;
    g_SceneMgr.m_nFadeSpeed = 10;
    RegisterGameScene();
    RegisterFrontEndScenes();
    for (size_t i = 0; i < g_InputStates.size(); ++i) g_InputStates[i].SetRepeat(18, 6);

    ScreenModeIn mode;
    mode.direct3D = g_SystemIni.Direct3D;
    mode.windowMode = g_SystemIni.WindowMode;
    mode.bpp = g_SystemIni.Bpp;
    mode.vsync = g_SystemIni.VSync;
    mode.colourMode = g_SystemData.Get(kSysColourMode);
    mode.d3dDepth = g_SystemData.Get(kSysD3DFullScreenDepth);
    mode.ddDepth = g_SystemData.Get(kSysDDFullScreenDepth);
    mode.desktopBpp = plat::DesktopBitsPerPixel();
    mode.windowsAtLeast6 = IsWindowsAtLeast(6, 0);
    const ScreenModeOut screen = ResolveScreenMode(mode);
    g_bWindowed = g_SystemIni.WindowMode != 0 ? 1 : 0;
    g_SystemIni.VSync = screen.vsync;
    g_SystemIni.Bpp = screen.depth;
    if (screen.error) {
        // The box is the kit's; the log says which choice to change.
        WriteReportDebug("%s", ScreenModeRefusalLine(mode, screen, DrawingLayerSource()).c_str());
        ErrorPrintf("%s", screen.error == 1 ? kScreenModeWindowText : kScreenModeText);
        return false;
    }
    g_MainWnd.m_bResizable = screen.resizable ? 1 : 0;

    GetElapsedTime(true);
    if (g_SystemIni.Bpp == 8) g_SystemIni.DD_VideoStretch = 0;

    // A display that goes away under the player ends it, said where the
    // start's own failures are said.
    plat::OnDisplayLost([](const char* words) { TellEnd(std::string(words) + "; the player ends"); });
    // A display in a window takes the window's client area, so the window
    // opens first, at the size the game draws; full screen is a
    // desktop-size window.
    std::string unseen;
    if (!plat::OpenFrameWindow(g_SystemData.m_strTitle.c_str(), g_MainWnd.m_nClientWidth, g_MainWnd.m_nClientHeight,
                               !g_bWindowed, &unseen)) {
        if (!unseen.empty())
            TellNoDisplay("the display cannot be opened (" + unseen + ")");
        else
            ReportError("ウインドウが生成出来ません！");
        return false;
    }
    if (!InitDisplay()) return false;
    if (lpDTCon) {
        lpDTCon->strErrorText = kTextureFailedText;
        LinkSharedSurfaces();
    }
    RestoreWindowPlacement();
    plat::SetKeyMessageWindow(g_MainWnd.m_hWnd);
    WriteVideoReport(true);
    WriteDebugLog("DDInit成功");

    if (!SetPaletteAndKey()) return false;
    if (lpDDCon) {
        g_bNoFlip = g_bWindowed || g_SystemIni.VSync == 0 ||
                    plat::RasterDevice::DisplayRefreshRate() < g_SceneMgr.m_nFrameRate;
    }

    const DDSURFACEDEF& loading = g_SysBmpDef[kSysBmpLoading];
    DDCheckSurfaceErr(DDCreateSurfaceFromFile(&g_SysBmp[kSysBmpLoading], loading.szFile, loading.bColorKey, g_nBpp,
                                              loading.bSystemMemory, loading.nMemoryType, loading.lpShared,
                                              loading.bIndexMap, loading.nMirrorWidth, loading.nMirrorHeight, 0));
    ShowLoadingScreen();
    const int startPictures[] = {kSysBmpDebug, kSysBmpSymbol, kSysBmpLoading};
    if (!DDCreateGameSurfaces(g_SysBmp, startPictures, 3)) return false;
    if (!CreateFontsFromProject()) return false;

    for (size_t i = 0; i < g_InputStates.size(); ++i) g_InputStates[i].DefaultJoyButtons();
    if (!LoadKeyConfig(g_PathTable[kPathKeyConfig], g_KeyConfig)) DefaultKeyConfig(g_KeyConfig);
    LoadOption(g_Option, g_PathTable[kPathOption]);
    if (g_nBpp == 8 && !LoadHbtPalette(g_Option.m_nTone)) return false;

    if (!g_bWindowMode) g_SystemIni.Midi_DirectMusic = 0;
    if (g_Option.m_nMusic)
        g_BgmPlayer.Init(1, g_OggTracks, g_MidiTracks, kBgmSlotCount, g_SystemIni.Midi_DirectMusic);
    if (!CreateSoundSlotsFromProject()) return false;

    for (auto [record, path] : {std::pair<cRecord*, int>{&g_WorldMap, kPathWorldMap},
                                {&g_CommonPalette, kPathCommonPalette}}) {
        if (!record->LoadFile(g_PathTable[path])) {
            ReportError("%s のロードに失敗！", g_PathTable[path]);
            return false;
        }
    }
    g_PlayData.Reset(g_SystemData.Get(kSysStageCount));
    return StartStageFileIfAsked();
}

void GameRelease() {
    if (lpDTCon || lpDDCon) {
        if (Font10.m_lpFastFont_FullAdd) WriteReport("Font10 : %d", Font10.m_lpFastFont_FullAdd->Count());
        if (Font16.m_lpFastFont_FullAdd) WriteReport("Font16 : %d", Font16.m_lpFastFont_FullAdd->Count());
    }
    DS_Release();
    g_BgmPlayer.Release();
    g_SceneMgr.DeleteScenes();
    for (Font& font : g_Font) font.Release();
    for (DDSURFACEDATA& s : g_FontNumberSD) DDReleaseSurface(&s);
    if (g_bWindowed == 1)
        DDUninit();
    else
        DDRelease();
    UnhookKeyboard();
}

unsigned GameLoop(void*) {
    for (;;) {
        plat::FreezePoint();
        plat::Message m;
        if (plat::PeekThreadMessage(m)) {
            if (m.id == plat::kWmQuit) {
                WriteDebugLog("GameLoop WM_QUIT!");
                return 1;
            }
            continue;
        }
        if (plat::StopRequested()) return 1;
        // After a fatal failure only the close is awaited: a frame more
        // could save over the player's files what the failure left.
        if (!g_bActive || g_bFatalClose) {
            plat::SleepMs(1);
            continue;
        }
        if (!g_SceneMgr.Frame()) {
            plat::PostWindowMessage(g_hMainWnd, plat::kWmClose);
            return 1;
        }
    }
}

namespace {

// The window's loop: the desktop's events, the newest frame when it has not
// been shown, every queued message; then it sleeps until the desktop, a
// message or a new frame wakes it. It never sleeps on the game's clock, which
// is the game thread's alone.
void RunWindowLoop() {
    const plat::WindowHandle hwnd = g_MainWnd.m_hWnd;
    while (!MainWindowQuitPosted()) {
        plat::PumpDesktopEvents(hwnd);
        plat::ShowLatestFrame();
        plat::Message m;
        while (!MainWindowQuitPosted() && plat::PeekWindowMessage(hwnd, m)) DispatchMainWindowMessage(m);
        // Woken by all that matters; the time only guards against a wake
        // that never comes.
        if (!MainWindowQuitPosted()) plat::WaitDesktopEvents(hwnd, 250);
    }
}

// How long the program's end waits, in real time, for threads that did not
// stop when the window closed.
constexpr double kLeftRunningEndWaitSeconds = 10.0;

// How long a restart waits for the ended copy to let go of the lock.
constexpr uint32_t kTakeOverWaitMs = 5000;

// The run's own log, begun afresh; false, said on standard error, when it
// cannot be made.
bool StartOwnLog(const char* reportPath) {
    if (!InitReportLog(reportPath)) {
        // Without a log nothing later could say what went wrong.
        std::fprintf(stderr, "player: cannot create the report log Report_Game.txt in the current folder: %s\n",
                     std::strerror(errno));
        return false;
    }
    WriteReport("App : ver %d", g_DataVersion);
    return true;
}

// Another copy holds the instance lock: the user is asked whether to
// restart; the question's default is no, so a run that nobody answers ends
// and leaves the other copy alone. Until this copy has the lock its lines
// go after those of the running copy's log. The status to end with, or -1
// to go on.
int AskToRestart(int other, const char* reportPath) {
    const int answer = plat::ShowMessageBox(
        "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?",
        "二重起動", plat::kMbYesNo | plat::kMbDefButton2);
    if (answer != plat::kIdYes) {
        WriteReport("another copy is running (process %d): left running, this one ends", other);
        std::fprintf(stderr, "player: another copy is already running (process %d); it was left running\n", other);
        return 0;
    }
    const plat::TakeOver takeOver = plat::TakeOverInstanceLock(kInstanceName, kTakeOverWaitMs);
    if (takeOver == plat::TakeOver::Taken) {
        // The ended copy has let go: the log is this copy's from here.
        if (!StartOwnLog(reportPath)) {
            plat::ReleaseInstanceLock();
            return 1;
        }
        WriteSystemReport();
        return -1;
    }
    plat::ShowMessageBox("プログラムの終了に失敗しました。", "二重起動", plat::kMbOk);
    const char* why = takeOver == plat::TakeOver::NotThisProgram
                          ? "it is not this player working in this folder, so it was left alone"
                          : "it was ended but did not let go of the lock in time";
    WriteReport("the running copy (process %d) could not be replaced: %s", other, why);
    std::fprintf(stderr, "player: the running copy (process %d) could not be replaced: %s\n", other, why);
    return 1;
}

// The copy that runs holds the instance lock, taken (or found held) before
// the log is opened, so that a second start never empties the running
// copy's log. The status to end with, or -1 to go on.
int StartRun(const char* reportPath) {
    int other = 0;
    const plat::InstanceLock lock = plat::AcquireInstanceLock(kInstanceName, &other);
    const bool held = lock == plat::InstanceLock::HeldByOther;
    if (held) {
        if (!JoinReportLog(reportPath)) {
            std::fprintf(stderr, "player: cannot write to the report log Report_Game.txt in the current folder: %s\n",
                         std::strerror(errno));
            return 1;
        }
    } else if (!StartOwnLog(reportPath)) {
        plat::ReleaseInstanceLock();
        return 1;
    }
    if (lock == plat::InstanceLock::Failed)
        WriteReport("the instance lock cannot be made in the user's own runtime folder: running unguarded");
    // Without a display, or with one that is named but does not answer, it
    // would be a program nobody sees or can stop, holding the lock; only an
    // unseen driver asked for by name runs so. The display opened here is
    // held to the end of the run.
    std::string why;
    if (plat::DisplayMissing())
        why = "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    else if (std::string words; !plat::HoldDesktopVideo(&words))
        why = "the display cannot be opened (" + words + ")";
    if (!why.empty()) {
        TellNoDisplay(why);
        plat::ReleaseInstanceLock();
        return 1;
    }
    if (!held) {
        WriteSystemReport();
        return -1;
    }
    return AskToRestart(other, reportPath);
}

int RunPlayer(int argc, char** argv) {
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    plat::ChooseRunMode(commandLine.headless);
    // Ctrl+C and SIGTERM close the program as its close button does; once
    // it ends on its own they change nothing, to its very end.
    plat::CloseOnStopSignals(plat::kNoWindow);
    struct SignalsWatched {
        ~SignalsWatched() { plat::StopCloseOnSignals(); }
    } signalsWatched;
    struct DisplayBack {
        ~DisplayBack() { plat::ReleaseDesktopVideo(); }
    } displayBack;
    InitDebugLog(false, "EC_Game.txt");
    char reportPath[kMaxPath] = "Report_Game.txt";
    MakeAbsolutePath(reportPath);
    g_bEditorLaunch = commandLine.editorLaunch ? 1 : 0;
    if (const int status = StartRun(reportPath); status >= 0) return status;
    if (!g_MainWnd.Create()) {
        ErrorBox("ウインドウが生成出来ません！");
        plat::ReleaseInstanceLock();
        return 1;
    }
    g_hMainWnd = g_MainWnd.m_hWnd;
    // A stage loaded on the window's thread (the stage-file request) keeps
    // the window's own messages flowing through its procedure.
    SetStageLoadMessageHandler(DispatchMainWindowMessage);
    plat::CloseOnStopSignals(g_hMainWnd);
    if (g_bEditorLaunch) NotifyEditorStarted();
    plat::StartDesktopInput();

    // A failed start ends with a failure status, so whoever started the
    // program can tell.
    auto failedStart = [] {
        GameRelease();
        if (g_bEditorLaunch) NotifyEditor(0);
        plat::StopDesktopInput();
        plat::CloseFrameWindow();
        plat::DestroyMessageWindow(g_MainWnd.m_hWnd);
        g_hMainWnd = plat::kNoWindow;
        plat::ReleaseInstanceLock();
        return g_bStartCancelled ? 0 : 1;
    };
    if (!GameInit(commandLine)) return failedStart();
    // The window just shown is the active one, as the desktop makes it at
    // once; the game thread starts active, not after a race with the loop.
    DispatchMainWindowMessage(plat::Message{plat::kWmActivateApp, 1, 0});
    g_bRunning = 1;
    if (!thGame.Start(GameLoop, nullptr)) return failedStart();
    while (!plat::PostThreadMessage(thGame.ThreadId(), plat::kWmApp)) {
    }
    RunWindowLoop();
    // A close that did not pass the close handler still stops the game
    // thread before anything it uses goes.
    thGame.Exit();
    plat::EndRun();
    // Whoever started the program learns that a failure ended it.
    const int status = g_bFatalClose ? 1 : 0;
    if (plat::RunningDetachedThreads() > 0) {
        // A worker that did not stop may be mid-frame: releasing the display
        // and fonts under it, or the program's objects as it ends, would
        // pull them away. The system takes everything back instead.
        plat::ReleaseInstanceLock();
        std::fflush(nullptr);
        // The window is gone and another copy may start; one left running
        // on a busy machine still gets the while to end and say so, where
        // one that hangs is named as such.
        AwaitThreadsLeftRunning(kLeftRunningEndWaitSeconds);
        std::fflush(nullptr);
        std::_Exit(status);
    }
    GameRelease();
    plat::StopDesktopInput();
    plat::ReleaseInstanceLock();
    return status;
}

}  // namespace

int PlayerMain(int argc, char** argv) {
    // The program-wide objects, in the order of their table: the window's
    // first, released last.
    g_WindowGroupObject.Build();
    g_MainWndObject.Build();
    g_WindowPosObject.Build();
    g_BootDataObject.Build();
    BuildProgramObjects();
    const int status = RunPlayer(argc, argv);
    ReleaseProgramObjects();
    g_BootDataObject.Release();
    g_WindowPosObject.Release();
    g_MainWndObject.Release();
    g_WindowGroupObject.Release();
    return status;
}
