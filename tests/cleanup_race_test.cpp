// Host threads racing QUELMAR_Cleanup and QUELMAR_Logout: calls that overlap either finish or
// fail with a code, calls after Cleanup began fail as before QUELMAR_Init, nothing crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/http.h"
#include "devsim/devsim.h"
#include "src/NetKEPO.h"
#include "src/export_frame.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kKeepAlivePath = "/KEPO/V1.0/System/Security/KeepAlive";
constexpr const char *kLedAudioPath = "/KEPO/V1.0/System/Publishing/VqLedAudio";
constexpr const char *kTriggerPath = "/KEPO/V1.0/Smart/CaptureExecution";

void *Login(devsim::Device &dev)
{
    DeviceInfo stInfo = {};
    return QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
}

// Devices still registered when the global object went, which Cleanup does not release (the
// host logs out first); the test drops the registry's reference in the host's place.
std::mutex g_mtxLeftOver;
std::vector<void *> g_leftOver;

void KeepLeftOver(void *lpUserID)
{
    std::lock_guard<std::mutex> lock(g_mtxLeftOver);
    g_leftOver.push_back(lpUserID);
}

void ReleaseLeftOvers()
{
    std::lock_guard<std::mutex> lock(g_mtxLeftOver);
    for (void *lpUserID : g_leftOver)
        static_cast<ns_Marobi::CNetKEPO *>(lpUserID)->Release();
    g_leftOver.clear();
}

void OnVehicle(void *, VehicleInfoData *, void *) {}
void OnException(void *, uint32_t, void *, void *, ExceptionInfo *) {}

// One host call on a handle; each answers the export's 1/0 (a handle as 1 or 0).
using HostCall = std::function<int32_t(void *lpUserID, devsim::Device &dev)>;

const std::vector<std::pair<const char *, HostCall>> &HostCalls()
{
    static const std::vector<std::pair<const char *, HostCall>> calls = {
        {"SetLEDVoiceBroadcast",
         [](void *h, devsim::Device &) {
             LedVoiceBroadcastInfo st = {};
             st.voiceLevel = 3;
             strcpy(st.ContentText, "welcome");
             return QUELMAR_SetLEDVoiceBroadcast(h, &st);
         }},
        {"SetLEDContentInfo",
         [](void *h, devsim::Device &) {
             LedListCfgs st = {};
             return QUELMAR_SetLEDContentInfo(h, &st);
         }},
        {"GetLEDAudioLevel",
         [](void *h, devsim::Device &) {
             uint32_t dwLevel = 0;
             return QUELMAR_GetLEDAudioLevel(h, &dwLevel);
         }},
        {"Trigger", [](void *h, devsim::Device &) { return QUELMAR_Trigger(h); }},
        {"SetVehicleInfoCallBack",
         [](void *h, devsim::Device &) { return QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, nullptr); }},
        {"SetExceptionCallBack",
         [](void *, devsim::Device &) { return QUELMAR_SetExceptionCallBack(OnException, nullptr); }},
        {"GetDeviceBaseInfo",
         [](void *h, devsim::Device &) {
             DeviceInfo st = {};
             return QUELMAR_GetDeviceBaseInfo(h, &st);
         }},
        {"LoginLogout",
         [](void *, devsim::Device &dev) {
             void *lpOwn = Login(dev);
             if (lpOwn == nullptr)
                 return 0;
             if (QUELMAR_Logout(lpOwn) == 1)
                 return 1;
             KeepLeftOver(lpOwn);   // Cleanup began between the two: a host that did not log out
             return 0;
         }},
        {"GetLastError", [](void *, devsim::Device &) { return QUELMAR_GetLastError() != 0 ? 1 : 0; }},
        {"RealPlayStop",
         [](void *h, devsim::Device &) {
             QUELMAR_RealPlay(h, 0, nullptr);
             return QUELMAR_StopRealPlay(h);
         }},
    };
    return calls;
}

// What a hammering thread saw: results of calls that began after Cleanup had returned.
struct Hammer {
    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nCalls{0};
    std::atomic<int64_t> nLateSuccesses{0};   // must stay 0
    std::atomic<int64_t> nLateCalls{0};
    std::atomic<bool> bCleanupReturned{false};
    std::vector<std::thread> threads;

