// The device object and its references: the registry form, registry lookups, a fresh
// object, the subscribed mark through subscribe, cancel and renewal, the references every
// export path takes and gives back, exports that outlive a concurrent logout, the last
// error kept across later successes, and the park API thread's queue and singleton.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_session.h"
#include "ref_count.h"
#include "src/HOLVENSDK_session.h"
#include "src/parkApi_thread.h"
#include "src/sigleObject_registry.h"


using namespace ns_Marobi;
using namespace session;
using devsim::Override;

namespace {

const char kTrigger[] = "/KEPO/V1.0/Smart/CaptureExecution";
const char kLedContent[] = "/KEPO/V1.0/INTELLIGENT/ParkingLED";
const char kLedAudio[] = "/KEPO/V1.0/System/Publishing/VqLedAudio";

// An address that cannot be read: a lookup that reads through it crashes the test.
void *const kUnreadable = reinterpret_cast<void *>(static_cast<uintptr_t>(0x1000));

void QUELMAR_CALL OnAlarm(void *, KepoReportInfo *, void *, int32_t, void *) {}
void QUELMAR_CALL OnVehicle(void *, VehicleInfoData *, void *) {}

class DeviceObjectTest : public DeviceSession {
protected:
    DeviceInfo m_stInfo{};
    LedListCfgs m_stLed{};
};

TEST_F(DeviceObjectTest, FindDeviceAddsAReferenceOnlyForARegisteredHandle)
{
    CSigleObject *pGlobal = g_pSigleObject;
    int nLocal = 0;
    EXPECT_EQ(pGlobal->findDevice(nullptr), nullptr);
    EXPECT_EQ(pGlobal->findDevice(kUnreadable), nullptr);
    EXPECT_EQ(pGlobal->findDevice(&nLocal), nullptr);
    CNetKEPO *pNeverRegistered = createDevice(1, 0);
    ASSERT_NE(pNeverRegistered, nullptr);
    EXPECT_EQ(pGlobal->findDevice(pNeverRegistered), nullptr);
    EXPECT_EQ(pNeverRegistered->RefCount(), 1);
    pGlobal->releaseObject(pNeverRegistered);   // its last reference: gone
    pGlobal->releaseObject(nullptr);

    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    CNetKEPO *pDevice = pGlobal->findDevice(lpUserID);
    ASSERT_EQ(static_cast<void *>(pDevice), lpUserID);   // the handle is the object's address
    EXPECT_EQ(SettledRefCount(pDevice, 2), 2);         // the registry's and ours
    pGlobal->releaseObject(pDevice);
    EXPECT_EQ(SettledRefCount(pDevice, 1), 1);
}

// The registry form every registry of the global object shares: its reference passing and
// its ascending address order, whatever order the objects came in.
TEST(DeviceObjectUnitTest, RegistryPassesReferencesAndVisitsInAddressOrder)
{
    struct Entry : CRefObject {
        int32_t nMark = 0;
    };
    std::vector<Entry *> entries = {new Entry(), new Entry(), new Entry()};
    std::sort(entries.begin(), entries.end());
    entries[0]->nMark = 1;
    entries[1]->nMark = 2;
    entries[2]->nMark = 2;
    CRegistry<Entry> registry;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        registry.add(*it);   // the creation reference passes to the registry
    ASSERT_EQ(registry.size(), 3u);

    EXPECT_EQ(registry.find(kUnreadable), nullptr);   // only ever a key, never read through
    EXPECT_EQ(registry.take(kUnreadable), nullptr);
    EXPECT_FALSE(registry.erase(kUnreadable));

    struct Case {
        const char *pszName;
        std::function<Entry *()> fnLookUp;
        Entry *pExpected;
    };
    const Case cases[] = {
        {"find", [&] { return registry.find(entries[1]); }, entries[1]},
        {"findFirst, the lowest address", [&] { return registry.findFirst([](Entry &e) { return e.nMark == 2; }); },
         entries[1]},
        {"findFirst, none", [&] { return registry.findFirst([](Entry &e) { return e.nMark == 3; }); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        Entry *pFound = c.fnLookUp();
        EXPECT_EQ(pFound, c.pExpected);
        if (pFound != nullptr) {
            EXPECT_EQ(pFound->RefCount(), 2);   // the registry's and the caller's
            pFound->Release();
        }
    }

    int32_t nRead = 0;
    EXPECT_TRUE(registry.readFirst([](Entry &e) { return e.nMark == 2; }, [&](Entry &e) { nRead = e.RefCount(); }));
    EXPECT_EQ(nRead, 1);   // read under the lock, no reference taken
    std::vector<Entry *> visited;
    registry.visit([&](Entry &e) { visited.push_back(&e); });
    EXPECT_EQ(visited, entries);
    const std::vector<Entry *> found = registry.findAll([](Entry &e) { return e.nMark == 2; });
    EXPECT_EQ(found, (std::vector<Entry *>{entries[1], entries[2]}));
    for (Entry *pEntry : found) {
        EXPECT_EQ(pEntry->RefCount(), 2);
        pEntry->Release();
    }

    Entry *pTaken = registry.takeFirst([](Entry &e) { return e.nMark == 2; });
    EXPECT_EQ(pTaken, entries[1]);
    EXPECT_EQ(registry.find(entries[1]), nullptr);
    EXPECT_EQ(pTaken->RefCount(), 1);   // the registry's reference, now the caller's
    pTaken->Release();
    EXPECT_EQ(registry.take(entries[2]), entries[2]);
    EXPECT_EQ(registry.take(entries[2]), nullptr);
    entries[2]->Release();
    const std::vector<Entry *> rest = registry.takeAll();
    EXPECT_EQ(rest, std::vector<Entry *>{entries[0]});
    EXPECT_TRUE(registry.empty());
    for (Entry *pEntry : rest)
        pEntry->Release();
}

TEST(DeviceObjectUnitTest, OnlyTypeOneIsMadeAndAFreshObjectHoldsNothing)
{
    EXPECT_EQ(createDevice(0, 0), nullptr);
    EXPECT_EQ(createDevice(2, 0), nullptr);
    CNetKEPO *pDevice = createDevice(1, 7);
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->RefCount(), 1);
    int32_t nSession = -1;
    pDevice->getSession(nSession);
    EXPECT_EQ(nSession, 0);
    EXPECT_EQ(pDevice->isSubscribed(), 0);
    EXPECT_EQ(pDevice->getKeepAliveFailCount(), 0);
    EXPECT_EQ(pDevice->getKeepAliveCount(), 0);
    EXPECT_EQ(pDevice->getReservedValue1(), 0);
    EXPECT_EQ(pDevice->getReservedValue2(), 0);
    EXPECT_EQ(pDevice->getResubscribeState(), 0);
    EXPECT_EQ(pDevice->getAlarmCallBack(), nullptr);
    EXPECT_EQ(pDevice->getVehicleInfoCallBack(), nullptr);
    EXPECT_EQ(pDevice->getGateAlarmCallBack(), nullptr);
    EXPECT_EQ(pDevice->getIOInputAlarmCallBack(), nullptr);
    std::string strUrl;
    pDevice->getKeepAliveUrl(strUrl);
    EXPECT_TRUE(strUrl.empty());
    for (const KepoLoginInfo &st : pDevice->manager().areaLoginInfos())
        EXPECT_EQ(st.nHttpPort, 82);

    // One record reaches the object, the manager and all six areas.
    KepoLoginInfo stLogin;
    stLogin.strDevIp = "10.1.2.3";
    stLogin.nHttpPort = 8080;
    pDevice->setLoginInfo(stLogin);
    std::vector<KepoLoginInfo> copies = pDevice->manager().areaLoginInfos();
    copies.push_back(pDevice->manager().getLoginInfo());
    copies.push_back(pDevice->ownLoginInfo());
    for (const KepoLoginInfo &st : copies) {
        EXPECT_EQ(st.nHttpPort, 8080);
        EXPECT_EQ(st.strDevIp, "10.1.2.3");
    }
    pDevice->Release();
}

struct MarkStep {
    const char *pszName;
    std::function<void(devsim::Device &)> arrange;   // overrides for this step
    std::function<int32_t(CNetKEPO &)> op;
    int32_t nResult;
    int32_t nMarkAfter;
    std::vector<std::string> requests;   // "METHOD path" of the subscription requests sent
    const char *pszLog;                   // a line the step writes ("%p" the handle), or null
};

// One device walked through every operation that reads or moves the subscribed mark.
// The device numbers subscriptions from 12; it answers a cancellation or renewal of a
// subscription it does not hold with its own code 4.
TEST_F(DeviceObjectTest, SubscribedMarkThroughSubscribeCancelAndRenewal)
{
    const std::string strSub = kSubscriptionPath;
    auto Fail = [](const char *pszMethod, const std::string &strPath) {
        return [pszMethod, strPath](devsim::Device &dev) {
            dev.AddOverride(pszMethod, strPath, Override::Body(devsim::Envelope(7)).Times(1));
        };
    };
    auto Both = [](std::function<void(devsim::Device &)> first, std::function<void(devsim::Device &)> second) {
        return [first, second](devsim::Device &dev) {
            first(dev);
            second(dev);
        };
    };
    auto Nothing = [](devsim::Device &) {};
    auto Cancel = [](CNetKEPO &d) { return d.unsubscribeEvent(); };
    auto Subscribe = [](CNetKEPO &d) { return d.subscribeEvent(1024); };
    auto Renew = [](CNetKEPO &d) { return d.resubscribeEvent(); };
    auto InfoSubscribe = [](CNetKEPO &d) { return d.subscribeAlarmInfo(); };
    auto InfoCancel = [](CNetKEPO &d) { return d.unsubscribeAlarmInfo(); };
    const std::string strPost = "POST " + strSub;
    auto Item = [strSub](const char *pszMethod, int nId) {
        return std::string(pszMethod) + " " + strSub + "/" + std::to_string(nId);
    };
    const MarkStep steps[] = {
        {"cancel", Nothing, Cancel, 0, 0, {Item("DELETE", 12)}, nullptr},
        {"cancel unsubscribed", Nothing, Cancel, 0, 0, {}, nullptr},
        {"renew unsubscribed", Nothing, Renew, 0, 0, {}, nullptr},
        {"failed subscription keeps the mark", Fail("POST", strSub), Subscribe, 7, 1, {strPost}, nullptr},
        // The mark goes before the request: even a refused cancellation clears it.
        {"cancel after the failure", Nothing, Cancel, devsim::kStatusNotFound, 0, {Item("DELETE", 12)}, nullptr},
        {"subscribe", Nothing, Subscribe, 0, 1, {strPost}, nullptr},
        {"renew", Nothing, Renew, 0, 1, {Item("PUT", 13)}, nullptr},
        {"renewal and new subscription fail", Both(Fail("PUT", strSub + "/13"), Fail("POST", strSub)), Renew, 7, 0,
         {Item("PUT", 13), Item("DELETE", 13), strPost},
         "Subscribe KEPO Alarm failed, retcode: 7, IP: 127.0.0.1, userID: %p"},
        {"subscribe again", Nothing, Subscribe, 0, 1, {strPost}, nullptr},
        {"renewal and cancellation fail, new subscription taken",
         Both(Fail("PUT", strSub + "/14"), Fail("DELETE", strSub + "/14")), Renew, 0, 1,
         {Item("PUT", 14), Item("DELETE", 14), strPost},
         "unSubscribe KEPO Alarm  failed, retcode: 7, IP: 127.0.0.1, userID: %p"},
        {"alarm-info cancel", Nothing, InfoCancel, 0, 0, {Item("DELETE", 15)}, nullptr},
        {"alarm-info cancel unsubscribed", Nothing, InfoCancel, 0, 0, {}, nullptr},
        {"failed alarm-info subscription leaves the mark", Fail("POST", strSub), InfoSubscribe, 7, 0, {strPost},
         "Subscribe KEPO Alarm info fail, retcode : 7, IP : 127.0.0.1, userID : %p"},
        {"alarm-info subscription", Nothing, InfoSubscribe, 0, 1, {strPost}, nullptr},
        {"refused alarm-info cancel keeps the mark", Fail("DELETE", strSub + "/16"), InfoCancel, 7, 1,
         {Item("DELETE", 16)}, "unSubscribe KEPO Alarm info fail, retcode : 7, IP : 127.0.0.1, userID : %p"},
    };
    m_dev.SetNextSubscriptionId(12);
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    CNetKEPO &dev = DeviceOf(lpUserID);
    ASSERT_EQ(dev.isSubscribed(), 1);
    for (const MarkStep &s : steps) {
        SCOPED_TRACE(s.pszName);
        m_dev.ClearRequests();
        m_dev.ClearOverrides();
        s.arrange(m_dev);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(s.op(dev), s.nResult);
        EXPECT_EQ(dev.isSubscribed(), s.nMarkAfter);
        std::vector<std::string> sent;
        for (const devsim::Request &r : m_dev.Requests())
            if (r.path.compare(0, strSub.size(), strSub) == 0)
                sent.push_back(r.method + " " + r.path);
        EXPECT_EQ(sent, s.requests);
        if (s.pszLog != nullptr) {
            EXPECT_EQ(LogTail::Instance().Count(mark, Format(s.pszLog, lpUserID)), 1) << LogTail::Instance().Since(mark);
        }
    }
}

// Every path through an export, a handler or a worker gives back the reference it took;
// the logout drops the registry's one reference exactly once.
TEST_F(DeviceObjectTest, ReferencesPairUpOnEveryPath)
{
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    CNetKEPO *pWitness = g_pSigleObject->findDevice(lpUserID);
    ASSERT_NE(pWitness, nullptr);
    const struct {
        const char *pszName;
        std::function<void()> run;
    } paths[] = {
        {"success", [&] { EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &m_stInfo), 1); }},
        {"device refuses",
         [&] {
             m_dev.AddOverride("GET", kDeviceInfoPath, Override::Body(devsim::Envelope(7)).Times(1));
             EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &m_stInfo), 0);
         }},
        {"missing record", [&] { EXPECT_EQ(QUELMAR_GetLEDAudioLevel(lpUserID, nullptr), 0); }},
        {"LED request on the park API thread",
         [&] {
             LedListCfgs st{};
             const size_t n = m_dev.Count("PUT", kLedContent);
             EXPECT_EQ(QUELMAR_SetLEDContentInfo(lpUserID, &st), 1);
             EXPECT_TRUE(m_dev.WaitFor("PUT", kLedContent, n + 1, 5000));
         }},
        {"event setters", [&] {
             EXPECT_EQ(QUELMAR_SetAlarmCallBack(lpUserID, OnAlarm, nullptr), 1);
             EXPECT_EQ(QUELMAR_SetVehicleInfoCallBack(lpUserID, OnVehicle, nullptr), 1);
         }},
        {"subscription glue",
         [&] {
             EXPECT_EQ(QUELMAR_Unsubscribe(lpUserID), 1);
             EXPECT_EQ(QUELMAR_Subscribe(lpUserID, 1024), 1);
         }},
        {"event setter whose subscription fails",
         [&] {
             m_dev.AddOverride("POST", kSubscriptionPath, Override::Body(devsim::Envelope(7)).Times(1));
             EXPECT_EQ(QUELMAR_SetAlarmCallBack(lpUserID, OnAlarm, nullptr), 0);
         }},
        {"second session to the device", [&] {
             void *lpSecond = Login();
             ASSERT_NE(lpSecond, nullptr);   // its login compares records with ours
             EXPECT_EQ(QUELMAR_Logout(lpSecond), 1);
         }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.pszName);
        p.run();
        EXPECT_EQ(SettledRefCount(pWitness, 2), 2);
    }

    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
    EXPECT_EQ(SettledRefCount(pWitness, 1), 1);
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 101200);
    EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &m_stInfo), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 101200);
    EXPECT_EQ(pWitness->RefCount(), 1);
    pWitness->Release();
}

