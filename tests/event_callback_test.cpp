// Events end to end: a simulated device logs in, is subscribed with the listener's port,
// posts its notifications with libcurl, and the host's callbacks receive the records with
// the device's handle and the host's user data. Also the setters' failures, routing by
// address, hostile input through the whole path, and the report threads' clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "devsim/devsim.h"
#include "event_test_util.h"
#include "log_tail.h"
#include "ref_count.h"
#include "src/NetKEPO.h"
#include "src/alarmThread_KEPO.h"
#include "src/alarmParse_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/event_handlers.h"
#include "src/sigleObject.h"

#if __has_include("src/keepAlive_thread.h")
#include "src/keepAlive_thread.h"
#include "src/test_hooks.h"
#define QUELMAR_HAVE_KEEPALIVE 1
#endif

using namespace ns_Marobi;

namespace {

const char kSubscription[] = "/KEPO/V1.0/System/Event/Subscription";

// What one callback registration collects; the sink is also the host's user data.
template <class T>
struct Sink {
    evt::Inbox<T> box;
};

struct AlarmCopy {
    void *lpUserID;
    void *pUser;
    void *pReserved;
    int32_t nReserved;
    KepoReportInfo stInfo;          // pointers not to be followed
    std::vector<KepoResInfo> entries;   // all of them, inline and further
};

struct IOCopy {
    void *lpUserID;
    void *pUser;
    IOInputAlarmInfo stInfo;
};

struct GateCopy {
    void *lpUserID;
    void *pUser;
    GateAlarmInfo stInfo;
};

// A record pointing only at what it owns: every announced picture is there and readable.
bool SelfConsistent(const VehicleInfoData *p)
{
    if ((p->ImageInfoList != nullptr) != (p->udwImageNum > 0))
        return false;
    for (uint32_t i = 0; i < p->udwImageNum; ++i) {
        const ImageInfo &img = p->ImageInfoList[i];
        if ((img.Data != nullptr) != (img.Size > 0))
            return false;
        volatile uint8_t sum = 0;
        for (uint32_t k = 0; img.Data != nullptr && k <= img.Size; ++k)
            sum = static_cast<uint8_t>(sum + img.Data[k]);   // the sanitizer build checks each byte
    }
    return true;
}

std::atomic<int> g_nInconsistent{0};

void QUELMAR_CALL OnVehicle(void *lpUserID, VehicleInfoData *p, void *pUser)
{
    if (!SelfConsistent(p))
        ++g_nInconsistent;
    static_cast<Sink<evt::VehicleCopy> *>(pUser)->box.Put(evt::CopyVehicle(lpUserID, p, pUser));
}

void QUELMAR_CALL OnGate(void *lpUserID, GateAlarmInfo *p, void *pUser)
{
    static_cast<Sink<GateCopy> *>(pUser)->box.Put(GateCopy{lpUserID, pUser, *p});
}

void QUELMAR_CALL OnAlarm(void *lpUserID, KepoReportInfo *p, void *pReserved, int32_t nReserved, void *pUser)
{
    AlarmCopy c{lpUserID, pUser, pReserved, nReserved, *p, {}};
    if (p->nReportType == QUELMAR_REPORT_RES_INFOS) {
        const KepoEventInfo &ev = p->stEventInfo;
        if ((ev.pstExtraResInfos != nullptr) != (ev.Num > QUELMAR_RES_INFO_INLINE))
            ++g_nInconsistent;
        for (int32_t i = 0; i < ev.Num; ++i)
            c.entries.push_back(i < QUELMAR_RES_INFO_INLINE ? ev.ResInfos[i]
                                                            : ev.pstExtraResInfos[i - QUELMAR_RES_INFO_INLINE]);
    }
    static_cast<Sink<AlarmCopy> *>(pUser)->box.Put(c);
}

void QUELMAR_CALL OnIO(void *lpUserID, IOInputAlarmInfo *p, void *pUser)
{
    static_cast<Sink<IOCopy> *>(pUser)->box.Put(IOCopy{lpUserID, pUser, *p});
}

void *Login(const devsim::Device &dev)
{
    DeviceInfo info{};
    return QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &info);
}

// A device object in the registry under an address nothing on this machine posts from;
// it never exchanges a byte with anyone.
CNetKEPO *RegisterOffline(const char *pszAddr)
{
    CNetKEPO *pDevice = createDevice(1, 0);
    KepoLoginInfo stLogin;
    stLogin.strDevIp = pszAddr;
    pDevice->setLoginInfo(stLogin);
    g_pSigleObject->addDevice(pDevice);
    return pDevice;
}

void UnregisterOffline(CNetKEPO *pDevice)
{
    g_pSigleObject->takeDevice(pDevice);
    pDevice->Release();
}

class EventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        ASSERT_TRUE(dev.Start());
        h = Login(dev);
        ASSERT_NE(h, nullptr);
        g_nInconsistent = 0;
    }
    void TearDown() override
    {
        if (h != nullptr) {
            EXPECT_EQ(QUELMAR_Logout(h), 1);
        }
        dev.Stop();
        QUELMAR_Cleanup();
        EXPECT_EQ(g_nInconsistent.load(), 0) << "a callback got a record pointing past what it owns";
    }
    devsim::PostResult Post(const char *pszPath, const std::string &strBody)
    {
        return dev.PostToSubscriber(pszPath, strBody, 9000);
    }

    devsim::Device dev;
    void *h = nullptr;
};

TEST_F(EventTest, VehiclePassageFromLoginToLogout)
{
    // The login subscribed the device with the listener's port.
    auto subs = dev.Subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].port, getAlarmServerPort());
    EXPECT_EQ(subs[0].address, "127.0.0.1");

    Sink<evt::VehicleCopy> sink;
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &sink), 1);
    const std::string strScene = evt::Picture(200 * 1024, 11);
    const std::string strPlate = evt::Picture(200 * 1024 + 2, 12);
    const std::string strPlateNo = "\xE4\xBA\xAC" "A12345";   // a province character in UTF-8
    devsim::PostResult r =
        Post(evt::kStructurePath,
             evt::VehicleBody(strPlateNo, 2, {evt::GoodPicture(strScene, 3), evt::GoodPicture(strPlate, 2)}));
    EXPECT_EQ(r.curlCode, 0);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\n\t\"Result\":\t1\n}");

    ASSERT_TRUE(sink.box.WaitFor(1));
    const evt::VehicleCopy c = sink.box.Items()[0];
    EXPECT_EQ(c.lpUserID, h);
    EXPECT_EQ(c.pUser, &sink);
    EXPECT_EQ(std::string(c.stInfo.PlateAttributeInfo.szPlateNo), strPlateNo);
    EXPECT_EQ(c.stInfo.PlateAttributeInfo.udwColor, 2u);
    EXPECT_STREQ(c.stInfo.DeviceID, "CAM-0042");
    ASSERT_EQ(c.pictures.size(), 2u);
    EXPECT_TRUE(c.pictures[0] == strScene) << "scene picture not byte-identical";
    EXPECT_TRUE(c.pictures[1] == strPlate) << "plate picture not byte-identical";
    EXPECT_EQ(c.images[0].Size, strScene.size());
    EXPECT_EQ(c.images[1].Size, strPlate.size());
    EXPECT_TRUE(c.terminated[0] && c.terminated[1]);
    EXPECT_EQ(c.images[0].Type, 1u) << "the first picture is delivered as type 1";
    EXPECT_EQ(c.images[1].Type, 2u);

    ASSERT_EQ(QUELMAR_Logout(h), 1);
    h = nullptr;
    EXPECT_EQ(dev.CancelCount(), 1);
    EXPECT_TRUE(dev.Subscriptions().empty());
}

TEST_F(EventTest, GateAlarm)
{
    Sink<GateCopy> sink;
    ASSERT_EQ(QUELMAR_SetGateAlarmCallBack(h, OnGate, &sink), 1);
    devsim::PostResult r = Post(evt::kGatePath, evt::GateBody("CAM-7", "2024-02-29 23:59:58", 4));
    EXPECT_EQ(r.status, 200);
    ASSERT_TRUE(sink.box.WaitFor(1));
    const GateCopy c = sink.box.Items()[0];
    EXPECT_EQ(c.lpUserID, h);
    EXPECT_EQ(c.pUser, &sink);
    EXPECT_STREQ(c.stInfo.CameraID, "CAM-7");
    EXPECT_STREQ(c.stInfo.CurrentTime, "2024-02-29 23:59:58");
    EXPECT_EQ(c.stInfo.EventType, 4u);
}

