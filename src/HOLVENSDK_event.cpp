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

// What the vehicle and the gate-alarm setters differ by: the listener's handler for their
// notifications, their report thread, and their log lines.
template <class ReportThread>
struct ReportKind {
    int32_t (*pfSetHandler)(NotificationHandler);
    NotificationHandler pfHandler;
    std::atomic<ReportThread *> CSigleObject::*pmReport;
    const char *pszNoListener;
    const char *pszNoReport;
    const char *pszSuccess;
};

const ReportKind<CVehicleInfoReportThread> VEHICLE_KIND = {
    setVehicleInfoHandler, vehicleInfoReport, &CSigleObject::m_pVehicleReportThread,
    "QUELMAR_SetVehicleInfoCallBack, vehicleInfo server thread not start",
    "QUELMAR_SetVehicleInfoCallBack, vehicleInfo report thread not start", "QUELMAR_SetVehicleInfoCallBack Success!!"};
const ReportKind<CGateAlarmReportThread> GATE_ALARM_KIND = {
    setGateAlarmHandler, gateAlarmReport, &CSigleObject::m_pGateAlarmReportThread,
    "Gate alarm server thread not start", "Gate Alarm report thread not start", "Success!!"};

// Installs the kind's handler and makes sure the listener and its report thread exist;
// only then fnStore stores the device's pair. A thread that could not be had is logged at
// level 5 and fails the call with the last error left as it was, as the exception setter
// does.
template <class ReportThread, class Store>
ExportStatus SetReportCallBack(const ReportKind<ReportThread> &kind, Store &&fnStore)
{
    CSigleObject *pGlobal = g_pSigleObject;
    kind.pfSetHandler(kind.pfHandler);
    if (pGlobal->startThread(&CSigleObject::m_pAlarmServerThread, kind.pszNoListener) == nullptr ||
        pGlobal->startThread(kind.pmReport, kind.pszNoReport) == nullptr)
        return ExportStatus::Refused();
    fnStore();
    WRITE_LOG(4, "%s", kind.pszSuccess);
    return 0;
}

constexpr const char SET_ALARM_FAIL[] = "QUELMAR_SetAlarmCallBack fail, retcode : %d, userID : %p";

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetAlarmCallBack(void *lpUserID, AlarmMessCallBack_PF pfAlarmCallBack,
                                                          void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_SetAlarmCallBack. Invalid param, lpUserID : %p", {}, nullptr,
                                            "QUELMAR_SetAlarmCallBack. Not find the device userID : %p",
                                            SET_ALARM_FAIL};
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return dev.setAlarmCBFunc_V30(pfAlarmCallBack, pUser); });
}

// The library's filter becomes the device's general alarm callback, so this fails as the
// general setter does; the host's pair is live only once the call has succeeded.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInputAlarmCallBack(void *lpUserID,
                                                                 IOInAlarmMessCallBack_PF pfIOInAlarmCallBack,
                                                                 void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"Invalid param, lpUserID:%p", {}, nullptr,
                                            "Not find the device userID : %p", SET_ALARM_FAIL};
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return dev.setIOInputAlarmCBFunc(pfIOInAlarmCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetVehicleInfoCallBack(void *lpUserID,
                                                                VehicleInfoCallBack_PF pfVehicleInfoCallBack,
                                                                void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_SetVehicleInfoCallBack. Invalid param, lpUserID : %p", {},
                                            nullptr, "Not find the device userID : %p", nullptr};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        return SetReportCallBack(VEHICLE_KIND, [&] { dev.setVehicleInfoCallBack(pfVehicleInfoCallBack, pUser); });
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetGateAlarmCallBack(void *lpUserID, GateAlarmCallBack_PF pfGateAlarmCallBack,
                                                              void *pUser)
{
    static constexpr ExportTexts<> TEXTS = {"Invalid param, lpUserID : %p", {}, nullptr,
                                            "Not find the device userID : %p", nullptr};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        return SetReportCallBack(GATE_ALARM_KIND, [&] { dev.setGateAlarmCallBack(pfGateAlarmCallBack, pUser); });
    });
}

} // extern "C"
