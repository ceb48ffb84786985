// CSigleObject: the one global object of the library, with the device, media-session and
// serial-channel registries, the last error and the worker-thread pointers.
#ifndef QUELMAR_SRC_SIGLEOBJECT_H
#define QUELMAR_SRC_SIGLEOBJECT_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "base/lock.h"
#include "src/alarmThread_KEPO.h"
#include "src/sigleObject_registry.h"

class CKeepAliveThread;
class CNetTransChanelRevThread;

namespace ns_Marobi {

class CNetKEPO;
class CNetMedia;
class CNetTransChanel;
class CAlarmServerThreadKEPO_Old;
struct KepoLoginInfo;

class CSigleObject {
public:
    CSigleObject();
    ~CSigleObject();
    CSigleObject(const CSigleObject &) = delete;
    CSigleObject &operator=(const CSigleObject &) = delete;

    // The device for a host handle with a reference added, or null; never reads through
    // a handle that is not a registry key.
    CNetKEPO *findDevice(const void *lpUserID);
    void releaseObject(CRefObject *pObject);
    // The registry takes over the caller's reference (a login's creation reference).
    void addDevice(CNetKEPO *pDevice);
    // Out of the registry, its reference passed to the caller; null when not registered.
    CNetKEPO *takeDevice(const void *lpUserID);
    // The first registered device, in ascending handle order, whose login record matches,
    // with a reference added; null when none. Each record is a copy taken under the lock.
    CNetKEPO *findDeviceByLogin(const std::function<bool(const KepoLoginInfo &)> &fnMatch);
    // The same for a notification's peer: the login address is the text, and the HTTP port
    // is nPort (0: any).
    CNetKEPO *findDeviceByAddr(const char *pszAddr, int32_t nPort);
    size_t deviceCount();   // for tests

    // 101 while no exception report thread exists (the event is dropped); else 0.
    int32_t setExceptionReportCallBack(ExceptionCallBack_PF pfCallBack, void *pUser);
    int32_t postExceptionReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo);

    // keep-alive pool
    static constexpr int32_t KEEPALIVE_POOL_SIZE = 10;
    void startKeepAliveThread();     // only while the pool does not exist
    void stopKeepAliveThread();      // stops the ten in pool order and deletes the pool
    // A device already held by one of the ten stays where it is; otherwise the thread at
    // the round-robin index takes it.
    void addKeepAliveDevice(CNetKEPO *pDevice);
    void removeKeepAliveDevice(const void *lpUserID);
    // For tests: the pool's thread in a slot (null without the pool).
    CKeepAliveThread *keepAliveThreadAt(int32_t nSlot);
    // report threads and the listener
    // Each post is 101 while its thread does not exist, and the caller then frees what the
    // record owns; 0 once queued, the record's arrays now belonging to the queue.
    int32_t postAlarmReport(void *lpUserID, AlarmMessCallBack_PF pfCallBack, void *pUser,
                            const KepoReportInfo &stInfo);
    int32_t postVehicleReport(void *lpUserID, VehicleInfoCallBack_PF pfCallBack, void *pUser,
                              const VehicleInfoData &stInfo);
    int32_t postGateAlarmReport(void *lpUserID, GateAlarmCallBack_PF pfCallBack, void *pUser,
                                const GateAlarmInfo &stInfo);
    void removeReSubscribeDevice(const void *lpUserID);

    // The thread behind one of the pointers below, made through its class's singleton when
    // the pointer is empty. When none can be had, pszNotStarted (if given) is logged at
    // level 5 and the answer is null.
    template <class Thread>
    Thread *startThread(std::atomic<Thread *> CSigleObject::*pmThread, const char *pszNotStarted = nullptr)
    {
        std::atomic<Thread *> &pThread = this->*pmThread;
        if (pThread.load() == nullptr)
            pThread.store(Thread::GetInstance());
        Thread *pStarted = pThread.load();
        if (pStarted == nullptr)
            logNotStarted(pszNotStarted);
        return pStarted;
    }