TEST_F(EventTest, GeneralAlarmCallbackRenewsTheSubscriptionAndGetsEveryEntry)
{
    const uint32_t dwFirstId = dev.Subscriptions().at(0).id;
    Sink<AlarmCopy> sink;
    ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, OnAlarm, &sink), 1);
    EXPECT_EQ(dev.CancelCount(), 1);
    auto subs = dev.Subscriptions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_NE(subs[0].id, dwFirstId);
    EXPECT_EQ(subs[0].port, getAlarmServerPort());

    EXPECT_EQ(Post(evt::kAlarmPath, evt::ResInfosBody(1500, 9)).status, 0) << "general notifications get no answer";
    EXPECT_EQ(Post(evt::kAlarmPath, evt::AlarmBody("MotionAlarmOn", 4)).status, 0);
    ASSERT_TRUE(sink.box.WaitFor(2));
    const auto items = sink.box.Items();
    const AlarmCopy &res = items[0];
    EXPECT_EQ(res.lpUserID, h);
    EXPECT_EQ(res.pUser, &sink);
    EXPECT_EQ(res.pReserved, nullptr);
    EXPECT_EQ(res.nReserved, 0);
    EXPECT_EQ(res.stInfo.nReportType, QUELMAR_REPORT_RES_INFOS);
    EXPECT_EQ(res.stInfo.stEventInfo.Num, 1500);
    EXPECT_EQ(res.stInfo.stEventInfo.Action, 9);
    ASSERT_EQ(res.entries.size(), 1500u);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_EQ(res.entries[i].ResType, i);
        ASSERT_EQ(res.entries[i].ResID, 10000 + i);
        ASSERT_EQ(res.entries[i].SecondSubResID, i % 11);
    }
    EXPECT_EQ(items[1].stInfo.nReportType, QUELMAR_REPORT_ALARM);
    EXPECT_EQ(items[1].stInfo.stAlarmInfo.nAlarmType, 1);
    EXPECT_EQ(items[1].stInfo.stAlarmInfo.nChannelID, 4);
}

TEST_F(EventTest, IOInputFilterPassesOnlyIOInputAlarms)
{
    Sink<IOCopy> io;
    ASSERT_EQ(QUELMAR_SetIOInputAlarmCallBack(h, OnIO, &io), 1);
    Post(evt::kAlarmPath, evt::AlarmBody("ParkInputIO", 102, 1, "Loop A"));
    Post(evt::kAlarmPath, evt::AlarmBody("MotionAlarmOn", 102));
    Post(evt::kAlarmPath, evt::ResInfosBody(3));
    Post(evt::kAlarmPath, evt::AlarmBody("ParkInputIO", 203, 0, std::string(80, 'n')));
    ASSERT_TRUE(io.box.WaitFor(2));
    auto items = io.box.Items();
    ASSERT_EQ(items.size(), 2u) << "the motion alarm and the resource events are not IO inputs";
    EXPECT_EQ(items[0].lpUserID, h);
    EXPECT_EQ(items[0].pUser, &io);
    EXPECT_EQ(items[0].stInfo.dwChannelID, 102u);
    EXPECT_STREQ(items[0].stInfo.szName, "Loop A");
    EXPECT_EQ(items[0].stInfo.TimeStamp, 1700000123456LL);
    EXPECT_EQ(items[0].stInfo.dwValue, 1u);
    EXPECT_EQ(items[1].stInfo.dwChannelID, 203u);
    EXPECT_EQ(std::string(items[1].stInfo.szName), std::string(63, 'n'));
    EXPECT_EQ(items[1].stInfo.dwValue, 0u);

    // A general callback takes the filter's place.
    Sink<AlarmCopy> general;
    ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, OnAlarm, &general), 1);
    Post(evt::kAlarmPath, evt::AlarmBody("ParkInputIO", 105));
    ASSERT_TRUE(general.box.WaitFor(1));
    EXPECT_EQ(general.box.Items()[0].stInfo.stAlarmInfo.nChannelID, 1);
    EXPECT_EQ(general.box.Items()[0].stInfo.stAlarmInfo.nSubIndex, 5);
    EXPECT_EQ(io.box.Size(), 2u);
}

TEST_F(EventTest, NullGeneralCallbackCancelsTheSubscription)
{
    const size_t nPosts = dev.Count("POST", kSubscription);
    ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, nullptr, nullptr), 1);
    EXPECT_EQ(dev.CancelCount(), 1);
    EXPECT_TRUE(dev.Subscriptions().empty());
    EXPECT_EQ(dev.Count("POST", kSubscription), nPosts) << "cancelled, not subscribed again";

    // Were the device to post all the same, the record would end in the log.
    const auto mark = LogTail::Instance().Mark();
    dev.PostNotification(static_cast<uint16_t>(getAlarmServerPort()), evt::kAlarmPath, evt::AlarmBody("MotionAlarmOn", 1));
    EXPECT_EQ(LogTail::Instance().CountWhenWritten(mark, "Alarm Event CallBack is NULL"), 1);
}

