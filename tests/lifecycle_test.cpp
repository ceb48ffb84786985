// The library's life: QUELMAR_Init and QUELMAR_Cleanup with their lines in order, what runs
// before the one and after the other, the worker threads a cleanup leaves (none), and the
// exception thread that the first exception callback brings.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/bp_log.h"
#include "devsim/devsim.h"
#include "platform/net.h"
#include "src/alarmThread_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/keepAlive_thread.h"
#include "test_sys.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

const char kVersion[] = "ZARAZIDI305V64I02V230926";

// The host's log folder, chosen with QUELMAR_SetLogPath before anything else runs.
class LogFolder : public ::testing::Environment {
public:
    static std::string &Dir()
    {
        static std::string s_strDir;
        return s_strDir;
    }
    void SetUp() override
    {
        Dir() = testsys::MakeTempDir("quelmar-life-");
        ASSERT_FALSE(Dir().empty());
        ASSERT_EQ(QUELMAR_SetLogPath(Dir().c_str()), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    }
};

::testing::Environment *const g_pLogFolder = ::testing::AddGlobalTestEnvironment(new LogFolder);

std::string LogFile()
{
    return LogFolder::Dir() + "/QUELMARSDK.log";
}

std::streamoff Mark()
{
    std::error_code ec;
    auto n = std::filesystem::file_size(LogFile(), ec);
    return ec ? 0 : static_cast<std::streamoff>(n);
}

// The messages of the lines after a mark, without their time, thread and source prefix.
std::vector<std::string> MessagesSince(std::streamoff mark)
{
    std::ifstream in(LogFile(), std::ios::binary);
    in.seekg(mark);
    std::vector<std::string> msgs;
    for (std::string line; std::getline(in, line);) {
        const size_t nSource = line.find("][", line.find("[thr:"));
        const size_t nMsg = nSource == std::string::npos ? nSource : line.find("] ", nSource + 2);
        msgs.push_back(nMsg == std::string::npos ? "<bad line> " + line : line.substr(nMsg + 2));
    }
    return msgs;
}

// Whether the lines hold the texts in this order, others allowed in between.
bool InOrder(const std::vector<std::string> &msgs, const std::vector<std::string> &texts)
{
    size_t i = 0;
    for (const std::string &msg : msgs)
        if (i < texts.size() && msg == texts[i])
            ++i;
    return i == texts.size();
}

// A thread that has been joined can still be listed for a moment while the system takes
// it down, and a thread of an earlier test in this process may still be going: a count
// is read once it holds still for 50 ms, and a comparison waits for the count it expects.
size_t SettledThreadCount()
{
    size_t n = testsys::ThreadCount();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const size_t nNow = testsys::ThreadCount();
        if (nNow == n)
            break;
        n = nNow;
    }
    return n;
}

