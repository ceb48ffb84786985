// The parking area's vehicle-list requests: editing, and single and paged queries of the
// allow and block lists, each through one list-request frame.
#include "src/park_KEPO.h"

#include <cjson/cJSON.h>
#include <cstdio>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

constexpr uint32_t RESULT_MAX = QUELMAR_VEHICLE_RESULT_MAX;
constexpr uint32_t PAGE_MAX = QUELMAR_QUERY_PAGE_MAX;
constexpr size_t PLATE_LEN = QUELMAR_PLATE_LEN;
constexpr size_t COMMENT_LEN = sizeof(VehicleRecordEx::Comment);
constexpr size_t RULE_DATA_LEN = sizeof(BatchQueryRule::Data);

const char LIST_NULL[] = "Vehicle List is NULL, url : %s, response : %s";

// The list requests' paths hold "%d" the list index and a second "%d" the vehicle ID;
// requests that share method and path share the row.
constexpr KepoRequest ADD_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle",
    CodeUrlText("HTTP POST add vehicle list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest MODIFY_CALL = {KepoMethod::Put, "/KEPO/V1.0/ParkingLots/%d/Vehicle",
    CodeUrlText("HTTP PUT modify vehicle list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest MODIFY_PLATE_CALL = {KepoMethod::Put, "/KEPO/V1.0/ParkingLots/%d/Vehicle/ByPlate",
    CodeUrlText("HTTP PUT modify vehicle list by plate fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest DELETE_ID_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/%d",
    CodeUrlText("HTTP POST delete vehicle fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest DELETE_PLATE_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/ByPlate",
    CodeUrlText("HTTP POST delete vehicle by plate fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest BATCH_DELETE_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Delete",
    CodeUrlText("HTTP POST batch delete vehicle list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest QUERY_CALL = {KepoMethod::Get, "/KEPO/V1.0/ParkingLots/%d/Vehicle/%d",
    CodeUrlText("HTTP GET query vehicle fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest QUERY_PLATE_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/SearchByPlate",
    CodeUrlText("HTTP POST query vehicle by plate fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest BATCH_QUERY_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/BatchQuery",
    CodeUrlText("HTTP POST batch query vehicle list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
// The empty request names each list by its own path instead of the index.
constexpr KepoRequest EMPTY_CALLS[2] = {
    {KepoMethod::Delete, "/KEPO/V1.0/ParkingLots/0/GateAllowList",
    CodeUrlText("HTTP DELETE empty allow list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL},
    {KepoMethod::Delete, "/KEPO/V1.0/ParkingLots/1/GateBlockList",
    CodeUrlText("HTTP DELETE empty block list fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL},
};

// The list index of the path. Any type but 1 and 2 would address no list (type 0 would
// give the index -1), so it is refused before anything is sent.
bool ListIndex(uint32_t dwListType, int32_t &nIndex)
{
    if (dwListType == QUELMAR_LIST_ALLOW || dwListType == QUELMAR_LIST_BLOCK) {
        nIndex = static_cast<int32_t>(dwListType) - 1;
        return true;
    }
    WRITE_LOG(4, "Vehicle list type invalid, dwListType : %u", dwListType);
    return false;
}

// cJSON prints a double with 15 digits once it is past 10^15, which would change such a
// time; the decimal text of the int64 goes out exactly.
void AddTime(cJSON *pObj, const char *pszName, int64_t llTime)
{
    char szNumber[24];
    snprintf(szNumber, sizeof(szNumber), "%lld", static_cast<long long>(llTime));
    cJSON_AddRawToObject(pObj, pszName, szNumber);
}

// nField: the plate's field, or the text's own length for a plate given as a text.
void AddPlateAttr(cJSON *pObj, const char *pszPlate, size_t nField = PLATE_LEN)
{
    cJSON *pAttr = cJSON_AddObjectToObject(pObj, "PlateAttr");
    AddText(pAttr, "Plate", pszPlate, nField);
}

// {"Num":n,"VehicleInfoList":[...]} with fill(entry object, i) writing each entry's members.
template <class Fill>
cJSON *ListBody(uint32_t dwNum, Fill &&fill)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Num", dwNum);
    cJSON *pList = cJSON_AddArrayToObject(pRoot, "VehicleInfoList");
    for (uint32_t i = 0; i < dwNum; ++i) {
        cJSON *pEntry = cJSON_CreateObject();
        fill(pEntry, i);
        cJSON_AddItemToArray(pList, pEntry);
    }
    return pRoot;
}

// The members of a full record, in the order the device expects; ReqSeq only for the add
// that reports it back.
void FillRecordEx(cJSON *pEntry, const VehicleRecordEx &stRecord, bool bWithId, bool bWithReqSeq)
{
    if (bWithId)
        cJSON_AddNumberToObject(pEntry, "ID", stRecord.ID);
    cJSON_AddNumberToObject(pEntry, "Enabled", stRecord.Enabled);
    cJSON_AddNumberToObject(pEntry, "UserDefined", stRecord.UserDefined);
    AddText(pEntry, "Comment", stRecord.Comment, COMMENT_LEN);
    AddTime(pEntry, "BeginTime", stRecord.BeginTime);
    AddTime(pEntry, "EndTime", stRecord.EndTime);
    if (bWithReqSeq)
        cJSON_AddNumberToObject(pEntry, "ReqSeq", stRecord.ReqSeq);
    AddPlateAttr(pEntry, stRecord.Plate);
}

std::string FormatUri(const char *pszPath, int32_t nIndex, int32_t nVehicleId = 0)
{
    char szUri[512];
    snprintf(szUri, sizeof(szUri), pszPath, nIndex, nVehicleId);
    return szUri;
}

// The frame every list request shares: the list index (a type other than 1 or 2 fails with
// 102 before anything is sent, as do arguments that valid() refuses), the body that body()
// builds (null: none), the template call, then read(reply data, call) on success.
template <class Valid, class Body, class Read>
int32_t ListRequest(CKepoArea &area, const KepoRequest &req, uint32_t dwListType, Valid &&valid, Body &&body,
                    Read &&read, int32_t nVehicleId = 0)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex) || !valid())
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pBody = body();
    const std::string strBody = pBody != nullptr ? PrintUnformatted(pBody) : std::string();
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = area.restCall(req, FormatUri(req.pszPath, nIndex, nVehicleId),
                                       KepoTransfer::text(pBody != nullptr ? &strBody : nullptr), reply, &info);
    if (nRet != CODE_OK)
        return nRet;
    return read(reply.pData, static_cast<const KepoCall &>(info));
}

cJSON *NoBody()
{
    return nullptr;
}

// A list of Num entries needs its array; only an empty one may go without.
bool EntriesMissing(uint32_t dwNum, const void *pEntries)
{
    if (dwNum == 0 || pEntries != nullptr)
        return false;
    WRITE_LOG(4, "Vehicle list invalid, Num : %u, entries : %p", dwNum, pEntries);
    return true;
}

// A result list needs its array of 32 entries: the reply's entries have nowhere else to go.
bool ResultsMissing(const void *pEntries)
{
    if (pEntries != nullptr)
        return false;
    WRITE_LOG(4, "Vehicle result list invalid, entries : %p", pEntries);
    return true;
}

// The reply's "VehicleList" array, or null.
const cJSON *VehicleList(const cJSON *pData)
{
    const cJSON *pList = cJSON_GetObjectItem(pData, "VehicleList");
    return cJSON_IsArray(pList) ? pList : nullptr;
}

// The list reply: Num from "Num", then from the array, both at most 32; read(entry, i)
// fills the caller's entries 0 to Num-1. The entries' ResultCodes do not fail the call.
template <class Read>
void ReadResultList(const cJSON *pData, const KepoCall &info, uint32_t &dwNum, Read &&read)
{
    uint32_t dwReplyNum = 0;
    if (GetJsonUInt32(pData, "Num", dwReplyNum) == 0)
        dwNum = dwReplyNum < RESULT_MAX ? dwReplyNum : RESULT_MAX;
    const cJSON *pList = VehicleList(pData);
    if (pList == nullptr) {
        WRITE_LOG(4, LIST_NULL, info.strUrl.c_str(), info.strReply.c_str());
        return;
    }
    const uint32_t dwSize = static_cast<uint32_t>(cJSON_GetArraySize(pList));
    dwNum = dwSize < RESULT_MAX ? dwSize : RESULT_MAX;
    const cJSON *pEntry = pList->child;
    for (uint32_t i = 0; i < dwNum && pEntry != nullptr; ++i, pEntry = pEntry->next)
        read(pEntry, i);
}

void ReadResult(const cJSON *pEntry, VehicleResult &stResult)
{
    GetJsonInt32(pEntry, "VehicleID", stResult.VehicleID);
    GetJsonInt32(pEntry, "ResultCode", stResult.ResultCode);
}

void ReadPlateResult(const cJSON *pEntry, VehiclePlateResultInfo &stResult)
{
    GetJsonString(pEntry, "Plate", stResult.Plate, sizeof(stResult.Plate));
    GetJsonInt32(pEntry, "ResultCode", stResult.ResultCode);
}

// The members of a single query's "Data"; -1 without its "PlateAttr" object.
int32_t ReadQueried(const cJSON *pData, const KepoCall &info, int32_t &nId, int32_t *pnEnabled,
                    uint32_t *pdwUserDefined, char *pszComment, char *pszPlate, int64_t &llBegin, int64_t &llEnd)
{
    GetJsonInt32(pData, "ID", nId);
    if (pnEnabled != nullptr) {
        GetJsonInt32(pData, "Enabled", *pnEnabled);
        GetJsonUInt32(pData, "UserDefined", *pdwUserDefined);
        GetJsonString(pData, "Comment", pszComment, static_cast<int32_t>(COMMENT_LEN));
    }
    GetJsonInt64(pData, "BeginTime", llBegin);
    GetJsonInt64(pData, "EndTime", llEnd);
    const cJSON *pAttr = cJSON_GetObjectItem(pData, "PlateAttr");
    if (!cJSON_IsObject(pAttr)) {
        WRITE_LOG(4, "Content List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    GetJsonString(pAttr, "Plate", pszPlate, static_cast<int32_t>(PLATE_LEN));
    return CODE_OK;
}

// {"Num":n,"QueryInfo":[{"QryType","Data","Mode"}...]}, one object per condition.
void AddRule(cJSON *pList, uint32_t dwQryType, const char *pszData, size_t nField, uint32_t dwMode)
{
    cJSON *pRule = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRule, "QryType", dwQryType);
    AddText(pRule, "Data", pszData, nField);
    cJSON_AddNumberToObject(pRule, "Mode", dwMode);
    cJSON_AddItemToArray(pList, pRule);
}

cJSON *RuleListBody(const BatchQueryRuleList &stRules)
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Num", stRules.Num);
    cJSON *pList = cJSON_AddArrayToObject(pRoot, "QueryInfo");
    for (uint32_t i = 0; i < stRules.Num; ++i) {
        const BatchQueryRule &stRule = stRules.pstBatchQueryRule[i];
        AddRule(pList, stRule.QryType, stRule.Data, RULE_DATA_LEN, stRule.Mode);
    }
    return pRoot;
}

// A page of a batch reply: Num from "Num", -1 without "VehicleInfo", else Num from the
// array, the entries by read(entry, i), then the device's totals. Num is at most 10 on
// every path: the page has room for no more.
template <class Result, class Read>
int32_t ReadPage(const cJSON *pData, const KepoCall &info, Result &stResult, Read &&read)
{
    if (GetJsonUInt32(pData, "Num", stResult.Num) == 0 && stResult.Num > PAGE_MAX)
        stResult.Num = PAGE_MAX;
    const cJSON *pList = cJSON_GetObjectItem(pData, "VehicleInfo");
    if (!cJSON_IsArray(pList)) {
        WRITE_LOG(4, "Query Vehicle List is NULL, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    const uint32_t dwSize = static_cast<uint32_t>(cJSON_GetArraySize(pList));
    stResult.Num = dwSize < PAGE_MAX ? dwSize : PAGE_MAX;
    const cJSON *pEntry = pList->child;
    for (uint32_t i = 0; i < stResult.Num && pEntry != nullptr; ++i, pEntry = pEntry->next)
        read(pEntry, stResult.VehicleInfo[i]);
    GetJsonInt32(pData, "Total", stResult.Total);
    GetJsonInt32(pData, "TotalPage", stResult.TotalPage);
    GetJsonInt32(pData, "CurPage", stResult.CurPage);
    return CODE_OK;
}

void ReadPageEntry(const cJSON *pEntry, VehicleRecord &stRecord)
{
    GetJsonInt32(pEntry, "ID", stRecord.ID);
    GetJsonString(pEntry, "PlateNum", stRecord.Plate, sizeof(stRecord.Plate));
    GetJsonInt64(pEntry, "BeginTime", stRecord.BeginTime);
    GetJsonInt64(pEntry, "EndTime", stRecord.EndTime);
}

void ReadPageEntryEx(const cJSON *pEntry, VehicleRecordEx &stRecord)
{
    GetJsonInt32(pEntry, "ID", stRecord.ID);
    GetJsonInt32(pEntry, "Enabled", stRecord.Enabled);
    GetJsonUInt32(pEntry, "UserDefined", stRecord.UserDefined);
    GetJsonString(pEntry, "Comment", stRecord.Comment, sizeof(stRecord.Comment));
    GetJsonString(pEntry, "PlateNum", stRecord.Plate, sizeof(stRecord.Plate));
    GetJsonInt64(pEntry, "BeginTime", stRecord.BeginTime);
    GetJsonInt64(pEntry, "EndTime", stRecord.EndTime);
}

// The single-entry reply by ID: -1 without "VehicleList"; the first entry into the caller's
// result; 208 unless it names the ID sent with ResultCode 0 (an empty array counts as 0, 0).
int32_t ReadModifyReply(const cJSON *pData, const KepoCall &info, int32_t nSentId,
                        VehicleResult &stResult)
{
    const cJSON *pList = VehicleList(pData);
    if (pList == nullptr) {
        WRITE_LOG(4, LIST_NULL, info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    int32_t nId = 0;
    int32_t nCode = 0;
    if (pList->child != nullptr) {
        ReadResult(pList->child, stResult);
        nId = stResult.VehicleID;
        nCode = stResult.ResultCode;
    }
    return nId != nSentId || nCode != 0 ? QUELMAR_ERR_ENTRY_REFUSED : CODE_OK;
}

// The results of a list that the device answers entry by entry, into the caller's list.
int32_t ReadResults(const cJSON *pData, const KepoCall &info, VehicleResultInfo &stResults)
{
    ReadResultList(pData, info, stResults.Num,
                   [&](const cJSON *pEntry, uint32_t i) { ReadResult(pEntry, stResults.pstVehicleResult[i]); });
    return CODE_OK;
}

// The body of one entry.
template <class Fill>
cJSON *OneEntry(Fill &&fill)
{
    return ListBody(1, [&](cJSON *pEntry, uint32_t) { fill(pEntry); });
}

} // namespace

int32_t CKepoPark::addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                          VehicleResultInfo *pstResults)
{
    auto valid = [&] {
        return pstRecords != nullptr && pstResults != nullptr &&
               !EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecord) &&
               !ResultsMissing(pstResults->pstVehicleResult);
    };
    auto body = [&] {
        return ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
            const VehicleRecord &stRecord = pstRecords->pstVehicleRecord[i];
            AddTime(pEntry, "BeginTime", stRecord.BeginTime);
            AddTime(pEntry, "EndTime", stRecord.EndTime);
            AddPlateAttr(pEntry, stRecord.Plate);
        });
    };
    return ListRequest(*this, ADD_CALL, dwListType, valid, body,
                       [&](const cJSON *pData, const KepoCall &info) { return ReadResults(pData, info, *pstResults); });
}

int32_t CKepoPark::AddBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                     VehicleResultInfo *pstResults)
{
    auto valid = [&] {
        return pstRecords != nullptr && pstResults != nullptr &&
               !EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecordEx) &&
               !ResultsMissing(pstResults->pstVehicleResult);
    };
    auto body = [&] {
        return ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
            FillRecordEx(pEntry, pstRecords->pstVehicleRecordEx[i], false, false);
        });
    };
    return ListRequest(*this, ADD_CALL, dwListType, valid, body,
                       [&](const cJSON *pData, const KepoCall &info) { return ReadResults(pData, info, *pstResults); });
}

int32_t CKepoPark::addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                         VehicleResultInfoEx *pstResults)
{
    auto valid = [&] {
        return pstRecords != nullptr && pstResults != nullptr &&
               !EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecordEx) &&
               !ResultsMissing(pstResults->pstVehicleResultEx);
    };
    auto body = [&] {
        return ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
            FillRecordEx(pEntry, pstRecords->pstVehicleRecordEx[i], false, true);
        });
    };
    auto read = [&](const cJSON *pData, const KepoCall &info) {
        ReadResultList(pData, info, pstResults->Num, [&](const cJSON *pEntry, uint32_t i) {
            VehicleResultEx &stResult = pstResults->pstVehicleResultEx[i];
            GetJsonInt32(pEntry, "ReqSeq", stResult.ReqSeq);
            GetJsonInt32(pEntry, "VehicleID", stResult.VehicleID);
            GetJsonInt32(pEntry, "ResultCode", stResult.ResultCode);
        });
        return CODE_OK;
    };
    return ListRequest(*this, ADD_CALL, dwListType, valid, body, read);
}