// A failed subscription step fails the setter with its code, and the pair set before stays
// the one that alarms reach: a host may free the user data of a call that failed.
TEST_F(EventTest, AFailedSubscriptionKeepsTheOldCallbackAndUserData)
{
    const struct {
        const char *pszName;
        int32_t (*pfSet)(void *h, void *pUser);
    } setters[] = {
        {"general", [](void *lp, void *pUser) { return QUELMAR_SetAlarmCallBack(lp, evt::OnAlarmSeen, pUser); }},
        {"io input", [](void *lp, void *pUser) { return QUELMAR_SetIOInputAlarmCallBack(lp, evt::OnIOSeen, pUser); }},
    };
    const uint16_t wPort = static_cast<uint16_t>(getAlarmServerPort());
    for (const auto &s : setters) {
        SCOPED_TRACE(s.pszName);
        evt::Inbox<void *> first;
        evt::Inbox<void *> second;
        ASSERT_EQ(s.pfSet(h, &first), 1);
        dev.AddOverride("POST", kSubscription, devsim::Override::Body(devsim::Envelope(60000)).Times(1));
        EXPECT_EQ(s.pfSet(h, &second), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 60000);

        // An IO-input alarm reaches the general callback and the IO-input filter alike.
        dev.PostNotification(wPort, evt::kAlarmPath, evt::AlarmBody("ParkInputIO", 101));
        ASSERT_TRUE(first.WaitFor(1));
        EXPECT_EQ(first.Items()[0], &first);
        EXPECT_EQ(second.Size(), 0u);
    }
}

TEST_F(EventTest, SettersRefuseBadHandles)
{
    Sink<evt::VehicleCopy> sink;
    int nNotRegistered = 0;
    void *lpStranger = &nNotRegistered;
    const struct {
        const char *pszName;
        std::function<int32_t(void *)> fn;
    } setters[] = {
        {"alarm", [](void *p) { return QUELMAR_SetAlarmCallBack(p, OnAlarm, nullptr); }},
        {"io", [](void *p) { return QUELMAR_SetIOInputAlarmCallBack(p, OnIO, nullptr); }},
        {"vehicle", [&](void *p) { return QUELMAR_SetVehicleInfoCallBack(p, OnVehicle, &sink); }},
        {"gate", [](void *p) { return QUELMAR_SetGateAlarmCallBack(p, OnGate, nullptr); }},
    };
    for (const auto &s : setters) {
        SCOPED_TRACE(s.pszName);
        EXPECT_EQ(s.fn(nullptr), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 102);
        EXPECT_EQ(s.fn(lpStranger), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 101200);
    }
    EXPECT_EQ(dev.CancelCount(), 0) << "nothing reached the device";
}

TEST_F(EventTest, VehicleWithoutCallbackIsLoggedNotParsed)
{
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, nullptr, nullptr), 1);
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(Post(evt::kStructurePath, evt::VehicleBody("X1", 1, {})).status, 200);
    // The answer goes out before the handler runs: wait for its line.
    EXPECT_EQ(LogTail::Instance().CountWhenWritten(mark, "Parse Vehicle Info data error"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Parse Struct Alarm data start"), 0);
}

// A notification the parser refuses is dropped, and the handler gives back the reference
// its lookup took: a lost one would keep the device object alive after its logout.
TEST_F(EventTest, UnparseableNotificationsGiveTheDeviceBack)
{
    evt::Inbox<void *> seen;
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, evt::OnVehicleSeen, &seen), 1);
    ASSERT_EQ(QUELMAR_SetGateAlarmCallBack(h, evt::OnGateSeen, &seen), 1);
    ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, evt::OnAlarmSeen, &seen), 1);
    CNetKEPO *pDevice = static_cast<CNetKEPO *>(h);
    const struct {
        const char *pszPath;
        const char *pszFailLine;
    } kinds[] = {
        {evt::kStructurePath, "parseVehicleInfoData fail"},
        {evt::kGatePath, "parseGateAlarmData fail"},
        {evt::kAlarmPath, "Parse alarm event msg fail"},
    };
    const uint16_t wPort = static_cast<uint16_t>(getAlarmServerPort());
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.pszPath);
        const auto mark = LogTail::Instance().Mark();
        for (int i = 0; i < 3; ++i)
            dev.PostNotification(wPort, k.pszPath, "{\"Reference\":{\"broken\"}}");
        EXPECT_EQ(LogTail::Instance().CountWhenWritten(mark, k.pszFailLine, 3), 3);
        EXPECT_TRUE(WaitListenerHandlersIdleForTest(5000));
        EXPECT_EQ(SettledRefCount(pDevice, 1), 1) << "the registry's reference alone";
    }
    EXPECT_EQ(seen.Size(), 0u);
}