// A thread of libcurl or of the simulated device may take a moment to end; a worker of
// ours that was left running never does.
bool ThreadCountBecomes(size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (testsys::ThreadCount() != n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A handle no login returned, at an address that cannot be read: an export that looks
// through it crashes the test.
void *const kUnreadable = reinterpret_cast<void *>(static_cast<uintptr_t>(0x1000));

template <class T>
T *Zeroed()
{
    static T *s_p = new T();   // one zeroed record of each type for the whole program
    return s_p;
}

struct ExportCall {
    const char *pszName;
    std::function<int32_t(void *)> call;   // the handle; the result as 1/0 (a handle as 1)
};

// Every export that takes a device (or needs the global object), with well-formed
// arguments, so that only the handle or the missing global object can make it fail.
std::vector<ExportCall> DeviceExports()
{
    static const char kPlate[] = "A12345";
    const std::string strFile = LogFolder::Dir() + "/GateAllowlist.csv";
    return {
        {"Login", [](void *) { return QUELMAR_Login("127.0.0.1", 1, "admin", "x", Zeroed<DeviceInfo>()) ? 1 : 0; }},
        {"Logout", [](void *h) { return QUELMAR_Logout(h); }},
        {"GetDeviceBaseInfo", [](void *h) { return QUELMAR_GetDeviceBaseInfo(h, Zeroed<DeviceInfo>()); }},
        {"SetAlarmCallBack", [](void *h) { return QUELMAR_SetAlarmCallBack(h, nullptr, nullptr); }},
        {"SetIOInputAlarmCallBack", [](void *h) { return QUELMAR_SetIOInputAlarmCallBack(h, nullptr, nullptr); }},
        {"SetVehicleInfoCallBack", [](void *h) { return QUELMAR_SetVehicleInfoCallBack(h, nullptr, nullptr); }},
        {"SetGateAlarmCallBack", [](void *h) { return QUELMAR_SetGateAlarmCallBack(h, nullptr, nullptr); }},
        {"Trigger", [](void *h) { return QUELMAR_Trigger(h); }},
        {"GateControl", [](void *h) { return QUELMAR_GateControl(h, 1); }},
        {"PlateCaptureTest", [](void *h) { return QUELMAR_PlateCaptureTest(h, Zeroed<PlateCaptureParam>()); }},
        {"GetRecogArea", [](void *h) { return QUELMAR_GetRecogArea(h, Zeroed<AreaInfo>()); }},
        {"SetRecogArea", [](void *h) { return QUELMAR_SetRecogArea(h, Zeroed<AreaInfo>()); }},
        {"SetInfoWhiteList", [](void *h) { return QUELMAR_SetInfoWhiteList(h, Zeroed<InfoMatchRule>()); }},
        {"SetLEDVoiceBroadcast",
         [](void *h) { return QUELMAR_SetLEDVoiceBroadcast(h, Zeroed<LedVoiceBroadcastInfo>()); }},
        {"SetLEDContentInfo", [](void *h) { return QUELMAR_SetLEDContentInfo(h, Zeroed<LedListCfgs>()); }},
        {"GetLEDAudioLevel", [](void *h) { return QUELMAR_GetLEDAudioLevel(h, Zeroed<uint32_t>()); }},
        {"SetLEDAudioLevel", [](void *h) { return QUELMAR_SetLEDAudioLevel(h, 5); }},
        {"GetIOOutPutCfg", [](void *h) { return QUELMAR_GetIOOutPutCfg(h, 1, Zeroed<IOOutputInfo>()); }},
        {"GetIOOutPutCfgInfo", [](void *h) { return QUELMAR_GetIOOutPutCfgInfo(h, 1, Zeroed<IOOutputInfo>()); }},
        {"SetIOOutPutCfg", [](void *h) { return QUELMAR_SetIOOutPutCfg(h, 1, Zeroed<IOOutputInfo>()); }},
        {"SetIOOutPutCfgInfo", [](void *h) { return QUELMAR_SetIOOutPutCfgInfo(h, Zeroed<IOOutputInfo>()); }},
        {"GetIOInPutCfg", [](void *h) { return QUELMAR_GetIOInPutCfg(h, 1, Zeroed<IOInputInfo>()); }},
        {"GetIOInPutCfgInfo", [](void *h) { return QUELMAR_GetIOInPutCfgInfo(h, 1, Zeroed<IOInputInfo>()); }},
        {"SetIOInPutCfg", [](void *h) { return QUELMAR_SetIOInPutCfg(h, 1, Zeroed<IOInputInfo>()); }},
        {"SetIOInPutCfgInfo", [](void *h) { return QUELMAR_SetIOInPutCfgInfo(h, Zeroed<IOInputInfo>()); }},
        {"SetIOOutPutAuto", [](void *h) { return QUELMAR_SetIOOutPutAuto(h, Zeroed<IOOutputAutoInfo>()); }},
        {"SetIOOutPutLock", [](void *h) { return QUELMAR_SetIOOutPutLock(h, Zeroed<IOOutputLockInfo>()); }},
        {"GetIOOutPutLock", [](void *h) { return QUELMAR_GetIOOutPutLock(h, 1, Zeroed<IOOutputLockInfo>()); }},
        {"GetIOInPutValue", [](void *h) { return QUELMAR_GetIOInPutValue(h, 1, Zeroed<uint32_t>()); }},
        {"AddBlockAllowList",
         [](void *h) {
             return QUELMAR_AddBlockAllowList(h, 1, Zeroed<VehicleRecordExtern>(), Zeroed<VehicleResultInfo>());
         }},
        {"AddBlockAllowInfoList",
         [](void *h) {
             return QUELMAR_AddBlockAllowInfoList(h, 1, Zeroed<VehicleRecordExternEx>(), Zeroed<VehicleResultInfoEx>());
         }},
        {"ModifyBlockAllowList",
         [](void *h) { return QUELMAR_ModifyBlockAllowList(h, 1, Zeroed<VehicleRecord>(), Zeroed<VehicleResult>()); }},
        {"ModifyBlockAllowListByID",
         [](void *h) {
             return QUELMAR_ModifyBlockAllowListByID(h, 1, Zeroed<VehicleRecordEx>(), Zeroed<VehicleResult>());
         }},
        {"ModifyBlockAllowListByPlate",
         [](void *h) {
             return QUELMAR_ModifyBlockAllowListByPlate(h, 1, Zeroed<VehicleRecordEx>(),
                                                        Zeroed<VehiclePlateResultInfo>());
         }},
        {"DeleteBlockAllowList", [](void *h) { return QUELMAR_DeleteBlockAllowList(h, 1, 1); }},
        {"BatchDelBlockAllowList",
         [](void *h) {
             return QUELMAR_BatchDelBlockAllowList(h, 1, Zeroed<VehicleRecordIdList>(), Zeroed<VehicleResultInfo>());
         }},
        {"BatchDelBlockAllowListByIDList",
         [](void *h) {
             return QUELMAR_BatchDelBlockAllowListByIDList(h, 1, Zeroed<VehicleRecordIdList>(),
                                                           Zeroed<VehicleResultInfo>());
         }},
        {"BatchDelBlockAllowListByPlateList",
         [](void *h) {
             return QUELMAR_BatchDelBlockAllowListByPlateList(h, 1, Zeroed<VehicleRecordPlateList>(),
                                                              Zeroed<VehiclePlateResultList>());
         }},
        {"EmptyBlockAllowList", [](void *h) { return QUELMAR_EmptyBlockAllowList(h, 1); }},
        {"QueryBlockAllowInfo", [](void *h) { return QUELMAR_QueryBlockAllowInfo(h, 1, 1, Zeroed<VehicleRecord>()); }},
        {"QueryBlockAllowInfoByID",
         [](void *h) { return QUELMAR_QueryBlockAllowInfoByID(h, 1, 1, Zeroed<VehicleRecordEx>()); }},
        {"QueryBlockAllowInfoByPlate",
         [](void *h) { return QUELMAR_QueryBlockAllowInfoByPlate(h, 1, kPlate, Zeroed<VehicleRecordEx>()); }},
        {"BatchQueryBlockAllowList",
         [](void *h) {
             return QUELMAR_BatchQueryBlockAllowList(h, 1, Zeroed<BatchQueryRuleInfo>(), Zeroed<BatchQueryResultInfo>());
         }},
        {"BatchQueryVehicleList",
         [](void *h) {
             return QUELMAR_BatchQueryVehicleList(h, 1, Zeroed<BatchQueryRuleList>(), Zeroed<BatchQueryResultInfo>());
         }},
        {"BatchQueryVehicleInfoList",
         [](void *h) {
             return QUELMAR_BatchQueryVehicleInfoList(h, 1, Zeroed<BatchQueryRuleList>(),
                                                      Zeroed<BatchQueryResultInfoEx>());
         }},
        {"ExportBlockAllowListFile", [strFile](void *h) { return QUELMAR_ExportBlockAllowListFile(h, strFile.c_str()); }},
        {"ImportBlockAllowListFile", [strFile](void *h) { return QUELMAR_ImportBlockAllowListFile(h, strFile.c_str()); }},
    };
}

// Without the global object only five exports may run; every other one fails at once,
// stores nothing and reads through no handle.
TEST(LifecycleTest, ExportsWithoutTheGlobalObjectFailAndStoreNothing)
{
    ASSERT_EQ(g_pSigleObject, nullptr);
    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound == 0 ? "before QUELMAR_Init" : "after QUELMAR_Cleanup");
        for (const ExportCall &c : DeviceExports()) {
            SCOPED_TRACE(c.pszName);
            EXPECT_EQ(c.call(kUnreadable), 0);
            EXPECT_EQ(QUELMAR_GetLastError(), 0);
        }
        EXPECT_EQ(QUELMAR_SetExceptionCallBack(nullptr, nullptr), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 0);

        // The five that may run.
        char szVersion[QUELMAR_VERSION_LEN];
        memset(szVersion, 'x', sizeof(szVersion));
        EXPECT_EQ(QUELMAR_GetSDKVersion(szVersion), 1);
        EXPECT_EQ(memcmp(szVersion, kVersion, sizeof(kVersion)), 0);
        EXPECT_EQ(QUELMAR_GetSDKVersion(nullptr), 0);
        EXPECT_EQ(QUELMAR_ConfigLogFile(-1, 10), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 0);   // there is no last error to hold a code
        EXPECT_EQ(QUELMAR_ConfigLogFile(31457280, 10), 1);
        EXPECT_EQ(QUELMAR_SetWriteLogFlag(1), 1);
        EXPECT_EQ(QUELMAR_SetLogPath(LogFolder::Dir().c_str()), 1);
        EXPECT_EQ(g_pSigleObject, nullptr);

        if (nRound == 0) {
            // In between, the same calls reach the registry and find no such device.
            ASSERT_EQ(QUELMAR_Init(), 1);
            for (const ExportCall &c : DeviceExports()) {
                if (strcmp(c.pszName, "Login") == 0)
                    continue;
                SCOPED_TRACE(c.pszName);
                EXPECT_EQ(c.call(kUnreadable), 0);
                EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
            }
            ASSERT_EQ(QUELMAR_Cleanup(), 1);
        }
    }
}

