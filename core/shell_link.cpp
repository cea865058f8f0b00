#include "core/shell_link.h"

#include "core/gfx_link.h"
#include "platform/threads.h"

std::atomic<plat::WindowHandle> g_hMainWnd{plat::kNoWindow};
int g_bEditorLaunch = 0;
std::atomic<int> g_bFatalClose{0};

void PostMainWindowClose() { plat::PostWindowMessage(g_hMainWnd.load(), plat::kWmClose); }

void PostFatalClose() {
    // Set before the close is posted: the window's thread reads it as it
    // takes the close.
    g_bFatalClose = 1;
    PostMainWindowClose();
}

bool QuitUnderWay() { return plat::StopRequested() || g_bFatalClose; }

GfxHooks& GfxLink() {
    static GfxHooks link;
    return link;
}
