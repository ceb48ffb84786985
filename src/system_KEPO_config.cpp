// The system area's configuration and maintenance requests: clock and device ID, network
// interface, lamp, PTZ command, reboot, firmware upgrade announcement, upload and status.
#include "src/system_KEPO.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char TIME_PATH[] = "/KEPO/V1.0/System/TimePrivate";
const char DEVICE_ID_PATH[] = "/KEPO/V1.0/System/DeviceLocationInfo";
const char NETWORK_PATH[] = "/KEPO/V1.0/Network/Interfaces/1";
const char UPLOAD_PATH[] = "/KEPO/V1.0/System/UploadFirmware";
const char UPLOAD_TASK_QUERY[] = "?UpgradeTaskID=";

constexpr KepoRequest GET_TIME = {KepoMethod::Get, TIME_PATH,
    CodeUrlText("Http Get getSystemTimeCfg fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_TIME = {KepoMethod::Put, TIME_PATH,
    CodeUrlText("HTTP PUT system time fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_DEVICE_ID = {KepoMethod::Get, DEVICE_ID_PATH,
    CodeUrlText("Http getDeviceIDInfo fail, retcode: %d, url: %s"),
    CodeUrlText("Http Get getDeviceIDInfo fail, retcode: %d, url: %s"),
    KEPO_PARSE_FAIL};
constexpr KepoRequest SET_DEVICE_ID = {KepoMethod::Put, DEVICE_ID_PATH,
    CodeUrlText("HTTP PUT setDeviceIDInfo fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_NETWORK = {KepoMethod::Get, NETWORK_PATH,
    CodeUrlText("Http get Network config fail, retcode: %d, url: %s"),
    CodeUrlText("Http get getNetwork config fail, retcode: %d, url: %s"),
    KEPO_PARSE_FAIL};
constexpr KepoRequest SET_NETWORK = {KepoMethod::Put, NETWORK_PATH,
    CodeUrlText("HTTP PUT ModifyNetWorkConfig Alarm fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest LAMP = {KepoMethod::Put, "/KEPO/V1.1/Channels/0/Image/LampCtrl/Video",
    CodeUrlText("HTTP PUT Lamp Content fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest ZOOM_FOCUS = {KepoMethod::Put, "/KEPO/V1.0/Channel/0/PTZ/PTZCtrl",
    UrlText("Http Put ctrlZoomFocus fail, url : %s"), {},
    "ctrlZoomFocus, Parse response fail, retcode : %d, url : %s, response : %s"};
constexpr KepoRequest REBOOT = {KepoMethod::PutNoBody, "/KEPO/V1.0/System/Reboot",
    UrlText("Http reboot fail,url : %s"), {}, "reboot, Parse response fail, retcode : %d, url : %s, response : %s"};
constexpr KepoRequest UPGRADE = {KepoMethod::Put, "/KEPO/V1.0/System/Upgrade",
    CodeUrlText("Http update device fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest UPLOAD = {KepoMethod::Post, UPLOAD_PATH,
    CodeUrlText("Http post upgrade firmware by task num fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest UPDATE_STATUS = {KepoMethod::Get, "/KEPO/V1.0/System/UpdateStatus",
    CodeUrlText("Http uploadDevStatus fail, retcode: %d, url: %s"),
    CodeUrlText("Http Get uploadDevStatus fail, retcode: %d, url: %s"),
    KEPO_PARSE_FAIL};

constexpr size_t NETWORK_LIST_MAX = 8;
constexpr size_t NETWORK_TEXT_LEN = 64;
constexpr size_t URL_MAX = 1023;   // paths and URLs of these requests

// The lamp body's fixed parts: one lamp of type 1, four properties of which the first
// carries the level.
constexpr int LAMP_TYPE = 1;
constexpr int LAMP_NUM = 1;
constexpr int LAMP_PROPERTIES = 4;

const char *const TIME_FIELDS[] = {"Year", "Month", "MonthDay", "Hour", "Minute", "Second"};

int32_t *TimeField(SystemTimeInfo &st, size_t nIndex)
{
    int32_t *fields[] = {&st.Year, &st.Month, &st.MonthDay, &st.Hour, &st.Minute, &st.Second};
    return fields[nIndex];
}

size_t ListCount(const cJSON *pArray)
{
    const int n = cJSON_GetArraySize(pArray);
    return n > 0 ? std::min(static_cast<size_t>(n), NETWORK_LIST_MAX) : 0;
}

// "IPV4" and its "AddressList" into the record; false (with its log line) for a missing one.
bool ReadIPv4(const cJSON *pData, NetworkIPv4Info &st, const KepoCall &info)
{
    const cJSON *pIPv4 = cJSON_GetObjectItem(pData, "IPV4");
    if (pIPv4 == nullptr) {
        WRITE_LOG(4, "IPV4 All Info is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return false;
    }
    GetJsonUInt32(pIPv4, "IPGetType", st.IPGetType);
    const cJSON *pPPPoE = cJSON_GetObjectItem(pIPv4, "PPPoE");
    if (pPPPoE != nullptr)
        GetJsonString(pPPPoE, "LoginName", st.PPPoE.LoginName, sizeof(st.PPPoE.LoginName));
    GetJsonUInt32(pIPv4, "AddressNum", st.AddressNum);
    const cJSON *pList = cJSON_GetObjectItem(pIPv4, "AddressList");
    if (pList == nullptr) {
        WRITE_LOG(4, "IPV4 Info is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return false;
    }
    st.AddressNum = static_cast<uint32_t>(ListCount(pList));
    for (uint32_t i = 0; i < st.AddressNum; ++i) {
        const cJSON *pEntry = cJSON_GetArrayItem(pList, static_cast<int>(i));
        NetworkIPv4Address &addr = st.AddressList[i];
        GetJsonString(pEntry, "Address", addr.Address, sizeof(addr.Address));
        GetJsonString(pEntry, "Netmask", addr.Netmask, sizeof(addr.Netmask));
        GetJsonString(pEntry, "Gateway", addr.Gateway, sizeof(addr.Gateway));
    }
    return true;
}

bool ReadIPv6(const cJSON *pData, NetworkIPv6Info &st, const KepoCall &info)
{
    const cJSON *pIPv6 = cJSON_GetObjectItem(pData, "IPV6");
    if (pIPv6 == nullptr) {
        WRITE_LOG(4, "IPV6 All Info is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return false;
    }
    GetJsonUInt32(pIPv6, "IPGetType", st.IPGetType);
    GetJsonUInt32(pIPv6, "AddressNum", st.AddressNum);
    const cJSON *pList = cJSON_GetObjectItem(pIPv6, "AddressList");
    if (pList == nullptr) {
        WRITE_LOG(4, "IPV6 Info is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return false;
    }
    st.AddressNum = static_cast<uint32_t>(ListCount(pList));
    for (uint32_t i = 0; i < st.AddressNum; ++i) {
        const cJSON *pEntry = cJSON_GetArrayItem(pList, static_cast<int>(i));
        NetworkIPv6Address &addr = st.AddressList[i];
        GetJsonUInt32(pEntry, "PrefixLenth", addr.PrefixLenth);
        GetJsonString(pEntry, "Address", addr.Address, sizeof(addr.Address));
        GetJsonString(pEntry, "Gateway", addr.Gateway, sizeof(addr.Gateway));
    }
    return true;
}

// Only entry 0 of each list goes out; the counts are the record's, whatever the lists hold.
cJSON *NetworkBody(const NetworkConfigInfo &st)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "ID", st.ID);
    AddText(pRoot, "Name", st.Name, sizeof(st.Name));
    AddText(pRoot, "MAC", st.MAC, sizeof(st.MAC));
    cJSON_AddNumberToObject(pRoot, "MTU", st.MTU);
    cJSON_AddNumberToObject(pRoot, "NegotiationMode", st.NegotiationMode);

    cJSON *pIPv4 = cJSON_AddObjectToObject(pRoot, "IPv4");
    cJSON_AddNumberToObject(pIPv4, "IPGetType", st.IPv4.IPGetType);
    cJSON *pPPPoE = cJSON_AddObjectToObject(pIPv4, "PPPoE");
    AddText(pPPPoE, "LoginName", st.IPv4.PPPoE.LoginName, sizeof(st.IPv4.PPPoE.LoginName));
    cJSON_AddNumberToObject(pIPv4, "AddressNum", st.IPv4.AddressNum);
    cJSON *pEntry4 = cJSON_CreateObject();
    const NetworkIPv4Address &addr4 = st.IPv4.AddressList[0];
    AddText(pEntry4, "Address", addr4.Address, NETWORK_TEXT_LEN);
    AddText(pEntry4, "Netmask", addr4.Netmask, NETWORK_TEXT_LEN);
    AddText(pEntry4, "Gateway", addr4.Gateway, NETWORK_TEXT_LEN);
    cJSON_AddItemToArray(cJSON_AddArrayToObject(pIPv4, "AddressList"), pEntry4);

    cJSON *pIPv6 = cJSON_AddObjectToObject(pRoot, "IPv6");
    cJSON_AddNumberToObject(pIPv6, "IPGetType", st.IPv6.IPGetType);
    cJSON_AddNumberToObject(pIPv6, "AddressNum", st.IPv6.AddressNum);
    cJSON *pEntry6 = cJSON_CreateObject();
    const NetworkIPv6Address &addr6 = st.IPv6.AddressList[0];
    cJSON_AddNumberToObject(pEntry6, "PrefixLenth", addr6.PrefixLenth);
    AddText(pEntry6, "Address", addr6.Address, NETWORK_TEXT_LEN);
    AddText(pEntry6, "Gateway", addr6.Gateway, NETWORK_TEXT_LEN);
    cJSON_AddItemToArray(cJSON_AddArrayToObject(pIPv6, "AddressList"), pEntry6);
    return pRoot;
}

cJSON *LampBody(const LampCtrlInfo &st)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Enable", st.Enable);
    cJSON_AddNumberToObject(pRoot, "Type", LAMP_TYPE);
    cJSON_AddNumberToObject(pRoot, "Mode", st.Mode);
    cJSON_AddNumberToObject(pRoot, "Num", LAMP_NUM);
    cJSON *pLamp = cJSON_CreateObject();
    cJSON_AddNumberToObject(pLamp, "Type", LAMP_TYPE);
    cJSON_AddNumberToObject(pLamp, "Num", LAMP_NUM);
    cJSON *pProperties = cJSON_AddArrayToObject(pLamp, "PropertyList");
    for (int i = 0; i < LAMP_PROPERTIES; ++i) {
        cJSON *pProperty = cJSON_CreateObject();
        cJSON_AddNumberToObject(pProperty, "Index", i);
        cJSON_AddNumberToObject(pProperty, "Property", i);
        cJSON_AddNumberToObject(pProperty, "Level", i == 0 ? st.Level : 0);
        cJSON_AddItemToArray(pProperties, pProperty);
    }
    cJSON_AddItemToArray(cJSON_AddArrayToObject(pRoot, "LampList"), pLamp);
    return pRoot;
}

} // namespace

std::string CKepoSystem::uploadFirmwareUri(const std::string &strTaskId)
{
    if (strTaskId.empty())
        return UPLOAD_PATH;
    return std::string(UPLOAD_PATH) + UPLOAD_TASK_QUERY + PercentEncode(strTaskId);
}

int32_t FillDeviceIDInfo(const char *pszDeviceID, DeviceIDInfo &stInfo)
{
    memset(&stInfo, 0, sizeof(stInfo));
    if (pszDeviceID == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    const size_t nLen = strnlen(pszDeviceID, sizeof(stInfo.DeviceID));
    if (nLen == sizeof(stInfo.DeviceID)) {
        WRITE_LOG(4, "SetDeviceID. Device ID too long, at most %d characters", static_cast<int>(nLen - 1));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    memcpy(stInfo.DeviceID, pszDeviceID, nLen + 1);
    return CODE_OK;
}

void CopyTaskId(const std::string &strTaskId, char *pszTaskNo)
{
    if (strTaskId.empty() || pszTaskNo == nullptr)
        return;
    const size_t nLen = std::min(strTaskId.size(), static_cast<size_t>(QUELMAR_TASK_ID_LEN - 1));
    if (nLen < strTaskId.size())
        WRITE_LOG(4, "UpgradeDevice. Task ID cut to %d characters, length : %d", static_cast<int>(nLen),
                  static_cast<int>(strTaskId.size()));
    memcpy(pszTaskNo, strTaskId.data(), nLen);
    pszTaskNo[nLen] = '\0';
}

int32_t CKepoSystem::getSystemTimeCfg(SystemTimeInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    const int32_t nRet = restCall(GET_TIME, GET_TIME.pszPath, KepoTransfer::text(nullptr), reply);
    if (nRet != CODE_OK)
        return nRet;
    GetJsonInt32(reply.pData, "TimeZone", pstInfo->TimeZone);
    const cJSON *pLocal = cJSON_GetObjectItem(reply.pData, "LocalTime");
    if (pLocal != nullptr) {
        for (size_t i = 0; i < sizeof(TIME_FIELDS) / sizeof(TIME_FIELDS[0]); ++i)
            GetJsonInt32(pLocal, TIME_FIELDS[i], *TimeField(*pstInfo, i));
    }
    return CODE_OK;
}

int32_t CKepoSystem::setSystemTimeCfg(const SystemTimeInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    SystemTimeInfo st = *pstInfo;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "TimeZone", st.TimeZone);
    cJSON *pLocal = cJSON_AddObjectToObject(pRoot, "LocalTime");
    for (size_t i = 0; i < sizeof(TIME_FIELDS) / sizeof(TIME_FIELDS[0]); ++i)
        cJSON_AddNumberToObject(pLocal, TIME_FIELDS[i], *TimeField(st, i));
    return sendBody(SET_TIME, SET_TIME.pszPath, pRoot, true);
}

int32_t CKepoSystem::getDeviceIDInfo(DeviceIDInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    const int32_t nRet = restCall(GET_DEVICE_ID, GET_DEVICE_ID.pszPath, KepoTransfer::text(nullptr), reply);
    if (nRet != CODE_OK)
        return nRet;
    // The host's buffer holds 32 bytes: the text is read no longer than that.
    GetJsonString(reply.pData, "DeviceID", pstInfo->DeviceID, QUELMAR_CAMERA_ID_LEN);
    return CODE_OK;
}

int32_t CKepoSystem::setDeviceIDInfo(const DeviceIDInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    AddText(pRoot, "DeviceID", pstInfo->DeviceID, sizeof(pstInfo->DeviceID));
    return sendBody(SET_DEVICE_ID, SET_DEVICE_ID.pszPath, pRoot, true);
}

int32_t CKepoSystem::getNetworkConfig(NetworkConfigInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = restCall(GET_NETWORK, GET_NETWORK.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != CODE_OK)
        return nRet;
    const cJSON *pData = reply.pData;
    GetJsonUInt32(pData, "ID", pstInfo->ID);
    GetJsonString(pData, "Name", pstInfo->Name, sizeof(pstInfo->Name));
    GetJsonString(pData, "MAC", pstInfo->MAC, sizeof(pstInfo->MAC));
    GetJsonUInt32(pData, "MTU", pstInfo->MTU);
    GetJsonUInt32(pData, "NegotiationMode", pstInfo->NegotiationMode);
    if (!ReadIPv4(pData, pstInfo->IPv4, info) || !ReadIPv6(pData, pstInfo->IPv6, info))
        return QUELMAR_ERR_GENERAL;
    return CODE_OK;
}

int32_t CKepoSystem::ModifyNetWorkConfig(const NetworkConfigInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    const int32_t nRet = sendBody(SET_NETWORK, SET_NETWORK.pszPath, NetworkBody(*pstInfo));
    if (nRet == CODE_OK)
        WRITE_LOG(4, "ModifyNetWorkConfig succeed");
    return nRet;
}

int32_t CKepoSystem::lampCtrl(const LampCtrlInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    const int32_t nRet = sendBody(LAMP, LAMP.pszPath, LampBody(*pstInfo));
    if (nRet == CODE_OK)
        WRITE_LOG(4, "Lamp Ctrl succeed");
    return nRet;
}

int32_t CKepoSystem::ctrlZoomFocus(int32_t nCommand)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "PTZCmd", nCommand);
    for (const char *pszName : {"ContinueTime", "Para1", "Para2", "Para3"})
        cJSON_AddNumberToObject(pRoot, pszName, 0);
    return sendBody(ZOOM_FOCUS, ZOOM_FOCUS.pszPath, pRoot, true);
}

int32_t CKepoSystem::reboot()
{
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = restCall(REBOOT, REBOOT.pszPath, KepoTransfer::text(nullptr), reply, &info);
    // A device going down may close the connection before it answers.
    if (nRet != CODE_OK && info.bExchangeFailed)
        return QUELMAR_ERR_NO_REPLY;
    return nRet;
}

int32_t CKepoSystem::upgradeDevice(int32_t nType, std::string &strTaskId)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "UpgradeType", nType);
    const std::string strBody = PrintUnformatted(pRoot);
    KepoReply reply;
    strTaskId.clear();
    const int32_t nRet = restCall(UPGRADE, UPGRADE.pszPath, KepoTransfer::text(&strBody), reply);
    if (nRet != CODE_OK)
        return nRet;
    GetJsonStdString(reply.pData, "UpgradeTaskID", strTaskId);
    return CODE_OK;
}

int32_t CKepoSystem::uploadDevFirmware(const std::string &strPath, const std::string &strTaskId)
{
    // A cut query could name another task, so a task ID that does not fit is refused.
    const std::string strUri = uploadFirmwareUri(strTaskId);
    if (formatUrl(getLoginInfo(), "").size() + strUri.size() > URL_MAX) {
        WRITE_LOG(4, "uploadDevFirmware. Task ID does not fit the URL, length : %d",
                  static_cast<int>(strTaskId.size()));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    // The transfer refuses a file it cannot open before sending; the envelope decides the
    // rest, so a read error (which ends the transfer without a reply) or a device that
    // refuses the firmware fails the upload.
    KepoReply reply;
    return restCall(UPLOAD, strUri, KepoTransfer::upload(strPath.c_str()), reply);
}

int32_t CKepoSystem::uploadDevStatus(int32_t *piStatus)
{
    if (piStatus == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    const int32_t nRet = restCall(UPDATE_STATUS, UPDATE_STATUS.pszPath, KepoTransfer::text(nullptr), reply);
    if (nRet != CODE_OK)
        return nRet;
    GetJsonInt32(reply.pData, "UpdateStatus", *piStatus);
    return CODE_OK;
}

} // namespace ns_Marobi
