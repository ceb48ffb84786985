// The serial transparent-channel list of a device: reading it into the host's record and
// writing the record back, one entry per channel with its two UDP addresses.
#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/io_KEPO.h"
#include "src/kepo_body.h"
#include "src/log_slot_check.h"

namespace ns_Marobi {

namespace {

const char SERIAL_TRANS_PATH[] = "/KEPO/V1.0/IO/SerialTrans";
constexpr KepoRequest GET_SERIAL_TRANS = {KepoMethod::Get, SERIAL_TRANS_PATH,
    CodeUrlText("Http get SerialTrans fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_SERIAL_TRANS = {KepoMethod::Put, SERIAL_TRANS_PATH,
    CodeUrlText("Http put SerialTrans fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};

// A host text up to its terminator, and at most one short of its field: a field filled to
// its end without a terminator goes out cut, as the device could not store it whole.
std::string FieldText(const char *psz, size_t nField)
{
    return std::string(psz, strnlen(psz, nField - 1));
}

cJSON *AddressToJson(const SerialTransAddress &stAddr)
{
    cJSON *pAddr = cJSON_CreateObject();
    cJSON_AddNumberToObject(pAddr, "AddressType", static_cast<double>(stAddr.AddressType));
    cJSON_AddNumberToObject(pAddr, "Port", static_cast<double>(stAddr.Port));
    cJSON_AddStringToObject(pAddr, "IPAddress", FieldText(stAddr.IPAddress, sizeof(stAddr.IPAddress)).c_str());
    return pAddr;
}

cJSON *EntryToJson(const SerialTransInfo &stEntry)
{
    const SerialTransCfgInfo &stCfg = stEntry.TransPortCfg;
    cJSON *pEntry = cJSON_CreateObject();
    cJSON_AddNumberToObject(pEntry, "ChannelID", static_cast<double>(stEntry.ChannelID));
    cJSON *pCfg = cJSON_AddObjectToObject(pEntry, "TransPortCfg");
    cJSON_AddNumberToObject(pCfg, "Enabled", static_cast<double>(stCfg.Enabled));
    cJSON_AddNumberToObject(pCfg, "SerialID", static_cast<double>(stCfg.SerialID));
    cJSON_AddNumberToObject(pCfg, "TransMode", static_cast<double>(stCfg.TransMode));
    cJSON_AddItemToObject(pCfg, "LocalAddress", AddressToJson(stCfg.LocalAddress));
    cJSON_AddItemToObject(pCfg, "PeerAddress", AddressToJson(stCfg.PeerAddress));
    return pEntry;
}

void ReadAddress(const cJSON *pCfg, const char *pszName, SerialTransAddress &stAddr)
{
    const cJSON *pAddr = cJSON_GetObjectItem(pCfg, pszName);
    if (pAddr == nullptr)
        return;
    GetJsonInt32(pAddr, "AddressType", stAddr.AddressType);
    GetJsonString(pAddr, "IPAddress", stAddr.IPAddress, sizeof(stAddr.IPAddress));
    GetJsonUInt32(pAddr, "Port", stAddr.Port);
}

void ReadEntry(const cJSON *pItem, SerialTransInfo &stEntry)
{
    GetJsonInt32(pItem, "ChannelID", stEntry.ChannelID);
    const cJSON *pCfg = cJSON_GetObjectItem(pItem, "TransPortCfg");
    if (pCfg == nullptr)
        return;
    SerialTransCfgInfo &stCfg = stEntry.TransPortCfg;
    GetJsonBool(pCfg, "Enabled", stCfg.Enabled);
    GetJsonInt32(pCfg, "SerialID", stCfg.SerialID);
    GetJsonInt32(pCfg, "TransMode", stCfg.TransMode);
    ReadAddress(pCfg, "LocalAddress", stCfg.LocalAddress);
    ReadAddress(pCfg, "PeerAddress", stCfg.PeerAddress);
}

} // namespace

// The count is bounded three ways: by the room in the record, by the entries the device
// sent, and by its "Num" when that is a count at all; a negative or missing "Num" leaves
// the entries sent to decide.
int32_t CKepoIo::getSerialTrans(DeviceSerialTransInfo *pstInfo)
{
    if (pstInfo == nullptr || pstInfo->pstSerialTransInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    int32_t nRet = restCall(GET_SERIAL_TRANS, SERIAL_TRANS_PATH, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != 0)
        return nRet;
    pstInfo->Num = 0;

    int32_t nStated = -1;
    const bool bStated = GetJsonInt32(reply.pData, "Num", nStated) == 0 && nStated >= 0;
    const cJSON *pList = cJSON_GetObjectItem(reply.pData, "SerialTransList");
    if (bStated && nStated == 0) {
        WRITE_LOG(4, "getSerialTrans Fail, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_NO_SERIAL_PORT;
    }
    if (pList == nullptr) {
        WRITE_LOG(4, "getSerialTrans  Data NULL, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    int32_t nCount = std::min(cJSON_GetArraySize(pList), static_cast<int32_t>(QUELMAR_SERIAL_TRANS_MAX));
    if (bStated)
        nCount = std::min(nCount, nStated);
    if (nCount <= 0) {
        WRITE_LOG(4, "getSerialTrans Fail, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_NO_SERIAL_PORT;
    }
    const cJSON *pItem = pList->child;
    for (int32_t i = 0; i < nCount; ++i, pItem = pItem->next)
        ReadEntry(pItem, pstInfo->pstSerialTransInfo[i]);
    pstInfo->Num = static_cast<uint32_t>(nCount);
    return 0;
}

int32_t CKepoIo::setSerialTrans(const DeviceSerialTransInfo *pstInfo)
{
    if (pstInfo == nullptr || (pstInfo->Num > 0 && pstInfo->pstSerialTransInfo == nullptr))
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Num", static_cast<double>(pstInfo->Num));
    cJSON *pList = cJSON_AddArrayToObject(pRoot, "SerialTransList");
    for (uint32_t i = 0; i < pstInfo->Num; ++i)
        cJSON_AddItemToArray(pList, EntryToJson(pstInfo->pstSerialTransInfo[i]));
    return sendBody(SET_SERIAL_TRANS, SERIAL_TRANS_PATH, pRoot);
}

} // namespace ns_Marobi
