// Event subscription (subscribe, renew, cancel) and the device-information request.
#include "src/system_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char SUBSCRIPTION_PATH[] = "/KEPO/V1.0/System/Event/Subscription";
const char DEVICE_INFO_PATH[] = "/KEPO/V1.0/System/DeviceInfo";
constexpr int SUBSCRIPTION_DURATION = 3600;
constexpr int SUBSCRIPTION_TYPE = 65535;

std::string SubscriptionUri(uint32_t dwId)
{
    char szUri[512];
    snprintf(szUri, sizeof(szUri), "%s/%u", SUBSCRIPTION_PATH, dwId);
    return szUri;
}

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

int32_t CKepoSystem::Subscribe(uint32_t dwListenerPort)
{
    static constexpr KepoRequest SUBSCRIBE = {KepoMethod::Post, SUBSCRIPTION_PATH,
        UrlText("Subscribe, Http Post subscribe fail,url : %s"), {},
        "Subscribe, Parse response fail, retcode : %d, url : %s, response : %s"};
    const KepoLoginInfo stLogin = getLoginInfo();
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "AddressType", 0);
    cJSON_AddStringToObject(pRoot, "IPAddress", stLogin.strLocalIp.c_str());
    cJSON_AddNumberToObject(pRoot, "Port", dwListenerPort);
    cJSON_AddNumberToObject(pRoot, "Duration", SUBSCRIPTION_DURATION);
    cJSON_AddNumberToObject(pRoot, "Type", SUBSCRIPTION_TYPE);
    const std::string strBody = PrintFormatted(pRoot);
    KepoReply reply;
    int32_t nRet = restCall(SUBSCRIBE, SUBSCRIBE.pszPath, KepoTransfer::text(&strBody), reply);
    if (nRet != 0)
        return nRet;
    int32_t nId = 0;
    if (GetJsonInt32(reply.pData, "ID", nId) == 0)
        m_dwSubscriptionId.store(static_cast<uint32_t>(nId));
    return CODE_OK;
}

int32_t CKepoSystem::reNew()
{
    static constexpr KepoRequest RENEW = {KepoMethod::Put, nullptr, UrlText("Http Put set reNew fail,url : %s"), {},
                                          "reNew, Parse response fail, retcode : %d, url : %s, response : %s"};
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Duration", SUBSCRIPTION_DURATION);
    return sendBody(RENEW, SubscriptionUri(m_dwSubscriptionId.load()), pRoot, true);
}

int32_t CKepoSystem::UnSubscribe()
{
    static constexpr KepoRequest UNSUBSCRIBE = {KepoMethod::Delete, nullptr,
        UrlText("UnSubscribe, Http delete unsubscribe fail,url : %s."), {},
        "UnSubscribe, Parse response fail, retcode : %d, url : %s, response : %s"};
    static const std::string s_strBlank = " ";
    KepoReply reply;
    return restCall(UNSUBSCRIBE, SubscriptionUri(m_dwSubscriptionId.load()), KepoTransfer::text(&s_strBlank), reply);
}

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
