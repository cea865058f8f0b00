#include "core/thread.h"

#include <utility>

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
    plat::ThreadHandle started = plat::StartThread(proc, arg);
    if (!started) return 0;
    m_hThread = std::move(started);
    m_dwThreadId = plat::GetThreadId(m_hThread);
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
    const plat::ThreadHandle thread = Handle();
    if (!thread) return;
    const uint32_t id = plat::GetThreadId(thread);
    plat::ThawThread(thread);
    WriteDebugLogLine("Exit A");
    plat::RequestStop(thread);
    plat::PostThreadMessage(id, plat::kWmQuit);
    WriteDebugLogLine("Exit B");
    WriteDebugLogLine("Exit C");
    const double deadline = plat::RealSeconds() + kExitWaitSeconds;
    while (!plat::WaitThreadEnd(thread, 1)) {
        plat::PostThreadMessage(id, plat::kWmQuit);
        if (plat::RealSeconds() >= deadline) {
            // It cannot be killed safely (it may hold a lock or half-write
            // shared data), so it is left to end on its own. It stays held:
            // whoever waits for it still waits for its real end, and nothing
            // it may touch goes before that.
            WriteReport("thread %u did not stop: left running", id);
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
