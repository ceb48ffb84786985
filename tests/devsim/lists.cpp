// The simulated device's allow and block vehicle lists: entries with IDs the device hands
// out, edits by ID and by plate, single and paged queries, and the lists as CSV files.
#include "devsim/lists.h"

#include "devsim/routes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace devsim {

namespace {

// Two vehicle lists per device live in one ListState, and RegisterListRoutes binds each handler to
// a list number that indexes them. Edit requests go through EachEntry, which walks the entries
// under the lock and collects one result for each. Queries and edits by plate look vehicles up
// with FindPlate. Replies are built as cJSON trees that Print turns into text and frees. An
// uploaded file passes through FirstPart and ParseCsv before it replaces a list, and the functions
// at the end give tests the same state directly.
const char kParkingLots[] = "/KEPO/V1.0/ParkingLots/";
const char kGallery[] = "/KEPO/V1.0/Smart/FeatureGalleyFile/";
// Indexed by list number, like ListState::lists, so the order here must follow kAllowList and
// kBlockList.
const char *const kFileNames[2] = {"GateAllowlist", "GateBlocklist"};
const char kCsvHeader[] = "Plate,BeginTime,EndTime,Enabled,UserDefined,Comment\r\n";

// Each map key equals the id inside its vehicle, and whoever stores an entry must keep it so. Both
// lists draw from the one nextId, so an ID is never shared between them. The map's ordering gives
// the ID order that paging relies on.
struct ListState {
    std::map<int32_t, ListVehicle> lists[2];
    int32_t nextId = 1;
    std::vector<ListUpload> uploads;
};

// The return type follows the callable, so a handler can return a Reply, a vector or nothing from
// inside the lock.
template <class F>
auto WithLists(const Device &dev, F &&f) -> decltype(f(std::declval<ListState &>()))
{
    return dev.WithState<ListState>(std::forward<F>(f));
}

// The number passes through a double, so whole values are exact up to 9007199254740992 (2^53). A
// number written as a string counts as absent and gives the fallback.
int64_t JsonInt64(const cJSON *pObj, const char *pszName, int64_t llFallback)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pObj, pszName);
    return cJSON_IsNumber(p) ? static_cast<int64_t>(p->valuedouble) : llFallback;
}

// Reads valuedouble because cJSON caps valueint at the int maximum: 4294967295 would come back as
// 2147483647.
uint32_t JsonUInt32(const cJSON *pObj, const char *pszName, uint32_t dwFallback)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pObj, pszName);
    return cJSON_IsNumber(p) ? static_cast<uint32_t>(p->valuedouble) : dwFallback;
}

// Times go out as exact decimal text; cJSON's own print keeps only 15 digits.
void AddTime(cJSON *pObj, const char *pszName, int64_t llTime)
{
    cJSON_AddRawToObject(pObj, pszName, std::to_string(llTime).c_str());
}

// cJSON's lookups accept a null object, so an entry without "PlateAttr" simply yields false. An
// empty string still counts as a plate that was given.
bool HasPlate(const cJSON *pEntry)
{
    const cJSON *pAttr = cJSON_GetObjectItemCaseSensitive(pEntry, "PlateAttr");
    return cJSON_IsString(cJSON_GetObjectItemCaseSensitive(pAttr, "Plate"));
}

std::string PlateOf(const cJSON *pEntry)
{
    return JsonText(cJSON_GetObjectItemCaseSensitive(pEntry, "PlateAttr"), "Plate");
}

// Members the request carries replace the entry's; the others stay.
void Apply(const cJSON *pEntry, ListVehicle &v)
{
    v.enabled = JsonInt(pEntry, "Enabled", v.enabled);
    v.userDefined = JsonUInt32(pEntry, "UserDefined", v.userDefined);
    // Tested first so that a missing comment leaves the old one, while an explicit "" clears it.
    if (cJSON_IsString(cJSON_GetObjectItemCaseSensitive(pEntry, "Comment")))
        v.comment = JsonText(pEntry, "Comment");
    v.beginTime = JsonInt64(pEntry, "BeginTime", v.beginTime);
    v.endTime = JsonInt64(pEntry, "EndTime", v.endTime);
    if (HasPlate(pEntry))
        v.plate = PlateOf(pEntry);
}

