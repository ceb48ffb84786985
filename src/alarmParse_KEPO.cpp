// The notification parsers: general alarms and resource events, vehicle passages with
// their pictures, gate alarms, each the mapping of a body's members onto the record the
// caller owns. They run on the listener's handler thread.
#include "src/alarmParse_KEPO.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/alarmParse_KEPO_json.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

struct AlarmTypeEntry {
    const char *pszName;
    int32_t nCode;
};

const AlarmTypeEntry ALARM_TYPES[] = {
    {"NetworkDisconnected", 805},  {"NetworkDisconnectedCleared", 806}, {"IPConflict", 803},
    {"DeviceOnline", 201},         {"DeviceOffline", 202},              {"BandwithChange", 801},
    {"VideoLossAlarmOn", 3},       {"VideoLossAlarmOff", 4},            {"MotionAlarmOn", 1},
    {"MotionAlarmOff", 2},         {"MaskImageAlarmOn", 5},             {"MaskImageAlarmOff", 6},
    {"IPCOnline", 205},            {"IPCOffline", 206},                 {"ChannelDeleted", 207},
    {"InputAlarmOn", 7},           {"InputAlarmOff", 8},                {"ParkInputIO", 9},
    {"AlarmSubTypeNotConfigured", 0}, {"DeviceFailure", 100001},        {"EmergencyAlarm", 100002},
};

const cJSON *Member(const cJSON *pObject, const char *pszName)
{
    return cJSON_GetObjectItem(pObject, pszName);
}

void parseVehicleInfoList(const cJSON *pList, uint32_t dwCount, VehicleInfoData *pstVehicleInfo)
{
    const cJSON *pEntry = dwCount > 0 ? cJSON_GetArrayItem(pList, 0) : nullptr;
    if (pEntry == nullptr)
        return;
    GetJsonString(pEntry, "Position", pstVehicleInfo->Position, sizeof(pstVehicleInfo->Position));
    GetJsonUInt32(pEntry, "TriggerType", pstVehicleInfo->TriggerType);
    const cJSON *pAttr = Member(pEntry, "VehicleAttributeInfo");
    if (pAttr != nullptr) {
        KepoVehicleAttribute &stAttr = pstVehicleInfo->VehicleAttributeInfo;
        GetJsonUInt32(pAttr, "Type", stAttr.Type);
        GetJsonUInt32(pAttr, "Color", stAttr.Color);
        GetJsonUInt32(pAttr, "SpeedUnit", stAttr.SpeedUnit);
        GetJsonUInt32(pAttr, "SpeedValue", stAttr.SpeedValue);
        GetJsonUInt32(pAttr, "SpeedType", stAttr.SpeedType);
        GetJsonUInt32(pAttr, "ImageDirection", stAttr.ImageDirection);
        GetJsonUInt32(pAttr, "DriveStatus", stAttr.DriveStatus);
        GetJsonString(pAttr, "VehicleBrand", stAttr.VehicleBrand, sizeof(stAttr.VehicleBrand));
    }
    const cJSON *pPlate = Member(pEntry, "PlateAttributeInfo");
    if (pPlate != nullptr) {
        KepoPlateAttribute &stPlate = pstVehicleInfo->PlateAttributeInfo;
        GetJsonString(pPlate, "PlateNo", stPlate.szPlateNo, sizeof(stPlate.szPlateNo));
        GetJsonUInt32(pPlate, "Color", stPlate.udwColor);
        GetJsonUInt32(pPlate, "Type", stPlate.udwType);
    }
}

void parseImage(const CNotificationJson &doc, const cJSON *pEntry, ImageInfo &stImage)
{
    GetJsonUInt32(pEntry, "Index", stImage.Index);
    GetJsonUInt32(pEntry, "Type", stImage.Type);
    GetJsonUInt32(pEntry, "Format", stImage.Format);
    GetJsonUInt32(pEntry, "Width", stImage.Width);
    GetJsonUInt32(pEntry, "Height", stImage.Height);
    GetJsonUInt32(pEntry, "CaptureTime", stImage.CaptureTime);
    // Size is what Data holds once decoded; the device's own "Size" cannot vouch for that.
    const cJSON *pData = Member(pEntry, "Data");
    if (cJSON_IsString(pData) && pData->valuestring != nullptr && pData->valuestring[0] != '\0') {
        const size_t nLen = doc.Length(pData);
        stImage.Data = DecodePicture(pData->valuestring, nLen, stImage.Size);
        if (stImage.Data == nullptr)
            WRITE_LOG(4, "Image data refused, Index : %u, text length : %zu", stImage.Index,
                      strlen(pData->valuestring));
    }
}

