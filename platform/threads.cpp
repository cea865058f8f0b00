#include "platform/threads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/random.h"
#include "platform/testing.h"

namespace plat {

struct ThreadState {
    ThreadId id = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;  // end, gate, parking and stop, all under mutex
    std::deque<Message> queue;
    bool ended = false;
    bool pooled = false;  // runs on a reused thread: its end is waited for, not joined
    bool detached = false;  // detached or abandoned: counted while it runs
    bool frozen = false;
    int parked = 0;
    bool atGate = false;  // waiting at the gate now
    std::atomic<bool> stop{false};

    ~ThreadState() {
        // The last owner may be the thread itself, on its way out.
        if (thread.joinable()) thread.detach();
    }
};

namespace {

// Ids are never reused, so a post to a thread that is gone fails instead of
// reaching a newer one.
std::mutex g_registryMutex;
ThreadId g_nextId = 1;

// Never destroyed: program-wide thread objects stop their threads from their
// destructors at exit, and those threads leave it, after the static objects
// of this file may already be gone.
std::unordered_map<ThreadId, std::shared_ptr<ThreadState>>& Registry() {
    static auto* registry = new std::unordered_map<ThreadId, std::shared_ptr<ThreadState>>;
    return *registry;
}

std::atomic<int> g_detachedRunning{0};

thread_local ThreadState* t_self = nullptr;

// Threads kept for reuse (plat::testing::ReuseThreads): each runs one
// started thread after another, parked in between.
struct Worker {
    // What it is handed next, under the pool's mutex; proc null while idle.
    std::shared_ptr<ThreadState> state;
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::condition_variable handed;
};

// Never destroyed, as the registry: its workers stay parked in it at exit.
struct Pool {
    std::mutex mutex;
    bool on = false;
    std::vector<Worker*> idle;
};
Pool& ThreadPool() {
    static auto* pool = new Pool;
    return *pool;
}

void Run(const std::shared_ptr<ThreadState>& self, ThreadProc proc, void* arg, Worker* worker = nullptr) {
    t_self = self.get();
    proc(arg);
    t_self = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        Registry().erase(self->id);
    }
    if (worker) {
        // Idle before the end is known, so a start right after the wait
        // takes this thread rather than making another.
        Pool& pool = ThreadPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.idle.push_back(worker);
    }
    std::lock_guard<std::mutex> lock(self->mutex);
    self->ended = true;
    if (self->detached) --g_detachedRunning;
    self->changed.notify_all();
}

void WorkerLoop(Worker* worker) {
    Pool& pool = ThreadPool();
    // The thread run last is let go as the next is handed over, not after
    // its end: a fuzz target counts what a run frees against what it made.
    std::shared_ptr<ThreadState> state;
    for (;;) {
        ThreadProc proc = nullptr;
        void* arg = nullptr;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            worker->handed.wait(lock, [worker] { return worker->proc != nullptr; });
            state = std::move(worker->state);
            proc = worker->proc;
            arg = worker->arg;
            worker->proc = nullptr;
        }
        // As on a thread of its own: waits rely on a fresh random sequence.
        SeedRand(1);
        Run(state, proc, arg, worker);
    }
}

// Hands the started thread to an idle worker, or to a new one; false when
// no thread can be created.
bool StartOnWorker(const std::shared_ptr<ThreadState>& state, ThreadProc proc, void* arg) {
    Pool& pool = ThreadPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Worker* worker = nullptr;
    if (!pool.idle.empty()) {
        worker = pool.idle.back();
        pool.idle.pop_back();
    } else {
        worker = new Worker;
        try {
            std::thread(WorkerLoop, worker).detach();
        } catch (const std::system_error&) {
            delete worker;
            return false;
        }
    }
    state->pooled = true;
    worker->state = state;
    worker->proc = proc;
    worker->arg = arg;
    worker->handed.notify_one();
    return true;
}

bool ReusingThreads() {
    Pool& pool = ThreadPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.on;
}

}  // namespace

namespace testing {

bool HeldAtGate(const ThreadHandle& thread) {
    if (!thread) return false;
    std::lock_guard<std::mutex> lock(thread->mutex);
    return thread->atGate && thread->frozen && !thread->stop.load();
}

void ReuseThreads(bool on) {
    Pool& pool = ThreadPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.on = on;
}

}  // namespace testing