// Each record reaches the callback and user data of the device it came from; a device
// is known by its login address, the lowest handle first.
TEST_F(EventTest, RecordsGoToTheirOwnDevice)
{
    devsim::Device dev2;
    ASSERT_TRUE(dev2.Start());
    void *h2 = Login(dev2);
    ASSERT_NE(h2, nullptr);
    CNetKEPO *pFar = RegisterOffline("192.0.2.7");
    Sink<evt::VehicleCopy> sink1, sink2, sinkFar;
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &sink1), 1);
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h2, OnVehicle, &sink2), 1);
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(pFar, OnVehicle, &sinkFar), 1);
    void *hLow = std::min(h, h2);
    Sink<evt::VehicleCopy> &sinkLow = hLow == h ? sink1 : sink2;
    Sink<evt::VehicleCopy> &sinkHigh = hLow == h ? sink2 : sink1;

    // The far device's passage reaches the handler as the listener would hand it over,
    // while the loopback devices post theirs.
    // Not marked free of backslashes, so every parse reads a copy and the text is shared.
    std::string strFar = evt::HttpRequest(evt::kStructurePath, evt::VehicleBody("FAR1", 3, {}));
    auto farAway = std::async(std::launch::async, [&] {
        for (int i = 0; i < 5; ++i)
            vehicleInfoReport("192.0.2.7", 0, &strFar[0], strFar.size(), false);
    });
    for (int i = 0; i < 5; ++i) {
        dev.PostToSubscriber(evt::kStructurePath, evt::VehicleBody("DEV1", 1, {}));
        dev2.PostToSubscriber(evt::kStructurePath, evt::VehicleBody("DEV2", 2, {}));
    }
    farAway.get();
    ASSERT_TRUE(sinkLow.box.WaitFor(10));
    ASSERT_TRUE(sinkFar.box.WaitFor(5));
    for (const auto &c : sinkLow.box.Items()) {
        EXPECT_EQ(c.lpUserID, hLow);
        EXPECT_EQ(c.pUser, &sinkLow);
    }
    for (const auto &c : sinkFar.box.Items()) {
        EXPECT_EQ(c.lpUserID, static_cast<void *>(pFar));
        EXPECT_STREQ(c.stInfo.PlateAttributeInfo.szPlateNo, "FAR1");
    }
    EXPECT_EQ(sinkHigh.box.Size(), 0u) << "both post from 127.0.0.1: the lower handle takes them";

    // With no device registered under the peer's address, a passage is dropped.
    EXPECT_EQ(QUELMAR_Logout(h2), 1);
    EXPECT_EQ(QUELMAR_Logout(h), 1);
    h = nullptr;
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(dev2.PostNotification(static_cast<uint16_t>(getAlarmServerPort()), evt::kStructurePath,
                                    evt::VehicleBody("LOST", 1, {}))
                  .status,
              200);
    // The answer goes out before the handler runs: wait until the handlers are idle.
    EXPECT_TRUE(WaitListenerHandlersIdleForTest(5000));
    vehicleInfoReport("192.0.2.7", 0, &strFar[0], strFar.size(), false);
    ASSERT_TRUE(sinkFar.box.WaitFor(6));
    EXPECT_EQ(sinkLow.box.Size(), 10u);
    EXPECT_EQ(LogTail::Instance().Count(mark, "LOST"), 0) << "dropped without a log line";
    UnregisterOffline(pFar);
}

// Cameras share a port and differ by address: each passage reaches the device it was posted
// from, and once a device has logged out its passages are answered and dropped while its
// neighbour's still arrive.
TEST_F(EventTest, EachAddressReachesItsOwnDevice)
{
    devsim::Device devB, devC;
    ASSERT_TRUE(devB.SetAddress("127.0.0.2"));
    ASSERT_TRUE(devC.SetAddress("127.0.0.3"));
    ASSERT_TRUE(devB.Start());
    ASSERT_TRUE(devC.Start(devB.Port()));
    DeviceInfo info{};
    void *hB = QUELMAR_Login("127.0.0.2", devB.Port(), "admin", "admin123", &info);
    void *hC = QUELMAR_Login("127.0.0.3", devC.Port(), "admin", "admin123", &info);
    ASSERT_NE(hB, nullptr);
    ASSERT_NE(hC, nullptr);
    struct Lane {
        devsim::Device &dev;
        void *h;
        const char *pszPlate;
        Sink<evt::VehicleCopy> sink;
    } lanes[] = {{dev, h, "A1", {}}, {devB, hB, "B2", {}}, {devC, hC, "C3", {}}};
    for (Lane &lane : lanes)
        ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(lane.h, OnVehicle, &lane.sink), 1);
    for (int i = 0; i < 3; ++i)
        for (Lane &lane : lanes)
            EXPECT_EQ(lane.dev.PostToSubscriber(evt::kStructurePath, evt::VehicleBody(lane.pszPlate, 1, {})).status,
                      200);
    for (Lane &lane : lanes) {
        ASSERT_TRUE(lane.sink.box.WaitFor(3)) << lane.pszPlate;
        EXPECT_EQ(lane.sink.box.Size(), 3u) << lane.pszPlate;
        for (const auto &c : lane.sink.box.Items()) {
            EXPECT_EQ(c.lpUserID, lane.h);
            EXPECT_STREQ(c.stInfo.PlateAttributeInfo.szPlateNo, lane.pszPlate);
        }
    }

    ASSERT_EQ(QUELMAR_Logout(hB), 1);
    EXPECT_EQ(devB.PostToSubscriber(evt::kStructurePath, evt::VehicleBody("B2", 1, {})).status, 200);
    EXPECT_EQ(devC.PostToSubscriber(evt::kStructurePath, evt::VehicleBody("C3", 1, {})).status, 200);
    // One listener thread and one queue: had B's passage been taken, it would be there first.
    ASSERT_TRUE(lanes[2].sink.box.WaitFor(4));
    EXPECT_EQ(lanes[1].sink.box.Size(), 3u) << "a logged-out device's passage was delivered";
    EXPECT_EQ(lanes[0].sink.box.Size(), 3u);
    EXPECT_EQ(QUELMAR_Logout(hC), 1);
}

