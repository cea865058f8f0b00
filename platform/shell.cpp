#include "platform/shell.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/desktop_x11.h"
#include "platform/dialog_form.h"
#include "platform/host_facts.h"
#include "platform/picture_internal.h"
#include "platform/input_sdl.h"
#include "platform/presenter.h"
#include "platform/presenter_sdl.h"
#include "platform/testing.h"
#include "platform/text_codec.h"

namespace plat {
namespace {

std::atomic<bool> g_activationPosted{false};

void PostWindowEvent(WindowHandle window, const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostWindowMessage(window, kWmClose, kCloseByPerson); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: PostWindowMessage(window, kWmActivateApp, 1); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: PostWindowMessage(window, kWmActivateApp, 0); break;
    case SDL_WINDOWEVENT_MOVED:
        PostWindowMessage(window, kWmMove, 0, static_cast<intptr_t>((e.data2 & 0xFFFF) << 16 | (e.data1 & 0xFFFF)));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        PostWindowMessage(window, kWmSize, 0, static_cast<intptr_t>((e.data2 & 0xFFFF) << 16 | (e.data1 & 0xFFFF)));
        break;
    case SDL_WINDOWEVENT_EXPOSED: PostWindowMessage(window, kWmPaint); break;
    default: break;
    }
}

// The desktop's wait is ended by an event of our own; one in the queue is
// enough.
std::atomic<bool> g_wakePending{false};

uint32_t WakeEventType() {
    static const uint32_t type = [] {
        const uint32_t t = SDL_RegisterEvents(1);
        return t == static_cast<uint32_t>(-1) ? static_cast<uint32_t>(SDL_USEREVENT) : t;
    }();
    return type;
}

void TranslateEvent(WindowHandle window, const SDL_Event& e) {
    if (TakeWakeEvent(e)) return;
    const bool newPress = HandleSdlEvent(e);
    switch (e.type) {
    // SDL's quit event is left alone: it only repeats the close of its last
    // window, which came as that window's own event (and the stop signals
    // are ours, not SDL's). Taken too, one close would ask twice.
    case SDL_WINDOWEVENT:
        if (e.window.windowID == FrameWindowId()) PostWindowEvent(window, e.window);
        break;
    case SDL_KEYDOWN:
        // What the window answers on a key (the quit question, the zoom)
        // comes once a press: neither the desktop's repeats of a held key
        // nor the key announced again while still held are one.
        if (!newPress) break;
        if ((e.key.keysym.mod & KMOD_ALT) && e.key.keysym.sym >= SDLK_1 && e.key.keysym.sym <= SDLK_5) {
            PostWindowMessage(window, kWmSysCommand, static_cast<uintptr_t>(e.key.keysym.sym - SDLK_0));
            break;
        }
        if (int vk = VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode))
            PostWindowMessage(window, kWmKeyDown, static_cast<uintptr_t>(vk));
        break;
    default: break;
    }
}

}  // namespace

bool TakeWakeEvent(const SDL_Event& event) {
    if (event.type != WakeEventType()) return false;
    g_wakePending = false;
    return true;
}

void PumpDesktopEvents(WindowHandle window) {
    // A window that has just been shown is the active one, as on the desktop
    // the games were made for; some video drivers never report the focus.
    if (!g_activationPosted.exchange(true)) PostWindowMessage(window, kWmActivateApp, 1);
    form::ServeBoxDesk();
    if (!FrameWindowId()) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateEvent(window, e);
    RefreshJoysticks();
}

void WaitDesktopEvents(WindowHandle window, uint32_t ms) {
    if (!FrameWindowId()) {
        WaitWindowMessage(window, ms);
        return;
    }
    SetWindowWakeup(window, WakeDesktopWait);
    // A dialog's own event loop, or the video system's restart, may have
    // taken our wake event from the queue: left pending, the flag would let
    // no wake through again. A second wake event queued meanwhile only ends
    // one wait early.
    g_wakePending = false;
    // Queued before the wake-up was set, a message would wait out the time.
    if (WaitWindowMessage(window, 0)) return;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)))) TranslateEvent(window, e);
}

