// Soak run, by hand: 50 simulated devices logged in with a short keep-alive period, vehicle
// passages with pictures at a steady rate, logouts and logins while it runs.
//
//   soak [seconds=600] [devices=50] [passages_per_second=20] [keepalive_ms=1000]
//
// Prints memory, descriptors and threads at the start, the end and after cleanup (the
// simulated devices live in this process too), passages sent and delivered, and every loss,
// duplicate or damaged picture. The baseline is the start's figures: the end's should match.
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "src/sigleObject.h"
#include "event_test_util.h"

namespace {

using Clock = std::chrono::steady_clock;

long VmRssKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

int Entries(const char *pszDir)
{
    DIR *pDir = opendir(pszDir);
    if (pDir == nullptr)
        return -1;
    int n = 0;
    while (const dirent *pEntry = readdir(pDir))
        n += pEntry->d_name[0] != '.';
    closedir(pDir);
    return n - (std::string(pszDir) == "/proc/self/fd" ? 1 : 0);   // the directory's own
}

void PrintFigures(const char *pszWhen)
{
    printf("%-14s memory %7ld KiB   descriptors %5d   threads %4d\n", pszWhen, VmRssKiB(), Entries("/proc/self/fd"),
           Entries("/proc/self/task"));
}

// What was sent completely, by plate, and what the callbacks delivered.
struct Ledger {
    std::mutex mutex;
    std::map<std::string, uint32_t> sent;       // plate -> seed of its pictures
    std::map<std::string, int> delivered;       // plate -> times
    int64_t nDamaged = 0;
    int64_t nUnknown = 0;
};
Ledger g_ledger;

const std::string &PictureOf(uint32_t nSeed, size_t nSize)
{
    static std::mutex s_mutex;
    static std::map<std::pair<uint32_t, size_t>, std::string> s_cache;
    std::lock_guard<std::mutex> lock(s_mutex);
    std::string &s = s_cache[{nSeed % 64, nSize}];
    if (s.empty())
        s = evt::Picture(nSize, nSeed % 64);
    return s;
}

constexpr size_t kBigPicture = 60000;
constexpr size_t kSmallPicture = 8000;

void OnVehicle(void *, VehicleInfoData *pstInfo, void *)
{
    const std::string strPlate = pstInfo->PlateAttributeInfo.szPlateNo;
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    auto it = g_ledger.sent.find(strPlate);
    ++g_ledger.delivered[strPlate];
    if (it == g_ledger.sent.end()) {
        ++g_ledger.nUnknown;   // may still be on its way into the ledger; judged at the end
        return;
    }
    const bool bGood = pstInfo->udwImageNum == 2 && pstInfo->ImageInfoList != nullptr &&
                       std::string(reinterpret_cast<const char *>(pstInfo->ImageInfoList[0].Data),
                                   pstInfo->ImageInfoList[0].Size) == PictureOf(it->second, kBigPicture) &&
                       std::string(reinterpret_cast<const char *>(pstInfo->ImageInfoList[1].Data),
                                   pstInfo->ImageInfoList[1].Size) == PictureOf(it->second, kSmallPicture);
    g_ledger.nDamaged += bGood ? 0 : 1;
}

std::atomic<int64_t> g_nExceptions{0};
void OnException(void *, uint32_t, void *, void *, ExceptionInfo *)
{
    ++g_nExceptions;
}

void *Login(devsim::Device &dev)
{
    DeviceInfo stInfo = {};
    void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
    if (lpUserID != nullptr)
        QUELMAR_SetVehicleInfoCallBack(lpUserID, OnVehicle, nullptr);
    return lpUserID;
}

} // namespace

