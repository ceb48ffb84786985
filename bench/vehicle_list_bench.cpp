// Benchmark: 10,000 vehicles added to the simulated device's allow list in batches of 32 and
// read back by paged batch query (10 per page), through the library and through a plain
// libcurl loop that posts the same bodies; records per second of each and their ratio.
#include <curl/curl.h>
#include <cjson/cJSON.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "devsim/lists.h"
#include "devsim/direct_curl.h"

namespace {

constexpr int kVehicles = 10000;
constexpr int kBatch = QUELMAR_VEHICLE_RESULT_MAX;   // every entry's result comes back
constexpr int kPages = (kVehicles + QUELMAR_QUERY_PAGE_MAX - 1) / QUELMAR_QUERY_PAGE_MAX;
const char kAddPath[] = "/KEPO/V1.0/ParkingLots/0/Vehicle";
const char kQueryPath[] = "/KEPO/V1.0/ParkingLots/0/BatchQuery";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

VehicleRecord Vehicle(int i)
{
    VehicleRecord v = {};
    snprintf(v.Plate, sizeof(v.Plate), "B%05d", i);
    v.BeginTime = 1700000000 + i;
    v.EndTime = 1800000000 + i;
    return v;
}

// The bodies the library sends, written out by hand for the baseline.
std::string AddBody(int nFirst, int nCount)
{
    std::string strBody = "{\"Num\":" + std::to_string(nCount) + ",\"VehicleInfoList\":[";
    for (int i = 0; i < nCount; ++i) {
        const VehicleRecord v = Vehicle(nFirst + i);
        strBody += std::string(i ? "," : "") + "{\"Enabled\":0,\"UserDefined\":0,\"Comment\":\"\",\"BeginTime\":" +
                   std::to_string(v.BeginTime) + ",\"EndTime\":" + std::to_string(v.EndTime) +
                   ",\"PlateAttr\":{\"Plate\":\"" + v.Plate + "\"}}";
    }
    return strBody + "]}";
}

std::string QueryBody(int nPage)
{
    return "{\"Num\":2,\"QueryInfo\":[{\"QryType\":1,\"Data\":\"\",\"Mode\":1},{\"QryType\":4,\"Data\":\"" +
           std::to_string(nPage) + "\",\"Mode\":4}]}";
}

// The library: what a host does.
bool LibraryAdd(void *lpUser)
{
    std::vector<VehicleRecord> batch(kBatch);
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX];
    for (int nFirst = 0; nFirst < kVehicles; nFirst += kBatch) {
        const int nCount = std::min(kBatch, kVehicles - nFirst);
        for (int i = 0; i < nCount; ++i)
            batch[i] = Vehicle(nFirst + i);
        VehicleRecordExtern stIn = {static_cast<uint32_t>(nCount), batch.data()};
        VehicleResultInfo stOut = {0, results};
        if (QUELMAR_AddBlockAllowList(lpUser, QUELMAR_LIST_ALLOW, &stIn, &stOut) != 1 ||
            stOut.Num != static_cast<uint32_t>(nCount))
            return false;
        for (uint32_t i = 0; i < stOut.Num; ++i)
            if (results[i].ResultCode != 0)
                return false;
    }
    return true;
}

size_t LibraryQuery(void *lpUser)
{
    std::set<int32_t> ids;
    for (int nPage = 1; nPage <= kPages; ++nPage) {
        BatchQueryRuleInfo stRule = {devsim::kQueryPlate, "", 1, static_cast<uint32_t>(nPage)};
        BatchQueryResultInfo stPage;
        if (QUELMAR_BatchQueryBlockAllowList(lpUser, QUELMAR_LIST_ALLOW, &stRule, &stPage) != 1)
            return 0;
        for (uint32_t i = 0; i < stPage.Num; ++i)
            ids.insert(stPage.VehicleInfo[i].ID);
    }
    return ids.size();
}

// The baseline: one libcurl handle posting the bodies, with libcurl's own Digest, on a
// fresh connection per request that is closed after it, as the library's requests are
// (the library too keeps its thread's handle; the handle keeps libcurl's Digest nonce,
// as the library keeps the device's).
struct Baseline {
    CURL *pCurl = curl_easy_init();
    curl_slist *pHeaders = curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Expect:");
    std::string strReply;

    explicit Baseline(uint16_t wPort) : m_strBase("http://127.0.0.1:" + std::to_string(wPort))
    {
        devsim::GoDirect(pCurl);
        curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(pCurl, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
        curl_easy_setopt(pCurl, CURLOPT_USERNAME, "admin");
        curl_easy_setopt(pCurl, CURLOPT_PASSWORD, "admin123");
        curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
        curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &Baseline::OnData);
        curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strReply);
        curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
    }
    ~Baseline()
    {
        curl_slist_free_all(pHeaders);
        curl_easy_cleanup(pCurl);
    }
    bool Post(const char *pszPath, const std::string &strBody)
    {
        strReply.clear();
        const std::string strUrl = m_strBase + pszPath;
        curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE, static_cast<long>(strBody.size()));
        long lStatus = 0;
        return curl_easy_perform(pCurl) == CURLE_OK &&
               curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &lStatus) == CURLE_OK && lStatus == 200;
    }
    static size_t OnData(char *p, size_t n, size_t m, void *pv)
    {
        static_cast<std::string *>(pv)->append(p, n * m);
        return n * m;
    }