// Compares plates exactly, in ID order. The pointer leads into the map: inserting other vehicles
// leaves it valid, but erasing that entry or clearing the list does not, and it must not be used
// outside the lock.
ListVehicle *FindPlate(std::map<int32_t, ListVehicle> &list, const std::string &strPlate)
{
    for (auto &entry : list)
        if (entry.second.plate == strPlate)
            return &entry.second;
    return nullptr;
}

// Takes ownership of the tree and frees it along with cJSON's text buffer, so callers must not
// touch p afterwards. If printing fails the result is "{}".
std::string Print(cJSON *p)
{
    char *psz = cJSON_PrintUnformatted(p);
    std::string str = psz ? psz : "{}";
    cJSON_free(psz);
    cJSON_Delete(p);
    return str;
}

// The result is borrowed from body and lives only as long as it does. An empty array is accepted
// and leads to a reply with "Num" 0; null means the list is missing or no array.
const cJSON *Entries(const JsonPtr &body)
{
    const cJSON *pList = cJSON_GetObjectItemCaseSensitive(body.get(), "VehicleInfoList");
    return cJSON_IsArray(pList) ? pList : nullptr;
}

// {"Num":n,"VehicleList":[...]} from the results the handler collected.
Reply ResultList(cJSON *pResults)
{
    cJSON *pData = cJSON_CreateObject();
    cJSON_AddNumberToObject(pData, "Num", cJSON_GetArraySize(pResults));
    // From here pData owns pResults, so the delete inside Print releases both.
    cJSON_AddItemToObject(pData, "VehicleList", pResults);
    return EnvelopeReply(0, Print(pData));
}

// The caller owns the new object until it is added to the results array. Code 0 stands for
// success.
cJSON *IdResult(int32_t nId, int nCode)
{
    cJSON *p = cJSON_CreateObject();
    cJSON_AddNumberToObject(p, "VehicleID", nId);
    cJSON_AddNumberToObject(p, "ResultCode", nCode);
    return p;
}

cJSON *PlateResult(const std::string &strPlate, int nCode)
{
    cJSON *p = cJSON_CreateObject();
    cJSON_AddStringToObject(p, "Plate", strPlate.c_str());
    cJSON_AddNumberToObject(p, "ResultCode", nCode);
    return p;
}

// Serves both for a request that cannot be read and for a query that finds no vehicle.
Reply BadBody()
{
    return EnvelopeReply(kStatusNotFound, "");
}

// The edit requests share one shape: a "VehicleList" of entries in, one result per entry
// out, all under the list state's lock. fn(state, entry) returns the entry's result.
template <class Fn>
Reply EachEntry(const Device &dev, const Request &req, Fn fn)
{
    // The entries handed to fn point into this tree, so it has to stay alive until the loop is
    // done.
    JsonPtr body = ParseJson(req.body);
    const cJSON *pEntries = Entries(body);
    if (!pEntries)
        return BadBody();
    cJSON *pResults = cJSON_CreateArray();
    // One lock covers the whole request, so no other request sees it half applied. Entries run in
    // order and each sees the effect of those before it; one that fails neither stops nor undoes
    // the rest.
    WithLists(dev, [&](ListState &s) {
        for (const cJSON *pEntry = pEntries->child; pEntry; pEntry = pEntry->next)
            cJSON_AddItemToArray(pResults, fn(s, pEntry));
    });
    return ResultList(pResults);
}

