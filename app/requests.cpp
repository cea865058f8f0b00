/*
 * Holds the shell's shared flags and the game thread's requests to the main window. Sounds and
 * music go out as window messages. A file request clears its completion flag, sends, then polls
 * until the window's thread sets the flag or a stop is asked.
 */
#include "app/requests.h"

#include "platform/clock.h"
#include "platform/threads.h"

std::atomic<int> g_bNameEntryDone{0};
std::atomic<int> g_bFileRequestDone{0};
std::atomic<int> g_bFileRequestResult{0};

std::atomic<int> g_bActive{0};
int g_bRunning = 0;
int g_bWindowed = 0;
int g_bNoFlip = 0;
std::atomic<int> g_bStartStageFile{0};
int g_bStartStageToTitle = 0;
int g_nDrawModeFrom = kDrawModeBySettings;

void PlaySystemSe(int n) { plat::SendWindowMessage(g_hMainWnd, WM_REQ_SE, static_cast<uintptr_t>(n), 0); }

void PlayDataSe(int16_t n) {
    if (n == 0) return;
    // Data sound n uses slot 16 + n, after the system sounds, so sound 1 sends 17.
    plat::SendWindowMessage(g_hMainWnd, WM_REQ_SE, static_cast<uintptr_t>(n + 16), 0);
}

void SendBgmRequest(int number, int /*loop*/) { plat::SendWindowMessage(g_hMainWnd, WM_REQ_BGM, 4, number); }

void SendSceneBgmRequest(int index) {
    plat::SendWindowMessage(g_hMainWnd, WM_REQ_BGM, static_cast<uintptr_t>(index), 0);
}

void SendRestoreRequest() { plat::SendWindowMessage(g_hMainWnd, WM_REQ_RESTORE, 0, 0); }

namespace {
std::atomic<bool> g_restoreAsked{false};
}  // namespace

void AskRestoreAtNextPresent() { g_restoreAsked = true; }

// Read every frame: a plain load while nothing is asked.
bool TakeRestoreAsk() { return g_restoreAsked.load(std::memory_order_relaxed) && g_restoreAsked.exchange(false); }

int SendFileRequest(uint32_t request, uintptr_t wParam) {
    // Cleared before sending, so an earlier request's completion is not read as this one's.
    g_bFileRequestDone = 0;
    plat::SendWindowMessage(g_hMainWnd, request, wParam, 0);
    while (!g_bFileRequestDone && !plat::StopRequested()) {
        plat::FreezePoint();
        plat::SleepMs(1);
    }
    // A wait ended by a stop leaves the done flag at 0, so it returns 0 whatever the result flag
    // holds.
    return g_bFileRequestDone && g_bFileRequestResult ? 1 : 0;
}
