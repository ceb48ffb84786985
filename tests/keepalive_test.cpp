// Keep-alive threads against the simulated device, with the period shortened to tens of
// milliseconds: placement, the outcome rules, the subscription renewal, cleanup and the
// race with logout.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/http.h"
#include "devsim/devsim.h"
#include "devsim/keepalive.h"
#include "log_tail.h"
#include "src/NetKEPO.h"
#include "src/keepAlive_thread.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

constexpr int kPeriodMs = 40;
constexpr int kWaitMs = 10000;
const char kSubscription[] = "/KEPO/V1.0/System/Event/Subscription";

int64_t ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

struct ExceptionEvent {
    void *lpUserID;
    uint32_t dwType;
};

class KeepAliveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setKeepAlivePeriodForTest(kPeriodMs); }

    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        if (m_bWithCallback) {
            ASSERT_EQ(QUELMAR_SetExceptionCallBack(&KeepAliveTest::OnException, this), 1);
        }
        m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);   // one exchange per keep-alive
        ASSERT_TRUE(m_dev.Start());
    }

    void TearDown() override
    {
        for (void *lpUserID : m_handles)
            QUELMAR_Logout(lpUserID);
        if (!m_bCleanedUp)
            QUELMAR_Cleanup();
        m_dev.Stop();
        SetHttpTimeoutForTest(HTTP_TIMEOUT_MS);
    }

    static void OnException(void *lpUserID, uint32_t dwType, void *, void *pUser, ExceptionInfo *)
    {
        auto *pThis = static_cast<KeepAliveTest *>(pUser);
        std::lock_guard<std::mutex> lock(pThis->m_mutex);
        pThis->m_events.push_back({lpUserID, dwType});
        pThis->m_cv.notify_all();
    }

    std::vector<ExceptionEvent> WaitEvents(size_t n, int nTimeoutMs = kWaitMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_events.size() >= n; });
        return m_events;
    }

    std::vector<ExceptionEvent> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    void *Login()
    {
        DeviceInfo stInfo{};
        void *lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
        EXPECT_NE(lpUserID, nullptr) << "last error " << QUELMAR_GetLastError();
        if (lpUserID != nullptr)
            m_handles.push_back(lpUserID);
        return lpUserID;
    }

    void Logout(void *lpUserID)
    {
        EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
        m_handles.erase(std::find(m_handles.begin(), m_handles.end(), lpUserID));
    }

    // The pool slot that holds the device, -1 for none.
    static int Slot(const void *lpUserID)
    {
        for (int i = 0; i < CSigleObject::KEEPALIVE_POOL_SIZE; ++i)
            if (g_pSigleObject->keepAliveThreadAt(i)->hasDevice(lpUserID) == 0)
                return i;
        return -1;
    }

    // One device per thread handles its keep-alives one after another, so once request
    // n + 1 has arrived the outcomes of the first n are applied.
    bool WaitKeepAlives(size_t n) { return m_dev.WaitFor("PUT", devsim::kKeepAlivePath, n, kWaitMs); }
    size_t KeepAlives() const { return m_dev.Count("PUT", devsim::kKeepAlivePath); }
    static void SleepPeriods(int n) { std::this_thread::sleep_for(std::chrono::milliseconds(n * kPeriodMs)); }

    devsim::Device m_dev;
    std::vector<void *> m_handles;
    bool m_bCleanedUp = false;
    bool m_bWithCallback = true;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<ExceptionEvent> m_events;
};

