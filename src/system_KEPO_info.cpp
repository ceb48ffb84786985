// The system area's device-information request: the device's identity, versions and build
// date read into the host's record, with the device type mapped to the library's codes.
#include "src/system_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char DEVICE_INFO_PATH[] = "/KEPO/V1.0/System/DeviceInfo";

int32_t MapDeviceType(int32_t nCode, int32_t nCurrent)
{
    switch (nCode) {
    case 4:
        return 103;
    case 0:
        return 1;
    case 1:
        return 101;
    case 3:
        return 501;
    default:
        return nCurrent;
    }
}

} // namespace

int32_t CKepoSystem::getDeviceInfo(DeviceInfo *pstDeviceInfo)
{
    static constexpr KepoRequest DEVICE_INFO = {KepoMethod::Get, DEVICE_INFO_PATH,
        UrlText("Http Get Device Info fail, url: %s"), UrlText("Http Get VMS Device Info fail, url: %s"),
        "Analysis Responce fail, retcode : %d, url : %s, response : %s"};
    if (pstDeviceInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    int32_t nRet = restCall(DEVICE_INFO, DEVICE_INFO.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != 0)
        return info.bExchangeFailed ? QUELMAR_ERR_DEVICE_INFO : nRet;

    const cJSON *pData = reply.pData;
    GetJsonInt32(pData, "ID", pstDeviceInfo->ID);
    GetJsonString(pData, "DeviceName", pstDeviceInfo->DeviceName, sizeof(pstDeviceInfo->DeviceName));
    int32_t nDeviceType = info.stLogin.nDeviceType;
    int32_t nCode = 0;
    if (GetJsonInt32(pData, "DeviceType", nCode) == 0)
        nDeviceType = MapDeviceType(nCode, nDeviceType);
    pstDeviceInfo->DeviceType = nDeviceType;
    GetJsonInt32(pData, "DeviceCode", pstDeviceInfo->DeviceCode);
    GetJsonString(pData, "DeviceModel", pstDeviceInfo->DeviceModel, sizeof(pstDeviceInfo->DeviceModel));
    GetJsonString(pData, "SerialNumber", pstDeviceInfo->SerialNumber, sizeof(pstDeviceInfo->SerialNumber));
    GetJsonString(pData, "VIIDVersion", pstDeviceInfo->VIIDVersion, sizeof(pstDeviceInfo->VIIDVersion));
    GetJsonInt32(pData, "CurrentLang", pstDeviceInfo->CurrentLang);
    GetJsonString(pData, "SoftwareVersion", pstDeviceInfo->SoftwareVersion, sizeof(pstDeviceInfo->SoftwareVersion));
    GetJsonString(pData, "FirmwareVersion", pstDeviceInfo->FirmwareVersion, sizeof(pstDeviceInfo->FirmwareVersion));
    GetJsonString(pData, "HardewareID", pstDeviceInfo->HardewareID, sizeof(pstDeviceInfo->HardewareID));
    GetJsonString(pData, "Manufacturer", pstDeviceInfo->Manufacturer, sizeof(pstDeviceInfo->Manufacturer));
    GetJsonString(pData, "UbootVersion", pstDeviceInfo->UbootVersion, sizeof(pstDeviceInfo->UbootVersion));
    const cJSON *pDate = cJSON_GetObjectItem(pData, "BuildDate");
    if (pDate != nullptr && cJSON_IsObject(pDate)) {
        GetJsonInt32(pDate, "Year", pstDeviceInfo->BuildDate.Year);
        GetJsonInt32(pDate, "Month", pstDeviceInfo->BuildDate.Month);
        GetJsonInt32(pDate, "Day", pstDeviceInfo->BuildDate.Day);
        GetJsonInt32(pDate, "Hour", pstDeviceInfo->BuildDate.Hour);
        GetJsonInt32(pDate, "Minute", pstDeviceInfo->BuildDate.Minute);
    }
    return CODE_OK;
}

} // namespace ns_Marobi