// Hostile input on every path: the listener neither crashes nor stops, and whatever is
// delivered points only at its own memory (checked in the callbacks).
TEST_F(EventTest, HostileInputNeverHurts)
{
    Sink<evt::VehicleCopy> vehicles;
    Sink<GateCopy> gates;
    Sink<AlarmCopy> alarms;
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(h, OnVehicle, &vehicles), 1);
    ASSERT_EQ(QUELMAR_SetGateAlarmCallBack(h, OnGate, &gates), 1);
    ASSERT_EQ(QUELMAR_SetAlarmCallBack(h, OnAlarm, &alarms), 1);
    const uint16_t wPort = static_cast<uint16_t>(getAlarmServerPort());

    // Random bytes inside one pair of braces: framed at once, then refused by the parser.
    std::string strGarbage = evt::Picture(70000, 5);
    for (char &c : strGarbage)
        c = c == '{' || c == '}' || c == '\0' ? 'x' : c;
    strGarbage = "{" + strGarbage + "}";
    const std::string strGood = evt::VehicleBody("OK1", 1, {evt::GoodPicture("picture")});
    const std::vector<std::pair<const char *, std::string>> bodies = {
        {evt::kStructurePath, strGarbage},
        {evt::kStructurePath, strGood.substr(0, strGood.size() - 3)},
        {evt::kStructurePath, "{\"StructureInfo\":{\"ImageNum\":2,\"ImageInfoList\":[{\"Data\":\"@@@@\"},{\"Size\":99}]}}"},
        {evt::kStructurePath, "{\"StructureInfo\":{\"ObjInfo\":{\"VehicleNum\":1,\"VehicleInfoList\":[{}]},"
                              "\"ImageNum\":1,\"ImageInfoList\":[{\"Size\":4000000,\"Data\":\"QUJD!\"}]}}"},
        {evt::kStructurePath, "{}"},
        {evt::kGatePath, "{\"CameraID\":[1,2],\"CurrentTime\":{}}"},
        {evt::kGatePath, strGarbage},
        {evt::kAlarmPath, "{\"ResInfos\":[{},{},\"x\"]}"},
        {evt::kAlarmPath, "{\"AlarmInfo\":\"text\"}"},
        {evt::kAlarmPath, strGarbage},
        {evt::kStructurePath, "{\"StructureInfo\":{\"ImageNum\":1,\"ImageInfoList\":[{\"Data\":\"" +
                                  std::string(5 * 1000 * 1000, 'A') + "\"}]}}"},
    };
    for (const auto &b : bodies)
        dev.PostNotification(wPort, b.first, b.second, 9000);
    devsim::Device::SendRaw(wPort, std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), 1000);
    devsim::Device::SendRaw(wPort, "}}}}{{{{", 6000);   // balanced counts, no JSON

    // A good passage still arrives whole.
    const std::string strPic = evt::Picture(50000, 9);
    ASSERT_EQ(dev.PostToSubscriber(evt::kStructurePath, evt::VehicleBody("OK2", 1, {evt::GoodPicture(strPic)})).status,
              200);
    ASSERT_TRUE(vehicles.box.WaitFor(1));
    bool bFound = false;
    for (int nWait = 0; nWait < 50 && !bFound; ++nWait) {
        for (const auto &c : vehicles.box.Items())
            bFound = bFound || (strcmp(c.stInfo.PlateAttributeInfo.szPlateNo, "OK2") == 0 && c.pictures.size() == 1 &&
                                c.pictures[0] == strPic);
        if (!bFound)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(bFound);
    // The bodies that do parse are delivered: the resource list with its odd entries and
    // the alarm without members, the gate alarm with members of the wrong kind. Waiting for
    // them also keeps the sinks alive until the report threads are done with them.
    EXPECT_TRUE(alarms.box.WaitFor(2));
    EXPECT_TRUE(gates.box.WaitFor(1));
    EXPECT_EQ(alarms.box.Size(), 2u);
    EXPECT_EQ(gates.box.Size(), 1u);
}