TEST_F(KeepAliveTest, DevicesArePlacedRoundRobinAndTakenOutAtLogout)
{
    std::vector<void *> devices;
    for (int i = 0; i < 11; ++i)
        devices.push_back(Login());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Slot(devices[i]), i) << "device " << i;
    EXPECT_EQ(Slot(devices[10]), 0);

    // A device already held stays where it is, and the index does not move.
    const auto mark = LogTail::Instance().Mark();
    g_pSigleObject->addKeepAliveDevice(static_cast<CNetKEPO *>(devices[3]));
    EXPECT_EQ(LogTail::Instance().Count(mark, "the device is exist"), 1);
    EXPECT_EQ(Slot(devices[3]), 3);

    // Taken out and placed again, a device takes the next slot in turn, not its old one.
    g_pSigleObject->removeKeepAliveDevice(devices[2]);
    EXPECT_EQ(Slot(devices[2]), -1);
    g_pSigleObject->addKeepAliveDevice(static_cast<CNetKEPO *>(devices[2]));
    EXPECT_EQ(Slot(devices[2]), 1);
    EXPECT_EQ(Slot(Login()), 2);

    // A handle no thread holds changes nothing.
    int nNotADevice = 0;
    g_pSigleObject->removeKeepAliveDevice(&nNotADevice);
    EXPECT_EQ(Slot(devices[4]), 4);

    Logout(devices[4]);
    EXPECT_EQ(Slot(devices[4]), -1);
    EXPECT_EQ(Slot(devices[5]), 5);
    EXPECT_TRUE(Events().empty());
}

struct FailureCase {
    const char *pszName;
    devsim::Override failure;
    std::vector<bool> script;   // the keep-alive answers in order, true for a success; then successes
    bool bKept;
};

class KeepAliveFailureTest : public KeepAliveTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(KeepAliveFailureTest, ThreeFailuresInARowGiveUpTheDevice)
{
    const FailureCase &c = GetParam();
    for (bool bSuccess : c.script) {
        devsim::Override o = bSuccess ? devsim::Override::Delay(0) : c.failure;
        m_dev.AddOverride("PUT", devsim::kKeepAlivePath, o.Times(1));
    }
    const auto mark = LogTail::Instance().Mark();
    void *lpUserID = Login();
    auto *pDevice = static_cast<CNetKEPO *>(lpUserID);

    if (c.bKept) {
        ASSERT_TRUE(WaitKeepAlives(c.script.size() + 2));
        EXPECT_TRUE(Events().empty());
        EXPECT_NE(Slot(lpUserID), -1);
        return;
    }
    std::vector<ExceptionEvent> events = WaitEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].lpUserID, lpUserID);
    EXPECT_EQ(events[0].dwType, 0x8000u);
    EXPECT_EQ(Slot(lpUserID), -1);
    EXPECT_EQ(pDevice->getKeepAliveFailCount(), 3);
    char szLine[128];
    snprintf(szLine, sizeof(szLine), "Device keep alive fail, IP : 127.0.0.1, userID : %p", lpUserID);
    EXPECT_EQ(LogTail::Instance().Count(mark, szLine), 1);

    // Given up, but still logged in: no more keep-alives, requests still work.
    SleepPeriods(5);
    EXPECT_EQ(KeepAlives(), c.script.size());
    DeviceInfo stInfo{};
    EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo), 1);
    EXPECT_EQ(Events().size(), 1u);
    Logout(lpUserID);   // absent from every thread, which is no error
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepAliveFailureTest,
    ::testing::Values(
        FailureCase{"TwoFailuresSuccessTwoFailures", devsim::Override::Body(devsim::Envelope(7)),
                    {false, false, true, false, false}, true},
        FailureCase{"ErrorCode", devsim::Override::Body(devsim::Envelope(7)), {false, false, false}, false},
        FailureCase{"Garbage", devsim::Override::Garbage(), {false, false, false}, false},
        FailureCase{"ClosedConnection", devsim::Override::Close(), {false, false, false}, false},
        FailureCase{"SuccessThenThreeFailures", devsim::Override::Close(), {true, false, false, false}, false}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.pszName); });

struct RefusalCase {
    int nCode;
    uint32_t dwEvent;
    const char *pszText;
};

