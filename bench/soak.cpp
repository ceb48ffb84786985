// Soak run, by hand: simulated devices, each on a loopback address of its own (127.0.0.2 on),
// logged in with a short keep-alive period; vehicle passages with pictures at a steady rate,
// logouts and logins while it runs.
//
//   soak [seconds=600] [devices=50] [passages_per_second=20] [keepalive_ms=1000]
//
// Every passage carries its index as its plate. The ledger keeps, per passage, the device,
// when it was posted and answered, the answer, and what the run was doing with the device
// meanwhile. A passage answered 200 while its device was logged in from before the post
// until after the answer must reach the callback exactly once, on its own device, with its
// pictures byte for byte; the end lists each one that did not, every duplicate and every
// damaged picture. Memory, heap in use, descriptors and threads are printed at the start,
// the end and after cleanup (the devices live in this process too): the start's figures are
// the baseline the end's should match.
#include <dirent.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"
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

// What malloc has handed out and not had back, over all arenas: unlike the resident size
// it does not count what the arenas keep for reuse.
long HeapInUseKiB()
{
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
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
    printf("%-14s memory %7ld KiB   heap in use %7ld KiB   descriptors %5d   threads %4d\n", pszWhen, VmRssKiB(),
           HeapInUseKiB(), Entries("/proc/self/fd"), Entries("/proc/self/task"));
}

constexpr size_t kBigPicture = 60000;
constexpr size_t kSmallPicture = 8000;
constexpr uint32_t kPictureSeeds = 64;

// Filled before the start figures and only read afterwards, so no lock.
std::vector<std::string> g_pictures;   // seed * 2 + (0 big, 1 small)

void FillPictures()
{
    g_pictures.resize(kPictureSeeds * 2);
    for (uint32_t n = 0; n < kPictureSeeds; ++n) {
        g_pictures[n * 2] = evt::Picture(kBigPicture, n);
        g_pictures[n * 2 + 1] = evt::Picture(kSmallPicture, n);
    }
}

const std::string &PictureOf(uint32_t nIndex, bool bBig)
{
    return g_pictures[(nIndex * 2654435761u) % kPictureSeeds * 2 + (bBig ? 0 : 1)];
}

int64_t g_t0Us = 0;
int64_t NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count() - g_t0Us;
}

// What the run is doing with a device. LoggedOut lasts from the logout's return to the end
// of the next login, whose callback is set right after it.
enum class Phase : uint8_t { LoggedIn, LoggingOut, LoggedOut };

const char *PhaseText(Phase e)
{
    return e == Phase::LoggedIn ? "login done" : e == Phase::LoggingOut ? "logout began" : "logout done, login began";
}

struct Transition {
    int64_t tUs;
    int nDevice;
    Phase phase;   // the phase entered
};

struct DeviceSlot {
    std::unique_ptr<devsim::Device> pDev;
    std::string strAddr;
    void *lpHandle = nullptr;
    Phase phase = Phase::LoggedOut;
    uint32_t nEpoch = 0;   // one up at every transition
};

struct Passage {
    int nDevice = -1;         // set before the post
    void *lpHandle = nullptr; // the device's handle when posted
    Phase phase = Phase::LoggedOut;
    bool bSteady = false;     // no transition of its device from the post to the answer
    int64_t tPostUs = -1;
    int64_t tAnswerUs = -1;
    int curlCode = -1;
    long status = 0;
    int nDelivered = 0;
    int nWrongDevice = 0;     // deliveries to another device's callback
    int nWrongHandle = 0;     // deliveries with another handle than the one at the post
    int nDamaged = 0;
    int64_t tDeliveredUs = -1;

    bool Answered() const { return curlCode == 0 && status == 200; }
    // Registered when the listener looked it up: the lookup follows the answer at once.
    bool MustArrive() const { return Answered() && bSteady && phase == Phase::LoggedIn; }
};

// Everything below is guarded by the one mutex; sized before the start figures.
struct Ledger {
    std::mutex mutex;
    std::vector<DeviceSlot> devices;
    std::vector<Passage> passages;
    std::vector<Transition> transitions;
    size_t nTransitions = 0;
    int64_t nUnknown = 0;   // deliveries whose plate is no passage posted
};
Ledger g_ledger;

void Enter(int nDevice, Phase phase, void *lpHandle = nullptr)
{
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    DeviceSlot &slot = g_ledger.devices[nDevice];
    slot.phase = phase;
    slot.lpHandle = lpHandle;
    ++slot.nEpoch;
    if (g_ledger.nTransitions < g_ledger.transitions.size())
        g_ledger.transitions[g_ledger.nTransitions++] = Transition{NowUs(), nDevice, phase};
}