void parseStructureInfo(const CNotificationJson &doc, const cJSON *pStructure, VehicleInfoData *pstVehicleInfo)
{
    const cJSON *pObjInfo = Member(pStructure, "ObjInfo");
    if (pObjInfo != nullptr) {
        uint32_t dwVehicleNum = 0;
        GetJsonUInt32(pObjInfo, "VehicleNum", dwVehicleNum);
        const cJSON *pList = Member(pObjInfo, "VehicleInfoList");
        uint32_t dwCount = 0;
        if (pList != nullptr) {
            const uint32_t dwEntries = static_cast<uint32_t>(cJSON_GetArraySize(pList));
            dwCount = dwVehicleNum < dwEntries ? dwVehicleNum : dwEntries;
        }
        if (dwVehicleNum == 1) {
            memset(&pstVehicleInfo->VehicleAttributeInfo, 0, sizeof(pstVehicleInfo->VehicleAttributeInfo));
            memset(&pstVehicleInfo->PlateAttributeInfo, 0, sizeof(pstVehicleInfo->PlateAttributeInfo));
            parseVehicleInfoList(pList, dwCount, pstVehicleInfo);
        } else {
            WRITE_LOG(4, "pJsObjInfo, parse fail, vehicle Info Num:%d", static_cast<int>(dwCount));
        }
    }

    const cJSON *pImages = Member(pStructure, "ImageInfoList");
    if (pImages == nullptr)
        return;
    uint32_t dwImageNum = 0;
    GetJsonUInt32(pStructure, "ImageNum", dwImageNum);
    const uint32_t dwEntries = static_cast<uint32_t>(cJSON_GetArraySize(pImages));
    const uint32_t dwCount = dwImageNum < dwEntries ? dwImageNum : dwEntries;
    if (dwCount == 0) {
        WRITE_LOG(4, "pJsImageInfoList, parse fail, ImageInfoList Number:%d", 0);
        return;
    }
    ImageInfo *pstImages = static_cast<ImageInfo *>(calloc(dwCount, sizeof(ImageInfo)));
    if (pstImages == nullptr)
        return;   // no array: the record announces no pictures
    pstVehicleInfo->ImageInfoList = pstImages;
    pstVehicleInfo->udwImageNum = dwCount;
    const cJSON *pEntry = pImages->child;
    for (uint32_t i = 0; i < dwCount && pEntry != nullptr; ++i, pEntry = pEntry->next)
        parseImage(doc, pEntry, pstImages[i]);
}

} // namespace

int32_t getAlarmTypeCode(const char *pszAlarmType)
{
    if (pszAlarmType != nullptr) {
        for (const AlarmTypeEntry &entry : ALARM_TYPES) {
            if (strcmp(entry.pszName, pszAlarmType) == 0)
                return entry.nCode;
        }
    }
    return QUELMAR_ALARM_UNKNOWN;
}

