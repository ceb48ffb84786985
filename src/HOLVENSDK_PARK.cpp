// Parking exports: gate, capture trigger and test, recognition area, white-list rule, LED
// display and voice (queued on the park API thread), IO outputs and inputs.
#include "QUELMARSDK.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

// The two-thirds test on the area's true size: the sides in 64 bits, so that neither a
// side nor the product wraps; the product as a double is exact wherever it nears the limit.
bool BeyondTwoThirds(const AreaInfo &stArea)
{
    const int64_t llWidth = static_cast<int64_t>(stArea.Point[1].X) - stArea.Point[0].X;
    const int64_t llHeight = static_cast<int64_t>(stArea.Point[3].Y) - stArea.Point[0].Y;
    const double dRatio = static_cast<double>(llWidth) * static_cast<double>(llHeight) / 100000000.0;
    return dRatio > 0.6666666666666666;
}

// The steps of the recognition-area change that report with their own lines.
constexpr FailFormat GET_IDENTIFY_FAIL = "GetPlateIdentify fail, retcode : %d, userID : %p";
constexpr FailFormat SET_IDENTIFY_FAIL = "SetPlateIdentify fail, retcode : %d, userID : %p";

// An LED export's frame texts and the line of a copy that could not be made.
struct LedExportTexts {
    ExportTexts<1> frame;
    LogFormat<'p'> pszNoMemory;
};

// Queues a copy of the host's record on the park API thread; the request owns the copy
// and the thread frees it with free().
template <class T>
int32_t QueueLedRequest(void *lpUserID, const T *pstRecord, int32_t nApiType, const LedExportTexts &texts)
{
    return RunDeviceExport(lpUserID, texts.frame, {pstRecord}, [&](CNetKEPO &dev) {
        ParkApiParam stParam{};
        stParam.udwApiType = nApiType;
        stParam.dwSize = sizeof(T);
        stParam.pData = malloc(sizeof(T));
        if (stParam.pData == nullptr) {
            WRITE_LOG(4, texts.pszNoMemory, lpUserID);
            return ExportStatus::Logged(QUELMAR_ERR_NO_MEMORY);
        }
        memcpy(stParam.pData, pstRecord, sizeof(T));
        const int32_t nRet = dev.postParkApi(lpUserID, stParam);
        if (nRet != 0)
            free(stParam.pData);
        return ExportStatus(nRet);
    });
}