class KeepAliveRefusalTest : public KeepAliveTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(KeepAliveRefusalTest, RefusedSessionPostsItsEventAtOnce)
{
    const RefusalCase &c = GetParam();
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::KeepAliveCode(c.nCode));
    const auto mark = LogTail::Instance().Mark();
    void *lpUserID = Login();

    std::vector<ExceptionEvent> events = WaitEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].lpUserID, lpUserID);
    EXPECT_EQ(events[0].dwType, c.dwEvent);
    EXPECT_EQ(Slot(lpUserID), -1);
    EXPECT_EQ(LogTail::Instance().Count(mark, std::string("Device 127.0.0.1 keepalive faild, ") + c.pszText), 1);
    SleepPeriods(5);
    EXPECT_EQ(KeepAlives(), 1u);
    EXPECT_EQ(Events().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Codes, KeepAliveRefusalTest,
                         ::testing::Values(RefusalCase{5, 0x8000, "No user"},
                                           RefusalCase{11209, 0x8003, "Not Valid Period"},
                                           RefusalCase{11213, 0x8004, "Not Valid Time"}),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) {
                             return "Code" + std::to_string(info.param.nCode);
                         });

class KeepAliveWithoutCallbackTest : public KeepAliveTest {
protected:
    KeepAliveWithoutCallbackTest() { m_bWithCallback = false; }
};

TEST_F(KeepAliveWithoutCallbackTest, EventIsDroppedButTheDeviceLeavesAllTheSame)
{
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::KeepAliveCode(5));
    void *lpUserID = Login();
    ASSERT_TRUE(WaitKeepAlives(1));
    SleepPeriods(5);
    EXPECT_EQ(Slot(lpUserID), -1);
    EXPECT_EQ(KeepAlives(), 1u);
    // Dropped, not kept for a callback set later.
    ASSERT_EQ(QUELMAR_SetExceptionCallBack(&KeepAliveTest::OnException, this), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Events().empty());
}

struct SessionCase {
    const char *pszName;
    uint32_t dwLogin;       // Session the login answers
    uint32_t dwKeepAlive;   // Session the keep-alives answer
    bool bReboot;
};

class KeepAliveSessionTest : public KeepAliveTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(KeepAliveSessionTest, OnlyAChangedNonZeroSessionIsAReboot)
{
    const SessionCase &c = GetParam();
    m_dev.SetSession(c.dwLogin);
    const auto mark = LogTail::Instance().Mark();
    void *lpUserID = Login();
    m_dev.SetSession(c.dwKeepAlive);
    auto *pDevice = static_cast<CNetKEPO *>(lpUserID);

    if (c.bReboot) {
        std::vector<ExceptionEvent> events = WaitEvents(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].dwType, 0x8000u);
        EXPECT_EQ(Slot(lpUserID), -1);
        EXPECT_EQ(LogTail::Instance().Count(mark, "Device 127.0.0.1 keepalive faild, Device reboot"), 1);
    } else {
        ASSERT_TRUE(WaitKeepAlives(5));
        EXPECT_TRUE(Events().empty());
        EXPECT_NE(Slot(lpUserID), -1);
    }
    // A keep-alive never replaces the login's Session.
    int32_t nSession = -1;
    pDevice->getSession(nSession);
    EXPECT_EQ(static_cast<uint32_t>(nSession), c.dwLogin);
}

INSTANTIATE_TEST_SUITE_P(Sessions, KeepAliveSessionTest,
                         ::testing::Values(SessionCase{"Unchanged", 1001, 1001, false},
                                           SessionCase{"ZeroReturned", 1001, 0, false},
                                           SessionCase{"ZeroStored", 0, 77, false},
                                           SessionCase{"Changed", 1001, 1002, true}),
                         [](const ::testing::TestParamInfo<SessionCase> &info) {
                             return std::string(info.param.pszName);
                         });

// What the device saw between keep-alives: for each renewal-related request, the number
// of keep-alives that came before it, and its method and path. The login's own
// subscription carries no count: the device joins its keep-alive thread before it
// subscribes, so a first keep-alive may come before it.
std::vector<std::string> SubscriptionTrail(const devsim::Device &dev)
{
    std::vector<std::string> trail;
    size_t nKeepAlives = 0;
    for (const devsim::Request &r : dev.Requests()) {
        if (r.path == devsim::kKeepAlivePath)
            ++nKeepAlives;
        else if (r.path.compare(0, sizeof(kSubscription) - 1, kSubscription) == 0)
            trail.push_back((trail.empty() ? std::string() : std::to_string(nKeepAlives) + " ") + r.method + " " +
                            r.path);
    }
    return trail;
}

