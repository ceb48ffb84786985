// Event callback exports: general alarms, IO-input alarms, vehicle passages, gate alarms.
#include "QUELMARSDK.h"

#include "common/bp/bp_log.h"
#include "src/alarmThread_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/event_handlers.h"
#include "src/export_frame.h"
#include "src/sdk_codes.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

// The listener and the report thread that a per-device event callback needs. A setter's
// thread that could not be had gives the code a post to a missing thread gives.
template <class ReportThread>
ExportStatus StartEventThreads(std::atomic<ReportThread *> CSigleObject::*pmReport, const char *pszNoListener,
                               const char *pszNoReport)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal->startThread(&CSigleObject::m_pAlarmServerThread, pszNoListener) == nullptr ||
        pGlobal->startThread(pmReport, pszNoReport) == nullptr)
        return ExportStatus::Logged(CODE_NO_THREAD);
    return 0;
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetAlarmCallBack(void *lpUserID, AlarmMessCallBack_PF pfAlarmCallBack,
                                                          void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_SetAlarmCallBack. Invalid param, lpUserID : %p", {}, nullptr,
                                            "QUELMAR_SetAlarmCallBack. Not find the device userID : %p",
                                            "QUELMAR_SetAlarmCallBack fail, retcode : %d, userID : %p"};
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return dev.setAlarmCBFunc_V30(pfAlarmCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInputAlarmCallBack(void *lpUserID,
                                                                 IOInAlarmMessCallBack_PF pfIOInAlarmCallBack,
                                                                 void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"Invalid param, lpUserID:%p", {}, nullptr,
                                            "Not find the device userID : %p", nullptr};
    if (RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
            dev.setIOInputAlarmCallBack(pfIOInAlarmCallBack, pUser);
            return 0;
        }) == 0)
        return 0;
    // The library's filter becomes the device's general alarm callback.
    return QUELMAR_SetAlarmCallBack(lpUserID, IOInAlarmMessCallBack, pUser);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetVehicleInfoCallBack(void *lpUserID,
                                                                VehicleInfoCallBack_PF pfVehicleInfoCallBack,
                                                                void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_SetVehicleInfoCallBack. Invalid param, lpUserID : %p", {},
                                            nullptr, "Not find the device userID : %p", nullptr};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        setVehicleInfoHandler(vehicleInfoReport);
        const ExportStatus stThreads =
            StartEventThreads(&CSigleObject::m_pVehicleReportThread,
                              "QUELMAR_SetVehicleInfoCallBack, vehicleInfo server thread not start",
                              "QUELMAR_SetVehicleInfoCallBack, vehicleInfo report thread not start");
        if (!stThreads.ok())
            return stThreads;
        dev.setVehicleInfoCallBack(pfVehicleInfoCallBack, pUser);
        WRITE_LOG(4, "QUELMAR_SetVehicleInfoCallBack Success!!");
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetGateAlarmCallBack(void *lpUserID, GateAlarmCallBack_PF pfGateAlarmCallBack,
                                                              void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"Invalid param, lpUserID : %p", {}, nullptr,
                                            "Not find the device userID : %p", nullptr};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        setGateAlarmHandler(gateAlarmReport);
        const ExportStatus stThreads = StartEventThreads(&CSigleObject::m_pGateAlarmReportThread,
                                                         "Gate alarm server thread not start",
                                                         "Gate Alarm report thread not start");
        if (!stThreads.ok())
            return stThreads;
        dev.setGateAlarmCallBack(pfGateAlarmCallBack, pUser);
        WRITE_LOG(4, "Success!!");
        return ExportStatus(0);
    });
}

} // extern "C"
