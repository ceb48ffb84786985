// Event callback exports: general alarms, IO-input alarms, vehicle passages, gate alarms.
#include "QUELMARSDK.h"

#include "common/bp/bp_log.h"
#include "src/alarmThread_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/event_handlers.h"
#include "src/export_frame.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

// A setter's thread that could not be had: the same code a post to a missing thread gives.
constexpr int32_t ERR_NO_THREAD = 101;

// The listener and one report thread that a per-device event callback needs; false (code
// stored) when either cannot be had.
template <class ReportThread>
bool EnsureEventThreads(std::atomic<ReportThread *> &pReport, const char *pszNoListener, const char *pszNoReport)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal->m_pAlarmServerThread.load() == nullptr)
        pGlobal->m_pAlarmServerThread.store(CAlarmServerThreadKEPO_Old::GetInstance());
    if (pGlobal->m_pAlarmServerThread.load() == nullptr) {
        WRITE_LOG(5, "%s", pszNoListener);
        StoreLastError(ERR_NO_THREAD);
        return false;
    }
    if (pReport.load() == nullptr)
        pReport.store(ReportThread::GetInstance());
    if (pReport.load() == nullptr) {
        WRITE_LOG(5, "%s", pszNoReport);
        StoreLastError(ERR_NO_THREAD);
        return false;
    }
    return true;
}

// The device behind a handle with a reference held, or null after the failure is logged
// and stored.
CNetKEPO *LookUpDevice(void *lpUserID, const char *pszNullHandle)
{
    if (InvalidPointer(lpUserID, pszNullHandle))
        return nullptr;
    CNetKEPO *pDevice = g_pSigleObject->findDevice(lpUserID);
    if (pDevice == nullptr) {
        WRITE_LOG(4, "Not find the device userID : %p", lpUserID);
        StoreLastError(ERR_DEVICE_NOT_FOUND);
    }
    return pDevice;
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetAlarmCallBack(void *lpUserID, AlarmMessCallBack_PF pfAlarmCallBack,
                                                          void *pUser)
{
    static const ExportTexts texts = {"QUELMAR_SetAlarmCallBack. Invalid param, lpUserID : %p",
                                      "QUELMAR_SetAlarmCallBack. Not find the device userID : %p",
                                      "QUELMAR_SetAlarmCallBack fail, retcode : %d, userID : %p", nullptr, nullptr,
                                      ERR_DEVICE_NOT_FOUND};
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.setAlarmCBFunc_V30(pfAlarmCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInputAlarmCallBack(void *lpUserID,
                                                                 IOInAlarmMessCallBack_PF pfIOInAlarmCallBack,
                                                                 void *pUser)
{
    if (g_pSigleObject == nullptr)
        return 0;
    CDeviceRef device(LookUpDevice(lpUserID, "Invalid param, lpUserID:%p"));
    if (!device)
        return 0;
    device->setIOInputAlarmCallBack(pfIOInAlarmCallBack, pUser);
    return QUELMAR_SetAlarmCallBack(lpUserID, IOInAlarmMessCallBack, pUser);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetVehicleInfoCallBack(void *lpUserID,
                                                                VehicleInfoCallBack_PF pfVehicleInfoCallBack,
                                                                void *pUser)
{
    if (g_pSigleObject == nullptr)
        return 0;
    CDeviceRef device(LookUpDevice(lpUserID, "QUELMAR_SetVehicleInfoCallBack. Invalid param, lpUserID : %p"));
    if (!device)
        return 0;
    setVehicleInfoHandler(vehicleInfoReport);
    if (!EnsureEventThreads(g_pSigleObject->m_pVehicleReportThread,
                            "QUELMAR_SetVehicleInfoCallBack, vehicleInfo server thread not start",
                            "QUELMAR_SetVehicleInfoCallBack, vehicleInfo report thread not start"))
        return 0;
    device->setVehicleInfoCallBack(pfVehicleInfoCallBack, pUser);
    WRITE_LOG(4, "QUELMAR_SetVehicleInfoCallBack Success!!");
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetGateAlarmCallBack(void *lpUserID, GateAlarmCallBack_PF pfGateAlarmCallBack,
                                                              void *pUser)
{
    if (g_pSigleObject == nullptr)
        return 0;
    CDeviceRef device(LookUpDevice(lpUserID, "Invalid param, lpUserID : %p"));
    if (!device)
        return 0;
    setGateAlarmHandler(gateAlarmReport);
    if (!EnsureEventThreads(g_pSigleObject->m_pGateAlarmReportThread, "Gate alarm server thread not start",
                            "Gate Alarm report thread not start"))
        return 0;
    device->setGateAlarmCallBack(pfGateAlarmCallBack, pUser);
    WRITE_LOG(4, "Success!!");
    return 1;
}

} // extern "C"
