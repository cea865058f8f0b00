#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "platform/clock.h"
#include "support/test_support.h"

namespace {

struct Worker {
    std::atomic<int> passes{0};
    std::atomic<bool> ignoreQuit{false};
    std::atomic<bool> release{false};
};

// A loop as the program's workers run one: a freeze point per pass, ended
// by WM_QUIT in its queue.
unsigned WorkerLoop(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    for (;;) {
        plat::FreezePoint();
        plat::Message m;
        while (plat::PeekThreadMessage(m))
            if (m.id == plat::kWmQuit && !w->ignoreQuit) return 0;
        if (w->release) return 0;
        ++w->passes;
        plat::SleepMs(1);
    }
}

// Program-wide, as the game's thread objects are: constant-initialised, so
// destroyed at exit after the static objects of the other files.
Worker g_atExitWorker;
cThread g_atExitThread;

unsigned SayWhenQuit(void* arg) {
    WorkerLoop(arg);
    std::fputs("worker quit\n", stderr);
    return 0;
}

unsigned Quick(void* arg) {
    ++*static_cast<std::atomic<int>*>(arg);
    return 0;
}

class ThreadTest : public ::testing::Test {
protected:
    orvtest::ScopedTempFolder tmp;
    void SetUp() override { ASSERT_EQ(InitReportLog("Report_Game.txt"), 1); }
    std::string Log() { return orvtest::ReadHostFile("Report_Game.txt"); }
};

}  // namespace

TEST_F(ThreadTest, NoThreadMeansNothingToDo) {
    cThread t;
    EXPECT_TRUE(t.Suspend());
    EXPECT_TRUE(t.Resume());
    t.Exit();
    t.Wait();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(Log(), "");
}

TEST_F(ThreadTest, StartWaitAndStartAgain) {
    std::atomic<int> runs{0};
    cThread t;
    ASSERT_EQ(t.Start(Quick, &runs), 1);
    EXPECT_NE(t.ThreadId(), 0u);
    t.Wait();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(t.Start(Quick, &runs), 1);
    while (!t.Ended()) plat::SleepMs(1);
    EXPECT_TRUE(t.Running());
    ASSERT_EQ(t.Start(Quick, &runs), 1);  // the ended thread is released first
    t.Wait();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(Log(), "");
}

TEST_F(ThreadTest, StartingOverARunningThreadIsRefused) {
    Worker w;
    cThread t;
    ASSERT_EQ(t.Start(WorkerLoop, &w), 1);
    uint32_t id = t.ThreadId();
    EXPECT_EQ(t.Start(WorkerLoop, &w), 0);
    EXPECT_EQ(t.ThreadId(), id);
    EXPECT_NE(Log().find("still runs"), std::string::npos);
    t.Exit();
    EXPECT_FALSE(t.Running());
    EXPECT_FALSE(plat::PostThreadMessage(id, plat::kWmUser));
}

TEST_F(ThreadTest, ExitResumesASuspendedThreadAndItQuits) {
    Worker w;
    cThread t;
    ASSERT_EQ(t.Start(WorkerLoop, &w), 1);
    EXPECT_TRUE(t.Suspend());
    int held = w.passes;
    plat::SleepMs(20);
    EXPECT_EQ(w.passes, held);
    t.Exit();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(Log(), "");  // it ended in time, nothing to report
}

TEST_F(ThreadTest, ThreadIgnoringQuitIsReportedAndLeftAfterTwoSeconds) {
    Worker w;
    w.ignoreQuit = true;
    {
        cThread t;
        ASSERT_EQ(t.Start(WorkerLoop, &w), 1);
        const double start = plat::RealSeconds();
        t.Exit();
        EXPECT_GE(plat::RealSeconds() - start, 2.0);
        EXPECT_NE(Log().find("did not stop"), std::string::npos);
        EXPECT_EQ(plat::RunningDetachedThreads(), 1);
        // Still held, so still waited for.
        EXPECT_TRUE(t.Running());
        EXPECT_FALSE(t.Ended());
        w.release = true;
    }
    while (plat::RunningDetachedThreads() > 0) plat::SleepMs(1);
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The seconds of a line "thread ID stopped N.N s after it was asked", -1
// for any other line.
double StoppedAfter(const std::string& line, uint32_t id) {
    const std::string head = "thread " + std::to_string(id) + " stopped ";
    const std::string tail = " s after it was asked";
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return -1;
    const std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
    char* end = nullptr;
    const double seconds = std::strtod(number.c_str(), &end);
    return !number.empty() && *end == '\0' && number.find('.') == number.size() - 2 ? seconds : -1;
}

std::string LeftLine(uint32_t id) { return "thread " + std::to_string(id) + " did not stop: left running"; }

// Ends the worker passed 200 ms after it starts.
unsigned ReleaseSoon(void* arg) {
    plat::SleepMs(200);
    static_cast<Worker*>(arg)->release = true;
    return 0;
}

// A worker that takes no quit, started and given up on by its Exit; its id.
uint32_t StartAndLeave(cThread& t, Worker& w) {
    w.ignoreQuit = true;
    EXPECT_EQ(t.Start(WorkerLoop, &w), 1);
    const uint32_t id = t.ThreadId();
    t.Exit();
    return id;
}

}  // namespace