// Cleanup names each worker it stops in one line, in its one order, whether Init ran before
// it or not (then every step finds nothing to stop).
TEST(LifecycleTest, CleanupStopsEveryWorkerInItsOrder)
{
    const std::vector<std::string> expected = {
        "CAlarmServerThreadKEPO_Old ReleaseInstance.", "CVehicleInfoReportThread ReleaseInstance.",
        "CGateAlarmReportThread ReleaseInstance.",     "stopKeepAliveThread ReleaseInstance.",
        "stopTransChanelThread ReleaseInstance.",      "CExceptionReportThread ReleaseInstance.",
        "CReSubScribeThread ReleaseInstance.",         "curl_global_cleanup ReleaseInstance.",
        "Discovery_Uninit ReleaseInstance."};
    for (bool bInit : {true, false}) {
        SCOPED_TRACE(bInit ? "after an init" : "without an init");
        if (bInit) {
            ASSERT_EQ(QUELMAR_Init(), 1);
        }
        const std::streamoff mark = Mark();
        ASSERT_EQ(QUELMAR_Cleanup(), 1);
        std::vector<std::string> stops;
        const std::string strTail = " ReleaseInstance.";
        for (const std::string &msg : MessagesSince(mark))
            if (msg.size() > strTail.size() && msg.compare(msg.size() - strTail.size(), strTail.size(), strTail) == 0)
                stops.push_back(msg);
        EXPECT_EQ(stops, expected);
    }
}