int32_t CKepoPark::modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord,
                                             VehicleResult *pstResult)
{
    auto body = [&] {
        return OneEntry([&](cJSON *pEntry) {
            cJSON_AddNumberToObject(pEntry, "ID", pstRecord->ID);
            AddTime(pEntry, "BeginTime", pstRecord->BeginTime);
            AddTime(pEntry, "EndTime", pstRecord->EndTime);
            AddPlateAttr(pEntry, pstRecord->Plate);
        });
    };
    return ListRequest(
        *this, MODIFY_CALL, dwListType, [&] { return pstRecord != nullptr && pstResult != nullptr; }, body,
        [&](const cJSON *pData, const KepoCall &info) { return ReadModifyReply(pData, info, pstRecord->ID, *pstResult); });
}

int32_t CKepoPark::ModifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                        VehicleResult *pstResult)
{
    return ListRequest(
        *this, MODIFY_CALL, dwListType, [&] { return pstRecord != nullptr && pstResult != nullptr; },
        [&] { return OneEntry([&](cJSON *pEntry) { FillRecordEx(pEntry, *pstRecord, true, false); }); },
        [&](const cJSON *pData, const KepoCall &info) { return ReadModifyReply(pData, info, pstRecord->ID, *pstResult); });
}

int32_t CKepoPark::ModifyBlockAllowListByPlateNo(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                                 VehiclePlateResultInfo *pstResult)
{
    auto read = [&](const cJSON *pData, const KepoCall &info) {
        const cJSON *pList = VehicleList(pData);
        if (pList == nullptr) {
            WRITE_LOG(4, LIST_NULL, info.strUrl.c_str(), info.strReply.c_str());
            return QUELMAR_ERR_GENERAL;
        }
        if (pList->child == nullptr)
            return CODE_OK;
        ReadPlateResult(pList->child, *pstResult);
        return pstResult->ResultCode != 0 ? QUELMAR_ERR_ENTRY_REFUSED : CODE_OK;
    };
    return ListRequest(
        *this, MODIFY_PLATE_CALL, dwListType, [&] { return pstRecord != nullptr && pstResult != nullptr; },
        [&] { return OneEntry([&](cJSON *pEntry) { FillRecordEx(pEntry, *pstRecord, true, false); }); }, read);
}

