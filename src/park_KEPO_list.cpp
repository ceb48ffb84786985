// The parking area's vehicle-list requests: editing, single and paged queries of the allow
// and block lists, and the download and upload of a whole list as a CSV file.
#include "src/park_KEPO.h"

#include <atomic>
#include <cjson/cJSON.h>
#include <cstdio>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"
#include "platform/os.h"

namespace ns_Marobi {

namespace {

constexpr int32_t ERR_GENERAL = -1;
constexpr int32_t ERR_PARAM = 102;
constexpr int32_t ERR_REFUSED = 208;
constexpr int32_t ERR_AUTH = 11201;
constexpr uint32_t RESULT_MAX = QUELMAR_VEHICLE_RESULT_MAX;
constexpr uint32_t PAGE_MAX = QUELMAR_QUERY_PAGE_MAX;
constexpr size_t PLATE_LEN = QUELMAR_PLATE_LEN;
constexpr size_t COMMENT_LEN = sizeof(VehicleRecordEx::Comment);
constexpr size_t RULE_DATA_LEN = sizeof(BatchQueryRule::Data);

const char PARSE_FAIL[] = "Parse responce fail, retcode : %d, url : %s, response : %s";
const char LIST_NULL[] = "Vehicle List is NULL, url : %s, response : %s";

// One kind of list request: method, path ("%d" the list index, a second "%d" the vehicle
// ID) and its log texts. Requests that share method and path share the entry.
struct ListCall {
    KepoMethod enMethod;
    const char *pszPath;
    KepoRestTexts texts;
};

const ListCall ADD_CALL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle",
                           {"HTTP POST add vehicle list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall MODIFY_CALL = {
    KepoMethod::Put, "/KEPO/V1.0/ParkingLots/%d/Vehicle",
    {"HTTP PUT modify vehicle list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall MODIFY_PLATE_CALL = {
    KepoMethod::Put, "/KEPO/V1.0/ParkingLots/%d/Vehicle/ByPlate",
    {"HTTP PUT modify vehicle list by plate fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall DELETE_ID_CALL = {
    KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/%d",
    {"HTTP POST delete vehicle fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall DELETE_PLATE_CALL = {
    KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/ByPlate",
    {"HTTP POST delete vehicle by plate fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall BATCH_DELETE_CALL = {
    KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Delete",
    {"HTTP POST batch delete vehicle list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall QUERY_CALL = {
    KepoMethod::Get, "/KEPO/V1.0/ParkingLots/%d/Vehicle/%d",
    {"HTTP GET query vehicle fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall QUERY_PLATE_CALL = {
    KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/Vehicle/SearchByPlate",
    {"HTTP POST query vehicle by plate fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
const ListCall BATCH_QUERY_CALL = {
    KepoMethod::Post, "/KEPO/V1.0/ParkingLots/%d/BatchQuery",
    {"HTTP POST batch query vehicle list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}};
// The empty request names each list by its own path instead of the index.
const ListCall EMPTY_CALLS[2] = {
    {KepoMethod::Delete, "/KEPO/V1.0/ParkingLots/0/GateAllowList",
     {"HTTP DELETE empty allow list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}},
    {KepoMethod::Delete, "/KEPO/V1.0/ParkingLots/1/GateBlockList",
     {"HTTP DELETE empty block list fail, retcode: %d, url : %s", nullptr, PARSE_FAIL, true, true}},
};

const CKepoPark::ListFilePaths LIST_FILES[] = {
    {"GateAllowlist.csv", "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist.csv",
     "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist"},
    {"GateBlocklist.csv", "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist.csv",
     "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist"},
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

// Texts of the host's records end at their NUL or at the field's end, whichever comes first.
void AddText(cJSON *pObj, const char *pszName, const char *pszText, size_t nField)
{
    const std::string strText(pszText, strnlen(pszText, nField));
    cJSON_AddItemToObject(pObj, pszName, cJSON_CreateString(strText.c_str()));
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

std::string PrintBody(cJSON *pRoot)
{
    char *psz = cJSON_PrintUnformatted(pRoot);
    std::string str = psz != nullptr ? psz : "";
    cJSON_free(psz);
    cJSON_Delete(pRoot);
    return str;
}

std::string FormatUri(const char *pszPath, int32_t nIndex, int32_t nVehicleId = 0)
{
    char szUri[512];
    snprintf(szUri, sizeof(szUri), pszPath, nIndex, nVehicleId);
    return szUri;
}

// One template call of a list request.
int32_t Send(CKepoArea &area, const ListCall &call, int32_t nIndex, const std::string *pstrBody, KepoReply &reply,
             CKepoArea::CallInfo &info, int32_t nVehicleId = 0)
{
    return area.restCall(call.enMethod, FormatUri(call.pszPath, nIndex, nVehicleId), pstrBody, call.texts, reply,
                         &info);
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
void ReadResultList(const cJSON *pData, const CKepoArea::CallInfo &info, uint32_t &dwNum, Read &&read)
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
int32_t ReadQueried(const cJSON *pData, const CKepoArea::CallInfo &info, int32_t &nId, int32_t *pnEnabled,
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
        return ERR_GENERAL;
    }
    GetJsonString(pAttr, "Plate", pszPlate, static_cast<int32_t>(PLATE_LEN));
    return 0;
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
int32_t ReadPage(const cJSON *pData, const CKepoArea::CallInfo &info, Result &stResult, Read &&read)
{
    if (GetJsonUInt32(pData, "Num", stResult.Num) == 0 && stResult.Num > PAGE_MAX)
        stResult.Num = PAGE_MAX;
    const cJSON *pList = cJSON_GetObjectItem(pData, "VehicleInfo");
    if (!cJSON_IsArray(pList)) {
        WRITE_LOG(4, "Query Vehicle List is NULL, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return ERR_GENERAL;
    }
    const uint32_t dwSize = static_cast<uint32_t>(cJSON_GetArraySize(pList));
    stResult.Num = dwSize < PAGE_MAX ? dwSize : PAGE_MAX;
    const cJSON *pEntry = pList->child;
    for (uint32_t i = 0; i < stResult.Num && pEntry != nullptr; ++i, pEntry = pEntry->next)
        read(pEntry, stResult.VehicleInfo[i]);
    GetJsonInt32(pData, "Total", stResult.Total);
    GetJsonInt32(pData, "TotalPage", stResult.TotalPage);
    GetJsonInt32(pData, "CurPage", stResult.CurPage);
    return 0;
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

// One file transfer: the record copy it works on, its method tag, URI and URL, the nonce
// and qop it answers with (the cache's, then the challenge's) and its failure text.
struct FileCall {
    KepoLoginInfo stLogin;
    const char *pszTag;
    std::string strUri;
    std::string strUrl;
    const char *pszFailText;   // "%d" code, "%s" url
    std::string strNonce;
    std::string strQop;
};

// The exchange of the REST call template for a file transfer. The file functions take a
// path instead of a body and return no envelope, so restCall and CKepoArea::exchange do not
// fit; this repeats the exchange step with transfer(header, out) in place of the text
// function: the pre-emptive header first, then on a challenge a Digest (else Basic) header,
// the challenge's nonce and qop into the device's cache, and exactly one resend.
template <class Transfer>
int32_t FileExchange(FileCall &call, CRWLock *pCacheLock, char *pszCacheNonce, char *pszCacheQop,
                     Transfer &&transfer)
{
    std::string strHeader = buildDigestAuthHeader(call.pszTag, call.stLogin, call.strNonce, call.strQop, call.strUri);
    std::string strOut;
    int32_t nRet = transfer(strHeader, strOut);
    if (nRet != 0) {
        WRITE_LOG(4, call.pszFailText, nRet, call.strUrl.c_str());
        return nRet;
    }
    if (!hasAuthChallenge(strOut))
        return 0;
    if (strOut.find("Digest") != std::string::npos) {
        strHeader = buildDigestAuthFromChallenge(call.stLogin, call.pszTag, strOut, call.strUri, call.strNonce,
                                                 call.strQop);
    } else if (strOut.find("Basic") != std::string::npos) {
        strHeader = buildBasicAuthHeader(call.stLogin.strUserName, call.stLogin.strPassword);
    } else {
        WRITE_LOG(4, "Http Authentication mode not supported, retcode: %d, url : %s", ERR_AUTH,
                  call.strUrl.c_str());
        return ERR_AUTH;
    }
    storeAuthCache(pCacheLock, pszCacheNonce, pszCacheQop, call.strNonce, call.strQop);
    strOut.clear();
    nRet = transfer(strHeader, strOut);
    if (nRet != 0)
        WRITE_LOG(4, call.pszFailText, nRet, call.strUrl.c_str());
    return nRet;
}

// The path tests of both file requests; 102 with the request's log line.
int32_t CheckListFile(const char *pcFile, const CKepoPark::ListFilePaths *&pPaths)
{
    const char *pszBase = CKepoPark::listFileBaseName(pcFile);
    if (pszBase == nullptr) {
        WRITE_LOG(4, "FilePath error, pcName is %s", pcFile);
        return ERR_PARAM;
    }
    pPaths = CKepoPark::findListFile(pszBase);
    if (pPaths == nullptr) {
        WRITE_LOG(4, "FileName error, pcName is %s", pszBase);
        return ERR_PARAM;
    }
    return 0;
}

// A name beside the target, so the download lands in the target's folder and replaces the
// target in one step. The thread number keeps concurrent downloads apart.
std::string TempBeside(const char *pcFile)
{
    static std::atomic<uint32_t> s_dwCount{0};
    char szSuffix[64];
    snprintf(szSuffix, sizeof(szSuffix), ".%u.%u.part", plat::ThreadId(), s_dwCount.fetch_add(1) + 1);
    return std::string(pcFile) + szSuffix;
}

} // namespace

int32_t CKepoPark::addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                          VehicleResultInfo *pstResults)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecords == nullptr || pstResults == nullptr ||
        EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecord) || ResultsMissing(pstResults->pstVehicleResult))
        return ERR_PARAM;
    const std::string strBody = PrintBody(ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
        const VehicleRecord &stRecord = pstRecords->pstVehicleRecord[i];
        AddTime(pEntry, "BeginTime", stRecord.BeginTime);
        AddTime(pEntry, "EndTime", stRecord.EndTime);
        AddPlateAttr(pEntry, stRecord.Plate);
    }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, ADD_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    ReadResultList(reply.pData, info, pstResults->Num,
                   [&](const cJSON *pEntry, uint32_t i) { ReadResult(pEntry, pstResults->pstVehicleResult[i]); });
    return 0;
}

int32_t CKepoPark::AddBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                     VehicleResultInfo *pstResults)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecords == nullptr || pstResults == nullptr ||
        EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecordEx) || ResultsMissing(pstResults->pstVehicleResult))
        return ERR_PARAM;
    const std::string strBody = PrintBody(ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
        FillRecordEx(pEntry, pstRecords->pstVehicleRecordEx[i], false, false);
    }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, ADD_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    ReadResultList(reply.pData, info, pstResults->Num,
                   [&](const cJSON *pEntry, uint32_t i) { ReadResult(pEntry, pstResults->pstVehicleResult[i]); });
    return 0;
}

int32_t CKepoPark::addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                         VehicleResultInfoEx *pstResults)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecords == nullptr || pstResults == nullptr ||
        EntriesMissing(pstRecords->Num, pstRecords->pstVehicleRecordEx) ||
        ResultsMissing(pstResults->pstVehicleResultEx))
        return ERR_PARAM;
    const std::string strBody = PrintBody(ListBody(pstRecords->Num, [&](cJSON *pEntry, uint32_t i) {
        FillRecordEx(pEntry, pstRecords->pstVehicleRecordEx[i], false, true);
    }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, ADD_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    ReadResultList(reply.pData, info, pstResults->Num, [&](const cJSON *pEntry, uint32_t i) {
        VehicleResultEx &stResult = pstResults->pstVehicleResultEx[i];
        GetJsonInt32(pEntry, "ReqSeq", stResult.ReqSeq);
        GetJsonInt32(pEntry, "VehicleID", stResult.VehicleID);
        GetJsonInt32(pEntry, "ResultCode", stResult.ResultCode);
    });
    return 0;
}

namespace {

// The single-entry reply by ID: -1 without "VehicleList"; the first entry into the caller's
// result; 208 unless it names the ID sent with ResultCode 0 (an empty array counts as 0, 0).
int32_t ReadModifyReply(const cJSON *pData, const CKepoArea::CallInfo &info, int32_t nSentId,
                        VehicleResult &stResult)
{
    const cJSON *pList = VehicleList(pData);
    if (pList == nullptr) {
        WRITE_LOG(4, LIST_NULL, info.strUrl.c_str(), info.strReply.c_str());
        return ERR_GENERAL;
    }
    int32_t nId = 0;
    int32_t nCode = 0;
    if (pList->child != nullptr) {
        ReadResult(pList->child, stResult);
        nId = stResult.VehicleID;
        nCode = stResult.ResultCode;
    }
    return nId != nSentId || nCode != 0 ? ERR_REFUSED : 0;
}

} // namespace

int32_t CKepoPark::modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord,
                                             VehicleResult *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecord == nullptr || pstResult == nullptr)
        return ERR_PARAM;
    const std::string strBody = PrintBody(ListBody(1, [&](cJSON *pEntry, uint32_t) {
        cJSON_AddNumberToObject(pEntry, "ID", pstRecord->ID);
        AddTime(pEntry, "BeginTime", pstRecord->BeginTime);
        AddTime(pEntry, "EndTime", pstRecord->EndTime);
        AddPlateAttr(pEntry, pstRecord->Plate);
    }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, MODIFY_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadModifyReply(reply.pData, info, pstRecord->ID, *pstResult);
}

int32_t CKepoPark::ModifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                        VehicleResult *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecord == nullptr || pstResult == nullptr)
        return ERR_PARAM;
    const std::string strBody =
        PrintBody(ListBody(1, [&](cJSON *pEntry, uint32_t) { FillRecordEx(pEntry, *pstRecord, true, false); }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, MODIFY_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadModifyReply(reply.pData, info, pstRecord->ID, *pstResult);
}

int32_t CKepoPark::ModifyBlockAllowListByPlateNo(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                                 VehiclePlateResultInfo *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecord == nullptr || pstResult == nullptr)
        return ERR_PARAM;
    const std::string strBody =
        PrintBody(ListBody(1, [&](cJSON *pEntry, uint32_t) { FillRecordEx(pEntry, *pstRecord, true, false); }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, MODIFY_PLATE_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    const cJSON *pList = VehicleList(reply.pData);
    if (pList == nullptr) {
        WRITE_LOG(4, LIST_NULL, info.strUrl.c_str(), info.strReply.c_str());
        return ERR_GENERAL;
    }
    if (pList->child == nullptr)
        return 0;
    ReadPlateResult(pList->child, *pstResult);
    return pstResult->ResultCode != 0 ? ERR_REFUSED : 0;
}

int32_t CKepoPark::DeleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    const std::string strBody =
        PrintBody(ListBody(1, [&](cJSON *pEntry, uint32_t) { cJSON_AddNumberToObject(pEntry, "ID", dwVehicleID); }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, DELETE_ID_CALL, nIndex, &strBody, reply, info, dwVehicleID);
    if (nRet != 0)
        return nRet;
    const cJSON *pList = VehicleList(reply.pData);
    if (pList == nullptr)
        return 0;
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
        return ERR_REFUSED;
    }
    return 0;
}

int32_t CKepoPark::DeleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pszPlateNo == nullptr)
        return ERR_PARAM;
    const std::string strBody =
        PrintBody(ListBody(1, [&](cJSON *pEntry, uint32_t) { AddPlateAttr(pEntry, pszPlateNo, strlen(pszPlateNo)); }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, DELETE_PLATE_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    const cJSON *pList = VehicleList(reply.pData);
    if (pList == nullptr)
        return 0;
    int32_t nCode = 0;
    const cJSON *pEntry = pList->child;
    for (uint32_t i = 0; i < RESULT_MAX && pEntry != nullptr; ++i, pEntry = pEntry->next)
        GetJsonInt32(pEntry, "ResultCode", nCode);
    if (nCode != 0) {
        WRITE_LOG(4, "Delete Vehicle List fail, szPlateNo:%s, dwResultCode : %d", pszPlateNo, nCode);
        return ERR_REFUSED;
    }
    return 0;
}

int32_t CKepoPark::BatchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                          VehicleResultInfo *pstResults)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstIds == nullptr || pstResults == nullptr || EntriesMissing(pstIds->Num, pstIds->pnVehicleID) ||
        ResultsMissing(pstResults->pstVehicleResult))
        return ERR_PARAM;
    const std::string strBody = PrintBody(ListBody(pstIds->Num, [&](cJSON *pEntry, uint32_t i) {
        cJSON_AddNumberToObject(pEntry, "ID", pstIds->pnVehicleID[i]);
    }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, BATCH_DELETE_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    ReadResultList(reply.pData, info, pstResults->Num,
                   [&](const cJSON *pEntry, uint32_t i) { ReadResult(pEntry, pstResults->pstVehicleResult[i]); });
    return 0;
}

int32_t CKepoPark::BatchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                                     VehiclePlateResultList *pstResults)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstPlates == nullptr || pstResults == nullptr || EntriesMissing(pstPlates->Num, pstPlates->pszPlate) ||
        ResultsMissing(pstResults->pstPlateResult))
        return ERR_PARAM;
    const std::string strBody = PrintBody(
        ListBody(pstPlates->Num, [&](cJSON *pEntry, uint32_t i) { AddPlateAttr(pEntry, pstPlates->pszPlate[i]); }));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, DELETE_PLATE_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    ReadResultList(reply.pData, info, pstResults->Num,
                   [&](const cJSON *pEntry, uint32_t i) { ReadPlateResult(pEntry, pstResults->pstPlateResult[i]); });
    return 0;
}

int32_t CKepoPark::EmptyRecordsList(uint32_t dwListType)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    const ListCall &call = EMPTY_CALLS[nIndex];
    static const std::string s_strEmpty;
    KepoReply reply;
    return restCall(call.enMethod, call.pszPath, &s_strEmpty, call.texts, reply);
}

int32_t CKepoPark::QueryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecord == nullptr)
        return ERR_PARAM;
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, QUERY_CALL, nIndex, nullptr, reply, info, dwVehicleID);
    if (nRet != 0)
        return nRet;
    return ReadQueried(reply.pData, info, pstRecord->ID, nullptr, nullptr, nullptr, pstRecord->Plate,
                       pstRecord->BeginTime, pstRecord->EndTime);
}

int32_t CKepoPark::queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRecord == nullptr)
        return ERR_PARAM;
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, QUERY_CALL, nIndex, nullptr, reply, info, dwVehicleID);
    if (nRet != 0)
        return nRet;
    nRet = ReadQueried(reply.pData, info, pstRecord->ID, &pstRecord->Enabled, &pstRecord->UserDefined,
                       pstRecord->Comment, pstRecord->Plate, pstRecord->BeginTime, pstRecord->EndTime);
    if (nRet != 0)
        return nRet;
    return pstRecord->ID != dwVehicleID ? ERR_GENERAL : 0;
}