    void Start(void *lpUserID, devsim::Device &dev, size_t nThreadsPerCall)
    {
        for (size_t n = 0; n < nThreadsPerCall; ++n) {
            for (const auto &call : HostCalls()) {
                const HostCall fn = call.second;
                threads.emplace_back([this, fn, lpUserID, &dev] {
                    while (!bStop.load()) {
                        const bool bLate = bCleanupReturned.load();
                        const int32_t nRet = fn(lpUserID, dev);
                        ++nCalls;
                        if (bLate) {
                            ++nLateCalls;
                            if (nRet != 0)
                                ++nLateSuccesses;
                        }
                    }
                });
            }
        }
    }
    void Join()
    {
        bStop.store(true);
        for (std::thread &t : threads)
            t.join();
        threads.clear();
    }
};

class CleanupRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ns_Marobi::SetHttpTimeoutForTest(2000);
        m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        m_dev.SetRecording(false);
        ASSERT_TRUE(m_dev.Start());
    }
    void TearDown() override
    {
        m_dev.Stop();
        ns_Marobi::SetHttpTimeoutForTest(ns_Marobi::HTTP_TIMEOUT_MS);
    }
    devsim::Device m_dev;
};

// Every export of the list hammered from several threads while QUELMAR_Cleanup runs: the
// park API thread and the device registry are freed only once no call holds them.
TEST_F(CleanupRace, CallsOverlappingCleanupFinishOrFailAndLaterCallsFail)
{
    for (int nRound = 0; nRound < 6; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        ASSERT_EQ(QUELMAR_Init(), 1);
        void *lpUserID = Login(m_dev);
        ASSERT_NE(lpUserID, nullptr);
        KeepLeftOver(lpUserID);   // logged in through Cleanup
        Hammer hammer;
        hammer.Start(lpUserID, m_dev, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 40 * nRound));
        const Clock::time_point tStart = Clock::now();
        EXPECT_EQ(QUELMAR_Cleanup(), 1);
        const double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
        hammer.bCleanupReturned.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        hammer.Join();
        ReleaseLeftOvers();
        EXPECT_LT(dSeconds, 1.5);
        EXPECT_GT(hammer.nCalls.load(), 0);
        EXPECT_GT(hammer.nLateCalls.load(), 0);
        EXPECT_EQ(hammer.nLateSuccesses.load(), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 0);   // nothing was stored without the global object
    }
}

// A device that never answers its keep-alive and LED volume requests: the calls waiting on it
// fail with a code when Cleanup starts, and Cleanup returns at once instead of after the
// HTTP time-out.
TEST_F(CleanupRace, CleanupEndsTransfersInFlightAtOnce)
{
    ns_Marobi::SetHttpTimeoutForTest(ns_Marobi::HTTP_TIMEOUT_MS);
    ns_Marobi::setKeepAlivePeriodForTest(200);
    ASSERT_EQ(QUELMAR_Init(), 1);
    void *lpUserID = Login(m_dev);
    ASSERT_NE(lpUserID, nullptr);
    m_dev.SetRecording(true);
    m_dev.AddOverride("*", kKeepAlivePath, devsim::Override::Silence(20000));
    m_dev.AddOverride("*", kLedAudioPath, devsim::Override::Silence(20000));
    ASSERT_TRUE(m_dev.WaitFor("PUT", kKeepAlivePath, 1, 5000));

    std::atomic<int32_t> nResult{-5};
    std::thread caller([&] {
        uint32_t dwLevel = 0;
        nResult.store(QUELMAR_GetLEDAudioLevel(lpUserID, &dwLevel));
    });
    ASSERT_TRUE(m_dev.WaitFor("GET", kLedAudioPath, 1, 5000));
    const Clock::time_point tStart = Clock::now();
    EXPECT_EQ(QUELMAR_Cleanup(), 1);
    const double dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    caller.join();
    static_cast<ns_Marobi::CNetKEPO *>(lpUserID)->Release();   // logged in through Cleanup
    EXPECT_LT(dSeconds, 1.5);
    EXPECT_EQ(nResult.load(), 0);   // failed with a code, not left waiting
    ns_Marobi::setKeepAlivePeriodForTest(15000);
}