int32_t CKepoPark::DeleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID)
{
    auto read = [&](const cJSON *pData, const KepoCall &) {
        const cJSON *pList = VehicleList(pData);
        if (pList == nullptr)
            return CODE_OK;
        // Each entry replaces the held values, so the last one read decides.
        int32_t nId = 0;
        int32_t nCode = 0;
        const cJSON *pEntry = pList->child;
        for (uint32_t i = 0; i < RESULT_MAX && pEntry != nullptr; ++i, pEntry = pEntry->next) {
            GetJsonInt32(pEntry, "VehicleID", nId);
            GetJsonInt32(pEntry, "ResultCode", nCode);
        }
        if (nId != dwVehicleID || nCode != 0) {
            WRITE_LOG(4, "Delete Vehicle List fail, dwVehicleID : %d, dwResultCode : %d", nId, nCode);
            return QUELMAR_ERR_ENTRY_REFUSED;
        }
        return CODE_OK;
    };
    return ListRequest(
        *this, DELETE_ID_CALL, dwListType, [] { return true; },
        [&] { return OneEntry([&](cJSON *pEntry) { cJSON_AddNumberToObject(pEntry, "ID", dwVehicleID); }); }, read,
        dwVehicleID);
}

int32_t CKepoPark::DeleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo)
{
    auto read = [&](const cJSON *pData, const KepoCall &) {
        const cJSON *pList = VehicleList(pData);
        if (pList == nullptr)
            return CODE_OK;
        int32_t nCode = 0;
        const cJSON *pEntry = pList->child;
        for (uint32_t i = 0; i < RESULT_MAX && pEntry != nullptr; ++i, pEntry = pEntry->next)
            GetJsonInt32(pEntry, "ResultCode", nCode);
        if (nCode != 0) {
            WRITE_LOG(4, "Delete Vehicle List fail, szPlateNo:%s, dwResultCode : %d", pszPlateNo, nCode);
            return QUELMAR_ERR_ENTRY_REFUSED;
        }
        return CODE_OK;
    };
    return ListRequest(
        *this, DELETE_PLATE_CALL, dwListType, [&] { return pszPlateNo != nullptr; },
        [&] { return OneEntry([&](cJSON *pEntry) { AddPlateAttr(pEntry, pszPlateNo, strlen(pszPlateNo)); }); }, read);
}

