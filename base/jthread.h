// JThread: the base of every worker thread. The subclass supplies Thread(); Stop clears
// the running flag, wakes the thread and waits until the body has returned.
#ifndef QUELMAR_BASE_JTHREAD_H
#define QUELMAR_BASE_JTHREAD_H

#include <atomic>
#include <cstdint>
#include <thread>

#include "base/lock.h"

// A subclass calls Stop() in its own destructor, before its members go: the body runs
// on them, and once the subclass is gone a body not yet begun could not be called.
class JThread {
public:
    JThread();
    virtual ~JThread();
    JThread(const JThread &) = delete;
    JThread &operator=(const JThread &) = delete;

    int32_t Start();   // 0, -1 locks not set up, -2 thread not created, -5 already running
    int32_t Stop();    // always 0; never from the worker thread itself
    bool IsRunning();
    uint32_t ThreadId();   // the kernel's number of the worker, 0 until it has begun
    static void SleepMs(uint32_t dwMs);
    // Ends the body's WaitForWork under way, or the next one: work has come.
    void Wake();

protected:
    virtual int32_t Thread() = 0;
    // Sleeps up to dwMs but returns early once Stop has been asked; false when stopping.
    bool WaitForStop(uint32_t dwMs);
    // As WaitForStop, and returns early too once Wake has been called since the last
    // WaitForWork: an idle worker sleeps until it has something to do, not in short slices.
    // The default bound is only a safety net; Wake and Stop end the wait sooner.
    static constexpr uint32_t IDLE_WAIT_MS = 1000;
    bool WaitForWork(uint32_t dwMs = IDLE_WAIT_MS);

private:
    static void ThreadProc(JThread *pThis);
    int32_t SetUp();
    void ClearState();
    // Waits up to dwMs until Stop, or (bForWork) a Wake not yet seen.
    bool WaitUntil(uint32_t dwMs, bool bForWork);

    uint8_t m_bRunning;
    uint8_t m_bWoken = 0;   // a Wake not yet seen by WaitForWork
    uint32_t m_dwThreadId;
    std::thread m_thread;   // not joinable: no worker thread
    int32_t m_nResult;
    ns_Marobi::CCriticalSection m_csRun;
    ns_Marobi::CSemaphore m_runToken;
    ns_Marobi::CCondition m_condStop;
    // Read by Start before it takes the run lock, cleared by Stop under it.
    std::atomic<uint8_t> m_bLocksReady;
    std::atomic<uint8_t> m_bCondReady;
};

#endif