int32_t ParseKEPOEventMsg(const char *pszBuf, KepoReportInfo *pstReportInfo, const LentRequest *pLent)
{
    if (pszBuf == nullptr || pstReportInfo == nullptr) {
        WRITE_LOG(4, "ParseKEPOEventMsg, param is null, Buf : %p, pstReportInfo : %p", static_cast<const void *>(pszBuf),
                  static_cast<void *>(pstReportInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CNotificationJson doc(pszBuf, pLent);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "ParseKEPOEventMsg, Failed to decode response message, Buf : %s", pszBuf);
        return QUELMAR_ERR_BAD_REPLY;
    }
    const cJSON *pAlarm = Member(doc.get(), "AlarmInfo");
    const cJSON *pResInfos = Member(doc.get(), "ResInfos");
    if (pAlarm != nullptr) {
        KepoAlarmInfo &stAlarm = pstReportInfo->stAlarmInfo;
        pstReportInfo->nReportType = QUELMAR_REPORT_ALARM;
        std::string strType;
        GetJsonStdString(pAlarm, "AlarmType", strType);
        stAlarm.nAlarmType = getAlarmTypeCode(strType.c_str());
        GetJsonInt64(pAlarm, "TimeStamp", stAlarm.TimeStamp);
        GetJsonInt32(pAlarm, "AlarmLevel", stAlarm.AlarmLevel);
        GetJsonInt32(pAlarm, "AlarmSeq", stAlarm.AlarmSeq);
        GetJsonInt32(pAlarm, "AlarmSrcID", stAlarm.AlarmSrcID);
        GetJsonString(pAlarm, "AlarmSrcName", stAlarm.AlarmSrcName, sizeof(stAlarm.AlarmSrcName));
        if (stAlarm.nAlarmType == QUELMAR_ALARM_PARK_INPUT_IO) {
            // An IO input names its channel in the hundreds and the input in the units.
            stAlarm.nChannelID = stAlarm.AlarmSrcID / 100;
            stAlarm.nSubIndex = stAlarm.AlarmSrcID % 100;
        } else {
            stAlarm.nChannelID = stAlarm.AlarmSrcID;
        }
        return 0;
    }
    if (pResInfos == nullptr)
        return QUELMAR_ERR_BAD_REPLY;

    KepoEventInfo &stEvent = pstReportInfo->stEventInfo;
    pstReportInfo->nReportType = QUELMAR_REPORT_RES_INFOS;
    const int32_t nNum = cJSON_GetArraySize(pResInfos);
    if (nNum == 0) {
        doc.close();
        WRITE_LOG(4, "ParseKEPOEventMsg, Event info list is empty, Buf : %s", pszBuf);
        return CODE_EMPTY_EVENT_LIST;
    }
    int32_t nKept = nNum;
    if (nNum > QUELMAR_RES_INFO_INLINE) {
        const int32_t nExtra = nNum - QUELMAR_RES_INFO_INLINE;
        WRITE_LOG(4, "ParseKEPOEventMsg, Event Num : %d, dwOutSize : %d", nNum, nExtra);
        stEvent.pstExtraResInfos = static_cast<KepoResInfo *>(calloc(static_cast<size_t>(nExtra), sizeof(KepoResInfo)));
        if (stEvent.pstExtraResInfos == nullptr)
            nKept = QUELMAR_RES_INFO_INLINE;   // announce only the entries the record holds
    }
    stEvent.Num = nKept;
    const cJSON *pEntry = pResInfos->child;
    for (int32_t i = 0; i < nKept && pEntry != nullptr; ++i, pEntry = pEntry->next) {
        KepoResInfo &stRes =
            i < QUELMAR_RES_INFO_INLINE ? stEvent.ResInfos[i] : stEvent.pstExtraResInfos[i - QUELMAR_RES_INFO_INLINE];
        GetJsonInt32(pEntry, "ResType", stRes.ResType);
        GetJsonInt32(pEntry, "ResID", stRes.ResID);
        GetJsonInt32(pEntry, "FirstSubResID", stRes.FirstSubResID);
        GetJsonInt32(pEntry, "SecondSubResID", stRes.SecondSubResID);
    }
    GetJsonInt32(doc.get(), "Action", stEvent.Action);
    return 0;
}

int32_t parseVehicleInfoData(const char *pszBuf, VehicleInfoData *pstVehicleInfo, const LentRequest *pLent)
{
    if (pszBuf == nullptr) {
        WRITE_LOG(4, "parseVehicleInfoData. Invalid param, pszBuf : %p", static_cast<const void *>(pszBuf));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    if (pstVehicleInfo == nullptr) {
        WRITE_LOG(4, "parseVehicleInfoData. Invalid param, pstVehicleInfo : %p", static_cast<void *>(pstVehicleInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CNotificationJson doc(pszBuf, pLent);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "Parse struct response msg fail, return buf : %s", pszBuf);
        return QUELMAR_ERR_GENERAL;
    }
    GetJsonString(doc.get(), "Reference", pstVehicleInfo->Reference, sizeof(pstVehicleInfo->Reference));
    GetJsonString(doc.get(), "DeviceID", pstVehicleInfo->DeviceID, sizeof(pstVehicleInfo->DeviceID));
    GetJsonUInt32(doc.get(), "TimeStamp", pstVehicleInfo->TimeStamp);
    GetJsonUInt32(doc.get(), "NotificationType", pstVehicleInfo->NotificationType);
    const cJSON *pStructure = Member(doc.get(), "StructureInfo");
    if (pStructure == nullptr) {
        WRITE_LOG(4, "Structure Data Info parse fail");
        return 0;
    }
    parseStructureInfo(doc, pStructure, pstVehicleInfo);
    return 0;
}

int32_t parseGateAlarmInfo(const char *pszBuf, GateAlarmInfo *pstAlarmInfo, const LentRequest *pLent)
{
    if (pszBuf == nullptr) {
        WRITE_LOG(4, "parseGateAlarmInfo. Invalid param, pszBuf : %p", static_cast<const void *>(pszBuf));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    if (pstAlarmInfo == nullptr) {
        WRITE_LOG(4, "parseGateAlarmInfo. Invalid param, pstAlarmInfo : %p", static_cast<void *>(pstAlarmInfo));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CNotificationJson doc(pszBuf, pLent);
    if (doc.get() == nullptr) {
        WRITE_LOG(4, "Parse struct response msg fail, return buf : %s", pszBuf);
        return QUELMAR_ERR_GENERAL;
    }
    GetJsonString(doc.get(), "CameraID", pstAlarmInfo->CameraID, sizeof(pstAlarmInfo->CameraID));
    // All of "YYYY-MM-DD hh:mm:ss" fits the field with its terminator.
    GetJsonString(doc.get(), "CurrentTime", pstAlarmInfo->CurrentTime, sizeof(pstAlarmInfo->CurrentTime));
    GetJsonUInt32(doc.get(), "EventType", pstAlarmInfo->EventType);
    return 0;
}

void freeReportInfo(KepoReportInfo &stReportInfo)
{
    free(stReportInfo.stEventInfo.pstExtraResInfos);
    stReportInfo.stEventInfo.pstExtraResInfos = nullptr;
}

void freeVehicleInfo(VehicleInfoData &stVehicleInfo)
{
    if (stVehicleInfo.ImageInfoList != nullptr) {
        for (uint32_t i = 0; i < stVehicleInfo.udwImageNum; ++i)
            ReleasePicture(stVehicleInfo.ImageInfoList[i].Data);
    }
    free(stVehicleInfo.ImageInfoList);
    stVehicleInfo.ImageInfoList = nullptr;
    stVehicleInfo.udwImageNum = 0;
}

} // namespace ns_Marobi