// With an empty list and nextId 1, the plates "A1", "" and "A1" give ID 1 with code 0, ID 0 with
// kResultNoPlate and ID 0 with kResultDuplicate. A refused entry uses up no ID, so nextId is then
// 2.
Reply Add(const Device &dev, int nList, const Request &req)
{
    return EachEntry(dev, req, [&](ListState &s, const cJSON *pEntry) {
        ListVehicle v;
        Apply(pEntry, v);
        int32_t nId = 0;
        int nCode = 0;
        if (v.plate.empty()) {
            nCode = kResultNoPlate;
        } else if (FindPlate(s.lists[nList], v.plate)) {
            nCode = kResultDuplicate;
        } else {
            // The ID goes into the vehicle before it is stored, which keeps map key and id equal.
            nId = v.id = s.nextId++;
            s.lists[nList][nId] = v;
        }
        cJSON *pResult = IdResult(nId, nCode);
        const cJSON *pSeq = cJSON_GetObjectItemCaseSensitive(pEntry, "ReqSeq");
        // Echoed only when the entry carried a number, so the client can pair a result with its
        // entry even when no ID was given.
        if (cJSON_IsNumber(pSeq))
            cJSON_AddNumberToObject(pResult, "ReqSeq", pSeq->valuedouble);
        return pResult;
    });
}

Reply ModifyById(const Device &dev, int nList, const Request &req)
{
    return EachEntry(dev, req, [&](ListState &s, const cJSON *pEntry) {
        const int32_t nId = JsonInt(pEntry, "ID", 0);
        auto it = s.lists[nList].find(nId);
        int nCode = 0;
        if (it == s.lists[nList].end()) {
            nCode = kResultNotFound;
        } else {
            ListVehicle *pOther = HasPlate(pEntry) ? FindPlate(s.lists[nList], PlateOf(pEntry)) : nullptr;
            // A vehicle may be sent with the plate it already has. Only a plate held by another ID
            // in the same list is refused, and then none of the entry's other members are applied
            // either.
            if (pOther && pOther->id != nId)
                nCode = kResultDuplicate;
            else
                Apply(pEntry, it->second);
        }
        return IdResult(nId, nCode);
    });
}

// The plate is the lookup key here, so Apply writes back the same plate and no duplicate check is
// needed. A new plate can be set only through ModifyById.
Reply ModifyByPlate(const Device &dev, int nList, const Request &req)
{
    return EachEntry(dev, req, [&](ListState &s, const cJSON *pEntry) {
        const std::string strPlate = PlateOf(pEntry);
        ListVehicle *pVehicle = FindPlate(s.lists[nList], strPlate);
        if (pVehicle)
            Apply(pEntry, *pVehicle);
        return PlateResult(strPlate, pVehicle ? 0 : kResultNotFound);
    });
}

Reply DeleteByIds(const Device &dev, int nList, const Request &req)
{
    return EachEntry(dev, req, [&](ListState &s, const cJSON *pEntry) {
        const int32_t nId = JsonInt(pEntry, "ID", 0);
        // erase by key returns 1 or 0, so an ID listed twice in one request succeeds the first
        // time and gets kResultNotFound the second.
        const bool bErased = s.lists[nList].erase(nId) == 1;
        return IdResult(nId, bErased ? 0 : kResultNotFound);
    });
}

Reply DeleteByPlates(const Device &dev, int nList, const Request &req)
{
    return EachEntry(dev, req, [&](ListState &s, const cJSON *pEntry) {
        const std::string strPlate = PlateOf(pEntry);
        ListVehicle *pVehicle = FindPlate(s.lists[nList], strPlate);
        // Erasing by the vehicle's id works because it equals the map key.
        if (pVehicle)
            s.lists[nList].erase(pVehicle->id);
        return PlateResult(strPlate, pVehicle ? 0 : kResultNotFound);
    });
}

