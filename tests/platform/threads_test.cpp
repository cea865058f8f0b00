#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/testing.h"

namespace {

std::atomic<int> g_seen{0};

unsigned CountMessagesUntilQuit(void*) {
    for (;;) {
        plat::Message m;
        while (plat::PeekThreadMessage(m)) {
            if (m.id == plat::kWmQuit) return 0;
            g_seen += static_cast<int>(m.wParam);
        }
        plat::SleepMs(1);
    }
}

struct Loop {
    std::atomic<int> passes{0};
};

unsigned PassFreezePoints(void* arg) {
    auto* loop = static_cast<Loop*>(arg);
    while (!plat::StopRequested()) {
        plat::FreezePoint();
        ++loop->passes;
        plat::SleepMs(1);
    }
    return 0;
}

unsigned StayParked(void*) {
    plat::ParkedScope parked;
    while (!plat::StopRequested()) plat::SleepMs(1);
    return 0;
}

}  // namespace

TEST(ThreadMessages, QueueExistsFromTheStartAndGoesWithTheThread) {
    g_seen = 0;
    plat::ThreadHandle t = plat::StartThread(CountMessagesUntilQuit, nullptr);
    ASSERT_TRUE(t);
    plat::ThreadId id = plat::GetThreadId(t);
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kWmUser, 2));
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kWmUser, 3));
    EXPECT_TRUE(plat::PostThreadMessage(id, plat::kWmQuit));
    plat::JoinThread(t);
    EXPECT_FALSE(t);
    EXPECT_EQ(g_seen, 5);
    EXPECT_FALSE(plat::PostThreadMessage(id, plat::kWmQuit));
    EXPECT_FALSE(plat::PostThreadMessage(0, plat::kWmQuit));
    plat::Message m;
    EXPECT_FALSE(plat::PeekThreadMessage(m));  // the test's thread has no queue
    EXPECT_EQ(plat::CurrentThreadId(), 0u);
}

TEST(ThreadGate, FrozenThreadHoldsAtItsFreezePointUntilThawed) {
    Loop loop;
    plat::ThreadHandle t = plat::StartThread(PassFreezePoints, &loop);
    ASSERT_TRUE(t);
    EXPECT_TRUE(plat::FreezeThread(t, 5000));
    int held = loop.passes;
    plat::SleepMs(20);
    EXPECT_EQ(loop.passes, held);
    plat::ThawThread(t);
    while (loop.passes < held + 3) plat::SleepMs(1);
    // A stop lets a frozen thread through.
    EXPECT_TRUE(plat::FreezeThread(t, 5000));
    plat::RequestStop(t);
    EXPECT_TRUE(plat::WaitThreadEnd(t, 5000));
    EXPECT_TRUE(plat::ThreadEnded(t));
    plat::JoinThread(t);
}

TEST(ThreadGate, ParkedThreadCountsAsHeld) {
    plat::ThreadHandle t = plat::StartThread(StayParked, nullptr);
    ASSERT_TRUE(t);
    EXPECT_TRUE(plat::FreezeThread(t, 5000));
    plat::ThawThread(t);
    plat::RequestStop(t);
    plat::JoinThread(t);
}

namespace {

struct Seen {
    std::thread::id os;
    plat::ThreadId id = 0;
    int firstRand = -1;
    bool stopAtStart = true;
    bool queueEmptyAtStart = false;
    std::atomic<bool> looked{false};
};

// What a started thread finds as it starts; then it draws from its
// generator and waits for a quit, as the waits and the ranking window do.
unsigned LookAround(void* arg) {
    auto* seen = static_cast<Seen*>(arg);
    seen->os = std::this_thread::get_id();
    seen->id = plat::CurrentThreadId();
    seen->stopAtStart = plat::StopRequested();
    plat::Message m;
    seen->queueEmptyAtStart = !plat::PeekThreadMessage(m);
    seen->firstRand = plat::Rand();
    for (int i = 0; i < 5; ++i) plat::Rand();
    seen->looked = true;
    while (!plat::StopRequested()) plat::SleepMs(1);
    return 0;
}

// Two threads that run only together: each waits for the other's message.
struct Meeting {
    std::atomic<plat::ThreadId> ids[2] = {0, 0};
    std::atomic<int> met{0};
};
struct Side {
    Meeting* meeting;
    int me;
};
unsigned MeetTheOther(void* arg) {
    auto* side = static_cast<Side*>(arg);
    Meeting& m = *side->meeting;
    m.ids[side->me] = plat::CurrentThreadId();
    while (m.ids[1 - side->me] == 0) plat::SleepMs(1);
    EXPECT_TRUE(plat::PostThreadMessage(m.ids[1 - side->me], plat::kWmUser));
    plat::Message msg;
    while (!plat::WaitThreadMessage(msg, 10)) {
    }
    ++m.met;
    return 0;
}

class ReusedThreads : public ::testing::Test {
protected:
    void SetUp() override { plat::testing::ReuseThreads(true); }
    void TearDown() override { plat::testing::ReuseThreads(false); }
};

}  // namespace

// A thread started after another has ended runs on the same thread of the
// system, yet as a thread of its own: a new id and queue (a post to the old
// id fails, a message left in the old queue is gone), no stop asked, and the
// random generator of a new thread.
TEST_F(ReusedThreads, NextThreadRunsOnTheEndedOnesThreadAsANewThread) {
    Seen first, second;
    plat::ThreadHandle a = plat::StartThread(LookAround, &first);
    ASSERT_TRUE(a);
    const plat::ThreadId oldId = plat::GetThreadId(a);
    while (!first.looked) plat::SleepMs(1);
    EXPECT_TRUE(plat::PostThreadMessage(oldId, plat::kWmUser));  // left unread
    plat::RequestStop(a);
    plat::JoinThread(a);
    EXPECT_FALSE(plat::PostThreadMessage(oldId, plat::kWmUser));

    plat::ThreadHandle b = plat::StartThread(LookAround, &second);
    ASSERT_TRUE(b);
    while (!second.looked) plat::SleepMs(1);
    EXPECT_TRUE(plat::PostThreadMessage(plat::GetThreadId(b), plat::kWmUser));
    plat::RequestStop(b);
    EXPECT_TRUE(plat::WaitThreadEnd(b, 60000));
    EXPECT_TRUE(plat::ThreadEnded(b));
    plat::JoinThread(b);

    EXPECT_EQ(second.os, first.os);
    EXPECT_NE(second.id, first.id);
    EXPECT_NE(second.id, 0u);
    EXPECT_FALSE(second.stopAtStart);
    EXPECT_TRUE(second.queueEmptyAtStart);
    EXPECT_EQ(second.firstRand, first.firstRand);
    plat::SeedRand(1);
    EXPECT_EQ(second.firstRand, plat::Rand());
}

// Threads that run at the same time get a system thread each, and a join
// waits for the end of the procedure, not of the kept thread.
TEST_F(ReusedThreads, ThreadsRunningTogetherEachHaveTheirOwn) {
    for (int round = 0; round < 3; ++round) {
        Meeting meeting;
        Side sides[2] = {{&meeting, 0}, {&meeting, 1}};
        plat::ThreadHandle a = plat::StartThread(MeetTheOther, &sides[0]);
        plat::ThreadHandle b = plat::StartThread(MeetTheOther, &sides[1]);
        ASSERT_TRUE(a && b);
        plat::JoinThread(a);
        plat::JoinThread(b);
        EXPECT_EQ(meeting.met, 2);
    }
}
