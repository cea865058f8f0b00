#include "app/main_window.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "app/dialogs.h"
#include "audio/bgm_player.h"
#include "frontend/play_data.h"
#include "audio/sound_slots.h"
#include "core/record_file.h"
#include "core/report_log.h"
#include "core/shell_link.h"
#include "core/thread.h"
#include "frontend/replay.h"
#include "frontend/scene_mgr.h"
#include "gfx/dd_text.h"
#include "gfx/dd.h"
#include "platform/dialogs.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "project/database.h"
#include "project/path_table.h"
#include "project/system_data.h"
#include "project/stage_info.h"
#include "project/system_ini.h"

PROGRAM_OBJECT_DEFINE(g_MainWnd, cMainWindow);
PROGRAM_OBJECT_DEFINE(g_WindowPos, cWindowPos);
int g_bZoomMenuAdded = 0;

namespace {

unsigned g_zoomItems = 0;  // the zoom items offered, bit N for item N

// The quit message of the window's loop; the loop ends once it is set.
bool g_bQuitPosted = false;

}  // namespace

bool MainWindowQuitPosted() { return g_bQuitPosted; }

namespace {

// Music slots 0-3 play the scene's music of the project, slot 4 the
// stage's Bgm record `number`; each request starts its music over.
void ServeBgmRequest(uintptr_t slot, intptr_t number) {
    if (slot <= 3) {
        const int s = static_cast<int>(slot);
        const int n = g_SystemData.m_vSceneBgm.At(s);
        if (n == 0) {
            g_BgmPlayer.Stop();
            return;
        }
        const cBgmData& bgm = g_Database.m_vBgm.At(n);
        g_BgmPlayer.SetTrack(s, bgm.m_strFile.c_str(), bgm.m_nVolume);
        g_BgmPlayer.Play(0, s, g_SystemData.m_vSceneBgmLoop.At(s), 0, 1);
    } else if (slot == 4) {
        const int n = number >= 0 && number <= INT32_MAX ? static_cast<int>(number) : -1;
        g_PlayData.m_nStageBgm = n;
        const cBgmData& bgm = g_Database.m_vBgm.At(n);
        g_BgmPlayer.SetTrack(4, bgm.m_strFile.c_str(), bgm.m_nVolume);
        if (n == 0)
            g_BgmPlayer.Stop();
        else
            g_BgmPlayer.Play(0, 4, g_PlayData.m_bStageBgmLoop, 0, 1);
    }
}

// A dialog of a request, with the game yielding the screen and the worker
// threads held meanwhile.
int RunRequestDialog(cDialog& dialog) {
    DDSetDialogMode(1);
    SuspendAllThreads();
    const int result = dialog.DoModal(0);
    DDSetDialogMode(0);
    ResumeAllThreads();
    return result;
}

// A file that cannot be loaded or saved after the dialog was confirmed is
// a failed request: its callee has said why, and the game goes on.
void ServeFileRequest(uint32_t request, uintptr_t previous) {
    std::string path;
    int mode = 0;
    if (request == WM_REQ_LOADREPLAY) mode = 1;
    if (request == WM_REQ_SAVEREPLAY) {
        mode = 2;
        path = MakeReplayFileName(g_PlayData.m_strStage);
    }
    cFileDialog dialog(&g_MainWnd, &path, mode);
    int result = RunRequestDialog(dialog) == 1 ? 1 : 0;
    if (result) {
        switch (mode) {
        // The person chose the file: one that cannot be played leaves the
        // title as it was, to choose again.
        case 0: result = StartStageFile(path.c_str(), 0, StageRefusal::kStay); break;
        case 1: result = LoadChosenReplay(path.c_str()); break;
        default: result = SaveChosenReplay(previous ? 1 : 0, path.c_str()); break;
        }
    }
    g_bFileRequestResult = result ? 1 : 0;
    g_bFileRequestDone = 1;
}

bool IsPersonsAskToEnd(const plat::Message& m) {
    return (m.id == plat::kWmClose && m.wParam == plat::kCloseByPerson) ||
           (m.id == plat::kWmKeyDown && m.wParam == static_cast<uintptr_t>(plat::kVkEscape));
}

}  // namespace