// The full form of a single query: the plate inside "PlateAttr".
Reply Found(const ListVehicle &v)
{
    cJSON *pData = cJSON_CreateObject();
    cJSON_AddNumberToObject(pData, "ID", v.id);
    cJSON_AddNumberToObject(pData, "Enabled", v.enabled);
    cJSON_AddNumberToObject(pData, "UserDefined", v.userDefined);
    cJSON_AddStringToObject(pData, "Comment", v.comment.c_str());
    AddTime(pData, "BeginTime", v.beginTime);
    AddTime(pData, "EndTime", v.endTime);
    // The new object is attached to pData at once, so it needs no release of its own.
    cJSON *pAttr = cJSON_AddObjectToObject(pData, "PlateAttr");
    cJSON_AddStringToObject(pAttr, "Plate", v.plate.c_str());
    return EnvelopeReply(0, Print(pData));
}

// strPrefix must be the prefix the route was registered with, since its length alone decides where
// the ID starts.
Reply QueryById(const Device &dev, int nList, const Request &req, const std::string &strPrefix)
{
    const std::string strId = req.path.substr(strPrefix.size());
    char *pszEnd = nullptr;
    const long lId = std::strtol(strId.c_str(), &pszEnd, 10);
    // "12x" fails because strtol stops at the x. An empty tail needs its own test: strtol would
    // stop at the terminator and give 0, which looks like a valid number.
    if (strId.empty() || *pszEnd != '\0')
        return BadBody();
    return WithLists(dev, [&](ListState &s) {
        auto it = s.lists[nList].find(static_cast<int32_t>(lId));
        return it == s.lists[nList].end() ? BadBody() : Found(it->second);
    });
}

Reply QueryByPlate(const Device &dev, int nList, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    const std::string strPlate = JsonText(body.get(), "Plate");
    // The reply is built inside the lock because pVehicle points into the map.
    return WithLists(dev, [&](ListState &s) {
        ListVehicle *pVehicle = FindPlate(s.lists[nList], strPlate);
        return pVehicle ? Found(*pVehicle) : BadBody();
    });
}

// Conditions narrow the list by plate and choose the page; the page holds ten entries
// in ID order.
Reply BatchQuery(const Device &dev, int nList, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    const cJSON *pRules = cJSON_GetObjectItemCaseSensitive(body.get(), "QueryInfo");
    if (!cJSON_IsArray(pRules))
        return BadBody();
    int nPage = 1;
    std::vector<std::pair<int, std::string>> plateRules;
    for (const cJSON *pRule = pRules->child; pRule; pRule = pRule->next) {
        const int nType = JsonInt(pRule, "QryType", -1);
        const int nMode = JsonInt(pRule, "Mode", -1);
        const std::string strData = JsonText(pRule, "Data");
        // Type and mode must both name the page rule. If several are sent the last one counts, and
        // "0", "-3" or text without a number all become page 1.
        if (nType == kQueryPage && nMode == kQueryPage)
            nPage = std::max(1, std::atoi(strData.c_str()));
        else if (nType == kQueryPlate)
            plateRules.emplace_back(nMode, strData);
    }
    std::vector<ListVehicle> matches;
    // Matches are copied out, so the reply below is built without holding the lock.
    WithLists(dev, [&](ListState &s) {
        for (const auto &entry : s.lists[nList]) {
            bool bMatch = true;
            // A vehicle must satisfy every rule: mode 1 looks for the text anywhere in the plate,
            // any other mode wants the whole plate. Without plate rules the entire list matches.
            for (const auto &rule : plateRules)
                bMatch = bMatch && (rule.first == 1 ? entry.second.plate.find(rule.second) != std::string::npos
                                                    : entry.second.plate == rule.second);
            if (bMatch)
                matches.push_back(entry.second);
        }
    });
    const int nTotal = static_cast<int>(matches.size());
    cJSON *pData = cJSON_CreateObject();
    cJSON_AddNumberToObject(pData, "Total", nTotal);
    // Rounds up: 23 matches at ten a page give (23 + 9) / 10 = 3 pages, and no matches give 0.
    cJSON_AddNumberToObject(pData, "TotalPage", (nTotal + kListPageSize - 1) / kListPageSize);
    cJSON_AddNumberToObject(pData, "CurPage", nPage);
    cJSON *pList = cJSON_CreateArray();
    // For page 3 this is 20, so 23 matches leave entries 20 to 22. A page past the end gives an
    // empty "VehicleInfo" while "CurPage" still repeats the number asked for.
    const size_t nFirst = static_cast<size_t>(nPage - 1) * kListPageSize;
    for (size_t i = nFirst; i < matches.size() && i < nFirst + kListPageSize; ++i) {
        const ListVehicle &v = matches[i];
        cJSON *p = cJSON_CreateObject();
        cJSON_AddNumberToObject(p, "ID", v.id);
        cJSON_AddNumberToObject(p, "Enabled", v.enabled);
        cJSON_AddNumberToObject(p, "UserDefined", v.userDefined);
        cJSON_AddStringToObject(p, "Comment", v.comment.c_str());
        // Here the plate is a plain "PlateNum" member, unlike the nested "PlateAttr" that Found
        // writes.
        cJSON_AddStringToObject(p, "PlateNum", v.plate.c_str());
        AddTime(p, "BeginTime", v.beginTime);
        AddTime(p, "EndTime", v.endTime);
        cJSON_AddItemToArray(pList, p);
    }
    cJSON_AddNumberToObject(pData, "Num", cJSON_GetArraySize(pList));
    cJSON_AddItemToObject(pData, "VehicleInfo", pList);
    return EnvelopeReply(0, Print(pData));
}