// Host threads calling exports while another runs Cleanup and then Init, round after round:
// a call that comes in as Init makes the new global object finds it whole or finds none,
// and stores nothing but its own code (under ThreadSanitizer: the object is published with
// the ordering its readers need).
TEST_F(CleanupRace, CallsMeetingInitFindTheGlobalObjectWholeOrNotAtAll)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    std::atomic<bool> bStop{false};
    std::atomic<int64_t> nFound{0};
    std::atomic<int64_t> nStrange{0};
    int nUnknown = 0;
    const std::vector<std::function<void()>> calls = {
        [&] {
            // Refused with 101200 while an object is there, with nothing stored while none is.
            if (QUELMAR_Trigger(&nUnknown) != 0)
                ++nStrange;
            const int32_t nError = QUELMAR_GetLastError();
            if (nError == QUELMAR_ERR_DEVICE_NOT_FOUND)
                ++nFound;
            else if (nError != 0 && nError != QUELMAR_ERR_INVALID_PARAM)
                ++nStrange;
        },
        [&] {
            if (QUELMAR_Trigger(nullptr) != 0)
                ++nStrange;
        },
        [&] {
            char szVersion[QUELMAR_VERSION_LEN] = {};
            if (QUELMAR_GetSDKVersion(szVersion) == 1 && strcmp(szVersion, "ZARAZIDI305V64I02V230926") != 0)
                ++nStrange;
        },
        [&] { QUELMAR_SetExceptionCallBack(OnException, nullptr); },
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 2; ++n) {
        for (const std::function<void()> &fn : calls) {
            threads.emplace_back([&bStop, fn] {
                while (!bStop.load())
                    fn();
            });
        }
    }
    for (int nRound = 0; nRound < 20; ++nRound) {
        EXPECT_EQ(QUELMAR_Cleanup(), 1);
        EXPECT_EQ(QUELMAR_Init(), 1);
    }
    bStop.store(true);
    for (std::thread &t : threads)
        t.join();
    EXPECT_GT(nFound.load(), 0);
    EXPECT_EQ(nStrange.load(), 0);
    EXPECT_EQ(QUELMAR_Trigger(&nUnknown), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(QUELMAR_Cleanup(), 1);
}

// The gate alone: while Cleanup holds it closed a call fails at once, sends nothing and
// stores no code; once it opens again the same call goes through.
TEST_F(CleanupRace, ClosedGateRefusesCallsWithoutTouchingTheDevice)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    void *lpUserID = Login(m_dev);
    ASSERT_NE(lpUserID, nullptr);
    m_dev.SetRecording(true);
    m_dev.ClearRequests();
    ns_Marobi::StoreLastError(0);

    ns_Marobi::gate::Close();
    EXPECT_EQ(QUELMAR_Trigger(lpUserID), 0);
    EXPECT_EQ(QUELMAR_Trigger(nullptr), 0);   // not even the argument check runs
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 0);
    ns_Marobi::gate::Open();
    EXPECT_EQ(m_dev.Count("", kTriggerPath), 0u);
    EXPECT_EQ(QUELMAR_GetLastError(), 0);

    EXPECT_EQ(QUELMAR_Trigger(lpUserID), 1);
    EXPECT_EQ(m_dev.Count("PUT", kTriggerPath), 1u);
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
    EXPECT_EQ(QUELMAR_Cleanup(), 1);
}

// Calls on one handle while another thread logs it out, round after round: each call finishes
// or fails with 101200, and the object lives until the last of them has let it go.
TEST_F(CleanupRace, LogoutRacingCallsOnItsHandle)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    for (int nRound = 0; nRound < 20; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        void *lpUserID = Login(m_dev);
        ASSERT_NE(lpUserID, nullptr);
        std::atomic<bool> bStop{false};
        std::vector<std::thread> threads;
        for (const auto &call : HostCalls()) {
            if (strcmp(call.first, "LoginLogout") == 0)
                continue;
            const HostCall fn = call.second;
            threads.emplace_back([&, fn] {
                while (!bStop.load())
                    fn(lpUserID, m_dev);
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 5 * nRound));
        std::atomic<int32_t> nLoggedOut{0};
        std::thread first([&] { nLoggedOut += QUELMAR_Logout(lpUserID); });
        std::thread second([&] { nLoggedOut += QUELMAR_Logout(lpUserID); });
        first.join();
        second.join();
        EXPECT_EQ(nLoggedOut.load(), 1);   // exactly one of the two finds it
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        bStop.store(true);
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(ns_Marobi::g_pSigleObject->findDevice(lpUserID), nullptr);
    }
    EXPECT_EQ(QUELMAR_Cleanup(), 1);
}

} // namespace