int32_t CKepoPark::BatchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                          VehicleResultInfo *pstResults)
{
    auto valid = [&] {
        return pstIds != nullptr && pstResults != nullptr && !EntriesMissing(pstIds->Num, pstIds->pnVehicleID) &&
               !ResultsMissing(pstResults->pstVehicleResult);
    };
    auto body = [&] {
        return ListBody(pstIds->Num, [&](cJSON *pEntry, uint32_t i) {
            cJSON_AddNumberToObject(pEntry, "ID", pstIds->pnVehicleID[i]);
        });
    };
    return ListRequest(*this, BATCH_DELETE_CALL, dwListType, valid, body,
                       [&](const cJSON *pData, const KepoCall &info) { return ReadResults(pData, info, *pstResults); });
}

int32_t CKepoPark::BatchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                                     VehiclePlateResultList *pstResults)
{
    auto valid = [&] {
        return pstPlates != nullptr && pstResults != nullptr &&
               !EntriesMissing(pstPlates->Num, pstPlates->pszPlate) && !ResultsMissing(pstResults->pstPlateResult);
    };
    auto body = [&] {
        return ListBody(pstPlates->Num,
                        [&](cJSON *pEntry, uint32_t i) { AddPlateAttr(pEntry, pstPlates->pszPlate[i]); });
    };
    auto read = [&](const cJSON *pData, const KepoCall &info) {
        ReadResultList(pData, info, pstResults->Num, [&](const cJSON *pEntry, uint32_t i) {
            ReadPlateResult(pEntry, pstResults->pstPlateResult[i]);
        });
        return CODE_OK;
    };
    return ListRequest(*this, DELETE_PLATE_CALL, dwListType, valid, body, read);
}

