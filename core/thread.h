// The thread object: one worker thread with its own message queue, started
// with one argument, waited for, held around dialogs and stopped.
// Holding and stopping are cooperative: the thread procedure passes
// plat::FreezePoint() at the top of its loop and in its 1-ms polls, and ends
// when it sees WM_QUIT in its queue (plat::PeekThreadMessage) or its stop
// flag (plat::StopRequested()).
// The thread that started it waits for it while the window's thread may
// hold it or ask it to stop, so every operation may come from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/program_object.h"
#include "platform/threads.h"

// What an Exit that gives up on a thread and that thread's own end tell
// each other (thread.cpp).
struct ThreadEndWatch;

class cThread {
public:
    cThread() = default;
    ~cThread() { Exit(); }
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // 1, or 0 when the thread cannot be created or the previous thread of
    // this object still runs (a report line then).
    int Start(plat::ThreadProc proc, void* arg);
    // Waits for the thread's end and releases it.
    void Wait();
    // Asks the thread to end without waiting for it: it ends at its next
    // stop check (a message it sends, or a request it polls, gives up at
    // once).
    void AskToStop();
    // Closes / opens the thread's freeze gate; true (also with no thread).
    bool Suspend();
    bool Resume();
    // Asks the thread to end and waits up to two seconds of real time for
    // it. A thread that does not end by then is reported and left running,
    // still held: a Wait then waits for its real end, so its owner never
    // goes on while it runs. Its end, when it comes, is reported as well.
    void Exit();

    uint32_t ThreadId() const;
    // A thread is held by this object (started, not yet waited for).
    bool Running() const;
    // Its procedure has returned, or there is none: polled by an owner that
    // pumps messages while the thread works.
    bool Ended() const;
    // Ended, waiting up to ms milliseconds of real time for it.
    bool WaitEnded(uint32_t ms) const;

private:
    plat::ThreadHandle Handle() const;
    // Joins and lets go of the thread, when it is still the one held.
    void Release(const plat::ThreadHandle& ended);

    mutable std::mutex m_mutex;  // guards the three below
    uint32_t m_dwThreadId = 0;
    plat::ThreadHandle m_hThread;
    std::shared_ptr<ThreadEndWatch> m_endWatch;  // the held thread's
};

// At the program's very end: waits up to that many seconds of real time
// for the threads an Exit left running, each of which reports its own end;
// one still running then is reported as one the program ends without. How
// many still run.
int AwaitThreadsLeftRunning(double seconds);

// The worker threads: the game loop, the modal waits of the stage, the
// ranking entry and the stage loader.
PROGRAM_OBJECT_DECLARE(thGame, cThread);
PROGRAM_OBJECT_DECLARE(thPause, cThread);
PROGRAM_OBJECT_DECLARE(thRanking, cThread);
PROGRAM_OBJECT_DECLARE(thLoad, cThread);
