#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "support/desktop_events.h"
#include "support/test_support.h"

namespace {

std::atomic<int> g_handled{0};

intptr_t Doubler(plat::WindowHandle, uint32_t id, uintptr_t wParam, intptr_t) {
    ++g_handled;
    return id == 0x406 ? static_cast<intptr_t>(wParam * 2) : -1;
}

}  // namespace

TEST(SentMessages, OwnerCallsDirectlyAndOthersWaitForTheOwnersPump) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    EXPECT_EQ(plat::SendWindowMessage(w, 0x406, 1), 0) << "no procedure yet";
    plat::SetWindowProc(w, Doubler);
    g_handled = 0;
    EXPECT_EQ(plat::SendWindowMessage(w, 0x406, 4), 8);
    EXPECT_EQ(g_handled, 1);

    orvtest::SendArgs args{w, 0x406};
    plat::ThreadHandle t = plat::StartThread(orvtest::SendFromWorker, &args);
    // The worker waits until this thread pumps; a post meanwhile stays queued.
    plat::PostWindowMessage(w, 0x10);
    while (!plat::WaitWindowMessage(w, 10)) {
    }
    plat::Message m;
    bool sawPost = false;
    while (!plat::ThreadEnded(t)) {
        if (plat::PeekWindowMessage(w, m)) sawPost = sawPost || m.id == 0x10;
    }
    plat::JoinThread(t);
    EXPECT_EQ(args.result, 42);
    EXPECT_TRUE(sawPost);
    plat::DestroyMessageWindow(w);
}

TEST(SentMessages, AGoneWindowOrAStopReleasesTheSender) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::SetWindowProc(w, Doubler);
    orvtest::SendArgs args{w, 0x406};
    plat::ThreadHandle t = plat::StartThread(orvtest::SendFromWorker, &args);
    while (!plat::WaitWindowMessage(w, 10)) {
    }
    plat::DestroyMessageWindow(w);
    ASSERT_TRUE(plat::WaitThreadEnd(t, 5000));
    plat::JoinThread(t);
    EXPECT_EQ(args.result, 0);

    plat::WindowHandle w2 = plat::CreateMessageWindow();
    plat::SetWindowProc(w2, Doubler);
    orvtest::SendArgs args2{w2, 0x406};
    plat::ThreadHandle t2 = plat::StartThread(orvtest::SendFromWorker, &args2);
    while (!plat::WaitWindowMessage(w2, 10)) {
    }
    plat::RequestStop(t2);
    ASSERT_TRUE(plat::WaitThreadEnd(t2, 5000));
    plat::JoinThread(t2);
    EXPECT_EQ(args2.result, 0);
    plat::DestroyMessageWindow(w2);
}

namespace {

// A child process of this same program that moves to `folder` (when one
// is given), takes the instance lock "x" (when asked) and waits to be
// ended; pid is -1 when it could not do so.
struct LockHolder {
    pid_t pid = -1;
    explicit LockHolder(const char* folder = nullptr, bool take = true) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            int other = 0;
            const bool moved = !folder || chdir(folder) == 0;
            const bool got = moved && (!take || plat::AcquireInstanceLock("x", &other) == plat::InstanceLock::Acquired);
            const char c = got ? 'y' : 'n';
            (void)!write(fds[1], &c, 1);
            pause();
            _exit(0);
        }
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c != 'y') pid = -1;
        close(fds[0]);
        close(fds[1]);
    }
    bool Alive() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
    // How it ended: the signal that ended it, 0 for none.
    int EndedBy() {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    void End() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

struct LockFolder {
    char path[32] = "/tmp/orv_lock_XXXXXX";
    orvtest::ScopedEnv env{"ORV_INSTANCE_DIR", nullptr};
    LockFolder() {
        if (mkdtemp(path)) setenv("ORV_INSTANCE_DIR", path, 1);
    }
    ~LockFolder() { std::system((std::string("rm -rf ") + path).c_str()); }
    std::string LockFile() const {
        std::string found;
        for (const auto& entry : std::filesystem::directory_iterator(path)) found = entry.path().string();
        return found;
    }
};

}  // namespace