int32_t CKepoPark::EmptyRecordsList(uint32_t dwListType)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return QUELMAR_ERR_INVALID_PARAM;
    const KepoRequest &req = EMPTY_CALLS[nIndex];
    static const std::string s_strEmpty;
    KepoReply reply;
    return restCall(req, req.pszPath, KepoTransfer::text(&s_strEmpty), reply);
}

int32_t CKepoPark::QueryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord)
{
    auto read = [&](const cJSON *pData, const KepoCall &info) {
        return ReadQueried(pData, info, pstRecord->ID, nullptr, nullptr, nullptr, pstRecord->Plate,
                           pstRecord->BeginTime, pstRecord->EndTime);
    };
    return ListRequest(
        *this, QUERY_CALL, dwListType, [&] { return pstRecord != nullptr; }, NoBody, read, dwVehicleID);
}

namespace {

int32_t ReadQueriedEx(const cJSON *pData, const KepoCall &info, VehicleRecordEx &stRecord)
{
    return ReadQueried(pData, info, stRecord.ID, &stRecord.Enabled, &stRecord.UserDefined, stRecord.Comment,
                       stRecord.Plate, stRecord.BeginTime, stRecord.EndTime);
}

} // namespace

int32_t CKepoPark::queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord)
{
    auto read = [&](const cJSON *pData, const KepoCall &info) {
        const int32_t nRet = ReadQueriedEx(pData, info, *pstRecord);
        if (nRet != CODE_OK)
            return nRet;
        return pstRecord->ID != dwVehicleID ? QUELMAR_ERR_GENERAL : CODE_OK;
    };
    return ListRequest(
        *this, QUERY_CALL, dwListType, [&] { return pstRecord != nullptr; }, NoBody, read, dwVehicleID);
}