// ---------------------------------------------------------------------------
// Placement

cWindowPos::cWindowPos() = default;

void cWindowPos::RegisterFields(int) {
    ClearFields();
    AddInt(&m_nX);
    AddInt(&m_nY);
    AddInt(&m_nWidth);
    AddInt(&m_nHeight);
    AddInt(&m_bMaximized);
}

int cWindowPos::Load(const char* path) {
    cWindowPos read;
    if (!read.LoadFile(path, cRecord::Owner::User)) {
        ReportUserFileUnused(path, "the window opens at its default place; the file is left as it is until the window's "
                                   "place is saved as it closes");
        return 0;
    }
    const plat::WorkArea area = plat::DesktopWorkArea();
    Set(read.m_nX, read.m_nY, KeepSizeOnDesktop(read.m_nWidth, area.right),
        KeepSizeOnDesktop(read.m_nHeight, area.bottom), read.m_bMaximized);
    KeepOnDesktop(m_nX, m_nY, area.right, area.bottom, &m_nX, &m_nY);
    return 1;
}

int KeepSizeOnDesktop(int size, int workSize) {
    if (size <= 0) return 0;
    return std::clamp(size, kMinClientSize, std::max(kMinClientSize, workSize));
}

void KeepOnDesktop(int x, int y, int workRight, int workBottom, int* outX, int* outY) {
    // A placement saved on a larger desktop must still leave something to
    // grab: the title bar's height and a strip of the window's width.
    *outX = std::clamp(x, 0, std::max(0, workRight - kKeptOnDesktopWidth));
    *outY = std::clamp(y, 0, std::max(0, workBottom - kTitleBarHeight));
}

void cWindowPos::Set(int x, int y, int width, int height, int maximized) {
    m_nX = x;
    m_nY = y;
    m_nWidth = width;
    m_nHeight = height;
    m_bMaximized = maximized;
}

// ---------------------------------------------------------------------------
// Zoom

unsigned ZoomItemsThatFit(int workRight, int workBottom) {
    unsigned items = 0;
    for (int n = 1; n <= 5; ++n)
        if (workRight >= n * 640 && workBottom >= n * 480) items |= 1u << n;
    return items;
}

void ZoomPlacement(int n, int outerX, int outerY, int clientWidth, int workRight, int workBottom, int* x, int* y) {
    const int width = n * 640, height = n * 480;
    int nx = outerX + (clientWidth - width) / 2;
    int ny = outerY;
    if (nx < 0)
        nx = 0;
    else if (nx + width >= workRight)
        nx = workRight - width;
    if (ny < 0)
        ny = 0;
    else if (ny + height >= workBottom)
        ny = workBottom - height;
    *x = nx;
    *y = ny;
}

// ---------------------------------------------------------------------------
// The window

cMainWindow::cMainWindow() {
    m_nX = m_nY = 100;
    m_nClientWidth = 640;
    m_nClientHeight = 480;
    m_pGroup = &g_WindowGroup;
    m_pGroup->Join(this);
}

cMainWindow::~cMainWindow() { m_pGroup->Leave(this); }

bool cMainWindow::Create() {
    m_hWnd = plat::CreateMessageWindow();
    if (m_hWnd == plat::kNoWindow) return false;
    plat::SetWindowProc(m_hWnd, MainWndProc);
    MainWndProc(m_hWnd, plat::kWmCreate, 0, 0);
    return true;
}

void cMainWindow::Destroy() {
    if (m_hWnd == plat::kNoWindow) return;
    const plat::WindowHandle hwnd = m_hWnd;
    MainWndProc(hwnd, plat::kWmDestroy, 0, 0);
    plat::CloseFrameWindow();
    plat::DestroyMessageWindow(hwnd);
}