void CatchUpDesktopEvents(WindowHandle window) {
    SDL_Window* frame = OwnedFrameWindow();
    if (!frame) return;
    x11::SyncDisplay(frame);
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateEvent(window, e);
}

void WakeDesktopWait() {
    if (!FrameWindowId() || g_wakePending.exchange(true)) return;
    SDL_Event e{};
    e.type = WakeEventType();
    if (SDL_PushEvent(&e) != 1) g_wakePending = false;
}

void StartDesktopInput() { InitJoysticks(); }
void StopDesktopInput() { QuitJoysticks(); }

int DesktopBitsPerPixel() { return internal::DesktopDepthNow(); }

WorkArea DesktopWorkArea() {
    WorkArea area;
    if (auto desk = QueryDesktop()) {
        area.right = desk->width;
        area.bottom = desk->height;
    } else {
        area.right = 1920;
        area.bottom = 1080;
    }
    return area;
}

// ---- stop signals ----

namespace {

// The handler only writes a byte into a pipe; a thread of ours reads it and
// posts the close, which a handler may not do. Handler and pipe stay to the
// process's end, the watcher gone: a stop signal while the program ends
// (its objects released, its statics destroyed) then changes nothing, where
// the default action would kill it half way. The pipe is never closed, so
// the handler never writes into a file that took its number.
int g_signalPipe[2] = {-1, -1};
// The end the handler writes to; set once, before the handler is.
std::atomic<int> g_signalWriteEnd{-1};
// The process that set the handler. A process forked from it keeps the
// handler and the pipe (the desktop's box runs in one): a Ctrl+C, sent to
// the whole process group, reaches both, and would count twice.
std::atomic<pid_t> g_signalOwner{0};
// Set before the byte that wakes the watcher to stop.
std::atomic<bool> g_stopWatching{false};
// A plain thread: one still running when the program exits elsewhere must
// not end it on the way out.
pthread_t g_signalThread;
bool g_signalThreadRuns = false;
// Taken by every box as its wait begins and ends, so nothing is posted,
// nor waited for, while it is held.
std::mutex g_signalMutex;
WindowHandle g_signalWindow = kNoWindow;
// The number of a stop signal whose close waits for a window; 0 for none.
uint32_t g_signalPending = 0;

void OnStopSignal(int) {
    // Ours ends the forked one when it must.
    if (getpid() != g_signalOwner.load()) return;
    const int saved = errno;
    const unsigned char byte = 1;
    // The end does not block: a full pipe drops the byte, its reader having
    // plenty to wake it.
    [[maybe_unused]] ssize_t n = write(g_signalWriteEnd.load(), &byte, 1);
    errno = saved;
}

std::atomic<uint32_t> g_stopSignals{0};
// Under g_signalMutex: a stop signal came before the game window first
// opened; the statuses of the boxes waiting meanwhile, innermost last.
bool g_stopBeforeWindow = false;
std::vector<int> g_boxStopStatus;
// The same boxes' count, for a test that waits for one without the lock.
std::atomic<int> g_waitingBoxes{0};

// Ends the processes the thread with this id (a name in /proc/self/task)
// started and has not waited for yet.
void EndChildrenOf(const std::string& task) {
    const std::string path = "/proc/self/task/" + task + "/children";
    if (FILE* children = std::fopen(path.c_str(), "r")) {
        for (long pid = 0; std::fscanf(children, "%ld", &pid) == 1;)
            if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
        std::fclose(children);
    }
}

// A box waits before the game window and the person asked the program to
// end: it ends here, at once, without saving or telling anything, since at
// such a box the start has written nothing of the person's yet.
// The desktop's box may run in a process of its own, forked from ours and
// waited for: it goes too, or its window would stay after the program.
[[noreturn]] void EndAtBox(int status) {
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* task = readdir(tasks))
            if (task->d_name[0] != '.') EndChildrenOf(task->d_name);
        closedir(tasks);
    }
    _exit(status);
}

