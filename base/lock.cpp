// Lock wrappers over the C++ standard library: our semaphore, the readers-writer lock
// built on it, the critical section with its condition, and the reference-counted base.
#include "base/lock.h"

#include <chrono>
#include <exception>

namespace ns_Marobi {

CSemaphore::CSemaphore(int32_t nInitial, int32_t nMaximum) : m_nCount(nInitial), m_nMaximum(nMaximum)
{
}

bool CSemaphore::Acquire()
{
    std::unique_lock<std::mutex> lk(m_mtx);
    m_cv.wait(lk, [this] { return m_nCount > 0; });
    --m_nCount;
    return true;
}

bool CSemaphore::TryAcquire()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    if (m_nCount <= 0)
        return false;
    --m_nCount;
    return true;
}

bool CSemaphore::Release()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    if (m_nCount >= m_nMaximum)
        return false;
    ++m_nCount;
    // Notified under the mutex: the woken thread may destroy the semaphore as soon as
    // it has the slot (CRWLock::Destroy), so nothing here may touch it after the unlock.
    m_cv.notify_one();
    return true;
}

int32_t CSemaphore::Count()
{
    std::lock_guard<std::mutex> lk(m_mtx);
    return m_nCount;
}

CRWLock::CRWLock() : m_nReaderCount(0)
{
    Init();
}

CRWLock::~CRWLock()
{
    Destroy();
}

bool CRWLock::Init()
{
    if (m_pAccess && m_pReaderMutex)
        return true;
    try {
        m_pAccess = std::make_unique<CSemaphore>(1, 1);
        m_pReaderMutex = std::make_unique<std::mutex>();
    } catch (const std::exception &) {
        m_pReaderMutex.reset();
        m_pAccess.reset();
        return false;
    }
    m_nReaderCount = 0;
    return true;
}

bool CRWLock::LockShared()
{
    if (!m_pAccess)
        return false;
    std::lock_guard<std::mutex> lk(*m_pReaderMutex);
    if (++m_nReaderCount != 1)
        return true;
    // The first reader waits for the slot with the mutex held, so readers that arrive
    // meanwhile queue on the mutex behind it and join the group once it has the slot.
    if (m_pAccess->Acquire())
        return true;
    --m_nReaderCount;
    return false;
}

bool CRWLock::UnlockShared()
{
    if (!m_pAccess)
        return false;
    std::lock_guard<std::mutex> lk(*m_pReaderMutex);
    // Without a reader the count would go negative and let the next reader in beside
    // a writer; refuse instead, as Unlock does.
    if (m_nReaderCount <= 0)
        return false;
    if (--m_nReaderCount != 0)
        return true;
    return m_pAccess->Release();
}

bool CRWLock::Lock()
{
    return m_pAccess && m_pAccess->Acquire();
}

bool CRWLock::Unlock()
{
    return m_pAccess && m_pAccess->Release();
}

bool CRWLock::Destroy()
{
    if (!m_pAccess)
        return false;
    m_pAccess->Acquire();
    // The last reader gives the slot back while it still holds the reader mutex; wait
    // for it to leave before the mutex goes.
    { std::lock_guard<std::mutex> lk(*m_pReaderMutex); }
    m_pReaderMutex.reset();
    m_pAccess.reset();
    m_nReaderCount = 0;
    return true;
}

CCriticalSection::CCriticalSection() : m_bInit(0)
{
}

// The mutex, when still initialised, goes with its holder.
CCriticalSection::~CCriticalSection() = default;

int32_t CCriticalSection::Init()
{
    if (m_bInit)
        return -1;
    m_pMutex = std::make_unique<std::mutex>();
    m_bInit = 1;
    return 0;
}

int32_t CCriticalSection::Lock()
{
    if (!m_bInit)
        return -2;
    m_pMutex->lock();
    return 0;
}

bool CCriticalSection::TryLock()
{
    return m_bInit && m_pMutex->try_lock();
}

int32_t CCriticalSection::Unlock()
{
    if (!m_bInit)
        return -2;
    m_pMutex->unlock();
    return 0;
}

int32_t CCriticalSection::Destroy()
{
    if (!m_bInit)
        return -2;
    m_pMutex.reset();
    m_bInit = 0;
    return 0;
}

CCondition::CCondition() : m_bInit(0), m_pCs(nullptr)
{
}

CCondition::~CCondition()
{
    Reset();
}

int32_t CCondition::Init(CCriticalSection *pCs)
{
    if (m_bInit)
        return -1;
    if (pCs == nullptr || !pCs->IsInitialized())
        return -3;
    m_pCs = pCs;
    m_bInit = 1;
    return 0;
}

int32_t CCondition::WakeAll()
{
    m_cv.notify_all();
    return 0;
}

int32_t CCondition::Reset()
{
    m_bInit = 0;
    m_pCs = nullptr;
    return 0;
}

int32_t CCondition::WaitFor(uint32_t dwMs)
{
    if (!m_bInit)
        return -2;
    std::cv_status st = m_cv.wait_for(*m_pCs->m_pMutex, std::chrono::milliseconds(dwMs));
    return st == std::cv_status::timeout ? 1 : 0;
}

CRefObject::CRefObject() : m_nRef(1)
{
}

CRefObject::~CRefObject()
{
    m_lock.Destroy();
}

void CRefObject::AddRef()
{
    m_lock.Lock();
    ++m_nRef;
    m_lock.Unlock();
}

void CRefObject::Release()
{
    m_lock.Lock();
    int32_t nRef = --m_nRef;
    m_lock.Unlock();
    if (nRef == 0)
        delete this;
}

int32_t CRefObject::RefCount()
{
    m_lock.LockShared();
    int32_t nRef = m_nRef;
    m_lock.UnlockShared();
    return nRef;
}

} // namespace ns_Marobi
