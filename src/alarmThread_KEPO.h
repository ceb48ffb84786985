// Report threads: host callbacks never run on the thread that produced an event. Each
// event kind is queued on its own worker, which calls the host's callback.
#ifndef QUELMAR_SRC_ALARMTHREAD_KEPO_H
#define QUELMAR_SRC_ALARMTHREAD_KEPO_H

#include <cstdint>
#include <deque>
#include <map>

#include "QUELMARSDK.h"
#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {

// Queue elements: a record travels with the callback and user data its device had when it
// was queued, and the element owns what the record points to.
template <class Record, class CallBack>
struct ReportItem {
    void *m_lpHandle;
    CallBack m_pfCallBack;
    void *m_pUser;
    Record m_stRecord;
};

// Exception events carry no callback: the thread has the one of all devices.
struct ExceptionReportItem {
    void *m_lpHandle;
    uint32_t m_dwType;
    ExceptionInfo m_stInfo;
};

// The unbounded first-in first-out queue of one report thread. The thread sleeps while it
// is empty; whoever pushes wakes it (JThread::Wake), so a record waits for no poll.
template <class Item>
class CReportQueue {
public:
    CReportQueue()
    {
        m_csQueue.Init();
    }
    CReportQueue(const CReportQueue &) = delete;
    CReportQueue &operator=(const CReportQueue &) = delete;

    void push(const Item &stItem)
    {
        CCriticalSectionGuard guard(m_csQueue);
        m_queue.push_back(stItem);
    }
    // Takes the first element if there is one (and, in the second form, fnTake says so).
    bool tryPop(Item &stItem)
    {
        return tryPop(stItem, [] { return true; });
    }
    template <class Fn>
    bool tryPop(Item &stItem, Fn &&fnTake)
    {
        CCriticalSectionGuard guard(m_csQueue);
        if (m_queue.empty() || !fnTake())
            return false;
        stItem = m_queue.front();
        m_queue.pop_front();
        return true;
    }
    // Runs fn under the queue's lock, for state that must change in step with what pop
    // takes.
    template <class Fn>
    void locked(Fn &&fn)
    {
        CCriticalSectionGuard guard(m_csQueue);
        fn();
    }
    // Hands every element still queued to fn and empties the queue.
    template <class Fn>
    void drain(Fn &&fn)
    {
        CCriticalSectionGuard guard(m_csQueue);
        for (Item &stItem : m_queue)
            fn(stItem);
        m_queue.clear();
    }

private:
    CCriticalSection m_csQueue;
    std::deque<Item> m_queue;
};

// Exception events of all devices, delivered to the one exception callback. A start that
// fails keeps the object as the singleton. While the callback is null, events stay queued.
class CExceptionReportThread : public JThread {
public:
    static CExceptionReportThread *GetInstance();
    static int32_t ReleaseInstance();

    ~CExceptionReportThread() override;
    // 0; a null handle queues nothing.
    int32_t pushReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo);
    int32_t setCallBack(ExceptionCallBack_PF pfCallBack, void *pUser);

protected:
    int32_t Thread() override;

private:
    CExceptionReportThread() = default;
    template <class T>
    friend T *StartReportSingleton(T *&pInstance, CRWLock &lock, const char *pszNotStart, bool bKeepOnFailure);

    // The callback pair changes under the queue's lock, so an element is taken only
    // together with the callback it goes to.
    CReportQueue<ExceptionReportItem> m_queue;
    ExceptionCallBack_PF m_pfCallBack = nullptr;
    void *m_pUser = nullptr;
};

// The kinds of device record a report thread carries: the record, the host callback it goes
// to, the line logged when the thread cannot start, and whether the object then stays the
// singleton (what it accepts waits for the cleanup) or no thread is left.
struct AlarmReportKind {   // general alarms and resource events
    using Record = KepoReportInfo;
    using CallBack = AlarmMessCallBack_PF;
    static constexpr const char *NOT_STARTED = "KepoAlarmReportThread not start";
    static constexpr bool KEEP_ON_FAILURE = true;
};
struct VehicleReportKind {   // vehicle passages
    using Record = VehicleInfoData;
    using CallBack = VehicleInfoCallBack_PF;
    static constexpr const char *NOT_STARTED = "CVehicleInfoReportThread not start";
    static constexpr bool KEEP_ON_FAILURE = false;
};
struct GateAlarmReportKind {   // gate alarms
    using Record = GateAlarmInfo;
    using CallBack = GateAlarmCallBack_PF;
    static constexpr const char *NOT_STARTED = "CGateAlarmReportThread not start";
    static constexpr bool KEEP_ON_FAILURE = false;
};

// The report thread of one kind, its class's singleton: records are delivered in the order
// they were queued, each to the callback it was queued with, and freed after its callback;
// what is still queued at the end is freed unseen. How a record reaches its callback and
// what it owns are the kind's own (deliver, freeRecord). Final: its destructor stops the
// thread while the object is still whole.
template <class Kind>
class CReportThread final : public JThread {
public:
    using Record = typename Kind::Record;
    using CallBack = typename Kind::CallBack;
    using Item = ReportItem<Record, CallBack>;

    static CReportThread *GetInstance();
    static int32_t ReleaseInstance();

    ~CReportThread() override;
    // 0, the record's arrays now belong to the queue; -1 for a null handle (nothing queued).
    int32_t pushReport(void *lpUserID, CallBack pfCallBack, void *pUser, const Record &stInfo);

protected:
    int32_t Thread() override;

private:
    CReportThread() = default;
    template <class T>
    friend T *StartReportSingleton(T *&pInstance, CRWLock &lock, const char *pszNotStart, bool bKeepOnFailure);
    static void deliver(Item &stItem);
    static void freeRecord(Record &stRecord);

    CReportQueue<Item> m_queue;
};

using CKepoAlarmReportThread = CReportThread<AlarmReportKind>;
using CVehicleInfoReportThread = CReportThread<VehicleReportKind>;
using CGateAlarmReportThread = CReportThread<GateAlarmReportKind>;

// Created with the alarm report thread; it keeps a registry of devices that nothing enters
// yet, so the logout's removal finds nothing, and its body only idles.
class CReSubScribeThread : public JThread {
public:
    static CReSubScribeThread *GetInstance();
    static int32_t ReleaseInstance();

    ~CReSubScribeThread() override;
    // 0 when the registry holds the device, else -1.
    int32_t hasDevice(const void *lpUserID);
    // 0 when the device was held and is removed now, else -1.
    int32_t removeDevice(const void *lpUserID);

protected:
    int32_t Thread() override;

private:
    CReSubScribeThread() = default;
    template <class T>
    friend T *StartReportSingleton(T *&pInstance, CRWLock &lock, const char *pszNotStart, bool bKeepOnFailure);

    CRWLock m_rwDevice;
    std::map<const void *, void *> m_mapDevice;
};

} // namespace ns_Marobi

#endif