// Columns must stay in the order of kCsvHeader, which ParseCsv reads by position. IDs are not
// written, so a file that is uploaded again gets new ones.
std::string Csv(const std::map<int32_t, ListVehicle> &list)
{
    std::string strOut = kCsvHeader;
    for (const auto &entry : list) {
        const ListVehicle &v = entry.second;
        strOut += v.plate + "," + std::to_string(v.beginTime) + "," + std::to_string(v.endTime) + "," +
                  std::to_string(v.enabled) + "," + std::to_string(v.userDefined) + "," + v.comment + "\r\n";
    }
    return strOut;
}

// The lines of a list file after its header; lines that do not hold six fields are skipped.
std::vector<ListVehicle> ParseCsv(const std::string &strText)
{
    std::vector<ListVehicle> out;
    size_t pos = 0;
    bool bHeader = true;
    while (pos < strText.size()) {
        // A last line without a line break is still read: end becomes the text size, and pos then
        // lies past it and ends the loop.
        size_t end = strText.find('\n', pos);
        if (end == std::string::npos)
            end = strText.size();
        std::string strLine = strText.substr(pos, end - pos);
        pos = end + 1;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        // The first line is dropped whatever it says, so a file without a header loses its first
        // vehicle.
        if (bHeader) {
            bHeader = false;
            continue;
        }
        std::vector<std::string> fields;
        size_t from = 0;
        // Splits at the first five commas only and leaves the rest to the comment:
        // "A1,0,10,1,7,x,y" gives the comment "x,y". A line with three commas yields four fields
        // and is skipped.
        for (size_t comma; fields.size() < 5 && (comma = strLine.find(',', from)) != std::string::npos;
             from = comma + 1)
            fields.push_back(strLine.substr(from, comma - from));
        fields.push_back(strLine.substr(from));
        if (fields.size() != 6 || fields[0].empty())
            continue;
        ListVehicle v;
        v.plate = fields[0];
        // strtoll and its relatives give 0 for a field that does not start with a number, so such
        // a line is kept with zeros.
        v.beginTime = std::strtoll(fields[1].c_str(), nullptr, 10);
        v.endTime = std::strtoll(fields[2].c_str(), nullptr, 10);
        v.enabled = static_cast<int32_t>(std::strtol(fields[3].c_str(), nullptr, 10));
        v.userDefined = static_cast<uint32_t>(std::strtoul(fields[4].c_str(), nullptr, 10));
        v.comment = fields[5];
        out.push_back(v);
    }
    return out;
}