    // Not owned: copies of the threads' own singleton pointers.
    std::atomic<CExceptionReportThread *> m_pExceptionThread{nullptr};
    std::atomic<CReSubScribeThread *> m_pReSubscribeThread{nullptr};
    std::atomic<CAlarmServerThreadKEPO_Old *> m_pAlarmServerThread{nullptr};
    std::atomic<CKepoAlarmReportThread *> m_pAlarmReportThread{nullptr};
    std::atomic<CVehicleInfoReportThread *> m_pVehicleReportThread{nullptr};
    std::atomic<CGateAlarmReportThread *> m_pGateAlarmReportThread{nullptr};

    void setLastError(int32_t nCode) { m_nLastError.store(nCode, std::memory_order_relaxed); }
    int32_t getLastError() const { return m_nLastError.load(std::memory_order_relaxed); }

    // Serial channels: the registry holds a channel's one reference, a lookup adds one for
    // its caller.
    CRegistry<CNetTransChanel> m_transChanels;
    int32_t startTransChanelThread();   // Start's result; 0 when the thread exists
    void stopTransChanelThread();
    void addTransChanel(CNetTransChanel *pChannel);
    CNetTransChanel *findTransChanel(const void *lpSerialHandle);
    CNetTransChanel *takeTransChanel(const void *lpSerialHandle);   // the registry's reference passes
    std::vector<CNetTransChanel *> findTransChanelsByPeer(const std::string &strIp, uint32_t dwPort);
    struct CTransChanelThreadDeleter {
        void operator()(CNetTransChanelRevThread *pThread) const;   // stops it, then deletes it
    };
    // After the registry, so it goes (and stops) before the registry it reads.
    std::unique_ptr<CNetTransChanelRevThread, CTransChanelThreadDeleter> m_pTransChanelThread;

    // Held exclusively while a Digest client nonce is made.
    CRWLock m_rwNonce;

    // Media sessions: the registry holds a session's first reference, visited in ascending
    // address order; a find adds a reference for its caller, a take passes the registry's to it.
    CRegistry<CNetMedia> m_media;
    void addMedia(CNetMedia *pSession);
    void eraseMediaHandle(CNetMedia *pSession);
    CNetMedia *findMedia(const void *lpUserID, int32_t nKind);
    CNetMedia *takeMedia(const void *lpUserID, int32_t nKind);
    std::vector<CNetMedia *> takeAllMedia();
    // Only a number a session holds now matches, so a report for a number never handed
    // out (0 included) reaches no session.
    CNetMedia *findMediaBySessionNo(int32_t nSessionNo);
    CNetMedia *findMediaByPort(int32_t nPort);
    // The player port of the session streaming under the number, without a reference.
    bool findMediaPortBySessionNo(int32_t nSessionNo, int32_t &nPort);

private:
    static void logNotStarted(const char *pszNotStarted);

    CRegistry<CNetKEPO> m_devices;   // holds each device's first reference

    std::unique_ptr<CKeepAliveThread[]> m_pKeepAlivePool;
    CRWLock m_rwRoundRobin;          // guards the round-robin index
    int32_t m_nRoundRobin = 0;
    std::atomic<int32_t> m_nLastError;
};

// The process-wide pointer: set by QUELMAR_Init, emptied by QUELMAR_Cleanup. Init sets it
// while calls that passed the reopened gate may be reading it, so the store releases the
// object it publishes and every read acquires it: a reader that finds the pointer finds the
// object whole. Used as the plain pointer it stands for.
class CGlobalPointer {
public:
    constexpr CGlobalPointer() = default;
    CGlobalPointer(const CGlobalPointer &) = delete;
    CGlobalPointer &operator=(const CGlobalPointer &) = delete;
    CGlobalPointer &operator=(CSigleObject *pObject)
    {
        m_pObject.store(pObject, std::memory_order_release);
        return *this;
    }
    CSigleObject *get() const { return m_pObject.load(std::memory_order_acquire); }
    operator CSigleObject *() const { return get(); }
    CSigleObject *operator->() const { return get(); }
    CSigleObject &operator*() const { return *get(); }
private:
    std::atomic<CSigleObject *> m_pObject{nullptr};
};
extern CGlobalPointer g_pSigleObject;

} // namespace ns_Marobi

#endif