intptr_t MainWndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return g_MainWnd.WndProc(hwnd, message, wParam, lParam);
}

void DispatchMainWindowMessage(const plat::Message& m) { MainWndProc(g_MainWnd.m_hWnd, m.id, m.wParam, m.lParam); }

intptr_t cMainWindow::WndProc(plat::WindowHandle hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    m_hWnd = hwnd;
    if (!g_bZoomMenuAdded && lpDTCon && g_bWindowed == 1) {
        g_bZoomMenuAdded = 1;
        const plat::WorkArea area = plat::DesktopWorkArea();
        g_zoomItems = ZoomItemsThatFit(area.right, area.bottom);
    }
    switch (message) {
    case plat::kWmCreate: m_bCreated = 1; return 0;
    case plat::kWmDestroy:
        WriteDebugLog("WM_DESTROY");
        m_hWnd = plat::kNoWindow;
        g_hMainWnd = plat::kNoWindow;
        if (g_bEditorLaunch) NotifyEditor(1);
        g_bQuitPosted = true;
        return 0;
    case plat::kWmMove: UpdateClientRect(); return 0;
    case plat::kWmSize:
        m_nClientWidth = static_cast<int>(lParam & 0xFFFF);
        m_nClientHeight = static_cast<int>((lParam >> 16) & 0xFFFF);
        UpdateClientRect();
        return 0;
    case plat::kWmPaint:
        // From the frame the drawing thread last handed over: the back
        // buffer is that thread's, and as often as not half drawn.
        if (lpDDCon && g_bRunning) plat::RepaintFrameWindow();
        return 0;
    case plat::kWmClose:
        if (wParam == plat::kCloseBySignal && lParam >= 0 && static_cast<uint64_t>(lParam) <= m_nSignalsAnswered)
            return 0;
        OnClose();
        return 0;
    case plat::kWmActivateApp:
        // The restore rebuilds the surfaces the drawing thread draws with:
        // it comes as that thread's request, between its frames.
        if (!g_bActive && wParam && lpDTCon && !g_bWindowMode) AskRestoreAtNextPresent();
        g_bActive = wParam != 0 ? 1 : 0;
        return 0;
    case plat::kWmKeyDown:
        if (wParam == static_cast<uintptr_t>(plat::kVkEscape))
            plat::PostWindowMessage(hwnd, plat::kWmClose, plat::kCloseByPerson);
        return 0;
    case plat::kWmSysCommand: {
        const int n = static_cast<int>(wParam & 0xFFFF);
        if (n >= 1 && n <= 5 && (g_zoomItems & (1u << n))) OnZoom(n);
        return 0;
    }
    case WM_REQ_NAME: ServeNameRequest(); return 0;
    case WM_REQ_OPENSTAGE:
    case WM_REQ_LOADREPLAY:
    case WM_REQ_SAVEREPLAY: ServeFileRequest(message, wParam); return 0;
    case WM_REQ_SE:
        // A slot past the list is reported and slot 0 plays instead.
        DS_PlaySound(&g_SoundSlots.At(wParam <= INT_MAX ? static_cast<int>(wParam) : -1), 0);
        return 0;
    case WM_REQ_BGM: ServeBgmRequest(wParam, lParam); return 0;
    case WM_REQ_RESTORE: DDRestoreSurface(); return 0;
    default: return 0;
    }
}

void cMainWindow::UpdateClientRect() {
    int x = m_nX, y = m_nY;
    plat::FrameWindowPosition(&x, &y);
    g_rcWindow = plat::PixelRect{x, y, x + m_nClientWidth, y + m_nClientHeight};
}

