// Hostile host input: records with every byte set (texts filling their arrays, no terminator
// anywhere), texts of 10,000 characters, numbers at their extremes and handles that name no
// device. Each record is the whole of its heap block, so a read past it is a sanitizer report.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "device_session.h"
#include "test_sys.h"

namespace {

using session::DeviceSession;

constexpr unsigned char kFill = 'A';
constexpr size_t kLongText = 10000;

// A heap block of exactly n records, every byte set.
template <class T>
std::vector<T> Filled(size_t n = 1)
{
    std::vector<T> v(n);
    memset(static_cast<void *>(v.data()), kFill, n * sizeof(T));
    return v;
}

// The string at a path of members and array indexes, as "VehicleInfoList/1/PlateAttr/Plate".
bool TextAt(const std::string &strBody, const std::string &strPath, std::string &strText)
{
    cJSON *pRoot = cJSON_Parse(strBody.c_str());
    const cJSON *p = pRoot;
    size_t nStart = 0;
    while (p != nullptr && nStart <= strPath.size()) {
        size_t nEnd = strPath.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        const std::string strKey = strPath.substr(nStart, nEnd - nStart);
        p = cJSON_IsArray(p) ? cJSON_GetArrayItem(p, std::stoi(strKey)) : cJSON_GetObjectItemCaseSensitive(p, strKey.c_str());
        nStart = nEnd + 1;
    }
    const bool bFound = cJSON_IsString(p);
    if (bFound)
        strText = p->valuestring;
    cJSON_Delete(pRoot);
    return bFound;
}

struct SentText {
    const char *pszPath;   // in the body
    size_t nField;         // the host's array: exactly this many bytes go out
};

// One export given records without a single zero byte, the request it sends and the texts
// that must end at their array.
struct FullRecordCase {
    const char *pszName;
    std::function<int32_t(void *)> call;
    const char *pszMethod;
    const char *pszPath;
    std::vector<SentText> texts;
};

class HostInputTest : public DeviceSession {
protected:
    void *LoggedIn()
    {
        void *lpUserID = Login();
        EXPECT_NE(lpUserID, nullptr);
        m_dev.ClearRequests();
        return lpUserID;
    }
};

TEST_F(HostInputTest, TextsFillingTheirArraysAreSentUpToTheArraysEndAndNoFurther)
{
    static VehicleResult s_results[QUELMAR_VEHICLE_RESULT_MAX];
    static VehicleResultEx s_resultsEx[QUELMAR_VEHICLE_RESULT_MAX];
    static VehiclePlateResultInfo s_plateResults[QUELMAR_VEHICLE_RESULT_MAX];
    const FullRecordCase cases[] = {
        {"PlateCaptureTest",
         [](void *lp) { return QUELMAR_PlateCaptureTest(lp, Filled<PlateCaptureParam>().data()); }, "PUT",
         "/KEPO/V1.0/INTELLIGENT/PlateCapture", {{"szPlate", 32}}},
        {"SetIOOutPutCfg", [](void *lp) { return QUELMAR_SetIOOutPutCfg(lp, 1, Filled<IOOutputInfo>().data()); },
         "PUT", "/KEPO/V1.0/IO/OutputSwitches/1/BasicInfos", {{"Name", 64}}},
        {"SetIOOutPutCfgInfo", [](void *lp) { return QUELMAR_SetIOOutPutCfgInfo(lp, Filled<IOOutputInfo>().data()); },
         "PUT", "/KEPO/V1.0/IO/OutputSwitches/1094795585/BasicInfos", {{"Name", 64}}},
        {"SetIOInPutCfg", [](void *lp) { return QUELMAR_SetIOInPutCfg(lp, 2, Filled<IOInputInfo>().data()); }, "PUT",
         "/KEPO/V1.0/IO/InputSwitches/2/BasicInfos", {{"Name", 64}}},
        {"SetIOInPutCfgInfo", [](void *lp) { return QUELMAR_SetIOInPutCfgInfo(lp, Filled<IOInputInfo>().data()); },
         "PUT", "/KEPO/V1.0/IO/InputSwitches/1094795585/BasicInfos", {{"Name", 64}}},
        {"SetLEDVoiceBroadcast",
         [](void *lp) { return QUELMAR_SetLEDVoiceBroadcast(lp, Filled<LedVoiceBroadcastInfo>().data()); }, "PUT",
         "/KEPO/V1.0/Intelligent/LEDVoiceBroadcast", {{"ContentText", 128}}},
        {"SetLEDContentInfo", [](void *lp) { return QUELMAR_SetLEDContentInfo(lp, Filled<LedListCfgs>().data()); },
         "PUT", "/KEPO/V1.0/INTELLIGENT/ParkingLED",
         {{"scenseInfoList/0/customContext", 512}, {"scenseInfoList/3/customContext", 512}}},
        {"ModifyBlockAllowList",
         [](void *lp) { return QUELMAR_ModifyBlockAllowList(lp, 1, Filled<VehicleRecord>().data(), s_results); },
         "PUT", "/KEPO/V1.0/ParkingLots/0/Vehicle", {{"VehicleInfoList/0/PlateAttr/Plate", 32}}},
        {"ModifyBlockAllowListByID",
         [](void *lp) { return QUELMAR_ModifyBlockAllowListByID(lp, 2, Filled<VehicleRecordEx>().data(), s_results); },
         "PUT", "/KEPO/V1.0/ParkingLots/1/Vehicle",
         {{"VehicleInfoList/0/PlateAttr/Plate", 32}, {"VehicleInfoList/0/Comment", 32}}},
        {"ModifyBlockAllowListByPlate",
         [](void *lp) {
             return QUELMAR_ModifyBlockAllowListByPlate(lp, 1, Filled<VehicleRecordEx>().data(), s_plateResults);
         },
         "PUT", "/KEPO/V1.0/ParkingLots/0/Vehicle/ByPlate",
         {{"VehicleInfoList/0/PlateAttr/Plate", 32}, {"VehicleInfoList/0/Comment", 32}}},
        {"AddBlockAllowList",
         [](void *lp) {
             std::vector<VehicleRecord> records = Filled<VehicleRecord>(2);
             VehicleRecordExtern stIn = {2, records.data()};
             VehicleResultInfo stOut = {0, s_results};
             return QUELMAR_AddBlockAllowList(lp, 1, &stIn, &stOut);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/Vehicle",
         {{"VehicleInfoList/0/PlateAttr/Plate", 32}, {"VehicleInfoList/1/PlateAttr/Plate", 32}}},
        {"AddBlockAllowInfoList",
         [](void *lp) {
             std::vector<VehicleRecordEx> records = Filled<VehicleRecordEx>(2);
             VehicleRecordExternEx stIn = {2, records.data()};
             VehicleResultInfoEx stOut = {0, s_resultsEx};
             return QUELMAR_AddBlockAllowInfoList(lp, 1, &stIn, &stOut);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/Vehicle",
         {{"VehicleInfoList/1/PlateAttr/Plate", 32}, {"VehicleInfoList/1/Comment", 32}}},
        {"BatchDelBlockAllowListByPlateList",
         [](void *lp) {
             std::vector<char> plates(2 * QUELMAR_PLATE_LEN, static_cast<char>(kFill));
             VehicleRecordPlateList stIn = {2, reinterpret_cast<char(*)[QUELMAR_PLATE_LEN]>(plates.data())};
             VehiclePlateResultList stOut = {0, s_plateResults};
             return QUELMAR_BatchDelBlockAllowListByPlateList(lp, 1, &stIn, &stOut);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/Vehicle/ByPlate",
         {{"VehicleInfoList/0/PlateAttr/Plate", 32}, {"VehicleInfoList/1/PlateAttr/Plate", 32}}},
        {"BatchQueryBlockAllowList",
         [](void *lp) {
             BatchQueryResultInfo stPage = {};
             return QUELMAR_BatchQueryBlockAllowList(lp, 1, Filled<BatchQueryRuleInfo>().data(), &stPage);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/BatchQuery", {{"QueryInfo/0/Data", 128}}},
        {"BatchQueryVehicleList",
         [](void *lp) {
             std::vector<BatchQueryRule> rules = Filled<BatchQueryRule>(2);
             BatchQueryRuleList stRules = {2, rules.data()};
             BatchQueryResultInfo stPage = {};
             return QUELMAR_BatchQueryVehicleList(lp, 1, &stRules, &stPage);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/BatchQuery", {{"QueryInfo/0/Data", 128}, {"QueryInfo/1/Data", 128}}},
        {"BatchQueryVehicleInfoList",
         [](void *lp) {
             std::vector<BatchQueryRule> rules = Filled<BatchQueryRule>(2);
             BatchQueryRuleList stRules = {2, rules.data()};
             BatchQueryResultInfoEx stPage = {};
             return QUELMAR_BatchQueryVehicleInfoList(lp, 2, &stRules, &stPage);
         },
         "POST", "/KEPO/V1.0/ParkingLots/1/BatchQuery", {{"QueryInfo/1/Data", 128}}},
    };
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    for (const FullRecordCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearRequests();
        c.call(lpUserID);   // the device's answer does not matter here, only what was sent
        ASSERT_TRUE(m_dev.WaitFor(c.pszMethod, c.pszPath, 1, 5000));
        const std::vector<devsim::Request> sent = m_dev.Requests(c.pszMethod, c.pszPath);
        for (const SentText &t : c.texts) {
            SCOPED_TRACE(t.pszPath);
            std::string strText;
            ASSERT_TRUE(TextAt(sent.back().body, t.pszPath, strText)) << sent.back().body;
            EXPECT_EQ(strText, std::string(t.nField, static_cast<char>(kFill)));
        }
    }
}

// One export given a text of 10,000 characters: it fails with a code and returns at once.
struct LongTextCase {
    const char *pszName;
    std::function<int32_t(void *, uint16_t, const std::string &)> call;   // 1 success, 0 failure
    int32_t nLastError;   // 0: any code but 0
};

TEST_F(HostInputTest, TextsOfTenThousandCharactersFailWithACodeAndReturnPromptly)
{
    auto login = [](const char *pszIp, uint16_t wPort, const char *pszUser, const char *pszPassword) {
        DeviceInfo stInfo = {};
        void *lp = QUELMAR_Login(pszIp, wPort, pszUser, pszPassword, &stInfo);
        if (lp != nullptr)
            QUELMAR_Logout(lp);
        return lp != nullptr ? 1 : 0;
    };
    const LongTextCase cases[] = {
        {"login IP", [&](void *, uint16_t w, const std::string &s) { return login(s.c_str(), w, "admin", "admin123"); },
         0},
        {"login IP after a valid address",
         [&](void *, uint16_t w, const std::string &s) { return login(("127.0.0.1" + s).c_str(), w, "admin", "admin123"); },
         0},
        {"login user", [&](void *, uint16_t w, const std::string &s) { return login("127.0.0.1", w, s.c_str(), "admin123"); },
         0},
        {"login password",
         [&](void *, uint16_t w, const std::string &s) { return login("127.0.0.1", w, "admin", s.c_str()); }, 0},
        {"log folder", [](void *, uint16_t, const std::string &s) { return QUELMAR_SetLogPath(("/tmp/" + s).c_str()); },
         -1},
        {"list file to download, deep",
         [](void *lp, uint16_t, const std::string &s) {
             return QUELMAR_ExportBlockAllowListFile(lp, ("/tmp/" + s + "/GateAllowlist.csv").c_str());
         },
         0},
        {"list file to upload, deep",
         [](void *lp, uint16_t, const std::string &s) {
             return QUELMAR_ImportBlockAllowListFile(lp, ("/tmp/" + s + "/GateBlocklist.csv").c_str());
         },
         QUELMAR_ERR_INVALID_PARAM},
        {"list file without a folder",
         [](void *lp, uint16_t, const std::string &s) { return QUELMAR_ExportBlockAllowListFile(lp, s.c_str()); },
         QUELMAR_ERR_INVALID_PARAM},
        {"list file name",
         [](void *lp, uint16_t, const std::string &s) { return QUELMAR_ImportBlockAllowListFile(lp, ("/tmp/" + s).c_str()); },
         QUELMAR_ERR_INVALID_PARAM},
    };
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    for (const LongTextCase &c : cases) {
        for (const char cFill : {'a', '/'}) {
            SCOPED_TRACE(std::string(c.pszName) + ", filled with " + cFill);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(c.call(lpUserID, m_dev.Port(), std::string(kLongText, cFill)), 0);
            const auto elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_LT(elapsed, std::chrono::seconds(5));
            if (c.nLastError != 0)
                EXPECT_EQ(QUELMAR_GetLastError(), c.nLastError);
            else
                EXPECT_NE(QUELMAR_GetLastError(), 0);
        }
    }
    // The session still works after all that.
    uint32_t dwLevel = 0;
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(lpUserID, &dwLevel), 1);
}

// A list file to upload that is a named pipe: opening one to read waits for a writer that
// never comes, so the upload must refuse it without opening it.
TEST_F(HostInputTest, ListFileThatIsANamedPipeIsRefusedWithoutWaiting)
{
    const std::filesystem::path dir = testsys::MakeTempDir("quelmar-fifo-");
    const std::string strPipe = (dir / "GateAllowlist.csv").string();
    if (!testsys::MakeFifo(strPipe))
        GTEST_SKIP() << "this file system holds no named pipes";
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    std::future<std::pair<int32_t, int32_t>> result = std::async(std::launch::async, [&] {
        const int32_t nRet = QUELMAR_ImportBlockAllowListFile(lpUserID, strPipe.c_str());
        return std::make_pair(nRet, QUELMAR_GetLastError());
    });
    const bool bReturned = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(bReturned) << "the upload waits on the pipe";
    if (!bReturned) {
        // Frees the waiting open: a writer that closes at once.
        testsys::FreeFifoReader(strPipe);
    }
    const std::pair<int32_t, int32_t> got = result.get();
    EXPECT_EQ(got.first, 0);
    EXPECT_EQ(got.second, QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(m_dev.Count("POST", "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist"), 0u);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The two-thirds test on corners at the ends of the int32 range: no side or product wraps.
TEST_F(HostInputTest, RecognitionAreaCornersAtTheIntegerLimitsAreJudgedByTheirTrueSize)
{
    struct AreaCase {
        const char *pszName;
        int32_t nX0, nX1, nY0, nY3;
        bool bSent;
    };
    const int32_t nMin = INT32_MIN;
    const int32_t nMax = INT32_MAX;
    const AreaCase cases[] = {
        {"widest and highest", nMin, nMax, nMin, nMax, false},
        {"widest, no height", nMin, nMax, 0, 0, true},
        {"reversed widest, highest", nMax, nMin, nMin, nMax, true},   // a negative size is no large area
        {"both reversed", nMax, nMin, nMax, nMin, false},
    };
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    for (const AreaCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearRequests();
        std::vector<AreaInfo> area = Filled<AreaInfo>();
        area[0].Point[0].X = c.nX0;
        area[0].Point[1].X = c.nX1;
        area[0].Point[0].Y = c.nY0;
        area[0].Point[3].Y = c.nY3;
        EXPECT_EQ(QUELMAR_SetRecogArea(lpUserID, area.data()), c.bSent ? 1 : 0);
        EXPECT_EQ(m_dev.Count("PUT", "/KEPO/V1.0/Intelligent/DetectArea"), c.bSent ? 1u : 0u);
    }
}

// Numbers at the ends of their types reach the device as the same numbers: no conversion on
// the way narrows, wraps or overflows them.
TEST_F(HostInputTest, NumbersAtTheirTypesLimitsReachTheDeviceUnchanged)
{
    struct NumberCase {
        const char *pszName;
        std::function<int32_t(void *)> call;
        const char *pszMethod;
        const char *pszPath;
        std::vector<const char *> texts;   // in the body
    };
    static VehicleResultEx s_resultsEx[QUELMAR_VEHICLE_RESULT_MAX];
    const NumberCase cases[] = {
        {"vehicle record",
         [](void *lp) {
             std::vector<VehicleRecordEx> records = Filled<VehicleRecordEx>(2);
             records[0] = {};
             records[0].Enabled = INT32_MIN;
             records[0].BeginTime = INT64_MIN;
             records[0].EndTime = INT64_MAX;
             records[0].UserDefined = UINT32_MAX;
             records[0].ReqSeq = INT32_MIN;
             VehicleRecordExternEx stIn = {2, records.data()};
             VehicleResultInfoEx stOut = {0, s_resultsEx};
             return QUELMAR_AddBlockAllowInfoList(lp, 1, &stIn, &stOut);
         },
         "POST", "/KEPO/V1.0/ParkingLots/0/Vehicle",
         {"\"Enabled\":-2147483648,\"UserDefined\":4294967295,", "\"BeginTime\":-9223372036854775808,",
          "\"EndTime\":9223372036854775807,", "\"ReqSeq\":-2147483648,",
          "\"BeginTime\":4702111234474983745,\"EndTime\":4702111234474983745,"}},
        {"query condition",
         [](void *lp) {
             std::vector<BatchQueryRuleInfo> rule = Filled<BatchQueryRuleInfo>();
             rule[0].QryType = UINT32_MAX;
             rule[0].ExtraValue = 0x80000000u;
             BatchQueryResultInfo stPage = {};
             return QUELMAR_BatchQueryBlockAllowList(lp, 2, rule.data(), &stPage);
         },
         "POST", "/KEPO/V1.0/ParkingLots/1/BatchQuery", {"\"QryType\":4294967295,", "\"Data\":\"-2147483648\""}},
        {"output channel",
         [](void *lp) { return QUELMAR_SetIOOutPutCfg(lp, UINT32_MAX, Filled<IOOutputInfo>().data()); }, "PUT",
         "/KEPO/V1.0/IO/OutputSwitches/-1/BasicInfos", {"\"ID\":1094795585,", "\"Duration\":1094795585,"}},
        {"lock of the highest switch",
         [](void *lp) {
             IOOutputLockInfo stLock = {0x80000000u, UINT32_MAX};
             return QUELMAR_SetIOOutPutLock(lp, &stLock);
         },
         "PUT", "/KEPO/V1.0/IO/OutputSwitches/-2147483648/LockStatus", {"\"LockStatus\":4294967295"}},
    };
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearRequests();
        c.call(lpUserID);
        ASSERT_TRUE(m_dev.WaitFor(c.pszMethod, c.pszPath, 1, 5000));
        const std::string strBody = m_dev.Requests(c.pszMethod, c.pszPath).back().body;
        for (const char *pszText : c.texts)
            EXPECT_NE(strBody.find(pszText), std::string::npos) << pszText << " not in " << strBody;
    }
}

// Counts the library cannot trust: a list that says it has entries but gives no array is
// refused before anything is allocated for it or sent.
TEST_F(HostInputTest, CountsWithoutTheirArrayAreRefusedWithoutARequest)
{
    static VehicleResult s_results[QUELMAR_VEHICLE_RESULT_MAX];
    static VehicleResultEx s_resultsEx[QUELMAR_VEHICLE_RESULT_MAX];
    static VehiclePlateResultInfo s_plateResults[QUELMAR_VEHICLE_RESULT_MAX];
    const uint32_t dwHuge = UINT32_MAX;
    const std::function<int32_t(void *)> calls[] = {
        [&](void *lp) {
            VehicleRecordExtern stIn = {dwHuge, nullptr};
            VehicleResultInfo stOut = {0, s_results};
            return QUELMAR_AddBlockAllowList(lp, 1, &stIn, &stOut);
        },
        [&](void *lp) {
            VehicleRecordExternEx stIn = {dwHuge, nullptr};
            VehicleResultInfoEx stOut = {0, s_resultsEx};
            return QUELMAR_AddBlockAllowInfoList(lp, 1, &stIn, &stOut);
        },
        [&](void *lp) {
            VehicleRecordIdList stIn = {dwHuge, nullptr};
            VehicleResultInfo stOut = {0, s_results};
            return QUELMAR_BatchDelBlockAllowList(lp, 1, &stIn, &stOut);
        },
        [&](void *lp) {
            VehicleRecordPlateList stIn = {dwHuge, nullptr};
            VehiclePlateResultList stOut = {0, s_plateResults};
            return QUELMAR_BatchDelBlockAllowListByPlateList(lp, 1, &stIn, &stOut);
        },
        [&](void *lp) {
            BatchQueryRuleList stRules = {dwHuge, nullptr};
            BatchQueryResultInfo stPage = {};
            return QUELMAR_BatchQueryVehicleList(lp, 1, &stRules, &stPage);
        },
        [&](void *lp) {
            BatchQueryRuleList stRules = {dwHuge, nullptr};
            BatchQueryResultInfoEx stPage = {};
            return QUELMAR_BatchQueryVehicleInfoList(lp, 1, &stRules, &stPage);
        },
    };
    void *lpUserID = LoggedIn();
    ASSERT_NE(lpUserID, nullptr);
    int nCase = 0;
    for (const auto &call : calls) {
        SCOPED_TRACE(nCase++);
        m_dev.ClearRequests();
        EXPECT_EQ(call(lpUserID), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_TRUE(m_dev.Requests().empty());
    }
}

// A handle that names no device is looked up, never followed: here it points into a freed
// block, which the sanitizer would report on any read.
TEST_F(HostInputTest, HandleOfFreedMemoryIsNotFoundAndNeverRead)
{
    static DeviceInfo s_info;
    static IOOutputInfo s_output;
    const std::function<int32_t(void *)> calls[] = {
        [](void *lp) { return QUELMAR_GetDeviceBaseInfo(lp, &s_info); },
        [](void *lp) { return QUELMAR_SetAlarmCallBack(lp, nullptr, nullptr); },
        [](void *lp) { return QUELMAR_SetIOInputAlarmCallBack(lp, nullptr, nullptr); },
        [](void *lp) { return QUELMAR_SetVehicleInfoCallBack(lp, nullptr, nullptr); },
        [](void *lp) { return QUELMAR_SetGateAlarmCallBack(lp, nullptr, nullptr); },
        [](void *lp) { return QUELMAR_Trigger(lp); },
        [](void *lp) { return QUELMAR_GetIOOutPutCfg(lp, 1, &s_output); },
        [](void *lp) { return QUELMAR_SetLEDContentInfo(lp, Filled<LedListCfgs>().data()); },
        [](void *lp) { return QUELMAR_EmptyBlockAllowList(lp, 1); },
        [](void *lp) { return QUELMAR_ExportBlockAllowListFile(lp, "/tmp/GateAllowlist.csv"); },
        [](void *lp) { return QUELMAR_Logout(lp); },
    };
    std::unique_ptr<char[]> pBlock(new char[64]);
    void *lpGone = pBlock.get();
    pBlock.reset();
    int nCase = 0;
    for (const auto &call : calls) {
        SCOPED_TRACE(nCase++);
        EXPECT_EQ(call(lpGone), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
    }
}

} // namespace