int32_t CKepoPark::queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo, VehicleRecordEx *pstRecord)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pszPlateNo == nullptr || pstRecord == nullptr)
        return ERR_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    AddText(pRoot, "Plate", pszPlateNo, strlen(pszPlateNo));
    const std::string strBody = PrintBody(pRoot);
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, QUERY_PLATE_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadQueried(reply.pData, info, pstRecord->ID, &pstRecord->Enabled, &pstRecord->UserDefined,
                       pstRecord->Comment, pstRecord->Plate, pstRecord->BeginTime, pstRecord->EndTime);
}

int32_t CKepoPark::BatchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                            BatchQueryResultInfo *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRule == nullptr || pstResult == nullptr)
        return ERR_PARAM;
    // ExtraValue travels as a second condition of its own kind, as signed decimal text.
    char szExtra[16];
    snprintf(szExtra, sizeof(szExtra), "%d", static_cast<int32_t>(pstRule->ExtraValue));
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Num", 2);
    cJSON *pList = cJSON_AddArrayToObject(pRoot, "QueryInfo");
    AddRule(pList, pstRule->QryType, pstRule->Data, RULE_DATA_LEN, pstRule->Mode);
    AddRule(pList, 4, szExtra, sizeof(szExtra), 4);
    const std::string strBody = PrintBody(pRoot);
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, BATCH_QUERY_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadPage(reply.pData, info, *pstResult, ReadPageEntry);
}