// Exports that hold the device while it is logged out finish on it: the object lives until
// the last of them has given its reference back.
TEST_F(DeviceObjectTest, ExportsInFlightOutliveAConcurrentLogout)
{
    constexpr int kCalls = 4;
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    m_dev.ClearRequests();
    m_dev.AddOverride("GET", kDeviceInfoPath, Override::Delay(500));
    std::atomic<int> nDone{0};
    int32_t results[kCalls] = {};
    int32_t types[kCalls] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kCalls; ++i) {
        threads.emplace_back([&, i] {
            DeviceInfo st{};
            results[i] = QUELMAR_GetDeviceBaseInfo(lpUserID, &st);
            types[i] = st.DeviceType;
            ++nDone;
        });
    }
    ASSERT_TRUE(m_dev.WaitFor("GET", kDeviceInfoPath, kCalls, 5000));
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
    EXPECT_EQ(nDone.load(), 0) << "the logout did not wait for the exports";
    EXPECT_FALSE(IsRegistered(lpUserID));
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kCalls; ++i) {
        EXPECT_EQ(results[i], 1) << i;
        EXPECT_EQ(types[i], 103) << i;
    }
    DeviceInfo st{};
    EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &st), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 101200);
}

// Several host threads call exports on one device while two others log it out at once;
// meant for the sanitizer build, where any use of a freed object fails the run.
TEST_F(DeviceObjectTest, ExportsRacingTwoLogoutsNeverUseAFreedObject)
{
    constexpr int kRounds = 4;
    constexpr int kWorkers = 4;
    const std::function<int32_t(void *)> calls[] = {
        [](void *h) {
            DeviceInfo st{};
            return QUELMAR_GetDeviceBaseInfo(h, &st);
        },
        [](void *h) {
            uint32_t dwLevel = 0;
            return QUELMAR_GetLEDAudioLevel(h, &dwLevel);
        },
        [](void *h) {
            LedListCfgs st{};
            return QUELMAR_SetLEDContentInfo(h, &st);
        },
        [](void *h) { return QUELMAR_Trigger(h); },
    };
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        SCOPED_TRACE(nRound);
        void *lpUserID = Login();
        ASSERT_NE(lpUserID, nullptr);
        std::atomic<bool> bLoggedOut{false};
        std::atomic<int> nBadResults{0};
        std::atomic<int> nLateSuccesses{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                int nAfter = 0;
                for (int n = 0; nAfter < 5; ++n) {
                    const bool bWasOut = bLoggedOut.load();
                    const int32_t nRet = calls[(w + n) % std::size(calls)](lpUserID);
                    if (nRet != 0 && nRet != 1)
                        ++nBadResults;
                    if (bWasOut) {
                        ++nAfter;
                        if (nRet != 0)
                            ++nLateSuccesses;
                    }
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        int32_t nLogout[2] = {-1, -1};
        std::thread first([&] { nLogout[0] = QUELMAR_Logout(lpUserID); });
        std::thread second([&] { nLogout[1] = QUELMAR_Logout(lpUserID); });
        first.join();
        second.join();
        bLoggedOut = true;
        for (std::thread &t : workers)
            t.join();
        EXPECT_EQ(nLogout[0] + nLogout[1], 1) << "exactly one logout takes the device";
        EXPECT_EQ(nBadResults.load(), 0);
        EXPECT_EQ(nLateSuccesses.load(), 0) << "the handle is unknown once logged out";
        EXPECT_FALSE(IsRegistered(lpUserID));
    }
    EXPECT_EQ(RegisteredCount(), 0u);
}

// A code stays the last error until another export fails; successes of every kind leave it.
TEST_F(DeviceObjectTest, LastErrorSurvivesLaterSuccesses)
{
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    int nNotADevice = 0;
    EXPECT_EQ(QUELMAR_Trigger(&nNotADevice), 0);
    ASSERT_EQ(QUELMAR_GetLastError(), 101200);
    char szVersion[QUELMAR_VERSION_LEN];
    const struct {
        const char *pszName;
        std::function<bool()> succeed;
    } successes[] = {
        {"device export", [&] { return QUELMAR_Trigger(lpUserID) == 1; }},
        {"device information", [&] { return QUELMAR_GetDeviceBaseInfo(lpUserID, &m_stInfo) == 1; }},
        {"queued LED request", [&] { return QUELMAR_SetLEDContentInfo(lpUserID, &m_stLed) == 1; }},
        {"exception callback", [] { return QUELMAR_SetExceptionCallBack(nullptr, nullptr) == 1; }},
        {"version", [&] { return QUELMAR_GetSDKVersion(szVersion) == 1; }},
        {"log settings", [] { return QUELMAR_ConfigLogFile(31457280, 10) == 1 && QUELMAR_SetWriteLogFlag(1) == 1; }},
        {"login and logout", [&] {
             void *lpSecond = Login();
             return lpSecond != nullptr && QUELMAR_Logout(lpSecond) == 1;
         }},
    };
    for (const auto &s : successes) {
        SCOPED_TRACE(s.pszName);
        EXPECT_TRUE(s.succeed());
        EXPECT_EQ(QUELMAR_GetLastError(), 101200);
    }
}

// Whether the lines after the mark hold the texts in this order, others in between.
bool LinesInOrder(std::streamoff mark, const std::vector<std::string> &texts)
{
    std::istringstream in(LogTail::Instance().Since(mark));
    size_t i = 0;
    for (std::string line; i < texts.size() && std::getline(in, line);)
        i += line.find(texts[i]) != std::string::npos ? 1 : 0;
    return i == texts.size();
}

struct RoadCase {
    const char *pszName;
    const char *pszMethod;   // the request the device refuses with code nCode, or null
    const char *pszPath;
    int32_t nCode;
    std::vector<std::string> lines;   // "%p" the handle where known, "%d" the device's port
};

// The login and the logout write one line per step, in the order the steps run.
TEST_F(DeviceObjectTest, LoginAndLogoutLinesFollowTheirSteps)
{
    const RoadCase cases[] = {
        {"login", nullptr, nullptr, 0,
         {"QUELMAR_Subscribe success, userID : %p", "QUELMAR_Login. Login succeed, IP : 127.0.0.1, userID : %p"}},
        {"refused login", "PUT", kLoginPath, 11201,
         {"Login, Parse response fail, retcode : 11201", "login failed, retcode: 11201, Ip : 127.0.0.1, port :%d, user : admin",
          "_login_ fail, retcode : 11201 , IP : 127.0.0.1, port : %d", "QUELMAR_Login. Login fail,IP : 127.0.0.1"}},
        {"refused subscription", "POST", kSubscriptionPath, 7,
         {"QUELMAR_Subscribe fail, retcode : 7, userID : ", "QUELMAR_Subscribe fail, IP : 127.0.0.1, port : %d",
          "QUELMAR_Logout. start logout device userID : ", "Login out succeed, userID : "}},
    };
    const int nPort = m_dev.Port();
    for (const RoadCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearOverrides();
        if (c.pszMethod != nullptr)
            m_dev.AddOverride(c.pszMethod, c.pszPath, Override::Body(devsim::Envelope(c.nCode)).Times(1));
        const auto mark = LogTail::Instance().Mark();
        void *lpUserID = Login();
        EXPECT_EQ(lpUserID != nullptr, c.pszMethod == nullptr);
        std::vector<std::string> lines;
        for (const std::string &strLine : c.lines)
            lines.push_back(strLine.find("%p") != std::string::npos ? Format(strLine.c_str(), lpUserID)
                                                                    : Format(strLine.c_str(), nPort));
        EXPECT_TRUE(LinesInOrder(mark, lines)) << LogTail::Instance().Since(mark);
        if (lpUserID == nullptr)
            continue;
        const auto markOut = LogTail::Instance().Mark();
        ASSERT_EQ(QUELMAR_Logout(lpUserID), 1);
        EXPECT_TRUE(LinesInOrder(markOut, {Format("QUELMAR_Logout. start logout device userID : %p", lpUserID),
                                           Format("QUELMAR_Unsubscribe success, userID : %p", lpUserID),
                                           Format("Login out succeed, userID : %p", lpUserID)}))
            << LogTail::Instance().Since(markOut);
    }
}

TEST_F(DeviceObjectTest, ParkApiRequestOfAnUnknownTypeRunsNothing)
{
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    m_dev.ClearRequests();
    const auto mark = LogTail::Instance().Mark();
    ParkApiParam stParam{};
    stParam.udwApiType = 3;
    ParkApiCallBackEx_PF(lpUserID, stParam);
    EXPECT_TRUE(m_dev.Requests().empty());
    EXPECT_EQ(LogTail::Instance().Count(mark, "ParkApiCallBackEx_PF"), 0);
    CNetKEPO *pDevice = g_pSigleObject->findDevice(lpUserID);
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(SettledRefCount(pDevice, 2), 2);
    pDevice->Release();
}

std::mutex g_mtxRun;
std::vector<std::pair<void *, int>> g_run;   // (handle, the int the data held)

void RecordRequest(void *lpUserID, const ParkApiParam &stParam)
{
    std::lock_guard<std::mutex> lock(g_mtxRun);
    g_run.emplace_back(lpUserID, *static_cast<const int *>(stParam.pData));
}

ParkApiParam IntRequest(int nValue)
{
    ParkApiParam stParam{};
    stParam.udwApiType = 1;
    stParam.dwSize = sizeof(int);
    stParam.pData = malloc(sizeof(int));
    *static_cast<int *>(stParam.pData) = nValue;
    return stParam;
}

// The queue waits for a callback, then runs first in, first out; what is still queued when
// the thread goes is freed with it (the sanitizer build reports a leak otherwise).
TEST(ParkApiThreadTest, QueueWaitsForItsCallbackRunsInOrderAndIsFreedWithTheThread)
{
    int a = 0, b = 0;
    {
        CParkApiThread thread;
        EXPECT_EQ(thread.pushRequest(nullptr, ParkApiParam{}), -1);
        ASSERT_EQ(thread.Start(), 0);
        ASSERT_EQ(thread.pushRequest(&a, IntRequest(1)), 0);
        ASSERT_EQ(thread.pushRequest(&b, IntRequest(2)), 0);
        ASSERT_EQ(thread.pushRequest(&a, IntRequest(3)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(thread.queuedCount(), 3u);
        EXPECT_EQ(thread.setCallBack(RecordRequest), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (thread.queuedCount() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        thread.Stop();   // the body has returned: the last callback is done
        {
            std::lock_guard<std::mutex> lock(g_mtxRun);
            EXPECT_EQ(g_run, (std::vector<std::pair<void *, int>>{{&a, 1}, {&b, 2}, {&a, 3}}));
        }
        ASSERT_EQ(thread.pushRequest(&b, IntRequest(4)), 0);   // never run
        ASSERT_EQ(thread.pushRequest(&b, IntRequest(5)), 0);
    }
    std::lock_guard<std::mutex> lock(g_mtxRun);
    EXPECT_EQ(g_run.size(), 3u);
}

TEST(ParkApiThreadTest, OneThreadForAllCallers)
{
    constexpr int kCallers = 8;
    CParkApiThread *threads[kCallers] = {};
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i)
        callers.emplace_back([&threads, i] { threads[i] = startParkApiThread(); });
    for (std::thread &t : callers)
        t.join();
    ASSERT_NE(threads[0], nullptr);
    for (CParkApiThread *p : threads)
        EXPECT_EQ(p, threads[0]);
    EXPECT_EQ(startParkApiThread(), threads[0]);
}

} // namespace