void cMainWindow::OnZoom(int n) {
    int outerX = m_nX, outerY = m_nY;
    plat::FrameWindowPosition(&outerX, &outerY);
    const plat::WorkArea area = plat::DesktopWorkArea();
    int x = 0, y = 0;
    ZoomPlacement(n, outerX, outerY, m_nClientWidth, area.right, area.bottom, &x, &y);
    m_nX = x;
    m_nY = y;
    m_nClientWidth = n * 640;
    m_nClientHeight = n * 480;
    plat::MoveFrameWindow(x, y);
    plat::SetFrameWindowClientSize(m_nClientWidth, m_nClientHeight);
    UpdateClientRect();
}

void cMainWindow::ServeNameRequest() {
    cNameDialog dialog(this);
    const uint32_t signals = plat::StopSignalCount();
    RunRequestDialog(dialog);
    // A stop signal ended the dialog: the game waiting for the name takes
    // nothing from it until the quit question the signal asks is answered,
    // here, before the signal's own close comes round.
    if (const uint32_t now = plat::StopSignalCount(); now != signals) {
        m_nSignalsAnswered = now;
        OnClose();
    }
    g_bNameEntryDone = 1;
}

void cMainWindow::OnClose() {
    // A game thread that has ended cannot be asked to go on, so a program
    // whose frame failed closes without the question; nor can a game after
    // a failure it cannot go on from, where "no" would keep a window with
    // nothing in it.
    const bool fatal = g_bFatalClose != 0;
    const bool gameGoesOn = !fatal && thGame.Running() && !thGame.Ended();
    if (gameGoesOn && !g_bStartStageFile && !g_bEditorLaunch && g_bWindowed == 1 &&
        g_SceneMgr.m_nScene != kSceneTitle) {
        SuspendAllThreads();
        const int yes = ConfirmQuit(g_SystemIni.English);
        // Told while the game is still held: from here on it ends, whatever
        // wait or request it was in, and starts nothing more.
        if (yes) thGame.AskToStop();
        // The person's asks to end that reached the window before the
        // answer (a second press of the close button or of Escape while
        // the question was on its way or shown) are the one just answered.
        if (!yes) {
            plat::CatchUpDesktopEvents(m_hWnd);
            plat::RemoveWindowMessages(m_hWnd, IsPersonsAskToEnd);
        }
        ResumeAllThreads();
        if (!yes) return;
    }
    // The game thread ends with the step it is in: a stage it plays starts
    // no wait and writes nothing more (no clear saved, no ranking entered),
    // and a wait, a read or a request it is in ends below with the rest.
    thGame.AskToStop();
    RequestStageQuit();
    // A fatal end writes none of the player's files, its window place
    // among them.
    if (!fatal && g_SystemIni.WindowMode != 0 && g_bRunning && !plat::FrameWindowMinimized()) {
        int x = m_nX, y = m_nY;
        plat::FrameWindowPosition(&x, &y);
        g_WindowPos.Set(x, y, m_nClientWidth, m_nClientHeight, plat::FrameWindowMaximized() ? 1 : 0);
        SaveUserFile(g_WindowPos, g_PathTable[kPathWindow]);
    }
    WriteDebugLog("WM_CLOSE 成功！");
    g_BgmPlayer.Stop();
    thLoad.Exit();
    thPause.Exit();
    thRanking.Exit();
    WriteDebugLog("thPause.Exit()");
    thGame.Exit();
    WriteDebugLog("thGame.Exit()");
    Destroy();
}

// ---------------------------------------------------------------------------
// Senders and the rest

void NotifyEditorStarted() {}
void NotifyEditor(int) {}

void SuspendAllThreads() {
    thGame.Suspend();
    thPause.Suspend();
    thRanking.Suspend();
    thLoad.Suspend();
}

void ResumeAllThreads() {
    thGame.Resume();
    thPause.Resume();
    thRanking.Resume();
    thLoad.Resume();
}

int ConfirmQuit(int english) {
    const int answer = english ? plat::ShowMessageBox("Would you like to quit?\n", "End confirmation", plat::kMbYesNo)
                               : plat::ShowMessageBox("終了しますか？\n", "終了確認", plat::kMbYesNo);
    return answer == plat::kIdYes ? 1 : 0;
}
