// The notification handlers: device lookup by the peer's address, parsing, and the queueing
// of each record with its own device's callback and user data on the report thread.
#include "src/event_handlers.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/alarmParse_KEPO.h"
#include "src/export_frame.h"
#include "src/sigleObject.h"

namespace ns_Marobi {

namespace {

// The registered device a notification came from (CSigleObject::findDeviceByAddr), with a
// reference added for the holder to release; null when none, also while the global object
// does not exist.
CNetKEPO *PeerDevice(const char *pszAddr, int32_t nPort)
{
    CSigleObject *pGlobal = g_pSigleObject;
    return pGlobal != nullptr ? pGlobal->findDeviceByAddr(pszAddr, nPort) : nullptr;
}

} // namespace

void reportAlarmMsg(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash)
{
    if (pszBuf == nullptr) {
        WRITE_LOG(4, "Report alarm msg. Alarm Msg invalid, pszBuf : %p", static_cast<const void *>(pszBuf));
        return;
    }
    CDeviceRef device(PeerDevice(pszAddr, nPort));
    if (!device)
        return;   // not one of ours: dropped without a word
    const LentRequest lent = {pszBuf, nLen, bNoBackslash};
    dispatchAlarmEvent(device.get(), pszBuf, &lent);
}

void dispatchAlarmEvent(CNetKEPO *pDevice, const char *pszBuf, const LentRequest *pLent)
{
    KepoReportInfo stInfo = {};
    if (ParseKEPOEventMsg(pszBuf, &stInfo, pLent) != 0) {
        WRITE_LOG(4, "Parse alarm event msg fail, msg buffer : %s", pszBuf);
        return;
    }
    void *lpUserID = pDevice;
    if (stInfo.nReportType == QUELMAR_REPORT_ALARM)
        WRITE_LOG(4, "Report info, userID : %p, AlarmType : %d", lpUserID, stInfo.stAlarmInfo.nAlarmType);
    else if (stInfo.nReportType == QUELMAR_REPORT_RES_INFOS)
        WRITE_LOG(4, "Report info, userID : %p, EventType : %d", lpUserID, stInfo.stEventInfo.Action);
    else
        WRITE_LOG(4, "Report info, userID : %p, invalidType : %d", lpUserID, stInfo.nReportType);

    void *pUser = nullptr;
    AlarmMessCallBack_PF pfCallBack = pDevice->getAlarmCallBackPair(pUser);
    if (pfCallBack == nullptr) {
        freeReportInfo(stInfo);
        WRITE_LOG(4, "Alarm Event CallBack is NULL, userID : %p", lpUserID);
        return;
    }
    if (g_pSigleObject->postAlarmReport(lpUserID, pfCallBack, pUser, stInfo) != 0)
        freeReportInfo(stInfo);
}

void vehicleInfoReport(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash)
{
    (void)nPort;   // vehicle passages match the address alone
    CDeviceRef device(PeerDevice(pszAddr, 0));
    if (!device)
        return;
    void *lpUserID = device.get();
    void *pUser = nullptr;
    VehicleInfoCallBack_PF pfCallBack = device->getVehicleInfoCallBackPair(pUser);
    if (pfCallBack == nullptr) {
        WRITE_LOG(4, "Parse Vehicle Info data error, msg buffer : %s,UserID:%p", pszBuf, lpUserID);
        return;
    }
    VehicleInfoData stInfo = {};
    WRITE_LOG(4, "Parse Struct Alarm data start, UserID:%p", lpUserID);
    const LentRequest lent = {pszBuf, nLen, bNoBackslash};
    if (parseVehicleInfoData(pszBuf, &stInfo, &lent) != 0) {
        WRITE_LOG(4, "parseVehicleInfoData fail,pszBuf:%s,,UserID:%p", pszBuf, lpUserID);
        return;
    }
    WRITE_LOG(4, "Parse Struct Alarm data Success, UserID:%p", lpUserID);
    if (g_pSigleObject->postVehicleReport(lpUserID, pfCallBack, pUser, stInfo) != 0)
        freeVehicleInfo(stInfo);
}

void gateAlarmReport(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash)
{
    (void)nPort;
    CDeviceRef device(PeerDevice(pszAddr, 0));
    if (!device)
        return;
    void *lpUserID = device.get();
    void *pUser = nullptr;
    GateAlarmCallBack_PF pfCallBack = device->getGateAlarmCallBackPair(pUser);
    if (pfCallBack == nullptr) {
        WRITE_LOG(4, "Parse Gate Alarm data error, msg buffer : %s,UserID:%p", pszBuf, lpUserID);
        return;
    }
    GateAlarmInfo stInfo = {};
    const LentRequest lent = {pszBuf, nLen, bNoBackslash};
    if (parseGateAlarmInfo(pszBuf, &stInfo, &lent) != 0) {
        WRITE_LOG(4, "parseGateAlarmData fail,pszBuf:%s,UserID:%p", pszBuf, lpUserID);
        return;
    }
    g_pSigleObject->postGateAlarmReport(lpUserID, pfCallBack, pUser, stInfo);
}

void QUELMAR_CALL IOInAlarmMessCallBack(void *lpUserID, KepoReportInfo *pstReportInfo, void *pReserved,
                                        int32_t nReserved, void *pUser)
{
    (void)pReserved;
    (void)nReserved;
    (void)pUser;   // the IO-input pair carries its own user data
    CSigleObject *pGlobal = g_pSigleObject;
    CDeviceRef device(pGlobal != nullptr ? pGlobal->findDevice(lpUserID) : nullptr);
    if (!device)
        return;
    if (pstReportInfo != nullptr && pstReportInfo->nReportType == QUELMAR_REPORT_ALARM &&
        pstReportInfo->stAlarmInfo.nAlarmType == QUELMAR_ALARM_PARK_INPUT_IO) {
        const KepoAlarmInfo &stAlarm = pstReportInfo->stAlarmInfo;
        IOInputAlarmInfo stIOInfo = {};
        stIOInfo.dwChannelID = static_cast<uint32_t>(stAlarm.AlarmSrcID);
        memcpy(stIOInfo.szName, stAlarm.AlarmSrcName, strnlen(stAlarm.AlarmSrcName, sizeof(stIOInfo.szName) - 1));
        stIOInfo.TimeStamp = stAlarm.TimeStamp;
        stIOInfo.dwValue = static_cast<uint32_t>(stAlarm.AlarmLevel);
        void *pIOUser = nullptr;
        IOInAlarmMessCallBack_PF pfIOCallBack = device->getIOInputAlarmCallBackPair(pIOUser);
        if (pfIOCallBack == nullptr) {
            WRITE_LOG(4, "Parse IOInput AlarmMessCB error,UserID:%p", lpUserID);
        } else {
            WRITE_LOG(2, "pfIOInAlarmMessCB begin, dwChannelID : %d,dwValue:%d", static_cast<int>(stIOInfo.dwChannelID),
                      static_cast<int>(stIOInfo.dwValue));
            pfIOCallBack(lpUserID, &stIOInfo, pIOUser);
            WRITE_LOG(2, "pfIOInAlarmMessCB end, dwChannelID : %d,dwValue:%d", static_cast<int>(stIOInfo.dwChannelID),
                      static_cast<int>(stIOInfo.dwValue));
        }
    }
}

} // namespace ns_Marobi