private:
    std::string m_strBase;
};

bool BaselineAdd(Baseline &b)
{
    for (int nFirst = 0; nFirst < kVehicles; nFirst += kBatch)
        if (!b.Post(kAddPath, AddBody(nFirst, std::min(kBatch, kVehicles - nFirst))))
            return false;
    return true;
}

size_t BaselineQuery(Baseline &b)
{
    std::set<int32_t> ids;
    for (int nPage = 1; nPage <= kPages; ++nPage) {
        if (!b.Post(kQueryPath, QueryBody(nPage)))
            return 0;
        cJSON *pDoc = cJSON_Parse(b.strReply.c_str());
        const cJSON *pData = cJSON_GetObjectItem(cJSON_GetObjectItem(pDoc, "Response"), "Data");
        const cJSON *pEntry = cJSON_GetObjectItem(pData, "VehicleInfo");
        for (pEntry = pEntry ? pEntry->child : nullptr; pEntry; pEntry = pEntry->next)
            ids.insert(cJSON_GetObjectItem(pEntry, "ID")->valueint);
        cJSON_Delete(pDoc);
    }
    return ids.size();
}

void Report(const char *pszWhat, double dLibrary, double dBaseline)
{
    const double dLibRate = kVehicles / dLibrary;
    const double dBaseRate = kVehicles / dBaseline;
    printf("%-34s library %9.0f records/s (%.3f s)   libcurl loop %9.0f records/s (%.3f s)   ratio %.2f\n", pszWhat,
           dLibRate, dLibrary, dBaseRate, dBaseline, dLibRate / dBaseRate);
}

int Fail(const char *pszWhy)
{
    fprintf(stderr, "vehicle_list_bench: %s\n", pszWhy);
    return 1;
}

} // namespace

int main()
{
    const std::filesystem::path logDir = std::filesystem::temp_directory_path() / "quelmar-bench-log";
    std::filesystem::create_directories(logDir);
    if (QUELMAR_Init() != 1 || QUELMAR_SetLogPath(logDir.c_str()) != 1)
        return Fail("init failed");
    devsim::Device dev;
    // Both sides answer a nonce the device handed out before: one exchange per request.
    dev.SetAuthMode(devsim::AuthMode::DigestLenient);
    if (!dev.Start(0))
        return Fail("the simulated device cannot listen");
    DeviceInfo stInfo = {};
    void *lpUser = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
    if (lpUser == nullptr)
        return Fail("login failed");

    // The baseline must post what the library posts.
    dev.ClearRequests();
    VehicleRecord stFirst = Vehicle(0);
    VehicleRecordExtern stIn = {1, &stFirst};
    VehicleResult results[QUELMAR_VEHICLE_RESULT_MAX];
    VehicleResultInfo stOut = {0, results};
    BatchQueryRuleInfo stRule = {devsim::kQueryPlate, "", 1, 1};
    BatchQueryResultInfo stPage;
    QUELMAR_AddBlockAllowList(lpUser, QUELMAR_LIST_ALLOW, &stIn, &stOut);
    QUELMAR_BatchQueryBlockAllowList(lpUser, QUELMAR_LIST_ALLOW, &stRule, &stPage);
    std::vector<devsim::Request> sent = dev.Requests();
    if (sent.size() != 2 || sent[0].body != AddBody(0, 1) || sent[1].body != QueryBody(1))
        return Fail("the baseline's bodies differ from the library's");
    QUELMAR_EmptyBlockAllowList(lpUser, QUELMAR_LIST_ALLOW);
    dev.SetRecording(false);

    printf("%d vehicles, batches of %d, pages of %d, Digest with a reused nonce, loopback\n", kVehicles, kBatch,
           QUELMAR_QUERY_PAGE_MAX);
    Clock::time_point t = Clock::now();
    if (!LibraryAdd(lpUser))
        return Fail("library add failed");
    const double dLibAdd = Seconds(t);
    t = Clock::now();
    if (LibraryQuery(lpUser) != static_cast<size_t>(kVehicles))
        return Fail("library query did not return every vehicle once");
    const double dLibQuery = Seconds(t);

    QUELMAR_EmptyBlockAllowList(lpUser, QUELMAR_LIST_ALLOW);
    Baseline base(dev.Port());
    t = Clock::now();
    if (!BaselineAdd(base) || devsim::ListVehicles(dev, devsim::kAllowList).size() != static_cast<size_t>(kVehicles))
        return Fail("baseline add failed");
    const double dBaseAdd = Seconds(t);
    t = Clock::now();
    if (BaselineQuery(base) != static_cast<size_t>(kVehicles))
        return Fail("baseline query did not return every vehicle once");
    const double dBaseQuery = Seconds(t);

    Report("add (POST, 32 per request)", dLibAdd, dBaseAdd);
    Report("paged query (POST, 10 per page)", dLibQuery, dBaseQuery);
    printf("both open a connection per request and close it after the reply\n");

    QUELMAR_Logout(lpUser);
    dev.Stop();
    QUELMAR_Cleanup();
    return 0;
}
