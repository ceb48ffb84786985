// The report threads and their singletons.
#include "src/alarmThread_KEPO.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "src/alarmParse_KEPO.h"

namespace ns_Marobi {

namespace {

// Each singleton's lock lives as long as the process.
CRWLock &ExceptionSingletonLock()
{
    static CRWLock *s_pLock = new CRWLock();
    return *s_pLock;
}

CExceptionReportThread *g_pExceptionThread = nullptr;

CRWLock &NewSingletonLock()
{
    return *new CRWLock();   // never destroyed: a thread may ask at process exit
}

CRWLock &g_rwAlarmSingleton = NewSingletonLock();
CRWLock &g_rwVehicleSingleton = NewSingletonLock();
CRWLock &g_rwGateSingleton = NewSingletonLock();
CRWLock &g_rwReSubscribeSingleton = NewSingletonLock();

CKepoAlarmReportThread *g_pAlarmReportThread = nullptr;
CVehicleInfoReportThread *g_pVehicleReportThread = nullptr;
CGateAlarmReportThread *g_pGateReportThread = nullptr;
CReSubScribeThread *g_pReSubscribeThread = nullptr;

// The idle poll of a report thread; a queued record ends it early.
constexpr uint32_t REPORT_POLL_MS = 50;

template <class T>
int32_t ReleaseReportSingleton(T *&pInstance, CRWLock &lock)
{
    CWriteGuard guard(lock);
    delete pInstance;   // the destructor stops the thread first
    pInstance = nullptr;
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
    CWriteGuard guard(ExceptionSingletonLock());
    if (g_pExceptionThread == nullptr) {
        g_pExceptionThread = new CExceptionReportThread();
        if (g_pExceptionThread->Start() != 0)
            WRITE_LOG(5, "Exception report thread not start");
    }
    return g_pExceptionThread;
}

int32_t CExceptionReportThread::ReleaseInstance()
{
    CWriteGuard guard(ExceptionSingletonLock());
    if (g_pExceptionThread != nullptr) {
        WRITE_LOG(5, "Exception report thread close start");
        delete g_pExceptionThread;
        g_pExceptionThread = nullptr;
        WRITE_LOG(5, "Exception report thread close end");
    }
    return 1;
}

CExceptionReportThread::~CExceptionReportThread()
{
    Stop();
}

int32_t CExceptionReportThread::pushReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo)
{
    if (lpUserID == nullptr)
        return 0;
    ExceptionReportItem stItem;
    memset(&stItem, 0, sizeof(stItem));
    stItem.m_lpHandle = lpUserID;
    stItem.m_dwType = dwType;
    stItem.m_stInfo.dwValue = stInfo.dwValue;
    stItem.m_stInfo.ullValue = stInfo.ullValue;
    CWriteGuard guard(m_rwQueue);
    m_queue.push_back(stItem);
    return 0;
}

int32_t CExceptionReportThread::setCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    CWriteGuard guard(m_rwQueue);
    m_pfCallBack = pfCallBack;
    m_pUser = pUser;
    return 0;
}

int32_t CExceptionReportThread::Thread()
{
    while (IsRunning()) {
        ExceptionReportItem stItem;
        ExceptionCallBack_PF pfCallBack = nullptr;
        void *pUser = nullptr;
        {
            CWriteGuard guard(m_rwQueue);
            if (m_pfCallBack != nullptr && !m_queue.empty()) {
                stItem = m_queue.front();
                m_queue.pop_front();
                pfCallBack = m_pfCallBack;
                pUser = m_pUser;
            }
        }
        if (pfCallBack != nullptr) {
            WRITE_LOG(2, "m_pExceptionCBFunc begin, report m_lpHandle:%p m_dwType:%d", stItem.m_lpHandle,
                      static_cast<int>(stItem.m_dwType));
            pfCallBack(stItem.m_lpHandle, stItem.m_dwType, nullptr, pUser, &stItem.m_stInfo);
            WRITE_LOG(2, "m_pExceptionCBFunc end");
        }
        WaitForStop(50);
    }
    return 0;
}

CKepoAlarmReportThread *CKepoAlarmReportThread::GetInstance()
{
    return StartReportSingleton(g_pAlarmReportThread, g_rwAlarmSingleton, "KepoAlarmReportThread not start", true);
}

int32_t CKepoAlarmReportThread::ReleaseInstance()
{
    return ReleaseReportSingleton(g_pAlarmReportThread, g_rwAlarmSingleton);
}