TEST(LifecycleTest, LogSettingsMadeBeforeInitStayInForce)
{
    ASSERT_EQ(QUELMAR_ConfigLogFile(1234567, 7), 1);
    const std::streamoff mark = Mark();
    ASSERT_EQ(QUELMAR_Init(), 1);
    int32_t nSize = 0, nNum = 0;
    LogLimitsForTest(&nSize, &nNum);
    EXPECT_EQ(nSize, 1234567);
    EXPECT_EQ(nNum, 7);
    EXPECT_EQ(LogPathForTest(), LogFile());
    EXPECT_TRUE(InOrder(MessagesSince(mark), {kVersion, "QUELMARSDK init succeed."}));
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_EQ(LogPathForTest(), LogFile());   // cleanup leaves the log where it is
    ASSERT_EQ(QUELMAR_ConfigLogFile(31457280, 10), 1);
}

TEST(LifecycleTest, InitAndCleanupLogTheirStepsInOrder)
{
    for (int nInit = 1; nInit <= 2; ++nInit) {
        SCOPED_TRACE(nInit);
        const std::streamoff mark = Mark();
        ASSERT_EQ(QUELMAR_Init(), 1);
        const std::vector<std::string> msgs = MessagesSince(mark);
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.front(), kVersion);   // a second start logs both lines again
        EXPECT_EQ(msgs.back(), "QUELMARSDK init succeed.");
    }
    const std::streamoff mark = Mark();
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    const std::vector<std::string> msgs = MessagesSince(mark);
    EXPECT_TRUE(InOrder(msgs, {"CAlarmServerThreadKEPO_Old ReleaseInstance.", "CVehicleInfoReportThread ReleaseInstance.",
                               "CGateAlarmReportThread ReleaseInstance.", "stopKeepAliveThread ReleaseInstance.",
                               "CExceptionReportThread ReleaseInstance.", "CReSubScribeThread ReleaseInstance.",
                               "curl_global_cleanup ReleaseInstance."}))
        << ::testing::PrintToString(msgs);
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs.back(), "QUELMARSDK clean up succeed.");
    ASSERT_EQ(QUELMAR_Cleanup(), 1);   // the second of the two starts' counts
}

