// A stop signal (SIGTERM, SIGINT) while a box waits for the person: the
// threads that meet there (the box's, the signal's watcher, a worker held
// at its freeze gate) never wait on one another for good, and the box ends
// as the window's state says: before the game window first opens, with the
// program; after, as unanswered, the window closed. Run under
// ThreadSanitizer (tools/tsan.sh) these show any two of them touching the
// box's state unordered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/shell.h"
#include "platform/testing.h"
#include "platform/threads.h"
#include "support/desktop_events.h"
#include "support/test_support.h"
#include "support/thread_reports.h"

namespace {

using orvtest::TimeScale;

double RealSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Polls `done` for up to `seconds` of real time (times ORV_TIME_SCALE);
// false when the time ran out first. Only a fault makes a wait that long.
template <typename Done>
bool Within(double seconds, Done done) {
    const double end = RealSeconds() + seconds * TimeScale();
    while (!done()) {
        if (RealSeconds() > end) return false;
        usleep(1000);
    }
    return true;
}

using orvtest::MessagesWithin;

const std::vector<uint32_t> kOneClose{plat::kWmClose};

intptr_t Doubler(plat::WindowHandle, uint32_t, uintptr_t wParam, intptr_t) { return static_cast<intptr_t>(wParam * 2); }

// The quit question as the program asks it; the script makes it wait as
// one nobody answers, until a stop signal ends it.
int AskToQuit(uint32_t type = plat::kMbYesNo) {
    return plat::ShowMessageBox("終了しますか？\n", "終了確認", type);
}

void ScriptAWaitingBox() {
    plat::testing::ClearDialogScript();
    plat::testing::ClearDialogTranscript();
    plat::testing::ScriptDialogText("msgbox", "wait");
}

}  // namespace

// The window's thread closes the freeze gate on the game thread and
// answers its request (in the program either may come first): the game
// thread, its answer in hand, stops at the gate. Meanwhile nothing of the
// message queue is held: the window's thread goes on with its messages and
// other threads post to it. Should a thread wait on the held one, the gate
// is opened after a while, which lets every thread go on.
TEST(HeldAtTheGate, ASenderHeldOnceItsRequestIsAnsweredKeepsNoPostWaiting) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::SetWindowProc(w, Doubler);
    orvtest::SendArgs args{w, 0x405};
    plat::ThreadHandle game = plat::StartThread(orvtest::SendFromWorker, &args);
    ASSERT_TRUE(game);
    while (!plat::WaitWindowMessage(w, 10)) {
    }
    ASSERT_TRUE(plat::FreezeThread(game, 10000));

    std::atomic<bool> done{false}, posted{false};
    bool stuck = false;
    std::thread opener([&] {
        if (Within(30, [&] { return done.load(); })) return;
        stuck = true;
        plat::ThawThread(game);
    });
    plat::HandleSentMessages(w);
    const bool held = Within(10, [&] { return plat::testing::HeldAtGate(game); });
    std::thread poster;
    if (held) {
        poster = std::thread([&] { posted = plat::PostWindowMessage(w, 0x10); });
        Within(10, [&] { return posted.load(); });
    }
    done = true;
    opener.join();
    EXPECT_FALSE(stuck) << "the window's thread waited for the thread held at its gate";
    EXPECT_TRUE(held);
    EXPECT_TRUE(posted) << "a post waited for the thread held at its gate";
    plat::ThawThread(game);
    if (poster.joinable()) poster.join();
    EXPECT_TRUE(plat::WaitThreadEnd(game, 10000));
    plat::JoinThread(game);
    EXPECT_EQ(args.result, 42);
    plat::DestroyMessageWindow(w);
}