TEST_F(KeepAliveTest, RenewalRunsAtThe17thSuccessAndEvery16thAfter)
{
    m_dev.SetNextSubscriptionId(12);
    Login();
    // Failures in between do not reset the success count.
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::Override::Delay(0).Times(3));
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::Override::Close().Times(2));
    ASSERT_TRUE(WaitKeepAlives(2 + 33 + 1));
    const std::string strRenew = "PUT " + std::string(kSubscription) + "/12";
    EXPECT_EQ(SubscriptionTrail(m_dev),
              (std::vector<std::string>{"POST " + std::string(kSubscription), "19 " + strRenew, "35 " + strRenew}));
    devsim::Subscription sub;
    ASSERT_TRUE(m_dev.FindSubscription(12, sub));
    EXPECT_EQ(sub.renewals, 2);
    EXPECT_TRUE(Events().empty());
}

struct RenewalFailureCase {
    const char *pszName;
    bool bCancelFails;
    bool bSubscribeFails;
};

class KeepAliveRenewalFailureTest : public KeepAliveTest, public ::testing::WithParamInterface<RenewalFailureCase> {};

TEST_P(KeepAliveRenewalFailureTest, FailedRenewalCancelsAndSubscribesAnew)
{
    const RenewalFailureCase &c = GetParam();
    const std::string strSub = kSubscription;
    m_dev.SetNextSubscriptionId(12);
    void *lpUserID = Login();
    m_dev.AddOverride("PUT", strSub + "/12", devsim::Override::Body(devsim::Envelope(7)).Times(1));
    if (c.bCancelFails)
        m_dev.AddOverride("DELETE", strSub + "/12", devsim::Override::Body(devsim::Envelope(8)).Times(1));
    if (c.bSubscribeFails)
        m_dev.AddOverride("POST", strSub, devsim::Override::Body(devsim::Envelope(9)).Times(1));
    const auto mark = LogTail::Instance().Mark();
    ASSERT_TRUE(WaitKeepAlives(33 + 1));

    std::vector<std::string> expected = {"POST " + strSub, "17 PUT " + strSub + "/12",
                                         "17 DELETE " + strSub + "/12", "17 POST " + strSub};
    if (!c.bSubscribeFails)
        expected.push_back("33 PUT " + strSub + "/13");   // the new subscription's ID from then on
    EXPECT_EQ(SubscriptionTrail(m_dev), expected);
    EXPECT_EQ(static_cast<CNetKEPO *>(lpUserID)->isSubscribed(), c.bSubscribeFails ? 0 : 1);
    EXPECT_NE(Slot(lpUserID), -1);   // a renewal's failure is no keep-alive failure
    EXPECT_TRUE(Events().empty());
    // A failed cancellation is only logged; the new subscription is tried all the same.
    char szLine[128];
    snprintf(szLine, sizeof(szLine), "unSubscribe KEPO Alarm  failed, retcode: 8, IP: 127.0.0.1, userID: %p",
             lpUserID);
    EXPECT_EQ(LogTail::Instance().Count(mark, szLine), c.bCancelFails ? 1 : 0);
    snprintf(szLine, sizeof(szLine), "Subscribe KEPO Alarm failed, retcode: 9, IP: 127.0.0.1, userID: %p", lpUserID);
    EXPECT_EQ(LogTail::Instance().Count(mark, szLine), c.bSubscribeFails ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepAliveRenewalFailureTest,
                         ::testing::Values(RenewalFailureCase{"NewSubscriptionTaken", false, false},
                                           RenewalFailureCase{"CancellationRefused", true, false},
                                           RenewalFailureCase{"NewSubscriptionRefused", false, true}),
                         [](const ::testing::TestParamInfo<RenewalFailureCase> &info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(KeepAliveTest, CleanupIsBoundedByTheRequestsInFlight)
{
    SetHttpTimeoutForTest(1000);
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::Override::Silence(8000));
    // Twelve devices: every thread has a silent request in flight, two have a second
    // device waiting in their cycle.
    std::vector<void *> devices;
    for (int i = 0; i < 12; ++i)
        devices.push_back(Login());
    ASSERT_TRUE(WaitKeepAlives(10));

    // The logout does not wait for a silent keep-alive; that request keeps the object
    // alive until it ends.
    auto start = std::chrono::steady_clock::now();
    Logout(devices[0]);
    EXPECT_LT(ElapsedMs(start), 500);

    start = std::chrono::steady_clock::now();
    EXPECT_EQ(QUELMAR_Cleanup(), 1);
    m_bCleanedUp = true;
    EXPECT_LT(ElapsedMs(start), 1500);
    // The host did not log these out; the registry's references are ours to drop.
    for (size_t i = 1; i < devices.size(); ++i)
        static_cast<CNetKEPO *>(devices[i])->Release();
    m_handles.clear();

    // Idle threads, at the shipped period too, stop at once.
    for (int nPeriodMs : {kPeriodMs, KEEPALIVE_PERIOD_MS}) {
        setKeepAlivePeriodForTest(nPeriodMs);
        QUELMAR_Init();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        start = std::chrono::steady_clock::now();
        QUELMAR_Cleanup();
        EXPECT_LT(ElapsedMs(start), 500) << "period " << nPeriodMs;
    }
    setKeepAlivePeriodForTest(kPeriodMs);
}

// The body's calendar clock in this test: the system's, moved by an offset.
std::atomic<int64_t> g_llClockOffsetMs{0};

int64_t ShiftedClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + g_llClockOffsetMs.load();
}

TEST_F(KeepAliveTest, ClockMovedByAPeriodStartsACycleAtTheNextWake)
{
    // At the shipped period no cycle falls due by itself within the few seconds this takes.
    struct Restore {
        ~Restore()
        {
            setKeepAliveClockForTest(nullptr);
            setKeepAlivePeriodForTest(kPeriodMs);
        }
    } restore;
    QUELMAR_Cleanup();
    g_llClockOffsetMs.store(0);
    setKeepAliveClockForTest(&ShiftedClockMs);
    setKeepAlivePeriodForTest(KEEPALIVE_PERIOD_MS);
    ASSERT_EQ(QUELMAR_Init(), 1);
    void *lpUserID = Login();
    ASSERT_EQ(Slot(lpUserID), 0);   // the first since start-up: its thread's first cycle is a period away

    const struct {
        int64_t llOffsetMs;   // the clock against the system's, from this step on
        bool bCycle;
    } steps[] = {
        {-5000, false},    // set back by less than a period
        {-20000, true},    // set back by more than a period
        {0, true},         // and forward again by as much
    };
    size_t nExpected = 0;
    for (const auto &step : steps) {
        g_llClockOffsetMs.store(step.llOffsetMs);
        if (step.bCycle) {
            ++nExpected;
            EXPECT_TRUE(WaitKeepAlives(nExpected)) << "offset " << step.llOffsetMs;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        }
        EXPECT_EQ(KeepAlives(), nExpected) << "offset " << step.llOffsetMs;
    }
}

TEST_F(KeepAliveTest, LogoutDuringAKeepAliveLeavesTheOutcomeUnapplied)
{
    // The refusal would post an event and take the device out, but it arrives after the
    // logout has taken the device out already.
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::KeepAliveCode(5).After(300));
    void *lpUserID = Login();
    ASSERT_TRUE(WaitKeepAlives(1));
    Logout(lpUserID);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(KeepAlives(), 1u);
}