int32_t CKepoPark::BatchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                         BatchQueryResultInfo *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRules == nullptr || pstResult == nullptr || EntriesMissing(pstRules->Num, pstRules->pstBatchQueryRule))
        return ERR_PARAM;
    const std::string strBody = PrintBody(RuleListBody(*pstRules));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, BATCH_QUERY_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadPage(reply.pData, info, *pstResult, ReadPageEntry);
}

int32_t CKepoPark::BatchQueryVehicleListEx(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                           BatchQueryResultInfoEx *pstResult)
{
    int32_t nIndex = 0;
    if (!ListIndex(dwListType, nIndex))
        return ERR_PARAM;
    if (pstRules == nullptr || pstResult == nullptr || EntriesMissing(pstRules->Num, pstRules->pstBatchQueryRule))
        return ERR_PARAM;
    const std::string strBody = PrintBody(RuleListBody(*pstRules));
    KepoReply reply;
    CallInfo info;
    int32_t nRet = Send(*this, BATCH_QUERY_CALL, nIndex, &strBody, reply, info);
    if (nRet != 0)
        return nRet;
    return ReadPage(reply.pData, info, *pstResult, ReadPageEntryEx);
}

const char *CKepoPark::listFileBaseName(const char *pcFile)
{
    if (pcFile == nullptr)
        return nullptr;
    const char *pszSep = strrchr(pcFile, '\\');
    if (pszSep == nullptr)
        pszSep = strrchr(pcFile, '/');
    return pszSep != nullptr ? pszSep + 1 : nullptr;
}

