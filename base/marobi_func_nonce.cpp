// The Digest client nonce: a counter, 15 random bits and the time, made under the global
// object's client-nonce lock once it is handed in, under a lock of this file until then.
#include "base/marobi_func.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/lock.h"
#include "common/bp/bp_log.h"

namespace ns_Marobi {

namespace {

// Atomic as well as locked: a call racing QUELMAR_Init may take the fallback lock while
// another takes the global object's, and the counter must still not tear.
std::atomic<uint16_t> g_wNonceCounter{0x3f2a};

// The global object's client-nonce lock, handed in while the object lives.
std::atomic<CRWLock *> g_pNonceLock{nullptr};

// The handed lock, or ours before QUELMAR_Init and after cleanup.
CRWLock &NonceLock()
{
    CRWLock *pLock = g_pNonceLock.load();
    if (pLock != nullptr)
        return *pLock;
    static CRWLock *s_pFallback = new CRWLock();   // never destroyed: threads may run at exit
    return *s_pFallback;
}

} // namespace

void SetNonceLock(CRWLock *pLock)
{
    g_pNonceLock.store(pLock);
}

// A test hook (src/test_hooks.h, which this layer does not include).
void SetNonceCounterForTest(uint16_t wValue)
{
    CWriteGuard guard(NonceLock());
    g_wNonceCounter.store(wValue);
}

int32_t CalcNonce(int32_t nSize, char *pszNonce)
{
    if (pszNonce == nullptr || nSize <= 0) {
        WRITE_LOG(4, "CalcNonce, Invalid param, pszNonce : %p", static_cast<void *>(pszNonce));
        return -1;
    }
    uint32_t dwTime;
    uint16_t wCounter;
    unsigned int nRandom;
    {
        CWriteGuard guard(NonceLock());
        dwTime = static_cast<uint32_t>(time(nullptr));
        wCounter = g_wNonceCounter.fetch_add(1);
        nRandom = static_cast<unsigned int>(rand()) & 0x7fff;   // the 15 bits every runtime gives
    }
    snprintf(pszNonce, static_cast<size_t>(nSize), "%4.4hx%8.8x%8.8x", static_cast<unsigned short>(wCounter),
             nRandom, static_cast<unsigned int>(dwTime));
    return 0;
}

} // namespace ns_Marobi