// Posts the close of stop signal `number` to `window` without the signal
// lock: a post may wait for the queues and for the window's wakeup, while
// the window's thread takes that lock at each box it shows. A window gone
// meanwhile hands the close to the one named since, else it is kept for
// the next one named.
void DeliverClose(WindowHandle window, uint32_t number) {
    while (!PostWindowMessage(window, kWmClose, kCloseBySignal, static_cast<intptr_t>(number))) {
        std::lock_guard<std::mutex> lock(g_signalMutex);
        if (g_signalWindow == window || g_signalWindow == kNoWindow) {
            g_signalPending = number;
            return;
        }
        window = g_signalWindow;
    }
}

void PostSignalledClose() {
    WindowHandle window = kNoWindow;
    uint32_t number = 0;
    {
        std::lock_guard<std::mutex> lock(g_signalMutex);
        if (!form::GameWindowOpenedYet()) {
            g_stopBeforeWindow = true;
            if (!g_boxStopStatus.empty()) EndAtBox(g_boxStopStatus.back());
        }
        // Counted once the flag is set: a box that sees the count move and
        // then begins a wait ends the program there.
        number = ++g_stopSignals;
        window = g_signalWindow;
    }
    DeliverClose(window, number);
}

void* WatchStopSignals(void*) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(g_signalPipe[0], &byte, 1);
        if (g_stopWatching.load()) return nullptr;
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) return nullptr;
        PostSignalledClose();
    }
}

// Signals taken while nobody watched were for a run that has ended.
void DropUnwatchedSignals() {
    unsigned char bytes[256];
    pollfd waiting{g_signalPipe[0], POLLIN, 0};
    while (poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) && read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void CloseOnStopSignals(WindowHandle window) {
    uint32_t kept = 0;
    {
        std::lock_guard<std::mutex> lock(g_signalMutex);
        g_signalWindow = window;
        if (window != kNoWindow) std::swap(kept, g_signalPending);
    }
    if (kept) DeliverClose(window, kept);
    if (g_signalThreadRuns) return;
    // SDL would turn the signals into its quit event, which the program
    // leaves alone: without our own handlers, they keep their own action.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (g_signalPipe[0] < 0) {
        if (pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
        if (fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK) != 0) {
            close(g_signalPipe[0]);
            close(g_signalPipe[1]);
            g_signalPipe[0] = g_signalPipe[1] = -1;
            return;
        }
        g_signalWriteEnd = g_signalPipe[1];
    }
    DropUnwatchedSignals();
    g_stopWatching = false;
    g_signalOwner = getpid();
    if (pthread_create(&g_signalThread, nullptr, WatchStopSignals, nullptr) != 0) return;
    g_signalThreadRuns = true;
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

uint32_t StopSignalCount() { return g_stopSignals.load(); }

void form::BeginBoxWait(int stopStatus) {
    std::lock_guard<std::mutex> lock(g_signalMutex);
    if (g_stopBeforeWindow && !GameWindowOpenedYet()) EndAtBox(stopStatus);
    g_boxStopStatus.push_back(stopStatus);
    ++g_waitingBoxes;
}

void form::EndChildProcesses(int task) { EndChildrenOf(std::to_string(task)); }

void form::EndBoxWait() {
    std::lock_guard<std::mutex> lock(g_signalMutex);
    if (!g_boxStopStatus.empty()) {
        g_boxStopStatus.pop_back();
        --g_waitingBoxes;
    }
}

void StopCloseOnSignals() {
    if (!g_signalThreadRuns) return;
    g_stopWatching = true;
    // A full pipe refuses the byte, and wakes the watcher itself.
    const unsigned char wake = 0;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &wake, 1);
    pthread_join(g_signalThread, nullptr);
    g_signalThreadRuns = false;
    std::lock_guard<std::mutex> lock(g_signalMutex);
    g_signalWindow = kNoWindow;
    g_signalPending = 0;
    g_stopBeforeWindow = false;
}

namespace testing {

void ForgetFirstPump() { g_activationPosted = false; }

int WaitingBoxes() { return g_waitingBoxes.load(); }

}  // namespace testing

}  // namespace plat