int main(int argc, char **argv)
{
    const int nSeconds = argc > 1 ? atoi(argv[1]) : 600;
    const int nDevices = argc > 2 ? atoi(argv[2]) : 50;
    const int nRate = argc > 3 ? atoi(argv[3]) : 20;
    const int nKeepAliveMs = argc > 4 ? atoi(argv[4]) : 1000;
    printf("soak: %d s, %d devices, %d passages/s with two pictures (%zu and %zu bytes), keep-alive every %d ms\n",
           nSeconds, nDevices, nRate, kBigPicture, kSmallPicture, nKeepAliveMs);

    setvbuf(stdout, nullptr, _IOLBF, 0);   // figures show as they come, also into a file
    QUELMAR_SetWriteLogFlag(0);
    PrintFigures("before init");
    ns_Marobi::CSigleObject::setKeepAlivePeriodForTest(nKeepAliveMs);
    QUELMAR_Init();
    QUELMAR_SetExceptionCallBack(OnException, nullptr);
    std::vector<std::unique_ptr<devsim::Device>> devices;
    std::vector<std::atomic<void *>> handles(nDevices);
    for (int i = 0; i < nDevices; ++i) {
        devices.emplace_back(new devsim::Device());
        devices.back()->SetAuthMode(devsim::AuthMode::DigestLenient);
        devices.back()->SetRecording(false);
        if (!devices.back()->Start()) {
            fprintf(stderr, "device %d does not start\n", i);
            return 1;
        }
        handles[i].store(Login(*devices.back()));
        if (handles[i].load() == nullptr) {
            fprintf(stderr, "device %d does not log in\n", i);
            return 1;
        }
    }
    PrintFigures("start");

    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nSent{0}, nNotSent{0}, nRelogins{0}, nFailedLogins{0};
    // The passages, each from a device in turn, at the steady rate.
    std::thread poster([&] {
        const auto period = std::chrono::microseconds(1000000 / (nRate > 0 ? nRate : 1));
        Clock::time_point tNext = Clock::now();
        for (uint32_t n = 0; !bStop.load(); ++n) {
            const std::string strPlate = "S" + std::to_string(n);
            const uint32_t nSeed = n * 2654435761u;
            {
                std::lock_guard<std::mutex> lock(g_ledger.mutex);
                g_ledger.sent[strPlate] = nSeed;
            }
            devsim::Device &dev = *devices[n % devices.size()];
            const devsim::PostResult r = dev.PostToSubscriber(
                evt::kStructurePath,
                evt::VehicleBody(strPlate, 1,
                                 {evt::GoodPicture(PictureOf(nSeed, kBigPicture)),
                                  evt::GoodPicture(PictureOf(nSeed, kSmallPicture), 1)}));
            if (r.curlCode == 0 && r.status == 200) {
                ++nSent;
            } else {
                ++nNotSent;   // not sent completely: it need not arrive
                std::lock_guard<std::mutex> lock(g_ledger.mutex);
                g_ledger.sent.erase(strPlate);
            }
            tNext += period;
            std::this_thread::sleep_until(tNext);
        }
    });
    // A device logged out and in again every half second.
    std::thread churn([&] {
        std::mt19937 gen(42);
        while (!bStop.load()) {
            const int i = static_cast<int>(gen() % handles.size());
            QUELMAR_Logout(handles[i].load());
            void *lpNew = Login(*devices[i]);
            nFailedLogins += lpNew == nullptr;
            handles[i].store(lpNew);
            ++nRelogins;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    const Clock::time_point tEnd = Clock::now() + std::chrono::seconds(nSeconds);
    while (Clock::now() < tEnd) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int64_t nElapsed =
            nSeconds - std::chrono::duration_cast<std::chrono::seconds>(tEnd - Clock::now()).count();
        if (nElapsed % 60 == 0) {
            char szWhen[32];
            snprintf(szWhen, sizeof(szWhen), "at %lld s", static_cast<long long>(nElapsed));
            PrintFigures(szWhen);
        }
    }
    bStop.store(true);
    poster.join();
    churn.join();
    std::this_thread::sleep_for(std::chrono::seconds(2));   // the last passages reach their callbacks
    PrintFigures("end");

    int64_t nDelivered = 0, nLost = 0, nDuplicates = 0, nStray = 0;
    {
        std::lock_guard<std::mutex> lock(g_ledger.mutex);
        for (const auto &entry : g_ledger.sent) {
            auto it = g_ledger.delivered.find(entry.first);
            const int nTimes = it == g_ledger.delivered.end() ? 0 : it->second;
            nDelivered += nTimes > 0;
            nLost += nTimes == 0;
            nDuplicates += nTimes > 1 ? nTimes - 1 : 0;
        }
        for (const auto &entry : g_ledger.delivered)
            nStray += g_ledger.sent.count(entry.first) == 0;
    }
    printf("passages sent completely %lld, not sent completely %lld, delivered %lld, lost %lld, duplicates %lld, "
           "damaged pictures %lld, delivered without a complete send %lld\n",
           static_cast<long long>(nSent.load()), static_cast<long long>(nNotSent.load()),
           static_cast<long long>(nDelivered), static_cast<long long>(nLost), static_cast<long long>(nDuplicates),
           static_cast<long long>(g_ledger.nDamaged), static_cast<long long>(nStray));
    printf("logouts and logins %lld (failed logins %lld), exception events %lld\n",
           static_cast<long long>(nRelogins.load()), static_cast<long long>(nFailedLogins.load()),
           static_cast<long long>(g_nExceptions.load()));

    for (std::atomic<void *> &h : handles)
        if (h.load() != nullptr)
            QUELMAR_Logout(h.load());
    const Clock::time_point tCleanup = Clock::now();
    QUELMAR_Cleanup();
    printf("cleanup %.3f s\n", std::chrono::duration<double>(Clock::now() - tCleanup).count());
    for (auto &dev : devices)
        dev->Stop();
    devices.clear();
    PrintFigures("after cleanup");
    return nLost == 0 && nDuplicates == 0 && g_ledger.nDamaged == 0 ? 0 : 1;
}