TEST(InstanceLock, ASecondHolderSeesTheFirstAndTakesOverOnceItEnds) {
    LockFolder folder;
    LockHolder first;
    ASSERT_GT(first.pid, 0);
    int other = 0;
    EXPECT_EQ(plat::AcquireInstanceLock("x", &other), plat::InstanceLock::HeldByOther);
    EXPECT_EQ(other, first.pid);
    // Another name is another lock.
    EXPECT_EQ(plat::AcquireInstanceLock("y", &other), plat::InstanceLock::Acquired);
    plat::ReleaseInstanceLock();
    // Only its owner may touch the file.
    struct stat st {};
    ASSERT_EQ(stat(folder.LockFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // This same program in the same folder is ended, and its lock taken.
    EXPECT_EQ(plat::TakeOverInstanceLock("x", 5000), plat::TakeOver::Taken);
    EXPECT_EQ(first.EndedBy(), SIGKILL);
    EXPECT_EQ(orvtest::ReadHostFile(folder.LockFile()), std::to_string(getpid()));
    // Holding it, a second take-over has nothing to do.
    EXPECT_EQ(plat::TakeOverInstanceLock("x", 10), plat::TakeOver::Taken);
    plat::ReleaseInstanceLock();
}

// The file's text is no proof: a holder in another folder, and a holder
// whose file names some other process, are both left alone, and so is the
// process named.
TEST(InstanceLock, OnlyThisProgramInThisFolderHoldingTheLockIsEnded) {
    LockFolder folder;
    {
        LockHolder elsewhere("/");
        ASSERT_GT(elsewhere.pid, 0);
        EXPECT_EQ(plat::TakeOverInstanceLock("x", 100), plat::TakeOver::NotThisProgram);
        EXPECT_TRUE(elsewhere.Alive());
        elsewhere.End();
    }
    LockHolder bystander(nullptr, false);  // this program in this folder, holding nothing
    LockHolder holder;
    ASSERT_GT(holder.pid, 0);
    {
        std::FILE* f = std::fopen(folder.LockFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "%d\n", static_cast<int>(bystander.pid));
        std::fclose(f);
    }
    int other = 0;
    EXPECT_EQ(plat::AcquireInstanceLock("x", &other), plat::InstanceLock::HeldByOther);
    EXPECT_EQ(other, bystander.pid);
    EXPECT_EQ(plat::TakeOverInstanceLock("x", 100), plat::TakeOver::NotThisProgram);
    EXPECT_TRUE(bystander.Alive());
    EXPECT_TRUE(holder.Alive());
    for (const char* text : {"", "-1", "12ab", "99999999999999"}) {
        std::FILE* f = std::fopen(folder.LockFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
        EXPECT_EQ(plat::TakeOverInstanceLock("x", 100), plat::TakeOver::NotThisProgram) << text;
        EXPECT_TRUE(holder.Alive()) << text;
    }
    holder.End();
    bystander.End();
}

// A folder that others may write into could hold anyone's file in place of
// the lock: no lock is made there.
TEST(InstanceLock, AFolderOthersMayWriteIntoIsRefused) {
    LockFolder folder;
    ASSERT_EQ(chmod(folder.path, 0777), 0);
    int other = 0;
    EXPECT_EQ(plat::AcquireInstanceLock("x", &other), plat::InstanceLock::Failed);
    EXPECT_EQ(plat::TakeOverInstanceLock("x", 10), plat::TakeOver::NotThisProgram);
    EXPECT_TRUE(folder.LockFile().empty());
}

TEST(DesktopEvents, TheFirstPumpActivatesOnce) {
    plat::testing::ForgetFirstPump();
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::PumpDesktopEvents(w);
    plat::PumpDesktopEvents(w);
    plat::Message m;
    ASSERT_TRUE(plat::PeekWindowMessage(w, m));
    EXPECT_EQ(m.id, plat::kWmActivateApp);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(plat::PeekWindowMessage(w, m));
    plat::DestroyMessageWindow(w);
}

using orvtest::MessagesWithin;

// Each close says that a stop signal sent it, and which: the count of
// stop signals once it was taken.
TEST(StopSignals, EachClosesTheWindowNamedAlsoWhenItCameBefore) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(plat::kNoWindow);
    const uint32_t before = plat::StopSignalCount();
    raise(SIGTERM);  // before any window: kept for the first one named
    usleep(50000);
    plat::CloseOnStopSignals(w);
    auto closeWithin = [w](uint32_t ms) {
        plat::Message m;
        for (uint32_t waited = 0; waited < ms && !plat::PeekWindowMessage(w, m); waited += 10)
            plat::WaitWindowMessage(w, 10);
        return std::tuple{m.id, m.wParam, m.lParam};
    };
    EXPECT_EQ(closeWithin(2000), std::tuple(plat::kWmClose, plat::kCloseBySignal, intptr_t{before + 1}));
    raise(SIGINT);
    EXPECT_EQ(closeWithin(2000), std::tuple(plat::kWmClose, plat::kCloseBySignal, intptr_t{before + 2}));

    plat::StopCloseOnSignals();
    plat::DestroyMessageWindow(w);
}

namespace {

// In a child process, as the program ends after its watch on the signals:
// stop signals come, many more than the pipe holds, then in the exit's own
// handlers; none may kill the child, block it, close the window or write
// into a file that now has a number the watch used. Taken again, the
// signals close the new window named, once for one signal: nothing of those
// taken meanwhile. The child ends with 0 only when all of that held.
[[noreturn]] void StopSignalsAsTheProgramEnds() {
    alarm(static_cast<unsigned>(60 * orvtest::TimeScale()));  // a blocked handler fails the case
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(w);
    plat::StopCloseOnSignals();
    int fresh[2] = {-1, -1};
    bool ok = pipe(fresh) == 0;
    for (int i = 0; i < 70000; ++i) raise(i % 2 ? SIGINT : SIGTERM);
    char byte = 0;
    ok = ok && fcntl(fresh[0], F_SETFL, O_NONBLOCK) == 0 && read(fresh[0], &byte, 1) < 0 && errno == EAGAIN;
    plat::Message m;
    ok = ok && !plat::PeekWindowMessage(w, m);
    plat::WindowHandle next = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(next);
    raise(SIGTERM);
    std::vector<uint32_t> closes = orvtest::MessagesWithin(next, 1, static_cast<uint32_t>(5000 * orvtest::TimeScale()));
    usleep(100000);  // those kept would have come first, and all at once
    while (plat::PeekWindowMessage(next, m)) closes.push_back(m.id);
    ok = ok && closes == std::vector<uint32_t>{plat::kWmClose};
    plat::StopCloseOnSignals();
    std::fprintf(stderr, "all held: %d\n", ok);
    std::atexit([] {
        raise(SIGTERM);
        raise(SIGINT);
    });
    std::exit(ok ? 0 : 4);
}

}  // namespace

TEST(StopSignalsDeathTest, OnceTheProgramEndsOnItsOwnTheyChangeNothing) {
    EXPECT_EXIT(StopSignalsAsTheProgramEnds(), ::testing::ExitedWithCode(0), "");
}

// A held key comes as a press and then the desktop's repeats of it until
// it is let go: the window hears the press once, Escape (its close) and
// Alt with a digit (its zoom) alike.
TEST(DesktopEvents, AHeldKeysRepeatsAreNoNewKeyDown) {
    orvtest::ScopedRunMode mode(nullptr, "dummy");
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    ASSERT_NE(plat::FrameWindowId(), 0u);
    plat::WindowHandle w = orvtest::EmptiedEventQueue();
    plat::Message m;
    auto hold = [](SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod) {
        for (int i = 0; i < 10; ++i) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = plat::FrameWindowId();
            e.key.keysym.sym = sym;
            e.key.keysym.scancode = scancode;
            e.key.keysym.mod = mod;
            e.key.repeat = i > 0;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        SDL_Event up{};
        up.type = SDL_KEYUP;
        up.key.windowID = plat::FrameWindowId();
        up.key.keysym.sym = sym;
        up.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&up), 1);
    };
    hold(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE);
    hold(SDLK_2, SDL_SCANCODE_2, KMOD_LALT);
    plat::PumpDesktopEvents(w);
    std::vector<std::pair<uint32_t, uintptr_t>> keys;
    while (plat::PeekWindowMessage(w, m))
        if (m.id == plat::kWmKeyDown || m.id == plat::kWmSysCommand) keys.emplace_back(m.id, m.wParam);
    const std::vector<std::pair<uint32_t, uintptr_t>> once = {
        {plat::kWmKeyDown, static_cast<uintptr_t>(plat::kVkEscape)}, {plat::kWmSysCommand, 2}};
    EXPECT_EQ(keys, once);
    EXPECT_FALSE(plat::KeyDown(plat::kVkEscape));
    plat::DestroyMessageWindow(w);
    plat::CloseFrameWindow();
}

