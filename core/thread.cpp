#include "core/thread.h"

#include <algorithm>
#include <condition_variable>
#include <utility>
#include <vector>

#include "core/report_log.h"
#include "platform/clock.h"

PROGRAM_OBJECT_DEFINE(thGame, cThread);
PROGRAM_OBJECT_DEFINE(thPause, cThread);
PROGRAM_OBJECT_DEFINE(thRanking, cThread);
PROGRAM_OBJECT_DEFINE(thLoad, cThread);

namespace {

// A worker asked to stop has this long, in real time, to end: a busy
// machine can keep one from its next stop check for a good while, and one
// that ends is not one that did not stop.
constexpr double kExitWaitSeconds = 2.0;
// A held thread is normally parked within a frame; one that is busy beyond
// this still stops at its next freeze point, the gate stays closed.
constexpr uint32_t kSuspendWaitMs = 1000;
// Waiting without a limit is waiting in long slices.
constexpr uint32_t kWaitSliceMs = 1000;

}  // namespace

// Under EndMutex(): whichever of the Exit and the thread's end comes second
// sees what the first did, so a thread an Exit gave up on names itself when
// it ends, and one that has ended is never given up on.
struct ThreadEndWatch {
    bool ended = false;          // its procedure has returned
    bool left = false;           // an Exit gave up on it
    bool programEnding = false;  // so did the program's end: nothing more is said
    uint32_t id = 0;             // set when left
    double askedAt = 0;          // real seconds of that Exit's ask
};

namespace {

// Never destroyed: a thread left running may end while the program's
// static objects go.
std::mutex& EndMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::condition_variable& LeftEnded() {
    static auto* ended = new std::condition_variable;
    return *ended;
}
// The threads left running that have not ended; under EndMutex().
std::vector<std::shared_ptr<ThreadEndWatch>>& LeftRunning() {
    static auto* left = new std::vector<std::shared_ptr<ThreadEndWatch>>;
    return *left;
}

struct Launch {
    plat::ThreadProc proc;
    void* arg;
    std::shared_ptr<ThreadEndWatch> watch;
};

// Every thread's procedure runs in this, which tells of its end.
unsigned RunWatched(void* arg) {
    const std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
    const unsigned status = launch->proc(launch->arg);
    ThreadEndWatch& watch = *launch->watch;
    std::lock_guard<std::mutex> lock(EndMutex());
    watch.ended = true;
    if (!watch.left) return status;
    auto& left = LeftRunning();
    left.erase(std::remove(left.begin(), left.end(), launch->watch), left.end());
    if (!watch.programEnding) {
        // A slow machine, not a thread that hangs: it did stop.
        WriteReport("thread %u stopped %.1f s after it was asked", watch.id, plat::RealSeconds() - watch.askedAt);
    }
    LeftEnded().notify_all();
    return status;
}

// The Exit's side: true when the thread is now left running (said in the
// report log the first time), false when it has just ended.
bool LeaveRunning(const std::shared_ptr<ThreadEndWatch>& watch, uint32_t id, double askedAt) {
    std::lock_guard<std::mutex> lock(EndMutex());
    if (watch->ended) return false;
    if (watch->left) return true;  // named by an earlier Exit
    watch->left = true;
    watch->id = id;
    watch->askedAt = askedAt;
    LeftRunning().push_back(watch);
    WriteReport("thread %u did not stop: left running", id);
    return true;
}

}  // namespace

int AwaitThreadsLeftRunning(double seconds) {
    std::unique_lock<std::mutex> lock(EndMutex());
    auto& left = LeftRunning();
    LeftEnded().wait_for(lock, std::chrono::duration<double>(seconds), [&] { return left.empty(); });
    for (const auto& watch : left) {
        watch->programEnding = true;
        WriteReport("thread %u still ran at the end: the program ends without it", watch->id);
    }
    const int still = static_cast<int>(left.size());
    left.clear();
    return still;
}

