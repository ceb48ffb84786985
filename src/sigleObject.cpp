// The global object: registry lookups and the last error.
#include "src/sigleObject.h"

#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/alarmThread_KEPO.h"

namespace ns_Marobi {

CSigleObject *g_pSigleObject = nullptr;

CSigleObject::CSigleObject() : m_nLastError(0)
{
}

CSigleObject::~CSigleObject()
{
    // Objects still registered are not released: the host closes them before cleanup.
}

CNetKEPO *CSigleObject::findDevice(const void *lpUserID)
{
    if (lpUserID == nullptr)
        return nullptr;
    CReadGuard guard(m_rwDevice);
    auto it = m_mapDevice.find(lpUserID);
    if (it == m_mapDevice.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

void CSigleObject::releaseObject(CRefObject *pObject)
{
    if (pObject != nullptr)
        pObject->Release();
}

int32_t CSigleObject::setExceptionReportCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    CExceptionReportThread *pThread = m_pExceptionThread.load();
    if (pThread == nullptr)
        return 101;
    return pThread->setCallBack(pfCallBack, pUser);
}

int32_t CSigleObject::postExceptionReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo)
{
    CExceptionReportThread *pThread = m_pExceptionThread.load();
    if (pThread == nullptr)
        return 101;
    return pThread->pushReport(lpUserID, dwType, stInfo);
}

int32_t CSigleObject::postAlarmReport(void *lpUserID, AlarmMessCallBack_PF pfCallBack, void *pUser,
                                      const KepoReportInfo &stInfo)
{
    CKepoAlarmReportThread *pThread = m_pAlarmReportThread.load();
    if (pThread == nullptr)
        return 101;
    return pThread->pushReport(lpUserID, pfCallBack, pUser, stInfo);
}

int32_t CSigleObject::postVehicleReport(void *lpUserID, VehicleInfoCallBack_PF pfCallBack, void *pUser,
                                        const VehicleInfoData &stInfo)
{
    CVehicleInfoReportThread *pThread = m_pVehicleReportThread.load();
    if (pThread == nullptr)
        return 101;
    return pThread->pushReport(lpUserID, pfCallBack, pUser, stInfo);
}

int32_t CSigleObject::postGateAlarmReport(void *lpUserID, GateAlarmCallBack_PF pfCallBack, void *pUser,
                                          const GateAlarmInfo &stInfo)
{
    CGateAlarmReportThread *pThread = m_pGateAlarmReportThread.load();
    if (pThread == nullptr)
        return 101;
    return pThread->pushReport(lpUserID, pfCallBack, pUser, stInfo);
}

void CSigleObject::removeReSubscribeDevice(const void *lpUserID)
{
    CReSubScribeThread *pThread = m_pReSubscribeThread.load();
    if (pThread != nullptr && pThread->hasDevice(lpUserID) == 0)
        pThread->removeDevice(lpUserID);
}

} // namespace ns_Marobi