bool SamePicture(const ImageInfo &img, const std::string &strExpected)
{
    return img.Data != nullptr && img.Size == strExpected.size() &&
           memcmp(img.Data, strExpected.data(), strExpected.size()) == 0;
}

void QUELMAR_CALL OnVehicle(void *lpUserID, VehicleInfoData *pstInfo, void *pUser)
{
    const char *pszPlate = pstInfo->PlateAttributeInfo.szPlateNo;
    char *pEnd = nullptr;
    const unsigned long nIndex = pszPlate[0] == 'S' ? strtoul(pszPlate + 1, &pEnd, 10) : 0;
    const bool bNumber = pEnd != nullptr && pEnd != pszPlate + 1 && *pEnd == '\0';
    const bool bGood = bNumber && pstInfo->udwImageNum == 2 && pstInfo->ImageInfoList != nullptr &&
                       SamePicture(pstInfo->ImageInfoList[0], PictureOf(static_cast<uint32_t>(nIndex), true)) &&
                       SamePicture(pstInfo->ImageInfoList[1], PictureOf(static_cast<uint32_t>(nIndex), false));
    std::lock_guard<std::mutex> lock(g_ledger.mutex);
    if (!bNumber || nIndex >= g_ledger.passages.size() || g_ledger.passages[nIndex].nDevice < 0) {
        ++g_ledger.nUnknown;
        return;
    }
    Passage &p = g_ledger.passages[nIndex];
    if (p.nDelivered++ == 0)
        p.tDeliveredUs = NowUs();
    p.nWrongDevice += reinterpret_cast<intptr_t>(pUser) != p.nDevice;
    p.nWrongHandle += lpUserID != p.lpHandle;
    p.nDamaged += !bGood;
}

std::atomic<int64_t> g_nExceptions{0};
void QUELMAR_CALL OnException(void *, uint32_t, void *, void *, ExceptionInfo *)
{
    ++g_nExceptions;
}

void *Login(int nDevice)
{
    std::string strAddr;
    uint16_t wPort;
    {
        std::lock_guard<std::mutex> lock(g_ledger.mutex);
        strAddr = g_ledger.devices[nDevice].strAddr;
        wPort = g_ledger.devices[nDevice].pDev->Port();
    }
    DeviceInfo stInfo = {};
    void *lpUserID = QUELMAR_Login(strAddr.c_str(), wPort, "admin", "admin123", &stInfo);
    if (lpUserID != nullptr)
        QUELMAR_SetVehicleInfoCallBack(lpUserID, OnVehicle, reinterpret_cast<void *>(static_cast<intptr_t>(nDevice)));
    return lpUserID;
}

double Seconds(int64_t tUs)
{
    return static_cast<double>(tUs) / 1e6;
}

// What the run did with the passage's device around it: the last transition before the
// post and the first after the answer.
std::string Context(const Passage &p)
{
    const Transition *pBefore = nullptr;
    const Transition *pAfter = nullptr;
    for (size_t i = 0; i < g_ledger.nTransitions; ++i) {
        const Transition &t = g_ledger.transitions[i];
        if (t.nDevice != p.nDevice)
            continue;
        if (t.tUs <= p.tPostUs)
            pBefore = &t;
        else if (pAfter == nullptr)
            pAfter = &t;
    }
    char sz[256];
    int n = snprintf(sz, sizeof(sz), "%s", pBefore ? PhaseText(pBefore->phase) : "no transition");
    if (pBefore != nullptr)
        n += snprintf(sz + n, sizeof(sz) - n, " %.1f ms before the post", Seconds(p.tPostUs - pBefore->tUs) * 1e3);
    if (pAfter != nullptr)
        snprintf(sz + n, sizeof(sz) - n, "; then %s %.1f ms %s the answer", PhaseText(pAfter->phase),
                 Seconds(std::llabs(pAfter->tUs - p.tAnswerUs)) * 1e3, pAfter->tUs >= p.tAnswerUs ? "after" : "before");
    else
        snprintf(sz + n, sizeof(sz) - n, "; nothing after");
    return sz;
}