// Handles quoted and bare values. An unclosed quote takes the rest of the header, a bare value
// ends at a semicolon, space or line end, and a missing parameter gives an empty string.
std::string HeaderParam(const std::string &strHeader, const std::string &strName)
{
    const std::string strKey = strName + "=";
    size_t pos = 0;
    while ((pos = strHeader.find(strKey, pos)) != std::string::npos) {
        // A whole parameter name only: "name=" must not match inside "filename=".
        if (pos == 0 || strHeader[pos - 1] == ' ' || strHeader[pos - 1] == ';')
            break;
        pos += strKey.size();
    }
    if (pos == std::string::npos)
        return std::string();
    pos += strKey.size();
    if (pos < strHeader.size() && strHeader[pos] == '"') {
        size_t end = strHeader.find('"', pos + 1);
        return strHeader.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
    }
    size_t end = strHeader.find_first_of("; \r\n", pos);
    return strHeader.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

// The first part of a multipart/form-data body; false when the body is none.
bool FirstPart(const Request &req, ListUpload &upload)
{
    const std::string strBoundary = HeaderParam(req.Header("Content-Type"), "boundary");
    if (strBoundary.empty())
        return false;
    const std::string strDelimiter = "--" + strBoundary;
    size_t start = req.body.find(strDelimiter);
    if (start == std::string::npos)
        return false;
    size_t headersEnd = req.body.find("\r\n\r\n", start);
    if (headersEnd == std::string::npos)
        return false;
    const std::string strHeaders = req.body.substr(start, headersEnd - start);
    size_t contentStart = headersEnd + 4;
    // The line break before the delimiter belongs to the delimiter, so it is part of the search
    // text and stays out of the content.
    size_t contentEnd = req.body.find("\r\n" + strDelimiter, contentStart);
    if (contentEnd == std::string::npos)
        return false;
    // The upload's fields are filled only after all checks have passed, so a body that fails
    // leaves just the path set by Upload.
    upload.partName = HeaderParam(strHeaders, "name");
    upload.fileName = HeaderParam(strHeaders, "filename");
    upload.content = req.body.substr(contentStart, contentEnd - contentStart);
    return true;
}

// An uploaded file replaces the list's entries, each with a new ID.
Reply Upload(const Device &dev, int nList, const Request &req)
{
    ListUpload upload;
    upload.path = req.path;
    const bool bParsed = FirstPart(req, upload);
    WithLists(dev, [&](ListState &s) {
        // Recorded before any check, so ListUploads also shows uploads that were refused or
        // changed nothing.
        s.uploads.push_back(upload);
        // A part under another name leaves the list as it was, yet the reply is still a success,
        // since that depends on bParsed alone.
        if (!bParsed || upload.partName != "file")
            return;
        s.lists[nList].clear();
        for (ListVehicle &v : ParseCsv(upload.content)) {
            // Numbering carries on from the shared counter: if nextId is 4, a file with two
            // vehicles gives them 4 and 5.
            v.id = s.nextId++;
            s.lists[nList][v.id] = v;
        }
    });
    return bParsed ? EnvelopeReply(0) : BadBody();
}

} // namespace

