// Lock wrappers and the reference-counted base: the readers-writer lock every registry,
// queue and login record lives under, a critical section with its condition, CRefObject.
#ifndef QUELMAR_BASE_LOCK_H
#define QUELMAR_BASE_LOCK_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace ns_Marobi {

// A counting semaphore of our own: the lock's one slot may be given back by a thread
// other than the one that took it, which no std mutex allows.
class CSemaphore {
public:
    CSemaphore(int32_t nInitial, int32_t nMaximum);
    bool Acquire();          // waits without a time limit
    bool TryAcquire();
    bool Release();          // false when the count is already at its maximum
    int32_t Count();
    CSemaphore(const CSemaphore &) = delete;
    CSemaphore &operator=(const CSemaphore &) = delete;
private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    int32_t m_nCount;
    int32_t m_nMaximum;
};

class CRWLock {
public:
    CRWLock();
    ~CRWLock();
    CRWLock(const CRWLock &) = delete;
    CRWLock &operator=(const CRWLock &) = delete;

    bool Init();           // true also when already set up
    bool LockShared();
    bool UnlockShared();   // false also when no reader holds it
    bool Lock();
    bool Unlock();         // false when nobody held it; nothing changes then
    bool Destroy();        // waits until nobody holds it; false when already destroyed
private:
    std::unique_ptr<std::mutex> m_pReaderMutex;   // guards the reader count
    std::unique_ptr<CSemaphore> m_pAccess;        // one slot: the reader group or one writer
    int32_t m_nReaderCount;
};

class CReadGuard {
public:
    explicit CReadGuard(CRWLock &lock) : m_lock(lock) { m_lock.LockShared(); }
    ~CReadGuard() { m_lock.UnlockShared(); }
    CReadGuard(const CReadGuard &) = delete;
    CReadGuard &operator=(const CReadGuard &) = delete;
private:
    CRWLock &m_lock;
};

class CWriteGuard {
public:
    explicit CWriteGuard(CRWLock &lock) : m_lock(lock) { m_lock.Lock(); }
    ~CWriteGuard() { m_lock.Unlock(); }
    CWriteGuard(const CWriteGuard &) = delete;
    CWriteGuard &operator=(const CWriteGuard &) = delete;
private:
    CRWLock &m_lock;
};

class CCondition;

class CCriticalSection {
public:
    CCriticalSection();
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection &) = delete;
    CCriticalSection &operator=(const CCriticalSection &) = delete;

    int32_t Init();       // -1 when already initialised
    int32_t Lock();       // -2 when not initialised
    bool TryLock();
    int32_t Unlock();     // -2 when not initialised
    int32_t Destroy();    // -2 when not initialised
    bool IsInitialized() const { return m_bInit != 0; }
private:
    friend class CCondition;
    std::unique_ptr<std::mutex> m_pMutex;
    uint8_t m_bInit;
};

class CCriticalSectionGuard {
public:
    explicit CCriticalSectionGuard(CCriticalSection &cs) : m_cs(cs) { m_cs.Lock(); }
    ~CCriticalSectionGuard() { m_cs.Unlock(); }
    CCriticalSectionGuard(const CCriticalSectionGuard &) = delete;
    CCriticalSectionGuard &operator=(const CCriticalSectionGuard &) = delete;
private:
    CCriticalSection &m_cs;
};

class CCondition {
public:
    CCondition();
    ~CCondition();
    CCondition(const CCondition &) = delete;
    CCondition &operator=(const CCondition &) = delete;
    int32_t Init(CCriticalSection *pCs);   // -1 already initialised, -3 bad critical section
    int32_t WakeAll();
    int32_t Reset();
    bool IsInitialized() const { return m_bInit != 0; }
    // Waits at most dwMs with the bound critical section held by the caller; 0 when woken
    // (spurious wakes included), 1 when the time is up, -2 when not initialised. Callers
    // recheck their own state under the critical section.
    int32_t WaitFor(uint32_t dwMs);
private:
    std::condition_variable_any m_cv;
    uint8_t m_bInit;
    CCriticalSection *m_pCs;
};

class CRefObject {
public:
    CRefObject();
    virtual ~CRefObject();
    CRefObject(const CRefObject &) = delete;
    CRefObject &operator=(const CRefObject &) = delete;
    void AddRef();
    void Release();
    int32_t RefCount();   // for tests and logs only
private:
    CRWLock m_lock;
    int32_t m_nRef;
};

} // namespace ns_Marobi

#endif
