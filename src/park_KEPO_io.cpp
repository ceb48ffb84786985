// The parking area's IO switch requests: output and input settings by channel, an output's
// automatic return and its lock, and the level of one input read from the status list.
#include "src/park_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

constexpr KepoRequest GET_OUTPUT = {KepoMethod::Get, "/KEPO/V1.0/IO/OutputSwitches/%d/BasicInfos",
    CodeUrlText("HTTP GET getIOOutPutStatus fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  getIOOutPutStatus fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest SET_OUTPUT = {KepoMethod::Put, "/KEPO/V1.0/IO/OutputSwitches/%d/BasicInfos",
    CodeUrlText("HTTP PUT setIOOutPutStatus fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_INPUT = {KepoMethod::Get, "/KEPO/V1.0/IO/InputSwitches/%d/BasicInfos",
    CodeUrlText("HTTP GET getIOInPutStatus fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  getIOInPutStatus fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest SET_INPUT = {KepoMethod::Put, "/KEPO/V1.0/IO/InputSwitches/%d/BasicInfos",
    CodeUrlText("HTTP PUT setIOInPutStatus fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest OUTPUT_AUTO = {KepoMethod::Put, "/KEPO/V1.0/IO/OutputSwitches/%d/PutAuto",
    CodeUrlText("HTTP PUT setIOOutPutAuto fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_OUTPUT_LOCK = {KepoMethod::Put, "/KEPO/V1.0/IO/OutputSwitches/%d/LockStatus",
    CodeUrlText("HTTP PUT setIOOutPutLock fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_OUTPUT_LOCK = {KepoMethod::Get, "/KEPO/V1.0/IO/OutputSwitches/%d/LockStatus",
    CodeUrlText("HTTP GET getIOOutPutLock fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  getIOOutPutLock fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest INPUT_VALUE = {KepoMethod::Get, "/KEPO/V1.0/IO/InputSwitches/Status",
    CodeUrlText("HTTP GET getIOInPutValue fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};

std::string ChannelUri(const KepoRequest &req, int32_t nChannel)
{
    char szUri[256];
    snprintf(szUri, sizeof(szUri), req.pszPath, static_cast<int>(nChannel));
    return szUri;
}

} // namespace

int32_t CKepoPark::getIOOutPutStatus(int32_t nChannel, IOOutputInfo *pstInfo)
{
    KepoReply reply;
    int32_t nRet = restCall(GET_OUTPUT, ChannelUri(GET_OUTPUT, nChannel), KepoTransfer::text(nullptr), reply);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "ID", pstInfo->ID);
    GetJsonString(reply.pData, "Name", pstInfo->Name, sizeof(pstInfo->Name));
    GetJsonUInt32(reply.pData, "RunMode", pstInfo->RunMode);
    GetJsonInt32(reply.pData, "Duration", pstInfo->Duration);
    GetJsonUInt32(reply.pData, "RelayMode", pstInfo->RelayMode);
    return CODE_OK;
}

int32_t CKepoPark::setIOOutPutStatus(int32_t nChannel, const IOOutputInfo *pstInfo)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "ID", pstInfo->ID);
    AddText(pRoot, "Name", pstInfo->Name, sizeof(pstInfo->Name));
    AddUInt(pRoot, "RunMode", pstInfo->RunMode);
    AddInt(pRoot, "Duration", pstInfo->Duration);
    AddUInt(pRoot, "RelayMode", pstInfo->RelayMode);
    return sendBody(SET_OUTPUT, ChannelUri(SET_OUTPUT, nChannel), pRoot);
}

int32_t CKepoPark::getIOInPutStatus(int32_t nChannel, IOInputInfo *pstInfo)
{
    KepoReply reply;
    int32_t nRet = restCall(GET_INPUT, ChannelUri(GET_INPUT, nChannel), KepoTransfer::text(nullptr), reply);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "ID", pstInfo->ID);
    GetJsonString(reply.pData, "Name", pstInfo->Name, sizeof(pstInfo->Name));
    GetJsonUInt32(reply.pData, "RunMode", pstInfo->RunMode);
    ReadBool(reply.pData, "Enabled", pstInfo->Enabled);
    return CODE_OK;
}

int32_t CKepoPark::setIOInPutStatus(int32_t nChannel, const IOInputInfo *pstInfo)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "ID", pstInfo->ID);
    AddText(pRoot, "Name", pstInfo->Name, sizeof(pstInfo->Name));
    cJSON_AddStringToObject(pRoot, "GBID", "");
    AddUInt(pRoot, "RunMode", pstInfo->RunMode);
    AddInt(pRoot, "Enabled", pstInfo->Enabled);
    return sendBody(SET_INPUT, ChannelUri(SET_INPUT, nChannel), pRoot);
}

int32_t CKepoPark::setIOOutPutAuto(const IOOutputAutoInfo *pstInfo)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "ID", pstInfo->ID);
    AddUInt(pRoot, "Duration", pstInfo->Duration);
    return sendBody(OUTPUT_AUTO, ChannelUri(OUTPUT_AUTO, static_cast<int32_t>(pstInfo->ID)), pRoot);
}

int32_t CKepoPark::setIOOutPutLock(const IOOutputLockInfo *pstInfo)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "ID", pstInfo->ID);
    AddUInt(pRoot, "LockStatus", pstInfo->LockStatus);
    return sendBody(SET_OUTPUT_LOCK, ChannelUri(SET_OUTPUT_LOCK, static_cast<int32_t>(pstInfo->ID)), pRoot);
}

int32_t CKepoPark::getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo)
{
    KepoReply reply;
    int32_t nRet = restCall(GET_OUTPUT_LOCK, ChannelUri(GET_OUTPUT_LOCK, nChannel), KepoTransfer::text(nullptr), reply);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "ID", pstInfo->ID);
    GetJsonUInt32(reply.pData, "LockStatus", pstInfo->LockStatus);
    return CODE_OK;
}

int32_t CKepoPark::getIOInPutValue(int32_t nChannel, uint32_t *pdwValue)
{
    KepoReply reply;
    KepoCall info;
    int32_t nRet = restCall(INPUT_VALUE, INPUT_VALUE.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != 0)
        return nRet;
    const cJSON *pStatuses = cJSON_GetObjectItem(reply.pData, "Statuses");
    if (pStatuses == nullptr) {
        WRITE_LOG(4, "Statuses List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    // "Nums" is not needed: the entries are walked as they come and the first match wins.
    for (const cJSON *pEntry = FirstEntry(pStatuses); pEntry != nullptr; pEntry = pEntry->next) {
        int32_t nId = 0;
        int32_t nStatus = 0;
        GetJsonInt32(pEntry, "ID", nId);
        GetJsonInt32(pEntry, "Status", nStatus);
        if (nId == nChannel) {
            *pdwValue = static_cast<uint32_t>(nStatus);
            return CODE_OK;
        }
    }
    WRITE_LOG(4, "getIOInPutValue fail, dwChannelID : %d", static_cast<int>(nChannel));
    return QUELMAR_ERR_GENERAL;
}

} // namespace ns_Marobi
