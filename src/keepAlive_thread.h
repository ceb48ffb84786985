// CKeepAliveThread: one of the ten workers that send each logged-in device a keep-alive
// every period, give up on devices that stopped answering, and renew their subscriptions.
#ifndef QUELMAR_SRC_KEEPALIVE_THREAD_H
#define QUELMAR_SRC_KEEPALIVE_THREAD_H

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {
class CNetKEPO;
}

constexpr int32_t KEEPALIVE_PERIOD_MS = 15000;
constexpr int32_t KEEPALIVE_FAIL_LIMIT = 3;

// One device of the current cycle. The cycle works on the handle only: the device is
// reached again through the registry, which adds a reference for the request.
struct KeepAliveItem {
    std::string strUrl;                // always empty; it stands only in a log text
    void *lpDevice = nullptr;
    uint64_t nEntry = 0;               // which placement of the handle this item belongs to
    void setDevice(void *lpUserID) { lpDevice = lpUserID; }
};

// The keep-alive request for the item's device: 101200 when it is no longer registered,
// else the request's result. dwSession receives the Session the device answered.
int32_t keepAlive(const KeepAliveItem &stItem, uint32_t &dwSession);

class CKeepAliveThread : public JThread {
public:
    explicit CKeepAliveThread(int32_t nPeriodMs = KEEPALIVE_PERIOD_MS);
    ~CKeepAliveThread() override;

    // 0, or -1 when the device is already held.
    int32_t addDevice(ns_Marobi::CNetKEPO *pDevice);
    // 0, or -1 when the device is not held. Waits for an outcome of the device in progress.
    int32_t removeDevice(const void *lpUserID);
    // 0 when held, -1 otherwise; never reads through the handle.
    int32_t hasDevice(const void *lpUserID);

    // Asks the body to leave its cycle after the request in flight, without waiting, so
    // that the pool's threads wind down side by side before each one is joined.
    void requestStop() { m_bStopAsked.store(true); }

    // The shipped period is 15 s; only tests shorten it (through the pool), so that counts
    // of cycles run in seconds.
    void setPeriod(int32_t nPeriodMs) { m_nPeriodMs.store(nPeriodMs); }
    // Set before Start: the thread in slot nSlot of nSlots has its first cycle nSlot/nSlots
    // of a period early, so that the pool's cycles are spread over the period instead of
    // all falling on the same moment; no device waits longer than a period for its first.
    void setSlot(int32_t nSlot, int32_t nSlots)
    {
        m_nSlot = nSlot;
        m_nSlots = nSlots > 0 ? nSlots : 1;
    }

protected:
    int32_t Thread() override;

private:
    // The map's value: the object (no reference held) and the number of its placement, so
    // that an outcome meant for a handle that left and came back is not applied.
    struct Entry {
        ns_Marobi::CNetKEPO *pDevice;
        uint64_t nEntry;
    };

    void runCycle();
    bool holds(const KeepAliveItem &stItem);   // the same placement is still in the map
    void applyOutcome(const KeepAliveItem &stItem, int32_t nRet, uint32_t dwSession);
    bool stopping();

    std::map<const void *, Entry> m_mapDevice;
    std::list<KeepAliveItem> m_listWork;
    ns_Marobi::CRWLock m_rwLock;       // guards the map and the placement numbers
    std::atomic<int32_t> m_nPeriodMs;
    int32_t m_nFailLimit;
    uint64_t m_nNextEntry = 1;
    int32_t m_nSlot = 0;
    int32_t m_nSlots = 1;
    std::atomic<bool> m_bStopAsked{false};
};

#endif
