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

constexpr int32_t ERR_NO_MEMORY = 105;

// The log texts most parking exports share: the export's name in the argument and lookup
// lines, its operation word in the start, failure and end lines.
#define PARK_TEXTS(NAME, WORD)                                                                          \
    {NAME ". Invalid param, lpUserID : %p", NAME ". Not find the device userID : %p",                   \
     WORD " fail, retcode : %d, userID : %p", WORD " start lpUserID:%p", WORD " end lpUserID:%p",       \
     ERR_DEVICE_NOT_FOUND}

// The handle is checked first (by the frame), then the record; only the first missing
// argument is logged. Before the library is set up nothing is checked or stored.
bool MissingRecord(const void *lpUserID, const void *pRecord, const char *pszFormat)
{
    return g_pSigleObject != nullptr && lpUserID != nullptr && InvalidPointer(pRecord, pszFormat);
}

// The frame's opening for the exports that go on by hand: argument checks, start line and
// lookup. An empty holder means the export answers 0; the reason is logged and stored.
CDeviceRef OpenExport(const void *lpUserID, const ExportTexts &texts, const void *pRecord,
                      const char *pszNullRecord)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal == nullptr)
        return CDeviceRef(nullptr);
    if (InvalidPointer(lpUserID, texts.pszNullHandle) || InvalidPointer(pRecord, pszNullRecord))
        return CDeviceRef(nullptr);
    WRITE_LOG(2, texts.pszStart, lpUserID);
    CNetKEPO *pDevice = pGlobal->findDevice(lpUserID);
    if (pDevice == nullptr) {
        WRITE_LOG(4, texts.pszNotFound, lpUserID);
        StoreLastError(texts.nNotFoundCode);
    }
    return CDeviceRef(pDevice);
}

int32_t Fail(int32_t nRet, const char *pszFormat, const void *lpUserID)
{
    StoreLastError(nRet);
    WRITE_LOG(4, pszFormat, nRet, lpUserID);
    return 0;
}

// The two-thirds test on the area's true size: the sides in 64 bits, so that neither a
// side nor the product wraps; the product as a double is exact wherever it nears the limit.
bool BeyondTwoThirds(const AreaInfo &stArea)
{
    const int64_t llWidth = static_cast<int64_t>(stArea.Point[1].X) - stArea.Point[0].X;
    const int64_t llHeight = static_cast<int64_t>(stArea.Point[3].Y) - stArea.Point[0].Y;
    const double dRatio = static_cast<double>(llWidth) * static_cast<double>(llHeight) / 100000000.0;
    return dRatio > 0.6666666666666666;
}

// Queues a copy of the host's record on the park API thread; the request owns the copy
// and the thread frees it with free().
template <class T>
int32_t QueueLedRequest(void *lpUserID, const T *pstRecord, int32_t nApiType, const ExportTexts &texts,
                        const char *pszNullRecord, const char *pszNoMemory)
{
    CDeviceRef device = OpenExport(lpUserID, texts, pstRecord, pszNullRecord);
    if (!device)
        return 0;
    ParkApiParam stParam{};
    stParam.udwApiType = nApiType;
    stParam.dwSize = sizeof(T);
    stParam.pData = malloc(sizeof(T));
    if (stParam.pData == nullptr) {
        StoreLastError(ERR_NO_MEMORY);
        WRITE_LOG(4, pszNoMemory, lpUserID);
        return 0;
    }
    memcpy(stParam.pData, pstRecord, sizeof(T));
    int32_t nRet = device->postParkApi(lpUserID, stParam);
    if (nRet != 0) {
        free(stParam.pData);
        return Fail(nRet, texts.pszFail, lpUserID);
    }
    WRITE_LOG(2, texts.pszEnd, lpUserID);
    return 1;
}