void QUELMAR_CALL OnException(void *, uint32_t, void *, void *, ExceptionInfo *) {}
void QUELMAR_CALL OnAlarm(void *, KepoReportInfo *, void *, int32_t, void *) {}
void QUELMAR_CALL OnVehicle(void *, VehicleInfoData *, void *) {}
void QUELMAR_CALL OnGate(void *, GateAlarmInfo *, void *) {}

// A second start keeps every part of the first; one cleanup then stops them all, and a
// third start builds everything anew.
TEST(LifecycleTest, InitTwiceThenOneCleanupLeavesNoWorkerThread)
{
    const size_t nBase = SettledThreadCount();
    const int nNetStarts = plat::NetStartCount();

    ASSERT_EQ(QUELMAR_Init(), 1);
    CSigleObject *pFirst = g_pSigleObject;
    ASSERT_NE(pFirst, nullptr);
    CKeepAliveThread *pSlot0 = pFirst->keepAliveThreadAt(0);
    ASSERT_NE(pSlot0, nullptr);
    CAlarmServerThreadKEPO_Old *pListener = pFirst->m_pAlarmServerThread.load();
    ASSERT_NE(pListener, nullptr);
    const uint32_t dwPort = getAlarmServerPort();
    EXPECT_NE(dwPort, 0u);
    const size_t nStarted = SettledThreadCount();
    EXPECT_GE(nStarted, nBase + CSigleObject::KEEPALIVE_POOL_SIZE + 1);   // the pool and the listener

    ASSERT_EQ(QUELMAR_Init(), 1);
    EXPECT_EQ(g_pSigleObject, pFirst);
    EXPECT_EQ(pFirst->keepAliveThreadAt(0), pSlot0);
    EXPECT_EQ(pFirst->m_pAlarmServerThread.load(), pListener);
    EXPECT_EQ(getAlarmServerPort(), dwPort);
    EXPECT_TRUE(ThreadCountBecomes(nStarted)) << testsys::ThreadCount() << " threads, " << nStarted << " after the first start";
    EXPECT_EQ(plat::NetStartCount(), nNetStarts + 2);

    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_EQ(g_pSigleObject, nullptr);
    EXPECT_TRUE(ThreadCountBecomes(nBase)) << testsys::ThreadCount() << " threads, " << nBase << " before";
    EXPECT_EQ(plat::NetStartCount(), nNetStarts + 1);

    // The third start, this time with every worker the library has: the park API thread
    // of a login, the report and resubscribe threads of the callbacks.
    ASSERT_EQ(QUELMAR_Init(), 1);
    ASSERT_NE(g_pSigleObject, nullptr);
    EXPECT_NE(g_pSigleObject->keepAliveThreadAt(0), nullptr);
    EXPECT_TRUE(ThreadCountBecomes(nStarted)) << testsys::ThreadCount() << " threads, " << nStarted << " after the first start";
    {
        devsim::Device dev;
        dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        ASSERT_TRUE(dev.Start());
        DeviceInfo stInfo{};
        void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
        ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
        EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo), 1);
        EXPECT_EQ(QUELMAR_SetExceptionCallBack(OnException, nullptr), 1);
        EXPECT_EQ(QUELMAR_SetAlarmCallBack(lpUserID, OnAlarm, nullptr), 1);
        EXPECT_EQ(QUELMAR_SetVehicleInfoCallBack(lpUserID, OnVehicle, nullptr), 1);
        EXPECT_EQ(QUELMAR_SetGateAlarmCallBack(lpUserID, OnGate, nullptr), 1);
        LedListCfgs stLed{};
        EXPECT_EQ(QUELMAR_SetLEDContentInfo(lpUserID, &stLed), 1);
        EXPECT_TRUE(dev.WaitFor("PUT", "/KEPO/V1.0/INTELLIGENT/ParkingLED", 1, 5000));
        EXPECT_GE(testsys::ThreadCount(), nStarted + 6);   // park API, exception, alarm, vehicle, gate, resubscribe
        EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
        dev.Stop();
    }
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_TRUE(ThreadCountBecomes(nBase)) << testsys::ThreadCount() << " threads, " << nBase << " before";
    ASSERT_EQ(QUELMAR_Cleanup(), 1);   // the first start's count
    EXPECT_EQ(plat::NetStartCount(), nNetStarts);
}