void RegisterListRoutes(Device &dev)
{
    const Device *pDev = &dev;
    // n is captured by value in each handler, as the loop variable has moved on by the time a
    // request arrives.
    for (int n = kAllowList; n <= kBlockList; ++n) {
        const std::string strBase = kParkingLots + std::to_string(n);
        const std::string strOne = strBase + "/Vehicle/";
        dev.Route("POST", strBase + "/Vehicle", [pDev, n](const Request &r) { return Add(*pDev, n, r); });
        dev.Route("PUT", strBase + "/Vehicle", [pDev, n](const Request &r) { return ModifyById(*pDev, n, r); });
        dev.Route("PUT", strBase + "/Vehicle/ByPlate",
                  [pDev, n](const Request &r) { return ModifyByPlate(*pDev, n, r); });
        // This path also begins with strOne, so it relies on the exact route being chosen ahead of
        // the POST prefix route below.
        dev.Route("POST", strBase + "/Vehicle/ByPlate",
                  [pDev, n](const Request &r) { return DeleteByPlates(*pDev, n, r); });
        dev.Route("POST", strBase + "/Vehicle/SearchByPlate",
                  [pDev, n](const Request &r) { return QueryByPlate(*pDev, n, r); });
        dev.Route("POST", strBase + "/Delete", [pDev, n](const Request &r) { return DeleteByIds(*pDev, n, r); });
        dev.Route("POST", strBase + "/BatchQuery", [pDev, n](const Request &r) { return BatchQuery(*pDev, n, r); });
        // The delete of one vehicle names it in the path too; the body's IDs decide.
        dev.RoutePrefix("POST", strOne, [pDev, n](const Request &r) { return DeleteByIds(*pDev, n, r); });
        // strOne is copied into the handler because the local string is gone after this turn of
        // the loop.
        dev.RoutePrefix("GET", strOne,
                        [pDev, n, strOne](const Request &r) { return QueryById(*pDev, n, r, strOne); });
        const std::string strFile = std::string(kGallery) + kFileNames[n];
        dev.Route("GET", strFile + ".csv", [pDev, n](const Request &) {
            Reply r;
            // The file is made anew for each request, so it shows the list as it stands at that
            // moment.
            r.body = ListCsv(*pDev, n);
            r.contentType = "text/csv";
            return r;
        });
        dev.Route("POST", strFile, [pDev, n](const Request &r) { return Upload(*pDev, n, r); });
    }
    // These names are spelled with a capital L in "List", unlike those in kFileNames, so the paths
    // are written out. The array is indexed by list number.
    const std::string strEmpty[2] = {kParkingLots + std::string("0/GateAllowList"),
                                     kParkingLots + std::string("1/GateBlockList")};
    for (int n = kAllowList; n <= kBlockList; ++n) {
        dev.Route("DELETE", strEmpty[n], [pDev, n](const Request &) {
            // Only the entries go; nextId stays, so a deleted vehicle's ID is not given to a later
            // one.
            WithLists(*pDev, [n](ListState &s) { s.lists[n].clear(); });
            return EnvelopeReply(0);
        });
    }
}

// Returns copies in ID order, which the caller can keep while requests go on changing the list.
std::vector<ListVehicle> ListVehicles(const Device &dev, int nList)
{
    return WithLists(dev, [nList](ListState &s) {
        std::vector<ListVehicle> out;
        for (const auto &entry : s.lists[nList])
            out.push_back(entry.second);
        return out;
    });
}

// Overwrites any id the caller set and returns the one given. Unlike Add, it does not check for an
// empty or duplicate plate.
int32_t SeedListVehicle(const Device &dev, int nList, ListVehicle vehicle)
{
    return WithLists(dev, [&](ListState &s) {
        vehicle.id = s.nextId++;
        s.lists[nList][vehicle.id] = vehicle;
        return vehicle.id;
    });
}

std::string ListCsv(const Device &dev, int nList)
{
    return WithLists(dev, [nList](ListState &s) { return Csv(s.lists[nList]); });
}

// Oldest first, for both lists together; the path in each record tells which list it was sent to.
std::vector<ListUpload> ListUploads(const Device &dev)
{
    return WithLists(dev, [](ListState &s) { return s.uploads; });
}

} // namespace devsim