CKepoAlarmReportThread::~CKepoAlarmReportThread()
{
    Stop();
    m_queue.drain([](AlarmReportItem &stItem) { freeReportInfo(stItem.m_stReportInfo); });
}

int32_t CKepoAlarmReportThread::pushReport(void *lpUserID, AlarmMessCallBack_PF pfCallBack, void *pUser,
                                           const KepoReportInfo &stInfo)
{
    if (lpUserID == nullptr)
        return -1;
    m_queue.push(AlarmReportItem{lpUserID, pfCallBack, pUser, stInfo});
    return 0;
}

int32_t CKepoAlarmReportThread::Thread()
{
    while (IsRunning()) {
        AlarmReportItem stItem;
        if (!m_queue.pop(stItem, REPORT_POLL_MS))
            continue;
        if (stItem.m_pfCallBack != nullptr)
            stItem.m_pfCallBack(stItem.m_lpHandle, &stItem.m_stReportInfo, nullptr, 0, stItem.m_pUser);
        freeReportInfo(stItem.m_stReportInfo);
    }
    return 0;
}

CVehicleInfoReportThread *CVehicleInfoReportThread::GetInstance()
{
    return StartReportSingleton(g_pVehicleReportThread, g_rwVehicleSingleton, "CVehicleInfoReportThread not start",
                                false);
}

int32_t CVehicleInfoReportThread::ReleaseInstance()
{
    return ReleaseReportSingleton(g_pVehicleReportThread, g_rwVehicleSingleton);
}

CVehicleInfoReportThread::~CVehicleInfoReportThread()
{
    Stop();
    m_queue.drain([](VehicleReportItem &stItem) { freeVehicleInfo(stItem.m_stVehicleInfoData); });
}

int32_t CVehicleInfoReportThread::pushReport(void *lpUserID, VehicleInfoCallBack_PF pfCallBack, void *pUser,
                                             const VehicleInfoData &stInfo)
{
    if (lpUserID == nullptr)
        return -1;
    m_queue.push(VehicleReportItem{lpUserID, pfCallBack, pUser, stInfo});
    return 0;
}

int32_t CVehicleInfoReportThread::Thread()
{
    while (IsRunning()) {
        VehicleReportItem stItem;
        if (!m_queue.pop(stItem, REPORT_POLL_MS))
            continue;
        VehicleInfoData &stData = stItem.m_stVehicleInfoData;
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
        freeVehicleInfo(stData);
    }
    return 0;
}

CGateAlarmReportThread *CGateAlarmReportThread::GetInstance()
{
    return StartReportSingleton(g_pGateReportThread, g_rwGateSingleton, "CGateAlarmReportThread not start", false);
}

int32_t CGateAlarmReportThread::ReleaseInstance()
{
    return ReleaseReportSingleton(g_pGateReportThread, g_rwGateSingleton);
}

CGateAlarmReportThread::~CGateAlarmReportThread()
{
    Stop();
    m_queue.drain([](GateAlarmReportItem &) {});
}

int32_t CGateAlarmReportThread::pushReport(void *lpUserID, GateAlarmCallBack_PF pfCallBack, void *pUser,
                                           const GateAlarmInfo &stInfo)
{
    if (lpUserID == nullptr)
        return -1;
    m_queue.push(GateAlarmReportItem{lpUserID, pfCallBack, pUser, stInfo});
    return 0;
}

int32_t CGateAlarmReportThread::Thread()
{
    while (IsRunning()) {
        GateAlarmReportItem stItem;
        if (!m_queue.pop(stItem, REPORT_POLL_MS))
            continue;
        if (stItem.m_pfCallBack != nullptr)
            stItem.m_pfCallBack(stItem.m_lpHandle, &stItem.m_stGateAlarmInfo, stItem.m_pUser);
    }
    return 0;
}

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
        return -1;
    WRITE_LOG(2, "The SubScribe device is exit, userID : %p", lpUserID);
    return 0;
}

int32_t CReSubScribeThread::removeDevice(const void *lpUserID)
{
    CWriteGuard guard(m_rwDevice);
    if (m_mapDevice.erase(lpUserID) == 0) {
        WRITE_LOG(2, "The SubScribe device is not exit, userID : %p", lpUserID);
        return -1;
    }
    return 0;
}

int32_t CReSubScribeThread::Thread()
{
    while (WaitForStop(REPORT_POLL_MS)) {
    }
    return 0;
}

} // namespace ns_Marobi