// A thread left running that does end later, however late, says so once:
// one that hangs is told from one on a busy machine by that line alone.
TEST_F(ThreadTest, AThreadLeftRunningIsNamedWhenItStops) {
    Worker w;
    cThread t;
    const uint32_t id = StartAndLeave(t, w);
    EXPECT_EQ(Log(), LeftLine(id) + "\n");
    plat::SleepMs(300);
    w.release = true;
    t.Wait();
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_EQ(lines[0], LeftLine(id));
    // From the ask, not from the Exit's giving up.
    EXPECT_GE(StoppedAfter(lines[1], id), 2.2) << lines[1];
    EXPECT_EQ(AwaitThreadsLeftRunning(0), 0);
    EXPECT_EQ(Lines(Log()).size(), 2u) << Log();
}

// At the program's end the threads left running get a while more: one
// that ends in it says so and ends the wait; one still running is named as
// one the program ends without, and says nothing more if it ends after all.
TEST_F(ThreadTest, AtTheEndThreadsLeftRunningAreWaitedForAWhile) {
    Worker late;
    cThread lateThread, releaser;
    const uint32_t lateId = StartAndLeave(lateThread, late);
    ASSERT_EQ(releaser.Start(ReleaseSoon, &late), 1);
    const double start = plat::RealSeconds();
    EXPECT_EQ(AwaitThreadsLeftRunning(60), 0);
    EXPECT_LT(plat::RealSeconds() - start, 30);
    std::vector<std::string> lines = Lines(Log());
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_EQ(lines[0], LeftLine(lateId));
    EXPECT_GE(StoppedAfter(lines[1], lateId), 2.0) << lines[1];

    Worker hung;
    cThread hungThread;
    const uint32_t hungId = StartAndLeave(hungThread, hung);
    EXPECT_EQ(AwaitThreadsLeftRunning(0.2), 1);
    hung.release = true;
    hungThread.Wait();
    lines = Lines(Log());
    ASSERT_EQ(lines.size(), 4u) << Log();
    EXPECT_EQ(lines[2], LeftLine(hungId));
    EXPECT_EQ(lines[3], "thread " + std::to_string(hungId) + " still ran at the end: the program ends without it");
    EXPECT_EQ(AwaitThreadsLeftRunning(0), 0);
    releaser.Wait();
    lateThread.Wait();
}

namespace {

// Takes a while to end once asked, as a worker mid-frame on a busy machine.
unsigned SlowToQuit(void* arg) {
    auto* w = static_cast<Worker*>(arg);
    while (!plat::StopRequested()) plat::SleepMs(1);
    const double asked = plat::RealSeconds();
    while (plat::RealSeconds() - asked < 0.5) plat::SleepMs(5);
    ++w->passes;
    return 0;
}

}  // namespace

// However long its polls take, a worker that ends within the limit is
// waited for and released, not reported.
TEST_F(ThreadTest, AWorkerSlowToStopIsWaitedForAndNotReported) {
    Worker w;
    cThread t;
    ASSERT_EQ(t.Start(SlowToQuit, &w), 1);
    t.Exit();
    EXPECT_EQ(w.passes, 1);
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(plat::RunningDetachedThreads(), 0);
    EXPECT_EQ(Log(), "");
}

namespace {

struct OwnedWorker {
    Worker worker;
    cThread thread;
    std::atomic<bool> waited{false};
    std::atomic<bool> stillRanAfterWait{false};
};

unsigned OwnerStartsAndWaits(void* arg) {
    auto* o = static_cast<OwnedWorker*>(arg);
    if (o->thread.Start(WorkerLoop, &o->worker) != 1) return 1;
    const uint32_t id = o->thread.ThreadId();
    o->thread.Wait();
    // A thread that has ended takes no more messages.
    o->stillRanAfterWait = plat::PostThreadMessage(id, plat::kWmUser);
    o->waited = true;
    return 0;
}

}  // namespace

// The thread that started a worker waits for it while the window's thread
// asks it to stop: an Exit that gives up on it does not let the owner go on
// before the worker has really ended.
TEST_F(ThreadTest, OwnerWaitsForAWorkerThatAnExitGaveUpOn) {
    OwnedWorker o;
    o.worker.ignoreQuit = true;
    cThread owner;
    ASSERT_EQ(owner.Start(OwnerStartsAndWaits, &o), 1);
    while (o.thread.ThreadId() == 0) plat::SleepMs(1);
    o.thread.Exit();
    EXPECT_NE(Log().find("did not stop"), std::string::npos);
    plat::SleepMs(20);
    EXPECT_FALSE(o.waited);
    o.worker.release = true;
    owner.Wait();
    EXPECT_TRUE(o.waited);
    EXPECT_FALSE(o.stillRanAfterWait);
    EXPECT_FALSE(o.thread.Running());
    EXPECT_EQ(plat::RunningDetachedThreads(), 0);
}

TEST(ThreadDeathTest, ThreadStillRunningAtExitIsStoppedByItsObject) {
    EXPECT_EXIT(
        {
            if (g_atExitThread.Start(SayWhenQuit, &g_atExitWorker) == 1) std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker quit");
}