// The close of SDL's last window comes twice, as that window's close and
// then as SDL's quit event: the window hears one close, so one question.
TEST(DesktopEvents, OneCloseOfTheWindowIsOneClose) {
    orvtest::ScopedRunMode mode(nullptr, "dummy");
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    plat::WindowHandle w = orvtest::EmptiedEventQueue();
    auto push = [](uint32_t type, uint32_t windowId) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_WINDOWEVENT) {
            e.window.windowID = windowId;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto closes = [w] {
        int n = 0;
        plat::Message m;
        while (plat::PeekWindowMessage(w, m)) n += m.id == plat::kWmClose;
        return n;
    };
    for (int round = 0; round < 2; ++round) {
        push(SDL_WINDOWEVENT, plat::FrameWindowId());
        push(SDL_QUIT, 0);
        if (round == 0) {
            plat::PumpDesktopEvents(w);
        } else {
            // The wait hands over the first event, the pump the rest.
            plat::WaitDesktopEvents(w, 1000);
            plat::PumpDesktopEvents(w);
        }
        EXPECT_EQ(closes(), 1) << round;
    }
    // Another window's close is not the game's.
    push(SDL_WINDOWEVENT, plat::FrameWindowId() + 1);
    plat::PumpDesktopEvents(w);
    EXPECT_EQ(closes(), 0);
    plat::DestroyMessageWindow(w);
    plat::CloseFrameWindow();
}