// The close as the window's thread does it: the gate closed on the game
// thread, whose request was answered, the quit question asked; a stop
// signal comes while the question waits. The game thread stops at its
// gate, the signal's watcher posts the close, and the box, leaving its
// wait, ends as unanswered (its default, Yes) and lets the gate open. Should
// this thread not come back, the gate is opened after a while, which lets
// every thread go on.
TEST(StopSignalsAtABox, TheQuestionEndsWhileTheGateHoldsAThreadWhoseRequestWasAnswered) {
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));  // a stop now closes the window
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::SetWindowProc(w, Doubler);
    plat::CloseOnStopSignals(w);
    ScriptAWaitingBox();

    orvtest::SendArgs args{w, 0x405};
    plat::ThreadHandle game = plat::StartThread(orvtest::SendFromWorker, &args);
    ASSERT_TRUE(game);
    while (!plat::WaitWindowMessage(w, 10)) {
    }
    ASSERT_TRUE(plat::FreezeThread(game, 10000));

    std::atomic<bool> back{false};
    bool stuck = false;
    std::thread signaller([&] {
        if (Within(20, [&] { return plat::testing::WaitingBoxes() == 1 || back; }) && !back) raise(SIGTERM);
        if (!Within(20, [&] { return back.load(); })) {
            stuck = true;
            plat::ThawThread(game);
        }
    });
    plat::HandleSentMessages(w);
    const bool held = Within(10, [&] { return plat::testing::HeldAtGate(game); });
    const int answer = held ? AskToQuit() : 0;
    back = true;
    plat::ThawThread(game);
    signaller.join();

    EXPECT_FALSE(stuck) << "the window's thread waited for good";
    EXPECT_TRUE(held);
    EXPECT_EQ(answer, plat::kIdYes);
    EXPECT_EQ(MessagesWithin(w, 1, 5000), kOneClose);
    EXPECT_TRUE(plat::WaitThreadEnd(game, 10000));
    plat::JoinThread(game);
    EXPECT_EQ(args.result, 42) << "the request's answer reached the game thread";
    plat::StopCloseOnSignals();
    plat::DestroyMessageWindow(w);
    plat::CloseFrameWindow();
}

namespace {

// A window's wakeup that holds whoever posts to the window (on the
// desktop the wakeup queues an event of the desktop's own) while on.
std::atomic<bool> g_holdWakeups{false};
std::atomic<int> g_heldWakeups{0};

void HeldWakeup() {
    if (!g_holdWakeups) return;
    ++g_heldWakeups;
    while (g_holdWakeups) usleep(1000);
    --g_heldWakeups;
}

}  // namespace

// The close a stop signal posts may be held up by its window's wakeup: a
// box meanwhile still begins and ends its wait, the post holding nothing a
// box needs. Both ways the close is posted: by the signal's watcher to the
// window named, and, for a signal kept while none was named, as a window is
// named.
TEST(StopSignalsAtABox, AClosePostedSlowlyKeepsNoBoxFromItsWait) {
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the window named" : "the close kept for the window named later");
        plat::WindowHandle w = plat::CreateMessageWindow();
        plat::SetWindowWakeup(w, HeldWakeup);
        ScriptAWaitingBox();
        g_holdWakeups = true;
        plat::CloseOnStopSignals(named ? w : plat::kNoWindow);
        const uint32_t signals = plat::StopSignalCount();
        raise(SIGTERM);
        std::thread namer;
        if (!named) {
            ASSERT_TRUE(Within(10, [&] { return plat::StopSignalCount() != signals; }));
            namer = std::thread([w] { plat::CloseOnStopSignals(w); });
        }
        ASSERT_TRUE(Within(10, [] { return g_heldWakeups == 1; }));

        std::atomic<int> answer{0};
        std::thread box([&] { answer = AskToQuit(); });
        EXPECT_TRUE(Within(10, [] { return plat::testing::WaitingBoxes() == 1; }))
            << "the box could not begin its wait while the close was being posted";
        g_holdWakeups = false;
        if (namer.joinable()) namer.join();
        ASSERT_TRUE(Within(10, [] { return plat::testing::WaitingBoxes() == 1; }));
        raise(SIGTERM);
        box.join();
        EXPECT_EQ(answer, plat::kIdYes);
        EXPECT_EQ(MessagesWithin(w, 2, 5000), (std::vector<uint32_t>{plat::kWmClose, plat::kWmClose}));
        plat::StopCloseOnSignals();
        plat::DestroyMessageWindow(w);
    }
    plat::CloseFrameWindow();
}

