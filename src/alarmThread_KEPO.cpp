// The report threads and their singletons.
#include "src/alarmThread_KEPO.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "src/alarmParse_KEPO.h"

namespace ns_Marobi {

namespace {

CRWLock &NewSingletonLock()
{
    return *new CRWLock();   // never destroyed: a thread may ask at process exit
}

CRWLock &g_rwExceptionSingleton = NewSingletonLock();
CRWLock &g_rwReSubscribeSingleton = NewSingletonLock();

CExceptionReportThread *g_pExceptionThread = nullptr;
CReSubScribeThread *g_pReSubscribeThread = nullptr;

// The exception report thread's pause after a delivery, and while an event waits for a
// callback; only Stop ends it early.
constexpr uint32_t REPORT_POLL_MS = 50;

// Stops and deletes the singleton when it exists; the two texts, when given, are logged
// around its end.
template <class T>
int32_t ReleaseReportSingleton(T *&pInstance, CRWLock &lock, const char *pszCloseStart = nullptr,
                               const char *pszCloseEnd = nullptr)
{
    CWriteGuard guard(lock);
    if (pInstance == nullptr)
        return 1;
    if (pszCloseStart != nullptr)
        WRITE_LOG(5, "%s", pszCloseStart);
    delete pInstance;   // the destructor stops the thread first
    pInstance = nullptr;
    if (pszCloseEnd != nullptr)
        WRITE_LOG(5, "%s", pszCloseEnd);
    return 1;
}

} // namespace

// Creates and starts the singleton once, also when two threads ask at the same time.
template <class T>
T *StartReportSingleton(T *&pInstance, CRWLock &lock, const char *pszNotStart, bool bKeepOnFailure)
{
    CWriteGuard guard(lock);
    if (pInstance == nullptr) {
        T *pThread = new T();
        if (pThread->Start() != 0) {
            WRITE_LOG(5, "%s", pszNotStart);
            if (!bKeepOnFailure) {
                delete pThread;
                return nullptr;
            }
        }
        pInstance = pThread;
    }
    return pInstance;
}

CExceptionReportThread *CExceptionReportThread::GetInstance()
{
    return StartReportSingleton(g_pExceptionThread, g_rwExceptionSingleton, "Exception report thread not start", true);
}

int32_t CExceptionReportThread::ReleaseInstance()
{
    return ReleaseReportSingleton(g_pExceptionThread, g_rwExceptionSingleton, "Exception report thread close start",
                                  "Exception report thread close end");
}

CExceptionReportThread::~CExceptionReportThread()
{
    Stop();
    m_queue.drain([](ExceptionReportItem &) {});
}

int32_t CExceptionReportThread::pushReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo)
{
    if (lpUserID == nullptr)
        return 0;
    // Only the two members travel; the reserved bytes reach the host as zero.
    ExceptionReportItem stItem;
    memset(&stItem, 0, sizeof(stItem));
    stItem.m_lpHandle = lpUserID;
    stItem.m_dwType = dwType;
    stItem.m_stInfo.dwValue = stInfo.dwValue;
    stItem.m_stInfo.ullValue = stInfo.ullValue;
    m_queue.push(stItem);
    Wake();
    return 0;
}

int32_t CExceptionReportThread::setCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    m_queue.locked([&] {
        m_pfCallBack = pfCallBack;
        m_pUser = pUser;
    });
    return 0;
}

// One event per poll at most, also right after a delivery; a null callback leaves the
// events queued, and an idle wait ends as soon as an event is queued.
int32_t CExceptionReportThread::Thread()
{
    while (IsRunning()) {
        ExceptionReportItem stItem;
        ExceptionCallBack_PF pfCallBack = nullptr;
        void *pUser = nullptr;
        bool bHeld = false;   // an event is queued but there is no callback yet
        const bool bTaken = m_queue.tryPop(stItem, [&] {
            pfCallBack = m_pfCallBack;
            pUser = m_pUser;
            bHeld = pfCallBack == nullptr;
            return !bHeld;
        });
        if (bTaken) {
            WRITE_LOG(2, "m_pExceptionCBFunc begin, report m_lpHandle:%p m_dwType:%d", stItem.m_lpHandle,
                      static_cast<int>(stItem.m_dwType));
            pfCallBack(stItem.m_lpHandle, stItem.m_dwType, nullptr, pUser, &stItem.m_stInfo);
            WRITE_LOG(2, "m_pExceptionCBFunc end");
        }
        if (bTaken || bHeld)
            WaitForStop(REPORT_POLL_MS);
        else
            WaitForWork();
    }
    return 0;
}

namespace {

// A report thread's singleton and the lock it is made and deleted under.
template <class Kind>
struct ReportSingleton {
    CReportThread<Kind> *pInstance = nullptr;
    CRWLock &rwLock = NewSingletonLock();
};

template <class Kind>
ReportSingleton<Kind> &SingletonOf()
{
    static ReportSingleton<Kind> &stSingleton = *new ReportSingleton<Kind>();   // never destroyed, as the locks
    return stSingleton;
}

} // namespace

