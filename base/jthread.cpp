// JThread: one worker thread at a time per object, its running flag and result under the
// run lock, a run token that outlives the body, and the stop condition that wakes it.
#include "base/jthread.h"

#include <chrono>
#include <exception>

#include "platform/os.h"

using ns_Marobi::CCriticalSectionGuard;

JThread::JThread()
    : m_bRunning(0), m_dwThreadId(0), m_nResult(0), m_runToken(1, 1), m_bLocksReady(0), m_bCondReady(0)
{
    // Set up at once as well, so that IsRunning and Stop before the first Start never
    // race with the set-up; Start repeats it only when this failed.
    SetUp();
}

JThread::~JThread()
{
    Stop();
    m_csRun.Destroy();
    m_condStop.Reset();
}

// The run token is a member semaphore and exists with the object; only the run lock
// and the stop condition's binding need setting up.
int32_t JThread::SetUp()
{
    if (!m_bLocksReady) {
        if (!m_csRun.IsInitialized() && m_csRun.Init() != 0)
            return -1;
        m_bLocksReady = 1;
    }
    if (!m_bCondReady) {
        if (!m_condStop.IsInitialized() && m_condStop.Init(&m_csRun) != 0)
            return -1;
        m_bCondReady = 1;
    }
    return 0;
}

int32_t JThread::Start()
{
    if (SetUp() != 0)
        return -1;
    std::thread old;
    {
        CCriticalSectionGuard guard(m_csRun);
        // A set token means the last body returned but its thread has not let go yet.
        if (m_bRunning || !m_runToken.TryAcquire())
            return -5;
        m_bRunning = 1;
        // Created under the run lock, so a Stop from another thread finds the handle.
        std::thread worker;
        try {
            worker = std::thread(ThreadProc, this);
        } catch (const std::exception &) {
            m_bRunning = 0;
            m_runToken.Release();
            return -2;
        }
        old = std::move(m_thread);
        m_thread = std::move(worker);
        m_dwThreadId = 0;
    }
    // A run that ended on its own left its thread behind; it has given the token back,
    // so it is at its very end.
    if (old.joinable())
        old.join();
    return 0;
}

void JThread::ThreadProc(JThread *pThis)
{
    pThis->m_csRun.Lock();
    if (pThis->m_bRunning)
        pThis->m_dwThreadId = plat::ThreadId();
    pThis->m_csRun.Unlock();

    int32_t nResult = pThis->Thread();

    pThis->m_csRun.Lock();
    pThis->m_bRunning = 0;
    pThis->m_nResult = nResult;
    pThis->m_csRun.Unlock();
    pThis->m_runToken.Release();
}

int32_t JThread::Stop()
{
    std::thread worker;
    {
        CCriticalSectionGuard guard(m_csRun);
        if (!m_thread.joinable()) {
            ClearState();
            return 0;
        }
        m_bRunning = 0;
        worker = std::move(m_thread);
        m_condStop.WakeAll();
    }
    worker.join();
    CCriticalSectionGuard guard(m_csRun);
    // A Start from another thread may have begun a new run once the token came back.
    if (!m_thread.joinable())
        ClearState();
    return 0;
}

bool JThread::IsRunning()
{
    CCriticalSectionGuard guard(m_csRun);
    return m_bRunning != 0;
}

uint32_t JThread::ThreadId()
{
    CCriticalSectionGuard guard(m_csRun);
    return m_dwThreadId;
}

// Called under the run lock and only when no worker thread is left, so the handle is
// already empty.
void JThread::ClearState()
{
    m_nResult = 0;
    m_bLocksReady = 0;
    m_bCondReady = 0;
    m_bRunning = 0;
    m_dwThreadId = 0;
}

void JThread::SleepMs(uint32_t dwMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMs));
}

void JThread::Wake()
{
    if (!m_bLocksReady.load() || !m_bCondReady.load())
        return;   // set-up failed: there is no body to wake
    {
        CCriticalSectionGuard guard(m_csRun);
        m_bWoken = 1;
    }
    // Woken after the lock is let go: a body woken under it would at once block on it
    // again, and the waker would pay a second trip to the kernel to let it in.
    m_condStop.WakeAll();
}

bool JThread::WaitForWork(uint32_t dwMs)
{
    return WaitUntil(dwMs, true);
}

bool JThread::WaitForStop(uint32_t dwMs)
{
    return WaitUntil(dwMs, false);
}

bool JThread::WaitUntil(uint32_t dwMs, bool bForWork)
{
    using namespace std::chrono;
    const steady_clock::time_point deadline = steady_clock::now() + milliseconds(dwMs);
    CCriticalSectionGuard guard(m_csRun);
    // Stop clears the flag and Wake sets its own under this same lock, so no wake is lost
    // between a look at the queue and this wait.
    while (m_bRunning && !(bForWork && m_bWoken)) {
        milliseconds left = ceil<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            break;
        m_condStop.WaitFor(static_cast<uint32_t>(left.count()));
    }
    if (bForWork)
        m_bWoken = 0;
    return m_bRunning != 0;
}