// After a question, what the desktop sent before the answer becomes
// messages at once, in order, the person's asks to end among them marked
// as such; they can then be dropped from the queue, the rest kept.
TEST(DesktopEvents, WhatCameBeforeAnAnswerIsCaughtUpAndCanBeToldApart) {
    orvtest::ScopedRunMode mode(nullptr, "dummy");
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    plat::WindowHandle w = orvtest::EmptiedEventQueue();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = plat::FrameWindowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    for (const SDL_Event& e : {close, orvtest::KeyEvent(true, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE),
                               orvtest::KeyEvent(false, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), close})
        ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1);
    plat::PostWindowMessage(w, plat::kWmClose);  // the program's own
    plat::CatchUpDesktopEvents(w);
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
    std::vector<plat::Message> kept;
    plat::Message m;
    while (plat::PeekWindowMessage(w, m)) {
        seen.emplace_back(m.id, m.wParam);
        kept.push_back(m);
    }
    const uintptr_t escape = static_cast<uintptr_t>(plat::kVkEscape);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uintptr_t>>{{plat::kWmClose, 0},
                                                                 {plat::kWmClose, plat::kCloseByPerson},
                                                                 {plat::kWmKeyDown, escape},
                                                                 {plat::kWmClose, plat::kCloseByPerson}}));
    for (const plat::Message& k : kept) plat::PostWindowMessage(w, k.id, k.wParam, k.lParam);
    EXPECT_EQ(plat::RemoveWindowMessages(
                  w, [](const plat::Message& q) { return q.id == plat::kWmClose && q.wParam == plat::kCloseByPerson; }),
              2u);
    seen.clear();
    while (plat::PeekWindowMessage(w, m)) seen.emplace_back(m.id, m.wParam);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uintptr_t>>{{plat::kWmClose, 0}, {plat::kWmKeyDown, escape}}));
    plat::DestroyMessageWindow(w);
    plat::CloseFrameWindow();
}

TEST(DesktopEvents, TheWaitEndsOnAMessageOrAFrameHeadlessOrInAWindow) {
    for (const char* headless : {"1", static_cast<const char*>(nullptr)}) {
        orvtest::ScopedRunMode mode(headless, "dummy");
        ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
        SCOPED_TRACE(plat::FrameWindowId() ? "window" : "headless");
        plat::WindowHandle w = orvtest::EmptiedEventQueue();
        plat::Message m;
        // Nothing to wake it: the time ends the wait.
        plat::WaitDesktopEvents(w, 30);

        // A post from another thread ends a long wait early.
        std::thread poster([w] {
            usleep(50000);
            plat::PostWindowMessage(w, 0x401);
        });
        uint32_t start = plat::TimeMs();
        plat::WaitDesktopEvents(w, 60000);
        EXPECT_LT(plat::TimeMs() - start, 30000u);
        poster.join();
        EXPECT_TRUE(plat::PeekWindowMessage(w, m));

        if (plat::FrameWindowId()) {
            // So does a frame presented from another thread.
            plat::PumpDesktopEvents(w);
            plat::ShowLatestFrame();
            std::thread drawer([] {
                usleep(50000);
                plat::PresentImage(plat::Image(64, 48, plat::PixelFormat::X8R8G8B8), nullptr);
            });
            start = plat::TimeMs();
            plat::WaitDesktopEvents(w, 60000);
            EXPECT_LT(plat::TimeMs() - start, 30000u);
            drawer.join();

            // And a post after a dialog's own loop took the wake event of a
            // frame from the queue (its passes eat the whole queue).
            std::thread([] { plat::PresentImage(plat::Image(64, 48, plat::PixelFormat::X8R8G8B8), nullptr); }).join();
            SDL_PumpEvents();
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            std::thread late([w] {
                usleep(50000);
                plat::PostWindowMessage(w, 0x402);
            });
            start = plat::TimeMs();
            plat::WaitDesktopEvents(w, 60000);
            EXPECT_LT(plat::TimeMs() - start, 30000u);
            late.join();
        }
        plat::DestroyMessageWindow(w);
        plat::CloseFrameWindow();
    }
}
