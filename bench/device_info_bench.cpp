// QUELMAR_GetDeviceBaseInfo calls per second against the simulated device (lenient Digest,
// so one exchange per call), beside a plain libcurl loop doing the same GET with a fresh
// easy handle per request and the same header; also the time of one login.
// Usage: device_info_bench [seconds per round, default 1] [rounds, default 5]
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"
#include "devsim/direct_curl.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kInfoPath[] = "/KEPO/V1.0/System/DeviceInfo";

size_t AppendBody(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    static_cast<std::string *>(pUser)->append(pData, nSize * nCount);
    return nSize * nCount;
}

// One GET as a host would write it with libcurl alone.
bool PlainGet(const std::string &strUrl, const std::string &strHeader)
{
    CURL *pCurl = curl_easy_init();
    if (pCurl == nullptr)
        return false;
    devsim::GoDirect(pCurl);
    std::string strBody;
    curl_slist *pList = curl_slist_append(nullptr, "Content-Type: application/json");
    pList = curl_slist_append(pList, strHeader.c_str());
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pList);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strBody);
    CURLcode code = curl_easy_perform(pCurl);
    long nStatus = 0;
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    curl_slist_free_all(pList);
    curl_easy_cleanup(pCurl);
    return code == CURLE_OK && nStatus == 200 && strBody.find("\"Data\"") != std::string::npos;
}

// Calls per second of fn over one round; a failed call ends the run.
template <class Fn>
double Rate(double dSeconds, Fn &&fn)
{
    const Clock::time_point tStart = Clock::now();
    const Clock::time_point tEnd = tStart + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(dSeconds));
    long nCalls = 0;
    Clock::time_point tNow = tStart;
    while (tNow < tEnd) {
        if (!fn()) {
            std::fprintf(stderr, "a call failed after %ld calls\n", nCalls);
            std::exit(1);
        }
        ++nCalls;
        tNow = Clock::now();
    }
    return static_cast<double>(nCalls) / std::chrono::duration<double>(tNow - tStart).count();
}

} // namespace

int main(int argc, char **argv)
{
    const double dSeconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int nRounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (dSeconds <= 0 || nRounds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds per round] [rounds]\n", argv[0]);
        return 2;
    }

    QUELMAR_Init();
    devsim::Device dev;
    dev.SetAuthMode(devsim::AuthMode::DigestLenient);
    dev.SetRecording(false);
    if (!dev.Start()) {
        std::fprintf(stderr, "the simulated device cannot listen\n");
        return 1;
    }

    DeviceInfo stInfo{};
    const Clock::time_point tLogin = Clock::now();
    void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
    const double dLoginMs = std::chrono::duration<double, std::milli>(Clock::now() - tLogin).count();
    if (lpUserID == nullptr) {
        std::fprintf(stderr, "login failed, last error %d\n", QUELMAR_GetLastError());
        return 1;
    }

    // The baseline sends the header the library's first attempt sends: the cached nonce.
    std::string strHeader;
    {
        ns_Marobi::CNetKEPO *pDevice = ns_Marobi::g_pSigleObject->findDevice(lpUserID);
        const ns_Marobi::KepoDigestValues digest = pDevice->manager().system().copyAuthCache();
        strHeader = ns_Marobi::buildDigestAuthHeader("GET:", pDevice->getLoginInfo(), kInfoPath, digest);
        pDevice->Release();
    }
    const std::string strUrl = dev.BaseUrl() + kInfoPath;

    auto libraryCall = [&] { return QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo) == 1; };
    auto plainCall = [&] { return PlainGet(strUrl, strHeader); };
    Rate(0.2, libraryCall);   // warm-up of both roads
    Rate(0.2, plainCall);

    // Alternating rounds share out whatever else the machine is doing; the best round of
    // each counts. The library runs as shipped (log on: a reply without "CreatedID" costs a
    // log line per call) and once more with the log off, to show what that line costs.
    double dLibrary = 0;
    double dQuiet = 0;
    double dPlain = 0;
    for (int i = 0; i < nRounds; ++i) {
        dLibrary = std::max(dLibrary, Rate(dSeconds, libraryCall));
        dPlain = std::max(dPlain, Rate(dSeconds, plainCall));
        QUELMAR_SetWriteLogFlag(0);
        dQuiet = std::max(dQuiet, Rate(dSeconds, libraryCall));
        QUELMAR_SetWriteLogFlag(1);
    }

    std::printf("login: %.2f ms\n", dLoginMs);
    std::printf("QUELMAR_GetDeviceBaseInfo:           %.0f calls/s\n", dLibrary);
    std::printf("QUELMAR_GetDeviceBaseInfo, log off:  %.0f calls/s\n", dQuiet);
    std::printf("plain libcurl GET:                   %.0f calls/s\n", dPlain);
    std::printf("ratio library/libcurl:               %.3f (target >= 0.85)\n", dLibrary / dPlain);
    std::printf("ratio library/libcurl, log off:      %.3f\n", dQuiet / dPlain);

    QUELMAR_Logout(lpUserID);
    dev.Stop();
    QUELMAR_Cleanup();
    return 0;
}
