// Serial transparent-channel exports: start, send and stop of a channel, the device's
// channel list whole, and one entry of it chosen by its serial port.
#include "QUELMARSDK.h"

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/NetKEPO.h"
#include "src/sdk_codes.h"
#include "src/serial_channel.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

// The channel steps log their own failures; a status is stored as the last error, except
// for the failures that leave it as it was.
ExportStatus StepStatus(int32_t nStatus)
{
    if (nStatus == CODE_FAILED_KEEP_ERROR)
        return ExportStatus::Refused();
    return nStatus == CODE_OK ? ExportStatus(CODE_OK) : ExportStatus::Logged(nStatus);
}

} // namespace

extern "C" {

QUELMAR_API void *QUELMAR_CALL QUELMAR_SerialStart(void *lpUserID, SerialStart *pstuSerialStart,
                                                   SerialDataCallBack_PF pfSerialDataCallBack, void *pUser)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SerialStart. Invalid param, lpUserID : %p",
        {"QUELMAR_SerialStart. Invalid param, pstuSerialStart : %p"}, nullptr,
        "QUELMAR_SerialStart. Not find the device userID : %p", nullptr};
    void *lpSerialHandle = nullptr;
    RunDeviceExport(
        lpUserID, TEXTS, {pstuSerialStart},
        [] {
            WRITE_LOG(2, " SerialStart start");
            return ExportStatus(CODE_OK);
        },
        [&](CNetKEPO &dev) {
            return StepStatus(StartSerialChannel(*g_pSigleObject, dev, *pstuSerialStart, pfSerialDataCallBack,
                                                 pUser, lpSerialHandle));
        });
    if (lpSerialHandle != nullptr)
        WRITE_LOG(2, " SerialStart end");
    return lpSerialHandle;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SerialSend(void *lpSerialHandle, int32_t nReserved, const char *pSendBuf,
                                                    int32_t dwBufSize)
{
    (void)nReserved;
    static constexpr NoDeviceTexts<2> TEXTS = {{"QUELMAR_SerialSend. Invalid param, lpSerialHandle : %p",
                                                "QUELMAR_SerialSend. Invalid param, pSendBuf : %p"}};
    return RunExport(TEXTS, {lpSerialHandle, pSendBuf}, [&] {
        WRITE_LOG(2, " QUELMAR_SerialSend start");
        const ExportStatus stStatus = StepStatus(SendSerialData(*g_pSigleObject, lpSerialHandle, pSendBuf, dwBufSize));
        if (stStatus.ok())
            WRITE_LOG(2, " QUELMAR_SerialSend end");
        return stStatus;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SerialStop(void *lpSerialHandle)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_SerialStop. Invalid param, lpSerialHandle : %p"}};
    return RunExport(TEXTS, {lpSerialHandle},
                     [&] { return StepStatus(StopSerialChannel(*g_pSigleObject, lpSerialHandle)); });
}

// A record without its entry array is refused like a missing record.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialTrans(void *lpUserID,
                                                        DeviceSerialTransInfo *pstDeviceSerialTransInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetSerialTrans. Invalid param, lpUserID : %p",
        {"QUELMAR_GetSerialTrans. Invalid param, pstDeviceSerialTransInfo : %p"}, nullptr,
        "QUELMAR_GetSerialTrans. Not find the device userID : %p",
        "QUELMAR_GetSerialTrans fail, retcode : %d, userID : %p"};
    const void *pRecord = pstDeviceSerialTransInfo != nullptr && pstDeviceSerialTransInfo->pstSerialTransInfo != nullptr
                              ? pstDeviceSerialTransInfo
                              : nullptr;
    return RunDeviceExport(lpUserID, TEXTS, {pRecord},
                           [&](CNetKEPO &dev) { return dev.getSerialTrans(pstDeviceSerialTransInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialTrans(void *lpUserID, DeviceSerialTransInfo *pstSerialTrans)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetSerialTrans. Invalid param, lpUserID : %p",
        {"QUELMAR_SetSerialTrans. Invalid param, pstSerialTrans : %p"}, nullptr,
        "QUELMAR_SetSerialTrans. Not find the device userID : %p",
        "QUELMAR_SetSerialTrans fail, retcode : %d, userID : %p"};
    const void *pRecord =
        pstSerialTrans != nullptr && (pstSerialTrans->Num == 0 || pstSerialTrans->pstSerialTransInfo != nullptr)
            ? pstSerialTrans
            : nullptr;
    return RunDeviceExport(lpUserID, TEXTS, {pRecord},
                           [&](CNetKEPO &dev) { return dev.setSerialTrans(pstSerialTrans); });
}

// The per-entry pair reads the whole list through QUELMAR_GetSerialTrans, which stores its
// own failure; an entry that is not listed leaves the last error alone.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialTransCfgInfo(void *lpUserID, int32_t dwSerialID,
                                                               SerialTransCfgInfo *pstSerialTransCfgInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {
        {"QUELMAR_GetSerialTransCfgInfo. Invalid param, pstSerialTransCfgInfo : %p"}};
    return RunExport(TEXTS, {pstSerialTransCfgInfo}, [&] {
        SerialTransRoom room;
        if (QUELMAR_GetSerialTrans(lpUserID, &room.stList) != 1)
            return ExportStatus::Refused();
        if (!ReadSerialTransCfg(room.stList, dwSerialID, *pstSerialTransCfgInfo)) {
            WRITE_LOG(4, "QUELMAR_GetSerialTransCfgInfo. Not find the serial ID : %d, userID : %p", dwSerialID,
                      lpUserID);
            return ExportStatus::Refused();
        }
        return ExportStatus(CODE_OK);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialTransCfgInfo(void *lpUserID,
                                                               SerialTransCfgInfo *pstSerialTransCfgInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {
        {"QUELMAR_SetSerialTransCfgInfo. Invalid param, pstSerialTransCfgInfo : %p"}};
    return RunExport(TEXTS, {pstSerialTransCfgInfo}, [&] {
        SerialTransRoom room;
        if (QUELMAR_GetSerialTrans(lpUserID, &room.stList) != 1)
            return ExportStatus::Refused();
        if (!WriteSerialTransCfg(room.stList, *pstSerialTransCfgInfo)) {
            WRITE_LOG(4, "QUELMAR_SetSerialTransCfgInfo. Not find the serial ID : %d, userID : %p",
                      pstSerialTransCfgInfo->SerialID, lpUserID);
            return ExportStatus::Refused();
        }
        return QUELMAR_SetSerialTrans(lpUserID, &room.stList) == 1 ? ExportStatus(CODE_OK) : ExportStatus::Refused();
    });
}

} // extern "C"