std::mutex g_mtxExceptions;
std::vector<std::pair<void *, uint32_t>> g_exceptions;   // (user data, event code)

void QUELMAR_CALL RecordException(void *, uint32_t dwType, void *, void *pUser, ExceptionInfo *)
{
    std::lock_guard<std::mutex> lock(g_mtxExceptions);
    g_exceptions.emplace_back(pUser, dwType);
}

size_t ExceptionsAfter(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    std::lock_guard<std::mutex> lock(g_mtxExceptions);
    return g_exceptions.size();
}

// The exception thread comes with the first callback; an event posted before it is dropped
// for good, and a second callback takes the first one's place on the same thread.
TEST(LifecycleTest, ExceptionCallbackSetTwiceKeepsOneThreadAndTheSecondCallback)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    int nFirst = 0, nSecond = 0, nHandle = 0;
    EXPECT_EQ(g_pSigleObject->postExceptionReport(&nHandle, 0x8000, ExceptionInfo{}), 101);
    EXPECT_EQ(g_pSigleObject->setExceptionReportCallBack(RecordException, &nFirst), 101);

    ASSERT_EQ(QUELMAR_SetExceptionCallBack(RecordException, &nFirst), 1);
    CExceptionReportThread *pThread = g_pSigleObject->m_pExceptionThread.load();
    ASSERT_NE(pThread, nullptr);
    ASSERT_EQ(QUELMAR_SetExceptionCallBack(RecordException, &nSecond), 1);
    EXPECT_EQ(g_pSigleObject->m_pExceptionThread.load(), pThread);
    EXPECT_EQ(CExceptionReportThread::GetInstance(), pThread);
    EXPECT_EQ(g_pSigleObject->postExceptionReport(&nHandle, 0x8001, ExceptionInfo{}), 0);
    EXPECT_EQ(ExceptionsAfter(300), 1u);
    {
        std::lock_guard<std::mutex> lock(g_mtxExceptions);
        EXPECT_EQ(g_exceptions, (std::vector<std::pair<void *, uint32_t>>{{&nSecond, 0x8001u}}));
    }
    EXPECT_EQ(QUELMAR_SetExceptionCallBack(nullptr, nullptr), 1);   // a null callback is taken too
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
}

} // namespace