int32_t ChannelOf(uint32_t dwChannelID)
{
    return static_cast<int32_t>(dwChannelID);   // the path carries it signed
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Trigger(void *lpUserID)
{
    static const ExportTexts texts = {"QUELMAR_Trigger. Invalid param, lpUserID : %p",
                                      "QUELMAR_Trigger. Not find the device userID : %p",
                                      "Trigger fail, retcode : %d, userID : %p", "Trigger start userID:%p",
                                      "Trigger end lpUserID:%p", ERR_DEVICE_NOT_FOUND};
    return RunDeviceExport(lpUserID, texts, [](CNetKEPO &dev) { return dev.trigger(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GateControl(void *lpUserID, uint32_t dwCommand)
{
    static const ExportTexts texts = {"QUELMAR_GateControl. Invalid param, lpUserID : %p",
                                      "QUELMAR_GateControl. Not find the device userID : %p",
                                      "setGateContrl fail, retcode : %d, userID : %p",
                                      "GateControl start lpUserID:%p", nullptr, ERR_DEVICE_NOT_FOUND};
    if (RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.gateControl(dwCommand); }) == 0)
        return 0;
    WRITE_LOG(2, "GateControl success Command:%d", static_cast<int>(dwCommand));
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_PlateCaptureTest(void *lpUserID, PlateCaptureParam *pstPlateCaptureParam)
{
    static const ExportTexts texts = {"QUELMAR_PlateCaptureTest. Invalid param, lpUserID : %p",
                                      "QUELMAR_PlateCaptureTest. Not find the device userID : %p",
                                      "setPlateCapturetest fail, retcode : %d, userID : %p",
                                      "setPlateCapture start userID:%p", "setPlateCapturetest end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    if (MissingRecord(lpUserID, pstPlateCaptureParam,
                      "QUELMAR_PlateCaptureTest. Invalid param, pstPlateCaptureParam : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.plateCaptureTest(pstPlateCaptureParam); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo)
{
    static const ExportTexts texts = {"QUELMAR_GetRecogArea. Invalid param, lpUserID : %p",
                                      "GetRecogArea. Not find the device userID : %p",
                                      "GetRecogArea fail, retcode : %d, userID : %p",
                                      "GetRecogArea start lpUserID:%p", "GetRecogArea end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    CDeviceRef device = OpenExport(lpUserID, texts, pstAreaInfo, "QUELMAR_GetRecogArea. Invalid param, pstAreaInfo : %p");
    if (!device)
        return 0;
    std::unique_ptr<DetectArea> pArea(new (std::nothrow) DetectArea{});
    if (!pArea) {
        StoreLastError(ERR_NO_MEMORY);
        WRITE_LOG(4, "GetRecogArea new buffer fail, userID : %p", lpUserID);
        return 0;
    }
    DetectAreaList stList{0, pArea.get()};
    int32_t nRet = device->getRecogArea(stList);
    if (nRet != 0)
        return Fail(nRet, texts.pszFail, lpUserID);
    // A device without an area gives the host four points (0, 0).
    for (int i = 0; i < 4; ++i)
        pstAreaInfo->Point[i] = pArea->Point[i];
    WRITE_LOG(2, texts.pszEnd, lpUserID);
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo)
{
    static const ExportTexts texts = {"QUELMAR_SetRecogArea. Invalid param, lpUserID : %p",
                                      "SetRecogArea. Not find the device userID : %p",
                                      "SetRecogArea fail, retcode : %d, userID : %p",
                                      "SetRecogArea start lpUserID:%p", "SetRecogArea end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    CDeviceRef device = OpenExport(lpUserID, texts, pstAreaInfo, "QUELMAR_SetRecogArea. Invalid param, pstAreaInfo : %p");
    if (!device)
        return 0;
    if (BeyondTwoThirds(*pstAreaInfo)) {
        WRITE_LOG(4, "Beyond recognition 2/3 screen.");
        return 0;   // a refusal of ours: the last error stays as it was
    }
    // The device takes a new detect area only together with its identification settings,
    // which go back unchanged.
    PlateIdentifyInfo stIdentify{};
    int32_t nRet = device->getPlateIdentify(stIdentify);
    if (nRet != 0)
        return Fail(nRet, "GetPlateIdentify fail, retcode : %d, userID : %p", lpUserID);
    nRet = device->setRecogArea(pstAreaInfo);
    if (nRet != 0)
        return Fail(nRet, texts.pszFail, lpUserID);
    nRet = device->setPlateIdentify(stIdentify);
    if (nRet != 0)
        return Fail(nRet, "SetPlateIdentify fail, retcode : %d, userID : %p", lpUserID);
    WRITE_LOG(2, texts.pszEnd, lpUserID);
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetInfoWhiteList(void *lpUserID, InfoMatchRule *pstInfoMatchRule)
{
    static const ExportTexts texts = {"setInfoWhiteList. Invalid param, lpUserID : %p",
                                      "setInfoWhiteList. Not find the device userID : %p",
                                      "QUELMAR_setInfoWhiteList fail, retcode : %d, userID : %p",
                                      "setInfoWhiteList start lpUserID:%p", "setInfoWhiteList end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    if (MissingRecord(lpUserID, pstInfoMatchRule, "setInfoWhiteList. Invalid param, pstInfoMatchRule : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.setInfoWhiteList(pstInfoMatchRule); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDVoiceBroadcast(void *lpUserID,
                                                             LedVoiceBroadcastInfo *pstLedVoiceBroadcastInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetLEDVoiceBroadcast", "setLEDVoiceBroadcast");
    return QueueLedRequest(lpUserID, pstLedVoiceBroadcastInfo, 2, texts,
                           "QUELMAR_SetLEDVoiceBroadcast. Invalid param, pstLedVoiceBroadcastInfo : %p",
                           "SetLEDVoiceBroadcast new buffer fail, userID : %p");
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDContentInfo(void *lpUserID, LedListCfgs *pstLedListCfgs)
{
    static const ExportTexts texts = {"QUELMAR_SetLEDContentInfo. Invalid param, lpUserID : %p",
                                      "QUELMAR_SetLEDContentInfo. Not find the device userID : %p",
                                      "setLEDContentInfo fail, retcode : %d, userID : %p",
                                      "pstLedListCfgs start lpUserID:%p", "setLEDContentInfo end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    return QueueLedRequest(lpUserID, pstLedListCfgs, 1, texts,
                           "QUELMAR_SetLEDContentInfo. Invalid param, pstLedListCfgs : %p",
                           "SetLEDContentInfo new buffer fail, userID : %p");
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLEDAudioLevel(void *lpUserID, uint32_t *pdwAudioLevel)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetLEDAudioLevel", "GetLEDAudioLevel");
    if (MissingRecord(lpUserID, pdwAudioLevel, "QUELMAR_GetLEDAudioLevel. Invalid param, pdwAudioLevel : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.getLEDAudioLevel(pdwAudioLevel); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDAudioLevel(void *lpUserID, uint32_t dwAudioLevel)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetLEDAudioLevel", "SetLEDAudioLevel");
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.setLEDAudioLevel(dwAudioLevel); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOOutPutCfg", "GetIOOutPutCfg");
    if (MissingRecord(lpUserID, pstIOOutputInfo, "QUELMAR_GetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.getIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                           IOOutputInfo *pstIOOutputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOOutPutCfgInfo", "GetIOOutPutCfgInfo");
    if (MissingRecord(lpUserID, pstIOOutputInfo, "QUELMAR_GetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.getIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo)
{
    static const ExportTexts texts = {"QUELMAR_SetIOOutPutCfg. Invalid param, lpUserID : %p",
                                      "SetIOOutPutCfg. Not find the device userID : %p",
                                      "SetIOOutPutCfg fail, retcode : %d, userID : %p",
                                      "SetIOOutPutCfg start lpUserID:%p", "SetIOOutPutCfg end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    if (MissingRecord(lpUserID, pstIOOutputInfo, "QUELMAR_SetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.setIOOutPutCfg(ChannelOf(dwChannelID), pstIOOutputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfgInfo(void *lpUserID, IOOutputInfo *pstIOOutputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetIOOutPutCfgInfo", "SetIOOutPutCfgInfo");
    if (MissingRecord(lpUserID, pstIOOutputInfo, "QUELMAR_SetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.setIOOutPutCfg(ChannelOf(pstIOOutputInfo->ID), pstIOOutputInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOInPutCfg", "GetIOInPutCfg");
    if (MissingRecord(lpUserID, pstIOInputInfo, "QUELMAR_GetIOInPutCfg. Invalid param, pstIOInputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.getIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                          IOInputInfo *pstIOInputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOInPutCfgInfo", "GetIOInPutCfgInfo");
    if (MissingRecord(lpUserID, pstIOInputInfo, "QUELMAR_GetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.getIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetIOInPutCfg", "SetIOInPutCfg");
    if (MissingRecord(lpUserID, pstIOInputInfo, "QUELMAR_SetIOInPutCfg. Invalid param, pstIOInputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.setIOInPutCfg(ChannelOf(dwChannelID), pstIOInputInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfgInfo(void *lpUserID, IOInputInfo *pstIOInputInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetIOInPutCfgInfo", "SetIOInPutCfgInfo");
    if (MissingRecord(lpUserID, pstIOInputInfo, "QUELMAR_SetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.setIOInPutCfg(ChannelOf(pstIOInputInfo->ID), pstIOInputInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutAuto(void *lpUserID, IOOutputAutoInfo *pstIOOutputAutoInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_SetIOOutPutAuto", "SetIOOutPutAuto");
    if (MissingRecord(lpUserID, pstIOOutputAutoInfo,
                      "QUELMAR_SetIOOutPutAuto. Invalid param, pstIOOutputAutoInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.setIOOutPutAuto(pstIOOutputAutoInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutLock(void *lpUserID, IOOutputLockInfo *pstIOOutputLockInfo)
{
    // The start line also names the requested lock state, so the frame does not write it.
    static const ExportTexts texts = {"QUELMAR_SetIOOutPutLock. Invalid param, lpUserID : %p",
                                      "QUELMAR_SetIOOutPutLock. Not find the device userID : %p",
                                      "setIOOutPutLock fail, retcode : %d, userID : %p", nullptr,
                                      "setIOOutPutLock end lpUserID:%p", ERR_DEVICE_NOT_FOUND};
    if (MissingRecord(lpUserID, pstIOOutputLockInfo,
                      "QUELMAR_SetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p"))
        return 0;
    if (g_pSigleObject != nullptr && lpUserID != nullptr)
        WRITE_LOG(2, "setIOOutPutLock start lpUserID:%p udwLockStatus:%d", lpUserID,
                  static_cast<int>(pstIOOutputLockInfo->LockStatus));
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.setIOOutPutLock(pstIOOutputLockInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutLock(void *lpUserID, uint32_t dwChannelID,
                                                        IOOutputLockInfo *pstIOOutputLockInfo)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOOutPutLock", "GetIOOutPutLock");
    if (MissingRecord(lpUserID, pstIOOutputLockInfo,
                      "QUELMAR_GetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.getIOOutPutLock(ChannelOf(dwChannelID), pstIOOutputLockInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutValue(void *lpUserID, uint32_t dwChannelID, uint32_t *pdwValue)
{
    static const ExportTexts texts = PARK_TEXTS("QUELMAR_GetIOInPutValue", "GetIOInPutValue");
    if (MissingRecord(lpUserID, pdwValue, "QUELMAR_GetIOInPutValue. Invalid param, pdwValue : %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.getIOInPutValue(ChannelOf(dwChannelID), pdwValue); });
}

} // extern "C"
