// Arbitrary bytes as "user_data\Window.dat", used as the player uses the
// placement: the start places its sizeable window by it (place, size,
// maximized), the desktop tells the window where it is and how large, the
// zoom items resize it, and the close saves the placement again. A
// placement that loads keeps the window on the desktop, at most the
// desktop's size and at least the smallest window; the window's drawing
// rectangle is its client area; what the close saves loads back as it was
// saved. A file that does not load leaves the placement and the window as
// they were. No file ever asks the player to close.
#include <cstdint>
#include <cstdlib>

#include "app/main_window.h"
#include "app/startup.h"
#include "frontend/play_data.h"
#include "fuzz_game_support.h"
#include "fuzz_support.h"
#include "gfx/dd.h"
#include "platform/picture_testing.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "project/path_table.h"
#include "project/system_ini.h"

namespace {

using orvfuzz::Check;

bool Same(const cWindowPos& a, const cWindowPos& b) {
    return a.m_nX == b.m_nX && a.m_nY == b.m_nY && a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight &&
           a.m_bMaximized == b.m_bMaximized;
}

bool SizeOnDesktop(int size, int work) { return size == 0 || (size >= kMinClientSize && size <= work); }

plat::WorkArea Prepare() {
    orvfuzz::EnterScratchFolder();
    orvfuzz::UseMemoryFiles();
    // No display to ask: the same fixed desktop on every host, and no video
    // start-up for each input.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("ORV_HEADLESS", "1", 1);
    orvfuzz::BuildMainWindow();
    // The sizeable window of the textured-quad display, in a window.
    plat::testing::SetDesktopDepth(32);
    plat::OpenFrameWindow("fuzz", 640, 480, false);
    if (!DDInit(1, 0, 640, 480, 32, 0, 1, 1, 60, 0, nullptr, nullptr, 0, 0)) std::abort();
    g_bWindowed = 1;
    g_SystemIni.WindowMode = 2;
    g_MainWnd.m_bResizable = 1;
    return plat::DesktopWorkArea();
}

void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    MainWndProc(g_MainWnd.m_hWnd, message, wParam, lParam);
}

// The window as the start opens it, before its placement.
void OpenWindow() {
    plat::OpenFrameWindow("fuzz", 640, 480, false);
    g_MainWnd.m_nClientWidth = 640;
    g_MainWnd.m_nClientHeight = 480;
}

// What the desktop tells the window after it was placed: its size, then
// where it is.
void DesktopReports() {
    int w = 0, h = 0;
    plat::FrameWindowClientSize(&w, &h);
    Send(plat::kWmSize, 0, static_cast<intptr_t>((w & 0xFFFF) | (h & 0xFFFF) << 16));
    Send(plat::kWmMove);
}

void CheckDrawingRect() {
    Check(g_rcWindow.right - g_rcWindow.left == g_MainWnd.m_nClientWidth);
    Check(g_rcWindow.bottom - g_rcWindow.top == g_MainWnd.m_nClientHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const plat::WorkArea area = Prepare();
    const char* path = g_PathTable[kPathWindow];
    orvfuzz::ServeInput(path, data, size);
    orvfuzz::ClosePosted();

    OpenWindow();
    int x0 = 0, y0 = 0;
    plat::FrameWindowPosition(&x0, &y0);
    g_WindowPos.Set(-3, 7, 11, 13, 17);
    cWindowPos before;
    before.Set(-3, 7, 11, 13, 17);
    const bool placed = RestoreWindowPlacement();
    Check(!orvfuzz::ClosePosted());
    cWindowPos& pos = g_WindowPos;
    if (placed) {
        Check(pos.m_nX >= 0 && pos.m_nX <= area.right && pos.m_nY >= 0 && pos.m_nY <= area.bottom);
        Check(SizeOnDesktop(pos.m_nWidth, area.right) && SizeOnDesktop(pos.m_nHeight, area.bottom));
    } else {
        int x = 0, y = 0;
        plat::FrameWindowPosition(&x, &y);
        Check(Same(pos, before));
        Check(x == x0 && y == y0 && g_MainWnd.m_nClientWidth == 640 && !plat::FrameWindowMaximized());
    }
    Check(g_MainWnd.m_nClientWidth >= 1 && g_MainWnd.m_nClientWidth <= area.right);
    Check(g_MainWnd.m_nClientHeight >= 1 && g_MainWnd.m_nClientHeight <= area.bottom);

    DesktopReports();
    CheckDrawingRect();
    // Each zoom item the desktop holds, then the window as it was left.
    for (int n = 1; n <= 5; ++n) {
        Send(plat::kWmSysCommand, static_cast<uintptr_t>(n));
        CheckDrawingRect();
    }

    // The close saves where the window is.
    int x = 0, y = 0;
    plat::FrameWindowPosition(&x, &y);
    g_WindowPos.Set(x, y, g_MainWnd.m_nClientWidth, g_MainWnd.m_nClientHeight, plat::FrameWindowMaximized() ? 1 : 0);
    Check(SaveUserFile(g_WindowPos, path) == 1);
    cWindowPos again;
    Check(again.Load(path) == 1);
    Check(Same(again, g_WindowPos));
    Check(!orvfuzz::ClosePosted());
    return 0;
}