template <class Kind>
CReportThread<Kind> *CReportThread<Kind>::GetInstance()
{
    ReportSingleton<Kind> &stSingleton = SingletonOf<Kind>();
    return StartReportSingleton(stSingleton.pInstance, stSingleton.rwLock, Kind::NOT_STARTED, Kind::KEEP_ON_FAILURE);
}

template <class Kind>
int32_t CReportThread<Kind>::ReleaseInstance()
{
    ReportSingleton<Kind> &stSingleton = SingletonOf<Kind>();
    return ReleaseReportSingleton(stSingleton.pInstance, stSingleton.rwLock);
}

template <class Kind>
CReportThread<Kind>::~CReportThread()
{
    Stop();
    m_queue.drain([](Item &stItem) { freeRecord(stItem.m_stRecord); });
}

template <class Kind>
int32_t CReportThread<Kind>::pushReport(void *lpUserID, CallBack pfCallBack, void *pUser, const Record &stInfo)
{
    if (lpUserID == nullptr)
        return QUELMAR_ERR_GENERAL;
    m_queue.push(Item{lpUserID, pfCallBack, pUser, stInfo});
    Wake();
    return 0;
}

template <class Kind>
int32_t CReportThread<Kind>::Thread()
{
    while (IsRunning()) {
        Item stItem;
        if (!m_queue.tryPop(stItem)) {
            WaitForWork();
            continue;
        }
        deliver(stItem);
        freeRecord(stItem.m_stRecord);
    }
    return 0;
}

template <>
void CKepoAlarmReportThread::deliver(Item &stItem)
{
    if (stItem.m_pfCallBack != nullptr)
        stItem.m_pfCallBack(stItem.m_lpHandle, &stItem.m_stRecord, nullptr, 0, stItem.m_pUser);
}

template <>
void CKepoAlarmReportThread::freeRecord(KepoReportInfo &stRecord)
{
    freeReportInfo(stRecord);
}

template <>
void CVehicleInfoReportThread::deliver(Item &stItem)
{
    VehicleInfoData &stData = stItem.m_stRecord;
    WRITE_LOG(2, "m_stVehicleInfoData size:%d", static_cast<int>(sizeof(stData)));
    WRITE_LOG(2, "m_pfVehicleInfoCBFunc begin, szPlateNo:%s udwColor:%d udwType:%d, udwImageNum:%d",
              stData.PlateAttributeInfo.szPlateNo, static_cast<int>(stData.PlateAttributeInfo.udwColor),
              static_cast<int>(stData.PlateAttributeInfo.udwType), static_cast<int>(stData.udwImageNum));
    if (stData.udwImageNum > 0 && stData.ImageInfoList != nullptr) {
        stData.ImageInfoList[0].Type = 1;   // the first picture is always the scene picture
        WRITE_LOG(2, "ImageSize:%d  ImageAddress:%p", static_cast<int>(stData.ImageInfoList[0].Size),
                  static_cast<void *>(stData.ImageInfoList));
    }
    if (stItem.m_pfCallBack != nullptr)
        stItem.m_pfCallBack(stItem.m_lpHandle, &stData, stItem.m_pUser);
    WRITE_LOG(2, "m_pfVehicleInfoCBFunc end");
}

template <>
void CVehicleInfoReportThread::freeRecord(VehicleInfoData &stRecord)
{
    freeVehicleInfo(stRecord);
}

template <>
void CGateAlarmReportThread::deliver(Item &stItem)
{
    if (stItem.m_pfCallBack != nullptr)
        stItem.m_pfCallBack(stItem.m_lpHandle, &stItem.m_stRecord, stItem.m_pUser);
}

template <>
void CGateAlarmReportThread::freeRecord(GateAlarmInfo &)
{
    // a gate alarm owns no arrays
}

template class CReportThread<AlarmReportKind>;
template class CReportThread<VehicleReportKind>;
template class CReportThread<GateAlarmReportKind>;

CReSubScribeThread *CReSubScribeThread::GetInstance()
{
    return StartReportSingleton(g_pReSubscribeThread, g_rwReSubscribeSingleton, "ReSubScribe thread not start", true);
}

int32_t CReSubScribeThread::ReleaseInstance()
{
    return ReleaseReportSingleton(g_pReSubscribeThread, g_rwReSubscribeSingleton);
}

CReSubScribeThread::~CReSubScribeThread()
{
    Stop();
}

int32_t CReSubScribeThread::hasDevice(const void *lpUserID)
{
    CReadGuard guard(m_rwDevice);
    if (m_mapDevice.find(lpUserID) == m_mapDevice.end())
        return QUELMAR_ERR_GENERAL;
    WRITE_LOG(2, "The SubScribe device is exit, userID : %p", lpUserID);
    return 0;
}

int32_t CReSubScribeThread::removeDevice(const void *lpUserID)
{
    CWriteGuard guard(m_rwDevice);
    if (m_mapDevice.erase(lpUserID) == 0) {
        WRITE_LOG(2, "The SubScribe device is not exit, userID : %p", lpUserID);
        return QUELMAR_ERR_GENERAL;
    }
    return 0;
}

int32_t CReSubScribeThread::Thread()
{
    while (WaitForStop(IDLE_WAIT_MS)) {   // Stop ends the wait at once
    }
    return 0;
}

} // namespace ns_Marobi