int32_t ChannelOf(uint32_t dwChannelID)
{
    return static_cast<int32_t>(dwChannelID);   // the path carries it signed
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Trigger(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_Trigger. Invalid param, lpUserID : %p", {}, "Trigger start userID:%p",
        "QUELMAR_Trigger. Not find the device userID : %p", "Trigger fail, retcode : %d, userID : %p",
        "Trigger end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [](CNetKEPO &dev) { return dev.trigger(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GateControl(void *lpUserID, uint32_t dwCommand)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_GateControl. Invalid param, lpUserID : %p", {}, "GateControl start lpUserID:%p",
        "QUELMAR_GateControl. Not find the device userID : %p", "setGateContrl fail, retcode : %d, userID : %p"};
    if (RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) { return dev.gateControl(dwCommand); }) == 0)
        return 0;
    WRITE_LOG(2, "GateControl success Command:%d", static_cast<int>(dwCommand));
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_PlateCaptureTest(void *lpUserID, PlateCaptureParam *pstPlateCaptureParam)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_PlateCaptureTest. Invalid param, lpUserID : %p",
        {"QUELMAR_PlateCaptureTest. Invalid param, pstPlateCaptureParam : %p"}, "setPlateCapture start userID:%p",
        "QUELMAR_PlateCaptureTest. Not find the device userID : %p",
        "setPlateCapturetest fail, retcode : %d, userID : %p", "setPlateCapturetest end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstPlateCaptureParam},
                           [&](CNetKEPO &dev) { return dev.plateCaptureTest(pstPlateCaptureParam); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetRecogArea. Invalid param, lpUserID : %p", {"QUELMAR_GetRecogArea. Invalid param, pstAreaInfo : %p"},
        "GetRecogArea start lpUserID:%p", "GetRecogArea. Not find the device userID : %p",
        "GetRecogArea fail, retcode : %d, userID : %p", "GetRecogArea end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstAreaInfo}, [&](CNetKEPO &dev) {
        std::unique_ptr<DetectArea> pArea(new (std::nothrow) DetectArea{});
        if (!pArea) {
            WRITE_LOG(4, "GetRecogArea new buffer fail, userID : %p", lpUserID);
            return ExportStatus::Logged(QUELMAR_ERR_NO_MEMORY);
        }
        DetectAreaList stList{0, pArea.get()};
        const int32_t nRet = dev.getRecogArea(stList);
        if (nRet != 0)
            return ExportStatus(nRet);
        // A device without an area gives the host four points (0, 0).
        for (int i = 0; i < 4; ++i)
            pstAreaInfo->Point[i] = pArea->Point[i];
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetRecogArea. Invalid param, lpUserID : %p", {"QUELMAR_SetRecogArea. Invalid param, pstAreaInfo : %p"},
        "SetRecogArea start lpUserID:%p", "SetRecogArea. Not find the device userID : %p",
        "SetRecogArea fail, retcode : %d, userID : %p", "SetRecogArea end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstAreaInfo}, [&](CNetKEPO &dev) {
        if (BeyondTwoThirds(*pstAreaInfo)) {
            WRITE_LOG(4, "Beyond recognition 2/3 screen.");
            return ExportStatus::Refused();   // a refusal of ours: the last error stays as it was
        }
        // The device takes a new detect area only together with its identification
        // settings, which go back unchanged.
        PlateIdentifyInfo stIdentify{};
        int32_t nRet = dev.getPlateIdentify(stIdentify);
        if (nRet != 0)
            return ExportStatus(nRet, GET_IDENTIFY_FAIL);
        nRet = dev.setRecogArea(pstAreaInfo);
        if (nRet != 0)
            return ExportStatus(nRet);
        return ExportStatus(dev.setPlateIdentify(stIdentify), SET_IDENTIFY_FAIL);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetInfoWhiteList(void *lpUserID, InfoMatchRule *pstInfoMatchRule)
{
    static constexpr ExportTexts<1> TEXTS = {
        "setInfoWhiteList. Invalid param, lpUserID : %p", {"setInfoWhiteList. Invalid param, pstInfoMatchRule : %p"},
        "setInfoWhiteList start lpUserID:%p", "setInfoWhiteList. Not find the device userID : %p",
        "QUELMAR_setInfoWhiteList fail, retcode : %d, userID : %p", "setInfoWhiteList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstInfoMatchRule},
                           [&](CNetKEPO &dev) { return dev.setInfoWhiteList(pstInfoMatchRule); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDVoiceBroadcast(void *lpUserID,
                                                             LedVoiceBroadcastInfo *pstLedVoiceBroadcastInfo)
{
    static constexpr LedExportTexts TEXTS = {
        {"QUELMAR_SetLEDVoiceBroadcast. Invalid param, lpUserID : %p",
         {"QUELMAR_SetLEDVoiceBroadcast. Invalid param, pstLedVoiceBroadcastInfo : %p"},
         "setLEDVoiceBroadcast start lpUserID:%p", "QUELMAR_SetLEDVoiceBroadcast. Not find the device userID : %p",
         "setLEDVoiceBroadcast fail, retcode : %d, userID : %p", "setLEDVoiceBroadcast end lpUserID:%p"},
        "SetLEDVoiceBroadcast new buffer fail, userID : %p"};
    return QueueLedRequest(lpUserID, pstLedVoiceBroadcastInfo, 2, TEXTS);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDContentInfo(void *lpUserID, LedListCfgs *pstLedListCfgs)
{
    static constexpr LedExportTexts TEXTS = {
        {"QUELMAR_SetLEDContentInfo. Invalid param, lpUserID : %p",
         {"QUELMAR_SetLEDContentInfo. Invalid param, pstLedListCfgs : %p"}, "pstLedListCfgs start lpUserID:%p",
         "QUELMAR_SetLEDContentInfo. Not find the device userID : %p",
         "setLEDContentInfo fail, retcode : %d, userID : %p", "setLEDContentInfo end lpUserID:%p"},
        "SetLEDContentInfo new buffer fail, userID : %p"};
    return QueueLedRequest(lpUserID, pstLedListCfgs, 1, TEXTS);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLEDAudioLevel(void *lpUserID, uint32_t *pdwAudioLevel)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetLEDAudioLevel. Invalid param, lpUserID : %p",
        {"QUELMAR_GetLEDAudioLevel. Invalid param, pdwAudioLevel : %p"}, "GetLEDAudioLevel start lpUserID:%p",
        "QUELMAR_GetLEDAudioLevel. Not find the device userID : %p", "GetLEDAudioLevel fail, retcode : %d, userID : %p",
        "GetLEDAudioLevel end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pdwAudioLevel},
                           [&](CNetKEPO &dev) { return dev.getLEDAudioLevel(pdwAudioLevel); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDAudioLevel(void *lpUserID, uint32_t dwAudioLevel)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_SetLEDAudioLevel. Invalid param, lpUserID : %p", {}, "SetLEDAudioLevel start lpUserID:%p",
        "QUELMAR_SetLEDAudioLevel. Not find the device userID : %p", "SetLEDAudioLevel fail, retcode : %d, userID : %p",
        "SetLEDAudioLevel end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) { return dev.setLEDAudioLevel(dwAudioLevel); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOOutPutCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p"}, "GetIOOutPutCfg start lpUserID:%p",
        "QUELMAR_GetIOOutPutCfg. Not find the device userID : %p", "GetIOOutPutCfg fail, retcode : %d, userID : %p",
        "GetIOOutPutCfg end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputInfo},
                           [&](CNetKEPO &dev) { return dev.getIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                           IOOutputInfo *pstIOOutputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOOutPutCfgInfo. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p"}, "GetIOOutPutCfgInfo start lpUserID:%p",
        "QUELMAR_GetIOOutPutCfgInfo. Not find the device userID : %p",
        "GetIOOutPutCfgInfo fail, retcode : %d, userID : %p", "GetIOOutPutCfgInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputInfo},
                           [&](CNetKEPO &dev) { return dev.getIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOOutPutCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p"}, "SetIOOutPutCfg start lpUserID:%p",
        "SetIOOutPutCfg. Not find the device userID : %p", "SetIOOutPutCfg fail, retcode : %d, userID : %p",
        "SetIOOutPutCfg end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputInfo},
                           [&](CNetKEPO &dev) { return dev.setIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfgInfo(void *lpUserID, IOOutputInfo *pstIOOutputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOOutPutCfgInfo. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p"}, "SetIOOutPutCfgInfo start lpUserID:%p",
        "QUELMAR_SetIOOutPutCfgInfo. Not find the device userID : %p",
        "SetIOOutPutCfgInfo fail, retcode : %d, userID : %p", "SetIOOutPutCfgInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputInfo}, [&](CNetKEPO &dev) {
        return dev.setIOOutPutCfg(ChannelOf(pstIOOutputInfo->ID), pstIOOutputInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOInPutCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOInPutCfg. Invalid param, pstIOInputInfo : %p"}, "GetIOInPutCfg start lpUserID:%p",
        "QUELMAR_GetIOInPutCfg. Not find the device userID : %p", "GetIOInPutCfg fail, retcode : %d, userID : %p",
        "GetIOInPutCfg end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOInputInfo},
                           [&](CNetKEPO &dev) { return dev.getIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                          IOInputInfo *pstIOInputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOInPutCfgInfo. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p"}, "GetIOInPutCfgInfo start lpUserID:%p",
        "QUELMAR_GetIOInPutCfgInfo. Not find the device userID : %p",
        "GetIOInPutCfgInfo fail, retcode : %d, userID : %p", "GetIOInPutCfgInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOInputInfo},
                           [&](CNetKEPO &dev) { return dev.getIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOInPutCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOInPutCfg. Invalid param, pstIOInputInfo : %p"}, "SetIOInPutCfg start lpUserID:%p",
        "QUELMAR_SetIOInPutCfg. Not find the device userID : %p", "SetIOInPutCfg fail, retcode : %d, userID : %p",
        "SetIOInPutCfg end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOInputInfo},
                           [&](CNetKEPO &dev) { return dev.setIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfgInfo(void *lpUserID, IOInputInfo *pstIOInputInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOInPutCfgInfo. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p"}, "SetIOInPutCfgInfo start lpUserID:%p",
        "QUELMAR_SetIOInPutCfgInfo. Not find the device userID : %p",
        "SetIOInPutCfgInfo fail, retcode : %d, userID : %p", "SetIOInPutCfgInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOInputInfo}, [&](CNetKEPO &dev) {
        return dev.setIOInPutCfg(ChannelOf(pstIOInputInfo->ID), pstIOInputInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutAuto(void *lpUserID, IOOutputAutoInfo *pstIOOutputAutoInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOOutPutAuto. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOOutPutAuto. Invalid param, pstIOOutputAutoInfo : %p"}, "SetIOOutPutAuto start lpUserID:%p",
        "QUELMAR_SetIOOutPutAuto. Not find the device userID : %p", "SetIOOutPutAuto fail, retcode : %d, userID : %p",
        "SetIOOutPutAuto end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputAutoInfo},
                           [&](CNetKEPO &dev) { return dev.setIOOutPutAuto(pstIOOutputAutoInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutLock(void *lpUserID, IOOutputLockInfo *pstIOOutputLockInfo)
{
    // The start line also names the requested lock state, so the export writes it itself.
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetIOOutPutLock. Invalid param, lpUserID : %p",
        {"QUELMAR_SetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p"}, nullptr,
        "QUELMAR_SetIOOutPutLock. Not find the device userID : %p", "setIOOutPutLock fail, retcode : %d, userID : %p",
        "setIOOutPutLock end lpUserID:%p"};
    return RunDeviceExport(
        lpUserID, TEXTS, {pstIOOutputLockInfo},
        [&] {
            WRITE_LOG(2, "setIOOutPutLock start lpUserID:%p udwLockStatus:%d", lpUserID,
                      static_cast<int>(pstIOOutputLockInfo->LockStatus));
            return 0;
        },
        [&](CNetKEPO &dev) { return dev.setIOOutPutLock(pstIOOutputLockInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutLock(void *lpUserID, uint32_t dwChannelID,
                                                        IOOutputLockInfo *pstIOOutputLockInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOOutPutLock. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p"}, "GetIOOutPutLock start lpUserID:%p",
        "QUELMAR_GetIOOutPutLock. Not find the device userID : %p", "GetIOOutPutLock fail, retcode : %d, userID : %p",
        "GetIOOutPutLock end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstIOOutputLockInfo}, [&](CNetKEPO &dev) {
        return dev.getIOOutPutLock(ChannelOf(dwChannelID), pstIOOutputLockInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutValue(void *lpUserID, uint32_t dwChannelID, uint32_t *pdwValue)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetIOInPutValue. Invalid param, lpUserID : %p",
        {"QUELMAR_GetIOInPutValue. Invalid param, pdwValue : %p"}, "GetIOInPutValue start lpUserID:%p",
        "QUELMAR_GetIOInPutValue. Not find the device userID : %p", "GetIOInPutValue fail, retcode : %d, userID : %p",
        "GetIOInPutValue end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pdwValue},
                           [&](CNetKEPO &dev) { return dev.getIOInPutValue(ChannelOf(dwChannelID), pdwValue); });
}

} // extern "C"