void PrintPassage(const char *pszWhat, size_t nIndex, const Passage &p)
{
    printf("  %s: S%zu device %d (%s) posted at %.3f s, answered %ld after %.1f ms, delivered %d times; %s\n", pszWhat,
           nIndex, p.nDevice, g_ledger.devices[p.nDevice].strAddr.c_str(), Seconds(p.tPostUs), p.status,
           Seconds(p.tAnswerUs - p.tPostUs) * 1e3, p.nDelivered, Context(p).c_str());
}

// Waits until every passage that must arrive has, or the time is up; the seconds it took.
double WaitForDeliveries(size_t nPosted, int nLimitMs)
{
    const Clock::time_point tStart = Clock::now();
    while (Clock::now() - tStart < std::chrono::milliseconds(nLimitMs)) {
        bool bAll = true;
        {
            std::lock_guard<std::mutex> lock(g_ledger.mutex);
            for (size_t i = 0; i < nPosted && bAll; ++i)
                bAll = !g_ledger.passages[i].MustArrive() || g_ledger.passages[i].nDelivered > 0;
        }
        if (bAll)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

struct Tally {
    int64_t nPosted = 0, nAnswered = 0, nNotAnswered = 0, nDelivered = 0;
    int64_t nMustArrive = 0, nMustArriveDelivered = 0;
    int64_t nTransitional = 0, nTransitionalDelivered = 0;
    int64_t nLoggedOut = 0, nLoggedOutDelivered = 0;
    int64_t nLost = 0, nLostToLogout = 0, nDuplicates = 0, nDamaged = 0, nWrongDevice = 0, nWrongHandle = 0;
    int64_t nUnansweredDelivered = 0;

    int64_t Faults() const
    {
        return nLost + nDuplicates + nDamaged + nWrongDevice + nWrongHandle + nLoggedOutDelivered;
    }
};

// A logout that begins this soon after the answer may have taken the device out before the
// listener's lookup, which comes right after its answer; such a loss is listed on its own.
constexpr int64_t kLookupGraceUs = 100000;

bool LogoutRightAfter(const Passage &p)
{
    for (size_t i = 0; i < g_ledger.nTransitions; ++i) {
        const Transition &t = g_ledger.transitions[i];
        if (t.nDevice == p.nDevice && t.phase == Phase::LoggingOut && t.tUs >= p.tAnswerUs &&
            t.tUs - p.tAnswerUs <= kLookupGraceUs)
            return true;
    }
    return false;
}

Tally Judge(size_t nPosted, bool bList)
{
    Tally t;
    t.nPosted = static_cast<int64_t>(nPosted);
    for (size_t i = 0; i < nPosted; ++i) {
        const Passage &p = g_ledger.passages[i];
        t.nDelivered += p.nDelivered > 0;
        t.nDuplicates += p.nDelivered > 1 ? p.nDelivered - 1 : 0;
        t.nDamaged += p.nDamaged;
        t.nWrongDevice += p.nWrongDevice;
        if (bList && p.nDelivered > 1)
            PrintPassage("duplicate", i, p);
        if (bList && p.nDamaged > 0)
            PrintPassage("damaged pictures", i, p);
        if (bList && p.nWrongDevice > 0)
            PrintPassage("another device's callback", i, p);
        if (!p.Answered()) {
            ++t.nNotAnswered;
            t.nUnansweredDelivered += p.nDelivered > 0;
            continue;
        }
        ++t.nAnswered;
        if (p.MustArrive()) {
            ++t.nMustArrive;
            t.nMustArriveDelivered += p.nDelivered > 0;
            t.nWrongHandle += p.nWrongHandle;
            if (bList && p.nWrongHandle > 0)
                PrintPassage("another handle", i, p);
            if (p.nDelivered == 0) {
                const bool bLogout = LogoutRightAfter(p);
                (bLogout ? t.nLostToLogout : t.nLost) += 1;
                if (bList)
                    PrintPassage(bLogout ? "not delivered, logout right after the answer" : "LOST (library fault)", i, p);
            }
        } else if (p.bSteady && p.phase == Phase::LoggedOut) {
            ++t.nLoggedOut;
            t.nLoggedOutDelivered += p.nDelivered > 0;
            if (bList)
                PrintPassage(p.nDelivered > 0 ? "delivered while logged out" : "not delivered, logged out", i, p);
        } else {
            ++t.nTransitional;
            t.nTransitionalDelivered += p.nDelivered > 0;
            if (bList && p.nDelivered == 0)
                PrintPassage("not delivered, during a logout or login", i, p);
        }
    }
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    const int nSeconds = argc > 1 ? atoi(argv[1]) : 600;
    const int nDevices = argc > 2 ? atoi(argv[2]) : 50;
    const int nRate = argc > 3 ? atoi(argv[3]) : 20;
    const int nKeepAliveMs = argc > 4 ? atoi(argv[4]) : 1000;
    if (nSeconds <= 0 || nDevices <= 0 || nDevices > 250 || nRate <= 0 || nKeepAliveMs <= 0) {
        fprintf(stderr, "usage: soak [seconds>0] [devices 1..250] [passages_per_second>0] [keepalive_ms>0]\n");
        return 2;
    }
    printf("soak: %d s, %d devices on 127.0.0.2..127.0.0.%d, %d passages/s with two pictures (%zu and %zu bytes), "
           "keep-alive every %d ms\n",
           nSeconds, nDevices, nDevices + 1, nRate, kBigPicture, kSmallPicture, nKeepAliveMs);

    setvbuf(stdout, nullptr, _IOLBF, 0);   // figures show as they come, also into a file
    g_t0Us = NowUs();
    QUELMAR_SetWriteLogFlag(0);
    PrintFigures("before init");
    ns_Marobi::setKeepAlivePeriodForTest(nKeepAliveMs);
    QUELMAR_Init();
    QUELMAR_SetExceptionCallBack(OnException, nullptr);

    // The run's own memory is taken before the start figures: the pictures, a ledger entry
    // for every passage it can post, every transition the churn can make.
    FillPictures();
    const size_t nCapacity = static_cast<size_t>(nRate) * (static_cast<size_t>(nSeconds) + 10);
    g_ledger.passages.resize(nCapacity);
    g_ledger.transitions.resize(static_cast<size_t>(nSeconds) * 2 * 3 + static_cast<size_t>(nDevices) + 64);
    g_ledger.devices.resize(nDevices);
    for (int i = 0; i < nDevices; ++i) {
        DeviceSlot &slot = g_ledger.devices[i];
        slot.strAddr = "127.0.0." + std::to_string(i + 2);
        slot.pDev.reset(new devsim::Device());
        slot.pDev->SetAuthMode(devsim::AuthMode::DigestLenient);
        slot.pDev->SetRecording(false);
        if (!slot.pDev->SetAddress(slot.strAddr) || !slot.pDev->Start()) {
            fprintf(stderr, "device %d does not start on %s\n", i, slot.strAddr.c_str());
            return 1;
        }
    }
    for (int i = 0; i < nDevices; ++i) {
        void *lpUserID = Login(i);
        if (lpUserID == nullptr) {
            fprintf(stderr, "device %d does not log in\n", i);
            return 1;
        }
        Enter(i, Phase::LoggedIn, lpUserID);
    }
    PrintFigures("start");

    std::atomic<bool> bStop{false};
    std::atomic<size_t> nPosted{0};
    std::atomic<int64_t> nRelogins{0}, nFailedLogins{0};
    // The passages, each from a device in turn, at the steady rate.
    std::thread poster([&] {
        const auto period = std::chrono::microseconds(1000000 / nRate);
        Clock::time_point tNext = Clock::now();
        for (size_t n = 0; n < nCapacity && !bStop.load(); ++n) {
            const int nDevice = static_cast<int>(n % static_cast<size_t>(nDevices));
            devsim::Device *pDev;
            uint32_t nEpoch;
            {
                std::lock_guard<std::mutex> lock(g_ledger.mutex);
                const DeviceSlot &slot = g_ledger.devices[nDevice];
                Passage &p = g_ledger.passages[n];
                p.nDevice = nDevice;
                p.lpHandle = slot.lpHandle;
                p.phase = slot.phase;
                p.tPostUs = NowUs();
                pDev = slot.pDev.get();
                nEpoch = slot.nEpoch;
            }
            const uint32_t nIndex = static_cast<uint32_t>(n);
            const devsim::PostResult r = pDev->PostToSubscriber(
                evt::kStructurePath, evt::VehicleBody("S" + std::to_string(n), 1,
                                                      {evt::GoodPicture(PictureOf(nIndex, true)),
                                                       evt::GoodPicture(PictureOf(nIndex, false), 1)}));
            {
                std::lock_guard<std::mutex> lock(g_ledger.mutex);
                Passage &p = g_ledger.passages[n];
                p.tAnswerUs = NowUs();
                p.curlCode = r.curlCode;
                p.status = r.status;
                p.bSteady = g_ledger.devices[nDevice].nEpoch == nEpoch;
            }
            nPosted.store(n + 1);
            tNext += period;
            std::this_thread::sleep_until(tNext);
        }
    });
    // A device logged out and in again every half second.
    std::thread churn([&] {
        std::mt19937 gen(42);
        while (!bStop.load()) {
            const int i = static_cast<int>(gen() % static_cast<uint32_t>(nDevices));
            void *lpOld;
            {
                std::lock_guard<std::mutex> lock(g_ledger.mutex);
                lpOld = g_ledger.devices[i].lpHandle;
            }
            Enter(i, Phase::LoggingOut, lpOld);
            if (lpOld != nullptr)
                QUELMAR_Logout(lpOld);
            Enter(i, Phase::LoggedOut);
            void *lpNew = Login(i);
            nFailedLogins += lpNew == nullptr;
            if (lpNew != nullptr)
                Enter(i, Phase::LoggedIn, lpNew);
            ++nRelogins;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });

    const Clock::time_point tEnd = Clock::now() + std::chrono::seconds(nSeconds);
    for (int nElapsed = 1; Clock::now() < tEnd; ++nElapsed) {
        std::this_thread::sleep_until(tEnd - std::chrono::seconds(nSeconds - nElapsed));
        if (nElapsed % 60 == 0 && nElapsed < nSeconds) {
            char szWhen[32];
            snprintf(szWhen, sizeof(szWhen), "at %d s", nElapsed);
            PrintFigures(szWhen);
            std::lock_guard<std::mutex> lock(g_ledger.mutex);
            const Tally t = Judge(nPosted.load(), false);
            printf("%-14s posted %lld, answered 200 %lld, delivered %lld, logouts and logins %lld\n", "",
                   static_cast<long long>(t.nPosted), static_cast<long long>(t.nAnswered),
                   static_cast<long long>(t.nDelivered), static_cast<long long>(nRelogins.load()));
        }
    }
    bStop.store(true);
    poster.join();
    churn.join();
    const double dWait = WaitForDeliveries(nPosted.load(), 10000);
    PrintFigures("end");

    Tally t;
    {
        std::lock_guard<std::mutex> lock(g_ledger.mutex);
        printf("end wait %.3f s (at most 10)\n", dWait);
        t = Judge(nPosted.load(), true);
    }
    printf("passages posted %lld: answered 200 %lld, not answered 200 %lld (of which delivered %lld); delivered %lld\n",
           static_cast<long long>(t.nPosted), static_cast<long long>(t.nAnswered),
           static_cast<long long>(t.nNotAnswered), static_cast<long long>(t.nUnansweredDelivered),
           static_cast<long long>(t.nDelivered));
    printf("answered 200 with the device logged in throughout %lld: delivered %lld, lost %lld, "
           "not delivered with a logout right after the answer %lld\n",
           static_cast<long long>(t.nMustArrive), static_cast<long long>(t.nMustArriveDelivered),
           static_cast<long long>(t.nLost), static_cast<long long>(t.nLostToLogout));
    printf("answered 200 during a logout or login %lld: delivered %lld (either is right)\n",
           static_cast<long long>(t.nTransitional), static_cast<long long>(t.nTransitionalDelivered));
    printf("answered 200 while logged out %lld: delivered %lld (must be 0)\n", static_cast<long long>(t.nLoggedOut),
           static_cast<long long>(t.nLoggedOutDelivered));
    printf("duplicates %lld, damaged pictures %lld, on another device's callback %lld, with another handle %lld, "
           "unknown plates %lld\n",
           static_cast<long long>(t.nDuplicates), static_cast<long long>(t.nDamaged),
           static_cast<long long>(t.nWrongDevice), static_cast<long long>(t.nWrongHandle),
           static_cast<long long>(g_ledger.nUnknown));
    printf("logouts and logins %lld (failed logins %lld), exception events %lld\n",
           static_cast<long long>(nRelogins.load()), static_cast<long long>(nFailedLogins.load()),
           static_cast<long long>(g_nExceptions.load()));

    for (DeviceSlot &slot : g_ledger.devices)
        if (slot.lpHandle != nullptr)
            QUELMAR_Logout(slot.lpHandle);
    const Clock::time_point tCleanup = Clock::now();
    QUELMAR_Cleanup();
    printf("cleanup %.3f s\n", std::chrono::duration<double>(Clock::now() - tCleanup).count());
    for (DeviceSlot &slot : g_ledger.devices)
        slot.pDev->Stop();
    PrintFigures("after cleanup");
    return t.Faults() + g_ledger.nUnknown == 0 ? 0 : 1;
}
