// JThread: the base of every worker thread. The subclass supplies Thread(); Stop clears
// the running flag, wakes the thread and waits until the body has returned.
#ifndef QUELMAR_BASE_JTHREAD_H
#define QUELMAR_BASE_JTHREAD_H

#include <cstdint>
#include <thread>

#include "base/lock.h"

class JThread {
public:
    JThread();
    virtual ~JThread();
    JThread(const JThread &) = delete;
    JThread &operator=(const JThread &) = delete;

    int32_t Start();   // 0, -1 locks not set up, -2 thread not created, -5 already running
    int32_t Stop();    // always 0; never from the worker thread itself
    bool IsRunning();
    void ClearState();
    uint32_t ThreadId();
    static void SleepMs(uint32_t dwMs);

protected:
    virtual int32_t Thread() = 0;
    // Sleeps up to dwMs but returns early once Stop has been asked; false when stopping.
    bool WaitForStop(uint32_t dwMs);

private:
    static void ThreadProc(JThread *pThis);

    uint8_t m_bRunning;
    uint32_t m_dwThreadId;
    std::thread *m_pThread;
    int32_t m_nResult;
    ns_Marobi::CCriticalSection m_csRun;
    ns_Marobi::CSemaphore m_runToken;
    ns_Marobi::CCondition m_condStop;
    uint8_t m_bLocksReady;
    uint8_t m_bCondReady;
};

#endif