const CKepoPark::ListFilePaths *CKepoPark::findListFile(const char *pszBaseName)
{
    if (pszBaseName == nullptr)
        return nullptr;
    for (const ListFilePaths &stFile : LIST_FILES) {
        if (strcmp(stFile.pszBaseName, pszBaseName) == 0)
            return &stFile;
    }
    return nullptr;
}

int32_t CKepoPark::exportBlockAllowListFile(const void *pcUserID, const char *pcFile)
{
    (void)pcUserID;   // the path alone chooses the list
    if (pcFile == nullptr) {
        WRITE_LOG(4, "input param invalid,  pcFile[%p]", static_cast<const void *>(pcFile));
        return ERR_PARAM;
    }
    const ListFilePaths *pPaths = nullptr;
    int32_t nRet = CheckListFile(pcFile, pPaths);
    if (nRet != 0)
        return nRet;
    FileCall call = {getLoginInfo(), "GET:", pPaths->pszDownload, std::string(),
                     "Http get list file fail, retcode: %d, url : %s", std::string(), std::string()};
    call.strUrl = formatUrl(call.stLogin, call.strUri);
    copyAuthCache(call.strNonce, call.strQop);
    CreateDirectoryRecursive(pcFile);   // a failure shows in its own log line and in the download's
    // The answer goes into a file beside the target, which replaces the target only when
    // it came with status 200: a refused or broken download leaves the host's file alone.
    // httpGetFileByHeader removes its file for any other status, so the file's presence
    // after a completed transfer tells the status.
    const std::string strTemp = TempBeside(pcFile);
    nRet = FileExchange(call, m_pAuthLock, m_pszNonce, m_pszQop,
                        [&](const std::string &strHeader, std::string &strOut) {
                            return httpGetFileByHeader(call.strUrl, strHeader, strTemp.c_str(), strOut);
                        });
    if (nRet != 0) {
        remove(strTemp.c_str());   // a transfer broken after a 200 leaves part of the body
        return nRet;
    }
    if (!plat::PathExists(strTemp.c_str())) {
        WRITE_LOG(4, "Http get list file fail, the device did not answer with 200, url : %s", call.strUrl.c_str());
        return ERR_GENERAL;
    }
    if (plat::ReplaceFile(strTemp.c_str(), pcFile) != 0) {
        WRITE_LOG(4, "Replace list file fail, pcFile : %s", pcFile);
        remove(strTemp.c_str());
        return ERR_GENERAL;
    }
    return 0;
}