int32_t CKepoPark::queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo, VehicleRecordEx *pstRecord)
{
    auto body = [&] {
        cJSON *pRoot = cJSON_CreateObject();
        AddText(pRoot, "Plate", pszPlateNo, strlen(pszPlateNo));
        return pRoot;
    };
    return ListRequest(
        *this, QUERY_PLATE_CALL, dwListType, [&] { return pszPlateNo != nullptr && pstRecord != nullptr; }, body,
        [&](const cJSON *pData, const KepoCall &info) { return ReadQueriedEx(pData, info, *pstRecord); });
}

int32_t CKepoPark::BatchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                            BatchQueryResultInfo *pstResult)
{
    auto body = [&] {
        // ExtraValue travels as a second condition of its own kind, as signed decimal text.
        char szExtra[16];
        snprintf(szExtra, sizeof(szExtra), "%d", static_cast<int32_t>(pstRule->ExtraValue));
        cJSON *pRoot = cJSON_CreateObject();
        cJSON_AddNumberToObject(pRoot, "Num", 2);
        cJSON *pList = cJSON_AddArrayToObject(pRoot, "QueryInfo");
        AddRule(pList, pstRule->QryType, pstRule->Data, RULE_DATA_LEN, pstRule->Mode);
        AddRule(pList, 4, szExtra, sizeof(szExtra), 4);
        return pRoot;
    };
    return ListRequest(
        *this, BATCH_QUERY_CALL, dwListType, [&] { return pstRule != nullptr && pstResult != nullptr; }, body,
        [&](const cJSON *pData, const KepoCall &info) { return ReadPage(pData, info, *pstResult, ReadPageEntry); });
}

int32_t CKepoPark::BatchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                         BatchQueryResultInfo *pstResult)
{
    auto valid = [&] {
        return pstRules != nullptr && pstResult != nullptr &&
               !EntriesMissing(pstRules->Num, pstRules->pstBatchQueryRule);
    };
    return ListRequest(
        *this, BATCH_QUERY_CALL, dwListType, valid, [&] { return RuleListBody(*pstRules); },
        [&](const cJSON *pData, const KepoCall &info) { return ReadPage(pData, info, *pstResult, ReadPageEntry); });
}

int32_t CKepoPark::BatchQueryVehicleListEx(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                           BatchQueryResultInfoEx *pstResult)
{
    auto valid = [&] {
        return pstRules != nullptr && pstResult != nullptr &&
               !EntriesMissing(pstRules->Num, pstRules->pstBatchQueryRule);
    };
    return ListRequest(
        *this, BATCH_QUERY_CALL, dwListType, valid, [&] { return RuleListBody(*pstRules); },
        [&](const cJSON *pData, const KepoCall &info) { return ReadPage(pData, info, *pstResult, ReadPageEntryEx); });
}

} // namespace ns_Marobi