TEST_F(KeepAliveTest, DeviceLoggedOutDuringACycleGetsNoKeepAliveLater)
{
    // Two devices in slot 0, each on a simulated device of its own, and the nine between
    // them in the other slots. The thread works on them in handle order; the first one's
    // keep-alive is slow, and the second one's logout is slow too (its cancellation), so
    // the thread reaches the second while it is still registered but already taken out.
    devsim::Device devOther;
    devsim::Device devFillers;
    for (devsim::Device *pDev : {&devOther, &devFillers}) {
        pDev->SetAuthMode(devsim::AuthMode::DigestLenient);
        ASSERT_TRUE(pDev->Start());
    }
    auto login = [this](devsim::Device &dev) {
        DeviceInfo stInfo{};
        void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
        EXPECT_NE(lpUserID, nullptr);
        m_handles.push_back(lpUserID);
        return lpUserID;
    };
    void *lpA = login(m_dev);
    for (int i = 0; i < 9; ++i)
        login(devFillers);
    void *lpB = login(devOther);
    ASSERT_EQ(Slot(lpA), 0);
    ASSERT_EQ(Slot(lpB), 0);
    const bool bAFirst = std::less<void *>()(lpA, lpB);
    devsim::Device &devFirst = bAFirst ? m_dev : devOther;
    devsim::Device &devSecond = bAFirst ? devOther : m_dev;
    void *lpSecond = bAFirst ? lpB : lpA;

    devFirst.AddOverride("PUT", devsim::kKeepAlivePath, devsim::Override::Delay(300));
    const std::vector<devsim::Subscription> subs = devSecond.Subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    devSecond.AddOverride("DELETE", std::string(kSubscription) + "/" + std::to_string(subs[0].id),
                          devsim::Override::Delay(800));
    ASSERT_TRUE(devFirst.WaitFor("PUT", devsim::kKeepAlivePath, devFirst.Count("PUT", devsim::kKeepAlivePath) + 1,
                                 kWaitMs));
    const size_t nBefore = devSecond.Count("PUT", devsim::kKeepAlivePath);
    Logout(lpSecond);
    SleepPeriods(5);
    EXPECT_EQ(devSecond.Count("PUT", devsim::kKeepAlivePath), nBefore);
    EXPECT_TRUE(Events().empty());
    for (void *lpUserID : m_handles)
        QUELMAR_Logout(lpUserID);
    m_handles.clear();
}