plat::ThreadHandle cThread::Handle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hThread;
}

void cThread::Release(const plat::ThreadHandle& ended) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have released it first, or started the next one.
    if (!ended || m_hThread != ended) return;
    plat::JoinThread(m_hThread);
    m_dwThreadId = 0;
    m_endWatch.reset();
}

int cThread::Start(plat::ThreadProc proc, void* arg) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_hThread) {
        // Starting over a running thread would lose it: it could never be
        // waited for or stopped again.
        if (!plat::ThreadEnded(m_hThread)) {
            WriteReport("thread %u still runs: not started again", m_dwThreadId);
            return 0;
        }
        plat::JoinThread(m_hThread);
        m_dwThreadId = 0;
    }
    if (!proc) return 0;
    auto watch = std::make_shared<ThreadEndWatch>();
    auto launch = std::make_unique<Launch>(Launch{proc, arg, watch});
    plat::ThreadHandle started = plat::StartThread(RunWatched, launch.get());
    if (!started) return 0;
    launch.release();  // the thread's now
    m_hThread = std::move(started);
    m_dwThreadId = plat::GetThreadId(m_hThread);
    m_endWatch = std::move(watch);
    return 1;
}

void cThread::Wait() {
    const plat::ThreadHandle thread = Handle();
    if (!thread) return;
    if (plat::GetThreadId(thread) == plat::CurrentThreadId()) {
        // A thread cannot wait for its own end; it lets go of itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hThread == thread) {
            plat::JoinThread(m_hThread);
            m_dwThreadId = 0;
            m_endWatch.reset();
        }
        return;
    }
    {
        plat::ParkedScope parked;  // waiting is no work: a freezer need not wait for us
        while (!plat::WaitThreadEnd(thread, kWaitSliceMs)) {
        }
    }
    Release(thread);
}

void cThread::AskToStop() {
    if (const plat::ThreadHandle thread = Handle()) plat::RequestStop(thread);
}

bool cThread::Suspend() {
    if (const plat::ThreadHandle thread = Handle()) plat::FreezeThread(thread, kSuspendWaitMs);
    return true;
}

bool cThread::Resume() {
    if (const plat::ThreadHandle thread = Handle()) plat::ThawThread(thread);
    return true;
}

void cThread::Exit() {
    plat::ThreadHandle thread;
    std::shared_ptr<ThreadEndWatch> watch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        thread = m_hThread;
        watch = m_endWatch;
    }
    if (!thread) return;
    const uint32_t id = plat::GetThreadId(thread);
    plat::ThawThread(thread);
    WriteDebugLogLine("Exit A");
    plat::RequestStop(thread);
    plat::PostThreadMessage(id, plat::kWmQuit);
    WriteDebugLogLine("Exit B");
    WriteDebugLogLine("Exit C");
    const double asked = plat::RealSeconds();
    const double deadline = asked + kExitWaitSeconds;
    while (!plat::WaitThreadEnd(thread, 1)) {
        plat::PostThreadMessage(id, plat::kWmQuit);
        if (plat::RealSeconds() >= deadline && LeaveRunning(watch, id, asked)) {
            // It cannot be killed safely (it may hold a lock or half-write
            // shared data), so it is left to end on its own. It stays held:
            // whoever waits for it still waits for its real end, and nothing
            // it may touch goes before that.
            plat::AbandonThread(thread);
            WriteDebugLogLine("Exit D");
            return;
        }
    }
    WriteDebugLogLine("Exit D");
    Release(thread);
    WriteDebugLogLine("Exit E");
}

uint32_t cThread::ThreadId() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dwThreadId;
}

bool cThread::Running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hThread != nullptr;
}

bool cThread::Ended() const { return plat::ThreadEnded(Handle()); }

bool cThread::WaitEnded(uint32_t ms) const { return plat::WaitThreadEnd(Handle(), ms); }