TEST_F(EventTest, PeerThatSendsNothingDelaysNobody)
{
    Sink<GateCopy> gates;
    ASSERT_EQ(QUELMAR_SetGateAlarmCallBack(h, OnGate, &gates), 1);
    const uint16_t wPort = static_cast<uint16_t>(getAlarmServerPort());
    auto silent = std::async(std::launch::async, [wPort] { return devsim::Device::SendRaw(wPort, "", 8000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Post(evt::kGatePath, evt::GateBody("CAM-1", "2024-01-01 00:00:00", 1)).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_EQ(silent.get(), "");
    ASSERT_TRUE(gates.box.WaitFor(1));
}

// Records still queued when a report thread goes are freed, not delivered.
TEST(ReportThreadTest, ReleaseFreesWhatIsStillQueued)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    CVehicleInfoReportThread *pThread = CVehicleInfoReportThread::GetInstance();
    ASSERT_NE(pThread, nullptr);
    static std::promise<void> s_entered;
    static std::shared_future<void> s_release;
    static std::atomic<int> s_nCalls{0};
    std::promise<void> release;
    s_release = release.get_future().share();
    auto pfBlock = [](void *, VehicleInfoData *, void *) {
        if (s_nCalls++ == 0) {
            s_entered.set_value();
            s_release.wait();
        }
    };
    int nHandle = 0;
    for (int i = 0; i < 4; ++i) {
        VehicleInfoData st{};
        st.udwImageNum = 2;
        st.ImageInfoList = static_cast<ImageInfo *>(calloc(2, sizeof(ImageInfo)));
        st.ImageInfoList[1].Size = 1000;
        st.ImageInfoList[1].Data = static_cast<uint8_t *>(calloc(1001, 1));
        ASSERT_EQ(pThread->pushReport(&nHandle, pfBlock, nullptr, st), 0);
    }
    VehicleInfoData stNoHandle{};
    EXPECT_EQ(pThread->pushReport(nullptr, pfBlock, nullptr, stNoHandle), -1);
    s_entered.get_future().wait();
    auto released = std::async(std::launch::async, [] { return CVehicleInfoReportThread::ReleaseInstance(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    EXPECT_EQ(released.get(), 1);
    EXPECT_EQ(s_nCalls.load(), 1) << "the three still queued are freed, not delivered";
    g_pSigleObject->m_pVehicleReportThread.store(nullptr);
    QUELMAR_Cleanup();
}

TEST(ReportThreadTest, PostsWithoutTheirThreadFail)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    int nHandle = 0;
    EXPECT_EQ(g_pSigleObject->postAlarmReport(&nHandle, OnAlarm, nullptr, KepoReportInfo{}), 101);
    EXPECT_EQ(g_pSigleObject->postVehicleReport(&nHandle, OnVehicle, nullptr, VehicleInfoData{}), 101);
    EXPECT_EQ(g_pSigleObject->postGateAlarmReport(&nHandle, OnGate, nullptr, GateAlarmInfo{}), 101);
    // The listener is there from QUELMAR_Init on; the report threads come with their setters.
    EXPECT_NE(g_pSigleObject->m_pAlarmServerThread.load(), nullptr);
    const auto mark = LogTail::Instance().Mark();
    QUELMAR_Cleanup();
    for (const char *pszLine : {"CAlarmServerThreadKEPO_Old ReleaseInstance.", "CVehicleInfoReportThread ReleaseInstance.",
                                "CGateAlarmReportThread ReleaseInstance.", "CReSubScribeThread ReleaseInstance."})
        EXPECT_EQ(LogTail::Instance().Count(mark, pszLine), 1) << pszLine;
}

// The registry rule behind every handler: the device address text exactly, the port
// when one is asked for, the lowest handle among equals.
TEST(FindDeviceByAddrTest, ExactAddressTextThenPortThenLowestHandle)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    CNetKEPO *devices[] = {RegisterOffline("localhost"), RegisterOffline("127.0.0.1"), RegisterOffline("127.0.0.1")};
    KepoLoginInfo stLogin;
    stLogin.strDevIp = "127.0.0.1";
    stLogin.nHttpPort = 9090;
    CNetKEPO *pLow = std::min(devices[1], devices[2]);
    CNetKEPO *pHigh = std::max(devices[1], devices[2]);
    pHigh->setLoginInfo(stLogin);
    stLogin.nHttpPort = 8080;
    pLow->setLoginInfo(stLogin);
    const struct {
        const char *pszAddr;
        int32_t nPort;
        CNetKEPO *pExpected;
    } cases[] = {
        {"127.0.0.1", 0, pLow},      {"127.0.0.1", 9090, pHigh}, {"127.0.0.1", 8080, pLow},
        {"127.0.0.1", 80, nullptr},  {"localhost", 0, devices[0]}, {"127.0.0.2", 0, nullptr},
        {"127.0.0.1 ", 0, nullptr},  {"", 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pszAddr) + ":" + std::to_string(c.nPort));
        CNetKEPO *pFound = g_pSigleObject->findDeviceByAddr(c.pszAddr, c.nPort);
        EXPECT_EQ(pFound, c.pExpected);
        if (pFound != nullptr)
            pFound->Release();   // the lookup added a reference
    }
    for (CNetKEPO *pDevice : devices)
        UnregisterOffline(pDevice);
    QUELMAR_Cleanup();
}

struct ExceptionCall {
    void *lpUserID;
    uint32_t dwType;
    void *pReserved;
    ExceptionInfo stInfo;
    std::chrono::steady_clock::time_point t;
};

void QUELMAR_CALL OnPacedException(void *lpUserID, uint32_t dwType, void *pReserved, void *pUser, ExceptionInfo *pstInfo)
{
    static_cast<evt::Inbox<ExceptionCall> *>(pUser)->Put(
        ExceptionCall{lpUserID, dwType, pReserved, *pstInfo, std::chrono::steady_clock::now()});
}

// Events wait while no callback is set, then come one per 50 ms, in order, with the two
// members the producer gave and zero reserved bytes.
TEST(ExceptionReportTest, NullCallbackKeepsEventsQueuedThenOneEvery50Ms)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    ASSERT_EQ(QUELMAR_SetExceptionCallBack(nullptr, nullptr), 1);
    CExceptionReportThread *pThread = g_pSigleObject->m_pExceptionThread.load();
    ASSERT_NE(pThread, nullptr) << "a null callback creates the thread";
    int nHandle = 0;
    ExceptionInfo stInfo;
    memset(&stInfo, 0xAB, sizeof(stInfo));
    stInfo.dwValue = 7;
    stInfo.ullValue = 9;
    for (uint32_t i = 0; i < 11; ++i)
        ASSERT_EQ(g_pSigleObject->postExceptionReport(&nHandle, 0x8000 + i, stInfo), 0);
    EXPECT_EQ(g_pSigleObject->postExceptionReport(nullptr, 0x8000, stInfo), 0) << "accepted, queued nowhere";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    evt::Inbox<ExceptionCall> box;
    ASSERT_EQ(QUELMAR_SetExceptionCallBack(OnPacedException, &box), 1);
    EXPECT_EQ(g_pSigleObject->m_pExceptionThread.load(), pThread) << "a second call keeps the one thread";
    ASSERT_TRUE(box.WaitFor(11, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto calls = box.Items();
    ASSERT_EQ(calls.size(), 11u) << "the null handle's event was never queued";
    const uint8_t zeros[sizeof(stInfo.Reserved)] = {};
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(calls[i].lpUserID, &nHandle);
        EXPECT_EQ(calls[i].dwType, 0x8000 + i);
        EXPECT_EQ(calls[i].pReserved, nullptr);
        EXPECT_EQ(calls[i].stInfo.dwValue, 7u);
        EXPECT_EQ(calls[i].stInfo.ullValue, 9u);
        EXPECT_EQ(memcmp(calls[i].stInfo.Reserved, zeros, sizeof(zeros)), 0);
    }
    EXPECT_GE(calls[10].t - calls[0].t, std::chrono::milliseconds(500)) << "ten pauses of 50 ms between eleven";
    QUELMAR_Cleanup();
}

[[maybe_unused]] void QUELMAR_CALL OnException(void *lpUserID, uint32_t dwType, void *pReserved, void *pUser, ExceptionInfo *pstInfo)
{
    (void)pReserved;
    static_cast<evt::Inbox<std::pair<void *, uint32_t>> *>(pUser)->Put({lpUserID, dwType});
    EXPECT_EQ(pstInfo->dwValue, 0u);
}

// A device that stops answering keep-alives is reported to the exception callback.
TEST(ExceptionCallbackTest, SessionLostReachesTheHost)
{
#ifndef QUELMAR_HAVE_KEEPALIVE
    GTEST_SKIP() << "the keep-alive pool is not part of this build";
#else
    setKeepAlivePeriodForTest(200);
    ASSERT_EQ(QUELMAR_Init(), 1);
    evt::Inbox<std::pair<void *, uint32_t>> events;
    ASSERT_EQ(QUELMAR_SetExceptionCallBack(OnException, &events), 1);
    devsim::Device dev;
    ASSERT_TRUE(dev.Start());
    void *h = Login(dev);
    ASSERT_NE(h, nullptr);
    dev.AddOverride("PUT", "/KEPO/V1.0/System/Security/KeepAlive", devsim::Override::Close());
    ASSERT_TRUE(events.WaitFor(1, 10000));
    EXPECT_EQ(events.Items()[0].first, h);
    EXPECT_EQ(events.Items()[0].second, static_cast<uint32_t>(QUELMAR_EXCEPTION_SESSION_LOST));
    EXPECT_EQ(QUELMAR_Logout(h), 1);
    dev.Stop();
    QUELMAR_Cleanup();
#endif
}

} // namespace