int32_t CKepoPark::importBlockAllowListFile(const void *pcUserID, const char *pcFilePath)
{
    if (pcFilePath == nullptr) {
        WRITE_LOG(4, "input param invalid: pcUserID[%p], pcFilePath[%p].", pcUserID,
                  static_cast<const void *>(pcFilePath));
        return ERR_PARAM;
    }
    const ListFilePaths *pPaths = nullptr;
    int32_t nRet = CheckListFile(pcFilePath, pPaths);
    if (nRet != 0)
        return nRet;
    // libcurl would send an empty part for a file it cannot read and call that done.
    if (!plat::IsReadableFile(pcFilePath)) {
        WRITE_LOG(4, "Open list file fail, pcFilePath : %s", pcFilePath);
        return ERR_PARAM;
    }
    FileCall call = {getLoginInfo(), "POST:", pPaths->pszUpload, std::string(),
                     "Http post list file fail, retcode: %d, url : %s", std::string(), std::string()};
    call.strUrl = formatUrl(call.stLogin, call.strUri);
    copyAuthCache(call.strNonce, call.strQop);
    // The device's answer is not read beyond a challenge: a completed transfer is success.
    return FileExchange(call, m_pAuthLock, m_pszNonce, m_pszQop,
                        [&](const std::string &strHeader, std::string &strOut) {
                            return httpPostFileByForm(call.strUrl, strHeader, pcFilePath, strOut);
                        });
}

} // namespace ns_Marobi