ThreadHandle StartThread(ThreadProc proc, void* arg) {
    if (!proc) return nullptr;
    auto state = std::make_shared<ThreadState>();
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        state->id = g_nextId++;
        if (g_nextId == 0) g_nextId = 1;
        Registry()[state->id] = state;
    }
    bool started = true;
    if (ReusingThreads()) {
        started = StartOnWorker(state, proc, arg);
    } else {
        try {
            std::lock_guard<std::mutex> lock(state->mutex);  // stored before the thread can report its end
            state->thread = std::thread(Run, state, proc, arg, nullptr);
        } catch (const std::system_error&) {
            started = false;
        }
    }
    if (!started) {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        Registry().erase(state->id);
        return nullptr;
    }
    return state;
}

ThreadId GetThreadId(const ThreadHandle& thread) { return thread ? thread->id : 0; }

bool ThreadEnded(const ThreadHandle& thread) {
    if (!thread) return true;
    std::lock_guard<std::mutex> lock(thread->mutex);
    return thread->ended;
}

bool WaitThreadEnd(const ThreadHandle& thread, uint32_t ms) {
    if (!thread) return true;
    std::unique_lock<std::mutex> lock(thread->mutex);
    return thread->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return thread->ended; });
}

void JoinThread(ThreadHandle& thread) {
    if (!thread) return;
    if (thread.get() == t_self) {
        DetachThread(thread);  // a thread cannot wait for itself
        return;
    }
    if (thread->pooled) {
        std::unique_lock<std::mutex> lock(thread->mutex);
        thread->changed.wait(lock, [&] { return thread->ended; });
    } else if (thread->thread.joinable()) {
        thread->thread.join();
    }
    thread.reset();
}

void DetachThread(ThreadHandle& thread) {
    if (!thread) return;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        if (!thread->ended && !thread->detached) {
            thread->detached = true;
            ++g_detachedRunning;
        }
        if (thread->thread.joinable()) thread->thread.detach();
    }
    thread.reset();
}

void AbandonThread(const ThreadHandle& thread) {
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mutex);
    if (!thread->ended && !thread->detached) {
        thread->detached = true;
        ++g_detachedRunning;
    }
}

int RunningDetachedThreads() { return g_detachedRunning.load(); }

ThreadId CurrentThreadId() { return t_self ? t_self->id : 0; }

bool PostThreadMessage(ThreadId thread, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> registry(g_registryMutex);
    auto it = Registry().find(thread);
    if (it == Registry().end()) return false;
    std::lock_guard<std::mutex> lock(it->second->mutex);
    it->second->queue.push_back(Message{id, wParam, lParam});
    it->second->changed.notify_all();
    return true;
}

bool PeekThreadMessage(Message& out) {
    if (!t_self) return false;
    std::lock_guard<std::mutex> lock(t_self->mutex);
    if (t_self->queue.empty()) return false;
    out = t_self->queue.front();
    t_self->queue.pop_front();
    return true;
}

bool WaitThreadMessage(Message& out, uint32_t ms) {
    ThreadState* s = t_self;
    if (!s) return false;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->changed.wait_for(lock, std::chrono::milliseconds(ms), [s] { return !s->queue.empty() || s->stop.load(); });
    if (s->queue.empty()) return false;
    out = s->queue.front();
    s->queue.pop_front();
    return true;
}

void RequestStop(const ThreadHandle& thread) {
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->stop = true;
    thread->changed.notify_all();
}

bool StopRequested() { return t_self && t_self->stop.load(); }

bool FreezeThread(const ThreadHandle& thread, uint32_t waitMs) {
    if (!thread) return true;
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->frozen = true;
    if (thread.get() == t_self) return true;
    return thread->changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                                    [&] { return thread->parked > 0 || thread->ended; });
}

void ThawThread(const ThreadHandle& thread) {
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->frozen = false;
    thread->changed.notify_all();
}

namespace {

// Held, counted as parked, until the gate opens or a stop is asked for.
void WaitAtGate(ThreadState* s, std::unique_lock<std::mutex>& lock) {
    s->atGate = true;
    s->changed.wait(lock, [s] { return !s->frozen || s->stop.load(); });
    s->atGate = false;
}

}  // namespace

void FreezePoint() {
    ThreadState* s = t_self;
    if (!s) return;
    std::unique_lock<std::mutex> lock(s->mutex);
    if (!s->frozen || s->stop.load()) return;
    ++s->parked;
    s->changed.notify_all();
    WaitAtGate(s, lock);
    --s->parked;
}

ParkedScope::ParkedScope() : m_state(t_self) {
    if (!m_state) return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ++m_state->parked;
    m_state->changed.notify_all();
}

ParkedScope::~ParkedScope() {
    if (!m_state) return;
    std::unique_lock<std::mutex> lock(m_state->mutex);
    WaitAtGate(m_state, lock);
    --m_state->parked;
}

}  // namespace plat