namespace {

// In a child process: a box waits on a thread of its own and a stop signal
// comes; the game window opens meanwhile when asked. The signal is raised
// by a thread that learns of the opening only by a plain (relaxed) flag, so
// that it is ordered after the opening in time but not in the threads'
// happens-before (as a signal from outside is): a window flag read without
// a lock's or an atomic's order shows as a race. Before the window the box
// ends the program itself; after it, the child ends with 3 once the box
// came back with its default and the window got its close, else with 4.
[[noreturn]] void StopAtABoxOnAnotherThread(uint32_t type, bool windowOpens) {
    orvtest::ThreadReportsEndThisProcess();
    alarm(static_cast<unsigned>(60 * TimeScale()));  // a box left waiting fails the case
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(w);
    ScriptAWaitingBox();
    std::atomic<int> answer{0};
    std::thread box([&] { answer = AskToQuit(type); });
    if (!windowOpens) {
        // At once, whether or not the box has begun its wait: either way it
        // ends the program.
        raise(SIGTERM);
        box.join();
        _exit(5);
    }
    std::atomic<bool> opened{false};
    std::thread signaller([&] {
        while (!opened.load(std::memory_order_relaxed) || plat::testing::WaitingBoxes() != 1) usleep(1000);
        raise(SIGTERM);
    });
    const bool open = plat::OpenFrameWindow("t", 64, 48, false);
    opened.store(true, std::memory_order_relaxed);
    box.join();
    signaller.join();
    const bool closed = MessagesWithin(w, 1, 5000) == kOneClose;
    std::fprintf(stderr, "window %d, answer %d, closed %d\n", open, answer.load(), closed);
    _exit(open && answer == plat::kIdYes && closed ? 3 : 4);
}

}  // namespace

TEST(StopSignalsAtABoxDeathTest, BeforeTheWindowItEndsTheProgramAfterItTheBox) {
    struct Case {
        uint32_t type;
        bool windowOpens;
        int status;
    };
    // The question's No ends the start with 0, a lone OK's failure with 1.
    for (const Case c : {Case{plat::kMbYesNo, false, 0}, Case{plat::kMbOk, false, 1}, Case{plat::kMbYesNo, true, 3}}) {
        SCOPED_TRACE(c.windowOpens ? "the window opened" : (c.type == plat::kMbOk ? "an OK box" : "a question"));
        EXPECT_EXIT(StopAtABoxOnAnotherThread(c.type, c.windowOpens), ::testing::ExitedWithCode(c.status), "");
    }
}

// On a desktop that shows boxes of its own, the box runs in a process of
// its own, and in another when that one ends badly. Once the window has
// opened, a stop signal while such a box waits ends them all, and the box
// gives its default, Yes, as the player's own box does; the close follows.
TEST(StopSignalsAtABox, TheDesktopsBoxInProcessesOfItsOwnEndsToo) {
    ASSERT_TRUE(plat::OpenFrameWindow("t", 64, 48, false));
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(w);
    plat::SetDialogBackend(plat::DialogBackend::Desktop);
    plat::testing::FailDesktopBoxes(false);
    plat::testing::StandInDesktopBoxProcesses(2);
    std::atomic<int> answer{0};
    std::thread box([&] { answer = AskToQuit(); });
    ASSERT_TRUE(Within(10, [] { return plat::testing::WaitingBoxes() == 1; }));
    raise(SIGTERM);
    EXPECT_TRUE(Within(20, [&] { return answer != 0; })) << "the box went on waiting";
    // A box still waiting is let go: the window closes.
    plat::CloseFrameWindow();
    box.join();
    EXPECT_EQ(answer, plat::kIdYes);
    EXPECT_EQ(plat::testing::DesktopBoxProcessesEnded(), 2);
    EXPECT_EQ(MessagesWithin(w, 1, 5000), kOneClose);
    plat::testing::StandInDesktopBoxProcesses(0);
    plat::SetDialogBackend(plat::DialogBackend::Scripted);
    plat::StopCloseOnSignals();
    plat::DestroyMessageWindow(w);
}

// A process forked from ours keeps our handler (the desktop's box runs in
// one): a stop signal sent to the whole process group, as Ctrl+C in a
// terminal sends it, reaches that one too, and is still one ask to end.
// The forked process is left to its parent, which ends it when it must.
TEST(StopSignals, AProcessForkedFromOursAddsNoStopOfItsOwn) {
    plat::WindowHandle w = plat::CreateMessageWindow();
    plat::CloseOnStopSignals(w);
    const uint32_t signals = plat::StopSignalCount();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        raise(SIGTERM);
        _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "the signal ended the forked process";
    raise(SIGTERM);
    ASSERT_TRUE(Within(10, [&] { return plat::StopSignalCount() != signals; }));
    // A second close would follow the first at once.
    EXPECT_EQ(MessagesWithin(w, 2, static_cast<uint32_t>(1000 * TimeScale())), kOneClose);
    EXPECT_EQ(plat::StopSignalCount(), signals + 1);
    plat::StopCloseOnSignals();
    plat::DestroyMessageWindow(w);
}