TEST_F(KeepAliveTest, LogoutRacingCyclesNeverActsOnTheDeviceAfterwards)
{
    // Varied waits move the logout across every step of a cycle: before the request,
    // during it, and while an outcome or a renewal holds the thread's lock.
    const std::string strSub = kSubscription;
    m_dev.AddOverride("PUT", devsim::kKeepAlivePath, devsim::Override::Delay(2));
    struct Round {
        int nRounds;
        int nBaseMs;   // the renewal falls due after 16 periods
    };
    uint32_t dwFirstId = 100;
    for (const Round &round : {Round{30, 0}, Round{6, 16 * kPeriodMs}}) {
        for (int i = 0; i < round.nRounds; ++i, dwFirstId += 10) {
            m_dev.SetNextSubscriptionId(dwFirstId);
            std::vector<void *> devices;
            for (uint32_t j = 0; j < 3; ++j) {
                m_dev.AddOverride("PUT", strSub + "/" + std::to_string(dwFirstId + j),
                                  devsim::Override::Delay(15));
                devices.push_back(Login());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(round.nBaseMs + (i * 7) % (3 * kPeriodMs)));
            for (void *lpUserID : devices) {
                Logout(lpUserID);
                EXPECT_EQ(Slot(lpUserID), -1);
            }
        }
    }
    const size_t nAfter = KeepAlives();
    SleepPeriods(5);
    // At most the requests that were in flight at the last logouts.
    EXPECT_LE(KeepAlives(), nAfter + 3);
    EXPECT_TRUE(Events().empty());
}

TEST(KeepAliveItemTest, UnregisteredDeviceGives101200)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    int nNotADevice = 0;
    KeepAliveItem stItem;
    stItem.setDevice(&nNotADevice);
    uint32_t dwSession = 5;
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(keepAlive(stItem, dwSession), 101200);
    EXPECT_EQ(dwSession, 5u);
    EXPECT_EQ(LogTail::Instance().Count(mark, "keepAlive. Not find the device userID"), 1);
    QUELMAR_Cleanup();
}

} // namespace
