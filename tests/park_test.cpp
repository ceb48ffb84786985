// The parking exports against the simulated device: every request's method, URI and body
// bytes, the argument and lookup rules, the two-thirds test, the device's answers that
// are incomplete or refuse, and the park API thread's queue of LED requests.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "devsim/park.h"
#include "log_tail.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"

namespace {

// The tests match these paths byte for byte, so the mixed spelling (Intelligent beside
// INTELLIGENT) must stay as it is. They hold no query: the simulator's request lists and overrides
// match on the path, so kTrigger finds a request whose URI is kTrigger plus "?IA_TRIGGER_FORMAL".
// A test that compares the whole URI must spell the query out, as the Trigger row of RequestCases
// does.
const char kTrigger[] = "/KEPO/V1.0/Smart/CaptureExecution";
const char kGateControl[] = "/KEPO/V1.0/ParkingLots/Entrances/Lanes/0/GateControl";
const char kDetectArea[] = "/KEPO/V1.0/Intelligent/DetectArea";
const char kPlateIdentify[] = "/KEPO/V1.0/Intelligent/PlateIdentify";
const char kLedVoice[] = "/KEPO/V1.0/Intelligent/LEDVoiceBroadcast";
const char kLedContent[] = "/KEPO/V1.0/INTELLIGENT/ParkingLED";
const char kLedAudio[] = "/KEPO/V1.0/System/Publishing/VqLedAudio";
const char kInputStatus[] = "/KEPO/V1.0/IO/InputSwitches/Status";
const char kOutput1[] = "/KEPO/V1.0/IO/OutputSwitches/1/BasicInfos";

// Brackets the whole test run: the library is initialised before the first fixture logs in and
// cleaned up after the last one has logged out. Registration happens in the static initialiser
// below, before main runs the tests, and GoogleTest then owns the object, so it must not be
// deleted here.
class LibraryEnvironment : public ::testing::Environment {
public:
    // A fatal failure here makes GoogleTest skip the tests, so no fixture tries to log in through
    // a library that did not start.
    void SetUp() override { ASSERT_EQ(QUELMAR_Init(), 1); }
    void TearDown() override { QUELMAR_Cleanup(); }
};

::testing::Environment *const g_pEnvironment = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Builds the log text a test expects. Text past 1023 characters is cut. A nullptr passed through
// the variable arguments arrives as a void pointer, so it fits "%p", and an argument without a
// matching conversion is ignored, which lets one call serve formats with and without a handle.
template <class... Args>
std::string Format(const char *pszFormat, Args... args)
{
    char szText[1024];
    snprintf(szText, sizeof(szText), pszFormat, args...);
    return szText;
}

// The requests a device has seen since its last clear, less the keep-alives: the device's
// keep-alive thread may reach it at any moment of a test.
std::vector<devsim::Request> ParkRequests(const devsim::Device &dev)
{
    // Arrival order is kept, because callers compare the result index by index with the requests
    // they expect.
    std::vector<devsim::Request> requests;
    for (devsim::Request &req : dev.Requests()) {
        if (req.path != "/KEPO/V1.0/System/Security/KeepAlive")
            requests.push_back(std::move(req));
    }
    return requests;
}

// One simulated device, logged in. Lenient Digest, so that every request after the login
// is one exchange and the last record is the request under test.
struct Lane {
    // Declared before the handle and destroyed after the destructor body has run, so the simulator
    // object outlives the logout.
    devsim::Device dev;
    void *lpUserID = nullptr;

    // A constructor cannot use the ASSERT macros, so a failed start or login is reported by
    // lpUserID staying null. Whoever creates a Lane has to check that before using the handle.
    Lane()
    {
        // Chosen before Start, so the login already runs under this mode. A test that wants
        // another mode switches afterwards, when the session exists.
        dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        if (!dev.Start())
            return;
        DeviceInfo stInfo{};
        lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &stInfo);
        // Drops the login's own exchanges, so index 0 in a test is the first request the test
        // itself caused.
        dev.ClearRequests();
    }
    ~Lane()
    {
        // Null means either that the login failed or that a test logged the device out itself and
        // cleared the handle. In both cases a second logout must not happen. The logout comes
        // before Stop so that the device is still up while the session ends.
        if (lpUserID != nullptr)
            QUELMAR_Logout(lpUserID);
        dev.Stop();
    }
    // The requests of the parking paths since the last clear, in arrival order.
    std::vector<devsim::Request> Sent() const { return ParkRequests(dev); }
};

// Gives each test its own device and session, so overrides, stored documents and recorded requests
// do not carry over from one test to the next. The park API thread's queue, in contrast, belongs
// to the library and is shared by the sessions of all devices.
class ParkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built here and not in the constructor because ASSERT works in SetUp. When the assertion
        // below fails, GoogleTest skips the test body but still calls TearDown, which copes with a
        // Lane that never logged in.
        m_pLane = std::make_unique<Lane>();
        ASSERT_NE(m_pLane->lpUserID, nullptr);
        h = m_pLane->lpUserID;
    }
    void TearDown() override { m_pLane.reset(); }
    devsim::Device &Dev() { return m_pLane->dev; }

    std::unique_ptr<Lane> m_pLane;
    // A copy of the Lane's handle for short calls. The Lane owns the session, so this value is
    // stale once TearDown has reset it.
    void *h = nullptr;
};

// Waits until the device has seen and answered n requests since its last clear (a queued
// request is recorded before the device has checked and answered it).
bool WaitForCount(const devsim::Device &dev, size_t n)
{
    // Polls 250 times with 20 ms between, about 5 seconds at most. A request counts once its
    // status is no longer 0, which is how an answered record differs from one that has merely
    // arrived. The test is "at least n", so a caller that must exclude surplus requests compares
    // the exact size afterwards.
    for (int i = 0; i < 250; ++i) {
        std::vector<devsim::Request> requests = ParkRequests(dev);
        size_t nAnswered = 0;
        for (const devsim::Request &req : requests)
            nAnswered += req.status != 0 ? 1 : 0;
        if (nAnswered >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Works on the list without keep-alives, so a result of 0 for "PUT" means that no parking request
// tried to change the device.
size_t CountMethod(const devsim::Device &dev, const std::string &strMethod)
{
    size_t n = 0;
    for (const devsim::Request &req : ParkRequests(dev))
        n += req.method == strMethod ? 1 : 0;
    return n;
}

// The handle is the address of the device object itself, and this cast does no lookup. It is valid
// just for a handle whose session is open: after a logout, or with a made-up pointer, the result
// must not be used. Tests need it to read the reference count and to reach methods that they call
// without an export.
ns_Marobi::CNetKEPO &DeviceOf(void *lpUserID)
{
    return *static_cast<ns_Marobi::CNetKEPO *>(lpUserID);
}

// One request as the device must receive it. The uri includes the query, and the body is compared
// as exact bytes, so the order of JSON members and the absence of spaces matter.
struct Expected {
    const char *method;
    const char *uri;
    std::string body;
};

// The record starts zeroed, and the name is written up to its terminator, so the rest of the name
// array stays zero. The round-trip test depends on that when it compares whole records with
// memcmp. Duration is signed and RelayMode unsigned, so the same 32 bits appear as -1 in one and
// as 4294967295 in the other.
IOOutputInfo Output(uint32_t dwId, const char *pszName, uint32_t dwRunMode, int32_t nDuration, uint32_t dwRelay)
{
    IOOutputInfo st{};
    st.ID = dwId;
    snprintf(st.Name, sizeof(st.Name), "%s", pszName);
    st.RunMode = dwRunMode;
    st.Duration = nDuration;
    st.RelayMode = dwRelay;
    return st;
}

// The same zeroed start as for outputs. The helper sets no GBID, which is why the expected bodies
// of input settings carry "GBID":"".
IOInputInfo Input(uint32_t dwId, const char *pszName, uint32_t dwRunMode, int32_t nEnabled)
{
    IOInputInfo st{};
    st.ID = dwId;
    snprintf(st.Name, sizeof(st.Name), "%s", pszName);
    st.RunMode = dwRunMode;
    st.Enabled = nEnabled;
    return st;
}

// Fills the four scenes with values that differ by index, so a swapped or repeated scene shows in
// the body. With the text "Lane", scene 0 gets runType 0, isBroadcast 1, colorType 4294967295 and
// "Lane1", and scene 3 gets runType 3, isBroadcast 0, colorType 4294967292 and "Lane4". The huge
// colours also prove that the field is written as unsigned.
LedListCfgs Content(uint32_t dwMsgType, uint32_t dwShowTime, uint32_t dwVoice, const char *pszText)
{
    LedListCfgs st{};
    st.msgType = dwMsgType;
    st.showTime = dwShowTime;
    st.voiceLevel = dwVoice;
    for (uint32_t i = 0; i < 4; ++i) {
        st.scenes[i].runType = i;
        st.scenes[i].isBroadcast = i == 0 ? 1 : 0;
        st.scenes[i].colorType = 4294967295u - i;
        snprintf(st.scenes[i].customContext, sizeof(st.scenes[i].customContext), "%s%u", pszText, i + 1);
    }
    return st;
}

// A text longer than the array is cut by snprintf and keeps its terminator. The test that fills
// the array to its end therefore writes the bytes itself and does not use this helper.
LedVoiceBroadcastInfo Voice(uint32_t dwLevel, const char *pszText)
{
    LedVoiceBroadcastInfo st{};
    st.voiceLevel = dwLevel;
    snprintf(st.ContentText, sizeof(st.ContentText), "%s", pszText);
    return st;
}

// Takes the corners in the order of the Point array. The rectangles here run round the edge, for
// example (0,0), (5000,0), (5000,5000), (0,5000), so points 0 and 2 are opposite corners.
AreaInfo Area(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3)
{
    AreaInfo st{};
    st.Point[0] = {x0, y0};
    st.Point[1] = {x1, y1};
    st.Point[2] = {x2, y2};
    st.Point[3] = {x3, y3};
    return st;
}

// The device's default plate identification settings as the library writes them back.
const char kPlateIdentifyBack[] =
    R"({"MinLprWidthPix":80,"MaxLprWidthPix":400,"IdentifyArea":[)"
    R"({"AreaID":1,"IdentifyLocation":{"TopLeft":{"X":10,"Y":1},"TopRight":{"X":11,"Y":2},"BotLeft":{"X":12,"Y":3},"BotRight":{"X":13,"Y":4}}},)"
    R"({"AreaID":2,"IdentifyLocation":{"TopLeft":{"X":20,"Y":1},"TopRight":{"X":21,"Y":2},"BotLeft":{"X":22,"Y":3},"BotRight":{"X":23,"Y":4}}},)"
    R"({"AreaID":3,"IdentifyLocation":{"TopLeft":{"X":30,"Y":1},"TopRight":{"X":31,"Y":2},"BotLeft":{"X":32,"Y":3},"BotRight":{"X":33,"Y":4}}},)"
    R"({"AreaID":4,"IdentifyLocation":{"TopLeft":{"X":40,"Y":1},"TopRight":{"X":41,"Y":2},"BotLeft":{"X":42,"Y":3},"BotRight":{"X":43,"Y":4}}}],)"
    R"("PlateConfidThrld":75,"NorthKoreaPlate":0,"AgroPlate":1,"VehicleLogo":1,"VehicleColor":1,)"
    R"("CabImageRecognition":0,"DefaultProvince":11,"DefaultLetter":2,"PlateRectify0":3,"PlateRectify1":4,)"
    R"("SpecialPlate":5,"SpecialPlate":"","PlateParam":6,"PriorityPlateType":7,"CheckRepeatTime":30,)"
    R"("NewPlateParam":8,"MultiPlateIdentifyMode":9,"YellowLabelDet":10,"CarPendantDet":11,"CarPasteDet":12,)"
    R"("CarDangerDet":13,"FaceFRDet":14,"CoverPlate":15,"SideSeatBelt":16,"MultiDetCount":17,)"
    R"("NoPlateCarsaveNum":18,"PlateBestWight":19,"NonMontorPlateRegion":"NMR"})";

// The exact bytes for Content(1, 5, 3, "Lane"). Three tests compare against it, so a change to
// that helper or to its arguments must be made here too. The key spellings are part of what is
// compared.
const char kContentBody[] =
    R"({"msgType":1,"showTime":5,"scenseType":0,"voiceLevel":3,"scenseNum":4,"scenseInfoList":[)"
    R"({"runType":0,"isBroadcast":1,"colorType":4294967295,"customContext":"Lane1"},)"
    R"({"runType":1,"isBroadcast":0,"colorType":4294967294,"customContext":"Lane2"},)"
    R"({"runType":2,"isBroadcast":0,"colorType":4294967293,"customContext":"Lane3"},)"
    R"({"runType":3,"isBroadcast":0,"colorType":4294967292,"customContext":"Lane4"}]})";

// One row of the request table: the call, the value it must return, and the requests it must cause
// in order. The name goes into the trace, so a failure inside the loop tells which row it belongs
// to.
struct RequestCase {
    const char *name;
    std::function<int32_t(void *)> call;
    int32_t nResult;
    std::vector<Expected> requests;
};

// The records are function-local statics, so the lambdas can use them without capturing and they
// outlive this function, which returns the rows before any call is made. The rows run in order
// against one device, and what a setter stores is still there for the rows after it.
std::vector<RequestCase> RequestCases()
{
    // VehicleColor is -1 to show that it is written as a signed number, unlike the all-bits values
    // in the other rows.
    static PlateCaptureParam stCapture = {1, -1, 2, "ABC123"};
    static AreaInfo stArea = Area(0, 0, 5000, 0, 5000, 5000, 0, 5000);
    // The four values do not reach the body in member order: the first becomes "Enabled", which is
    // written last and outside MatchRule, and the other three become MatchMode 2, ChineseIgnored 1
    // and LetterFuzzyMatchLevel 0.
    static InfoMatchRule stRule = {1, 2, 1, 0};
    static LedVoiceBroadcastInfo stVoice = Voice(3, "Welcome");
    static LedListCfgs stContent = Content(1, 5, 3, "Lane");
    // The ID 5 differs on purpose from channel 2 in the call. The expected request has 2 in the
    // path and 5 in the body, so the path follows the argument and the record's own ID is sent as
    // it is.
    static IOOutputInfo stOut = Output(5, "Barrier", 0, 5, 1);
    // The export that takes no channel builds the path from this ID, so 3 has to appear both in
    // the path and in the body.
    static IOOutputInfo stOutInfo = Output(3, "Light", 2, -1, 4294967295u);
    static IOInputInfo stIn = Input(1, "Loop", 2, 1);
    static IOInputInfo stInInfo = Input(2, "Loop 2", 0, 0);
    static IOOutputAutoInfo stAuto = {4, 4294967295u};
    static IOOutputLockInfo stLock = {1, 1};
    // The read records from here on are just places for the replies to land. This table checks the
    // requests; other tests check what the getters write.
    static IOOutputInfo stOutRead{};
    static IOInputInfo stInRead{};
    static IOOutputLockInfo stLockRead{};
    static AreaInfo stAreaRead{};
    static uint32_t dwValue = 0;
    const std::string strNoBody;
    // GateOpen and OpenSDKProgram call the device object directly; it returns 0 on success, so the
    // lambdas turn that into the exports' 1. SetRecogArea needs three requests: it reads the
    // identification settings, writes the area, then writes the settings back. An input number of
    // 4294967295 appears in the path as -1, whereas a Command of the same value is written
    // unsigned in the body.
    return {
        {"Trigger", [](void *h) { return QUELMAR_Trigger(h); }, 1,
         {{"PUT", "/KEPO/V1.0/Smart/CaptureExecution?IA_TRIGGER_FORMAL", strNoBody}}},
        {"GateControl", [](void *h) { return QUELMAR_GateControl(h, 1); }, 1,
         {{"POST", kGateControl, R"({"Command":1})"}}},
        {"GateControlAllBits", [](void *h) { return QUELMAR_GateControl(h, 4294967295u); }, 1,
         {{"POST", kGateControl, R"({"Command":4294967295})"}}},
        {"PlateCaptureTest", [](void *h) { return QUELMAR_PlateCaptureTest(h, &stCapture); }, 1,
         {{"PUT", "/KEPO/V1.0/INTELLIGENT/PlateCapture",
           R"({"Enable":1,"VehicleColor":-1,"lVehicleType":2,"szPlate":"ABC123"})"}}},
        {"GateOpen", [](void *h) { return DeviceOf(h).gateOpen() == 0 ? 1 : 0; }, 1,
         {{"PUT", "/KEPO/V1.0/Intelligent/GateContrl?Open", strNoBody}}},
        {"OpenSDKProgram", [](void *h) { return DeviceOf(h).setOpenSDKProgram(-3) == 0 ? 1 : 0; }, 1,
         {{"PUT", "/KEPO/V1.0/System/OpenSDKProgram", R"({"ModeSwitch":-3})"}}},
        {"GetRecogArea", [](void *h) { return QUELMAR_GetRecogArea(h, &stAreaRead); }, 1,
         {{"GET", kDetectArea, strNoBody}}},
        {"SetRecogArea", [](void *h) { return QUELMAR_SetRecogArea(h, &stArea); }, 1,
         {{"GET", kPlateIdentify, strNoBody},
          {"PUT", kDetectArea,
           R"({"Area":{"0":{"Point":{"0":{"X":0,"Y":0},"1":{"X":5000,"Y":0},"2":{"X":5000,"Y":5000},)"
           R"("3":{"X":0,"Y":5000}},"PointNum":4,"DetectMode":0,"Enable":1,"AreaType":0}},"AreaNum":1})"},
          {"PUT", kPlateIdentify, kPlateIdentifyBack}}},
        {"SetInfoWhiteList", [](void *h) { return QUELMAR_SetInfoWhiteList(h, &stRule); }, 1,
         {{"PUT", "/KEPO/V1.0/Intelligent/CarPlateList/WhiteList",
           R"({"MatchRule":{"MatchMode":2,"ChineseIgnored":1,"LetterFuzzyMatchLevel":0},"Enabled":1})"}}},
        {"SetLEDVoiceBroadcast", [](void *h) { return QUELMAR_SetLEDVoiceBroadcast(h, &stVoice); }, 1,
         {{"PUT", kLedVoice, R"({"voiceLevel":3,"ContentText":"Welcome"})"}}},
        {"SetLEDContentInfo", [](void *h) { return QUELMAR_SetLEDContentInfo(h, &stContent); }, 1,
         {{"PUT", kLedContent, kContentBody}}},
        {"GetLEDAudioLevel", [](void *h) { return QUELMAR_GetLEDAudioLevel(h, &dwValue); }, 1,
         {{"GET", kLedAudio, strNoBody}}},
        {"SetLEDAudioLevel", [](void *h) { return QUELMAR_SetLEDAudioLevel(h, 4294967295u); }, 1,
         {{"PUT", kLedAudio, R"({"VolumeLevel":4294967295})"}}},
        {"GetIOOutPutCfg", [](void *h) { return QUELMAR_GetIOOutPutCfg(h, 1, &stOutRead); }, 1,
         {{"GET", kOutput1, strNoBody}}},
        {"GetIOOutPutCfgInfo", [](void *h) { return QUELMAR_GetIOOutPutCfgInfo(h, 2, &stOutRead); }, 1,
         {{"GET", "/KEPO/V1.0/IO/OutputSwitches/2/BasicInfos", strNoBody}}},
        {"SetIOOutPutCfgChannelNotID", [](void *h) { return QUELMAR_SetIOOutPutCfg(h, 2, &stOut); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/OutputSwitches/2/BasicInfos",
           R"({"ID":5,"Name":"Barrier","RunMode":0,"Duration":5,"RelayMode":1})"}}},
        {"SetIOOutPutCfgInfo", [](void *h) { return QUELMAR_SetIOOutPutCfgInfo(h, &stOutInfo); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/OutputSwitches/3/BasicInfos",
           R"({"ID":3,"Name":"Light","RunMode":2,"Duration":-1,"RelayMode":4294967295})"}}},
        {"GetIOInPutCfg", [](void *h) { return QUELMAR_GetIOInPutCfg(h, 1, &stInRead); }, 1,
         {{"GET", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos", strNoBody}}},
        // The device has no input -1 and refuses with its not-found code.
        {"GetIOInPutCfgInfoAllBits", [](void *h) { return QUELMAR_GetIOInPutCfgInfo(h, 4294967295u, &stInRead); },
         0, {{"GET", "/KEPO/V1.0/IO/InputSwitches/-1/BasicInfos", strNoBody}}},
        {"SetIOInPutCfg", [](void *h) { return QUELMAR_SetIOInPutCfg(h, 1, &stIn); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos",
           R"({"ID":1,"Name":"Loop","GBID":"","RunMode":2,"Enabled":1})"}}},
        {"SetIOInPutCfgInfo", [](void *h) { return QUELMAR_SetIOInPutCfgInfo(h, &stInInfo); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/InputSwitches/2/BasicInfos",
           R"({"ID":2,"Name":"Loop 2","GBID":"","RunMode":0,"Enabled":0})"}}},
        {"SetIOOutPutAuto", [](void *h) { return QUELMAR_SetIOOutPutAuto(h, &stAuto); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/OutputSwitches/4/PutAuto", R"({"ID":4,"Duration":4294967295})"}}},
        {"SetIOOutPutLock", [](void *h) { return QUELMAR_SetIOOutPutLock(h, &stLock); }, 1,
         {{"PUT", "/KEPO/V1.0/IO/OutputSwitches/1/LockStatus", R"({"ID":1,"LockStatus":1})"}}},
        {"GetIOOutPutLock", [](void *h) { return QUELMAR_GetIOOutPutLock(h, 1, &stLockRead); }, 1,
         {{"GET", "/KEPO/V1.0/IO/OutputSwitches/1/LockStatus", strNoBody}}},
        {"GetIOInPutValue", [](void *h) { return QUELMAR_GetIOInPutValue(h, 1, &dwValue); }, 1,
         {{"GET", kInputStatus, strNoBody}}},
    };
}

// Every request of the parking area: method, URI with its query, exact body bytes, and a
// Digest answer computed over the whole URI.
TEST_F(ParkTest, EveryRequestSendsItsMethodUriAndBody)
{
    // One device serves all rows, so the list is cleared for each row; otherwise the indexes below
    // would point at requests of an earlier row.
    for (const RequestCase &c : RequestCases()) {
        SCOPED_TRACE(c.name);
        Dev().ClearRequests();
        EXPECT_EQ(c.call(h), c.nResult);
        // The LED requests go out from the park API thread after the export returned.
        ASSERT_TRUE(WaitForCount(Dev(), c.requests.size()));
        std::vector<devsim::Request> sent = ParkRequests(Dev());
        // WaitForCount is satisfied by n or more requests, so this is where a surplus request
        // fails the test. It is fatal because the loop below indexes both lists with the same i.
        ASSERT_EQ(sent.size(), c.requests.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].method, c.requests[i].method) << i;
            EXPECT_EQ(sent[i].uri, c.requests[i].uri) << i;
            EXPECT_EQ(sent[i].body, c.requests[i].body) << i;
            EXPECT_TRUE(sent[i].authenticated) << i;
            // The Digest field must hold the URI with its query. For Trigger that means
            // uri="/KEPO/V1.0/Smart/CaptureExecution?IA_TRIGGER_FORMAL"; a header computed over
            // the bare path would fail here even if the device let it through.
            EXPECT_NE(sent[i].authorization.find(std::string("uri=\"") + c.requests[i].uri + "\""),
                      std::string::npos)
                << i;
        }
    }
}

// A set followed by a get hands the host what it set, through the device's state.
TEST_F(ParkTest, SetThenGetReturnsWhatWasSet)
{
    // Written through the export that takes its number from the record and read through the one
    // that takes a channel. The inputs below do it the other way round, so both pairs are shown to
    // address the same switch.
    IOOutputInfo stOut = Output(3, "Gate relay", 1, -7, 2);
    ASSERT_EQ(QUELMAR_SetIOOutPutCfgInfo(h, &stOut), 1);
    IOOutputInfo stOutRead{};
    ASSERT_EQ(QUELMAR_GetIOOutPutCfg(h, 3, &stOutRead), 1);
    // Comparing the whole record also covers the bytes after the name's terminator. This works
    // because both records started zeroed.
    EXPECT_EQ(memcmp(&stOut, &stOutRead, sizeof(stOut)), 0);

    IOInputInfo stIn = Input(2, "Loop B", 3, 1);
    ASSERT_EQ(QUELMAR_SetIOInPutCfg(h, 2, &stIn), 1);
    IOInputInfo stInRead{};
    ASSERT_EQ(QUELMAR_GetIOInPutCfgInfo(h, 2, &stInRead), 1);
    EXPECT_EQ(memcmp(&stIn, &stInRead, sizeof(stIn)), 0);

    IOOutputLockInfo stLock = {4, 1};
    ASSERT_EQ(QUELMAR_SetIOOutPutLock(h, &stLock), 1);
    IOOutputLockInfo stLockRead{};
    ASSERT_EQ(QUELMAR_GetIOOutPutLock(h, 4, &stLockRead), 1);
    EXPECT_EQ(stLockRead.ID, 4u);
    EXPECT_EQ(stLockRead.LockStatus, 1u);

    ASSERT_EQ(QUELMAR_SetLEDAudioLevel(h, 9), 1);
    uint32_t dwLevel = 0;
    ASSERT_EQ(QUELMAR_GetLEDAudioLevel(h, &dwLevel), 1);
    EXPECT_EQ(dwLevel, 9u);

    // The offset (100,200) makes every corner differ from zero, so a corner lost on the way would
    // show. The area is 5000 by 5000, well under the two-thirds limit.
    AreaInfo stArea = Area(100, 200, 5100, 200, 5100, 5200, 100, 5200);
    ASSERT_EQ(QUELMAR_SetRecogArea(h, &stArea), 1);
    AreaInfo stAreaRead{};
    ASSERT_EQ(QUELMAR_GetRecogArea(h, &stAreaRead), 1);   // the device now answers objects, not arrays
    EXPECT_EQ(memcmp(&stArea, &stAreaRead, sizeof(stArea)), 0);

    // The simulator's state is set directly, as the input level is something the host reads and
    // does not write. The 7 below makes sure that the 1 really comes from the device.
    devsim::park::SetInputStatus(Dev(), 3, 1);
    uint32_t dwValue = 7;
    ASSERT_EQ(QUELMAR_GetIOInPutValue(h, 3, &dwValue), 1);
    EXPECT_EQ(dwValue, 1u);
}

// The strict Digest device answers the pre-emptive header with a challenge: exactly one
// resend, with the same empty body.
TEST_F(ParkTest, TriggerAnsweredWithChallengeIsResentOnceWithItsEmptyBody)
{
    // Switched after the login, so the session already has what it needs to send an Authorization
    // header ahead of any challenge. The strict device turns that first header down.
    Dev().SetAuthMode(devsim::AuthMode::DigestStrict);
    Dev().ClearRequests();
    ASSERT_EQ(QUELMAR_Trigger(h), 1);
    std::vector<devsim::Request> sent = Dev().Requests("PUT", kTrigger);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].authenticated);
    EXPECT_TRUE(sent[1].authenticated);
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[1].body, "");
    // The device saw two requests but carried out one. Without this check, a capture run for the
    // unauthenticated request as well would go unnoticed.
    EXPECT_EQ(devsim::park::ActionCount(Dev(), kTrigger), 1);
}

// Every export with its log lines. Argument order: handle, then record; a missing argument
// never reaches the device, and only the first missing one is logged.
struct ArgumentCase {
    const char *name;
    // Rows whose export takes no record ignore the flag, and they pair that with a null
    // nullRecordLine, which makes the argument test skip its record part. The two have to agree.
    std::function<int32_t(void *, bool)> call;   // handle, pass a null record
    const char *nullHandleLine;                  // with "%p"
    const char *nullRecordLine;                  // null when the export takes no record
    const char *notFoundLine;
    const char *startLine;                       // with "%p"
    const char *endLine;                         // with "%p"
    const char *failLine;                        // "%d" code, "%p"; null for the queued LED requests
    // Also tells the log test what to wait for in the queued rows. Method and path must name the
    // request the call really sends: for SetRecogArea that is the PUT of the area, its second
    // request, so the earlier GET still succeeds.
    const char *refuseMethod;                    // the request whose refusal makes the export fail
    const char *refusePath;
};

// The log texts are matched as they stand, including prefixes that differ between exports
// ("GetRecogArea." beside "QUELMAR_GetRecogArea."). Statics are shared by several rows and by both
// tests that use the table, so a row that reads from the device changes what a later row sends.
std::vector<ArgumentCase> ArgumentCases()
{
    static PlateCaptureParam stCapture{};
    // The GetRecogArea row fills this record and the SetRecogArea row after it sends the result.
    // Whatever the device answers therefore has to stay within two thirds of the picture, or the
    // set would be refused before any request.
    static AreaInfo stArea = Area(0, 0, 10, 0, 10, 10, 0, 10);
    static InfoMatchRule stRule{};
    static LedVoiceBroadcastInfo stVoice{};
    static LedListCfgs stContent{};
    static IOOutputInfo stOut = Output(1, "Out", 0, 5, 0);   // switch 1 exists on the device
    static IOInputInfo stIn = Input(1, "In", 0, 1);
    // The ID of 1 forms the path of the request, so it must match the refusePath of its row. The
    // same holds for the lock record below, whose status of 1 is in addition spelled out in that
    // row's start line.
    static IOOutputAutoInfo stAuto = {1, 5};
    static IOOutputLockInfo stLock = {1, 1};
    static uint32_t dwValue = 0;
    // GateControl's end line has no "%p" but names the command, which ties it to the argument 1 in
    // its lambda. The two LED rows have a null failure line because their exports return before
    // the request runs, so a refusal cannot become their return value.
    return {
        {"Trigger", [](void *h, bool) { return QUELMAR_Trigger(h); }, "QUELMAR_Trigger. Invalid param, lpUserID : %p",
         nullptr, "QUELMAR_Trigger. Not find the device userID : %p",
         "Trigger start userID:%p", "Trigger end lpUserID:%p",
         "Trigger fail, retcode : %d, userID : %p", "PUT", kTrigger},
        {"GateControl", [](void *h, bool) { return QUELMAR_GateControl(h, 1); },
         "QUELMAR_GateControl. Invalid param, lpUserID : %p", nullptr,
         "QUELMAR_GateControl. Not find the device userID : %p",
         "GateControl start lpUserID:%p", "GateControl success Command:1",
         "setGateContrl fail, retcode : %d, userID : %p", "POST", kGateControl},
        {"PlateCaptureTest",
         [](void *h, bool bNull) { return QUELMAR_PlateCaptureTest(h, bNull ? nullptr : &stCapture); },
         "QUELMAR_PlateCaptureTest. Invalid param, lpUserID : %p",
         "QUELMAR_PlateCaptureTest. Invalid param, pstPlateCaptureParam : %p",
         "QUELMAR_PlateCaptureTest. Not find the device userID : %p",
         "setPlateCapture start userID:%p", "setPlateCapturetest end lpUserID:%p",
         "setPlateCapturetest fail, retcode : %d, userID : %p", "PUT", "/KEPO/V1.0/INTELLIGENT/PlateCapture"},
        {"GetRecogArea", [](void *h, bool bNull) { return QUELMAR_GetRecogArea(h, bNull ? nullptr : &stArea); },
         "QUELMAR_GetRecogArea. Invalid param, lpUserID : %p", "QUELMAR_GetRecogArea. Invalid param, pstAreaInfo : %p",
         "GetRecogArea. Not find the device userID : %p",
         "GetRecogArea start lpUserID:%p", "GetRecogArea end lpUserID:%p",
         "GetRecogArea fail, retcode : %d, userID : %p", "GET", kDetectArea},
        {"SetRecogArea", [](void *h, bool bNull) { return QUELMAR_SetRecogArea(h, bNull ? nullptr : &stArea); },
         "QUELMAR_SetRecogArea. Invalid param, lpUserID : %p", "QUELMAR_SetRecogArea. Invalid param, pstAreaInfo : %p",
         "SetRecogArea. Not find the device userID : %p",
         "SetRecogArea start lpUserID:%p", "SetRecogArea end lpUserID:%p",
         "SetRecogArea fail, retcode : %d, userID : %p", "PUT", kDetectArea},
        {"SetInfoWhiteList",
         [](void *h, bool bNull) { return QUELMAR_SetInfoWhiteList(h, bNull ? nullptr : &stRule); },
         "setInfoWhiteList. Invalid param, lpUserID : %p", "setInfoWhiteList. Invalid param, pstInfoMatchRule : %p",
         "setInfoWhiteList. Not find the device userID : %p",
         "setInfoWhiteList start lpUserID:%p", "setInfoWhiteList end lpUserID:%p",
         "QUELMAR_setInfoWhiteList fail, retcode : %d, userID : %p", "PUT",
         "/KEPO/V1.0/Intelligent/CarPlateList/WhiteList"},
        {"SetLEDVoiceBroadcast",
         [](void *h, bool bNull) { return QUELMAR_SetLEDVoiceBroadcast(h, bNull ? nullptr : &stVoice); },
         "QUELMAR_SetLEDVoiceBroadcast. Invalid param, lpUserID : %p",
         "QUELMAR_SetLEDVoiceBroadcast. Invalid param, pstLedVoiceBroadcastInfo : %p",
         "QUELMAR_SetLEDVoiceBroadcast. Not find the device userID : %p",
         "setLEDVoiceBroadcast start lpUserID:%p", "setLEDVoiceBroadcast end lpUserID:%p",
         nullptr, "PUT", kLedVoice},
        {"SetLEDContentInfo",
         [](void *h, bool bNull) { return QUELMAR_SetLEDContentInfo(h, bNull ? nullptr : &stContent); },
         "QUELMAR_SetLEDContentInfo. Invalid param, lpUserID : %p",
         "QUELMAR_SetLEDContentInfo. Invalid param, pstLedListCfgs : %p",
         "QUELMAR_SetLEDContentInfo. Not find the device userID : %p",
         "pstLedListCfgs start lpUserID:%p", "setLEDContentInfo end lpUserID:%p",
         nullptr, "PUT", kLedContent},
        {"GetLEDAudioLevel",
         [](void *h, bool bNull) { return QUELMAR_GetLEDAudioLevel(h, bNull ? nullptr : &dwValue); },
         "QUELMAR_GetLEDAudioLevel. Invalid param, lpUserID : %p",
         "QUELMAR_GetLEDAudioLevel. Invalid param, pdwAudioLevel : %p",
         "QUELMAR_GetLEDAudioLevel. Not find the device userID : %p",
         "GetLEDAudioLevel start lpUserID:%p", "GetLEDAudioLevel end lpUserID:%p",
         "GetLEDAudioLevel fail, retcode : %d, userID : %p", "GET", kLedAudio},
        {"SetLEDAudioLevel", [](void *h, bool) { return QUELMAR_SetLEDAudioLevel(h, 1); },
         "QUELMAR_SetLEDAudioLevel. Invalid param, lpUserID : %p", nullptr,
         "QUELMAR_SetLEDAudioLevel. Not find the device userID : %p",
         "SetLEDAudioLevel start lpUserID:%p", "SetLEDAudioLevel end lpUserID:%p",
         "SetLEDAudioLevel fail, retcode : %d, userID : %p", "PUT", kLedAudio},
        {"GetIOOutPutCfg", [](void *h, bool bNull) { return QUELMAR_GetIOOutPutCfg(h, 1, bNull ? nullptr : &stOut); },
         "QUELMAR_GetIOOutPutCfg. Invalid param, lpUserID : %p",
         "QUELMAR_GetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p",
         "QUELMAR_GetIOOutPutCfg. Not find the device userID : %p",
         "GetIOOutPutCfg start lpUserID:%p", "GetIOOutPutCfg end lpUserID:%p",
         "GetIOOutPutCfg fail, retcode : %d, userID : %p", "GET", kOutput1},
        {"GetIOOutPutCfgInfo",
         [](void *h, bool bNull) { return QUELMAR_GetIOOutPutCfgInfo(h, 1, bNull ? nullptr : &stOut); },
         "QUELMAR_GetIOOutPutCfgInfo. Invalid param, lpUserID : %p",
         "QUELMAR_GetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p",
         "QUELMAR_GetIOOutPutCfgInfo. Not find the device userID : %p",
         "GetIOOutPutCfgInfo start lpUserID:%p", "GetIOOutPutCfgInfo end lpUserID:%p",
         "GetIOOutPutCfgInfo fail, retcode : %d, userID : %p", "GET", kOutput1},
        {"SetIOOutPutCfg", [](void *h, bool bNull) { return QUELMAR_SetIOOutPutCfg(h, 1, bNull ? nullptr : &stOut); },
         "QUELMAR_SetIOOutPutCfg. Invalid param, lpUserID : %p",
         "QUELMAR_SetIOOutPutCfg. Invalid param, pstIOOutputInfo : %p", "SetIOOutPutCfg. Not find the device userID : %p",
         "SetIOOutPutCfg start lpUserID:%p", "SetIOOutPutCfg end lpUserID:%p",
         "SetIOOutPutCfg fail, retcode : %d, userID : %p", "PUT", kOutput1},
        {"SetIOOutPutCfgInfo",
         [](void *h, bool bNull) { return QUELMAR_SetIOOutPutCfgInfo(h, bNull ? nullptr : &stOut); },
         "QUELMAR_SetIOOutPutCfgInfo. Invalid param, lpUserID : %p",
         "QUELMAR_SetIOOutPutCfgInfo. Invalid param, pstIOOutputInfo : %p",
         "QUELMAR_SetIOOutPutCfgInfo. Not find the device userID : %p",
         "SetIOOutPutCfgInfo start lpUserID:%p", "SetIOOutPutCfgInfo end lpUserID:%p",
         "SetIOOutPutCfgInfo fail, retcode : %d, userID : %p", "PUT", kOutput1},
        {"GetIOInPutCfg", [](void *h, bool bNull) { return QUELMAR_GetIOInPutCfg(h, 1, bNull ? nullptr : &stIn); },
         "QUELMAR_GetIOInPutCfg. Invalid param, lpUserID : %p", "QUELMAR_GetIOInPutCfg. Invalid param, pstIOInputInfo : %p",
         "QUELMAR_GetIOInPutCfg. Not find the device userID : %p",
         "GetIOInPutCfg start lpUserID:%p", "GetIOInPutCfg end lpUserID:%p",
         "GetIOInPutCfg fail, retcode : %d, userID : %p", "GET", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos"},
        {"GetIOInPutCfgInfo",
         [](void *h, bool bNull) { return QUELMAR_GetIOInPutCfgInfo(h, 1, bNull ? nullptr : &stIn); },
         "QUELMAR_GetIOInPutCfgInfo. Invalid param, lpUserID : %p",
         "QUELMAR_GetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p",
         "QUELMAR_GetIOInPutCfgInfo. Not find the device userID : %p",
         "GetIOInPutCfgInfo start lpUserID:%p", "GetIOInPutCfgInfo end lpUserID:%p",
         "GetIOInPutCfgInfo fail, retcode : %d, userID : %p", "GET", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos"},
        {"SetIOInPutCfg", [](void *h, bool bNull) { return QUELMAR_SetIOInPutCfg(h, 1, bNull ? nullptr : &stIn); },
         "QUELMAR_SetIOInPutCfg. Invalid param, lpUserID : %p", "QUELMAR_SetIOInPutCfg. Invalid param, pstIOInputInfo : %p",
         "QUELMAR_SetIOInPutCfg. Not find the device userID : %p",
         "SetIOInPutCfg start lpUserID:%p", "SetIOInPutCfg end lpUserID:%p",
         "SetIOInPutCfg fail, retcode : %d, userID : %p", "PUT", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos"},
        {"SetIOInPutCfgInfo",
         [](void *h, bool bNull) { return QUELMAR_SetIOInPutCfgInfo(h, bNull ? nullptr : &stIn); },
         "QUELMAR_SetIOInPutCfgInfo. Invalid param, lpUserID : %p",
         "QUELMAR_SetIOInPutCfgInfo. Invalid param, pstIOInputInfo : %p",
         "QUELMAR_SetIOInPutCfgInfo. Not find the device userID : %p",
         "SetIOInPutCfgInfo start lpUserID:%p", "SetIOInPutCfgInfo end lpUserID:%p",
         "SetIOInPutCfgInfo fail, retcode : %d, userID : %p", "PUT", "/KEPO/V1.0/IO/InputSwitches/1/BasicInfos"},
        {"SetIOOutPutAuto", [](void *h, bool bNull) { return QUELMAR_SetIOOutPutAuto(h, bNull ? nullptr : &stAuto); },
         "QUELMAR_SetIOOutPutAuto. Invalid param, lpUserID : %p",
         "QUELMAR_SetIOOutPutAuto. Invalid param, pstIOOutputAutoInfo : %p",
         "QUELMAR_SetIOOutPutAuto. Not find the device userID : %p",
         "SetIOOutPutAuto start lpUserID:%p", "SetIOOutPutAuto end lpUserID:%p",
         "SetIOOutPutAuto fail, retcode : %d, userID : %p", "PUT", "/KEPO/V1.0/IO/OutputSwitches/1/PutAuto"},
        {"SetIOOutPutLock", [](void *h, bool bNull) { return QUELMAR_SetIOOutPutLock(h, bNull ? nullptr : &stLock); },
         "QUELMAR_SetIOOutPutLock. Invalid param, lpUserID : %p",
         "QUELMAR_SetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p",
         "QUELMAR_SetIOOutPutLock. Not find the device userID : %p",
         "setIOOutPutLock start lpUserID:%p udwLockStatus:1", "setIOOutPutLock end lpUserID:%p",
         "setIOOutPutLock fail, retcode : %d, userID : %p", "PUT", "/KEPO/V1.0/IO/OutputSwitches/1/LockStatus"},
        {"GetIOOutPutLock",
         [](void *h, bool bNull) { return QUELMAR_GetIOOutPutLock(h, 1, bNull ? nullptr : &stLock); },
         "QUELMAR_GetIOOutPutLock. Invalid param, lpUserID : %p",
         "QUELMAR_GetIOOutPutLock. Invalid param, pstIOOutputLockInfo : %p",
         "QUELMAR_GetIOOutPutLock. Not find the device userID : %p",
         "GetIOOutPutLock start lpUserID:%p", "GetIOOutPutLock end lpUserID:%p",
         "GetIOOutPutLock fail, retcode : %d, userID : %p", "GET", "/KEPO/V1.0/IO/OutputSwitches/1/LockStatus"},
        {"GetIOInPutValue",
         [](void *h, bool bNull) { return QUELMAR_GetIOInPutValue(h, 1, bNull ? nullptr : &dwValue); },
         "QUELMAR_GetIOInPutValue. Invalid param, lpUserID : %p", "QUELMAR_GetIOInPutValue. Invalid param, pdwValue : %p",
         "QUELMAR_GetIOInPutValue. Not find the device userID : %p",
         "GetIOInPutValue start lpUserID:%p", "GetIOInPutValue end lpUserID:%p",
         "GetIOInPutValue fail, retcode : %d, userID : %p", "GET", kInputStatus},
    };
}

TEST_F(ParkTest, ArgumentsAreCheckedHandleFirstAndNeverReachTheDevice)
{
    ns_Marobi::CSigleObject *pGlobal = ns_Marobi::g_pSigleObject;
    // The address of a local variable is a non-null pointer that matches no logged-in device. The
    // library has to find that out by comparing handles, without reading through the pointer.
    int nUnknown = 0;
    void *lpUnknown = &nUnknown;
    const std::string strNull = Format("%p", static_cast<void *>(nullptr));
    for (const ArgumentCase &c : ArgumentCases()) {
        SCOPED_TRACE(c.name);
        Dev().ClearRequests();

        // Reset before each call, so the code read afterwards comes from that call. A missing
        // argument gives 102 and an unknown handle gives 101200; with a stale 102 left from the
        // step before, an export that set no error would still pass.
        pGlobal->setLastError(0);
        auto mark = LogTail::Instance().Mark();
        // Handle and record are both missing here. The handle's line must appear once and the
        // record's line not at all, which proves the order of the checks and that the first
        // failure ends the call.
        EXPECT_EQ(c.call(nullptr, true), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 102);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.nullHandleLine, nullptr)), 1);
        if (c.nullRecordLine != nullptr) {
            EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.nullRecordLine, nullptr)), 0);

            pGlobal->setLastError(0);
            mark = LogTail::Instance().Mark();
            EXPECT_EQ(c.call(h, true), 0);
            EXPECT_EQ(QUELMAR_GetLastError(), 102);
            EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.nullRecordLine, nullptr)), 1);
            EXPECT_EQ(LogTail::Instance().Count(mark, " start "), 0);   // the checks come first
        }

        pGlobal->setLastError(0);
        mark = LogTail::Instance().Mark();
        // Here the record is valid, so nothing but the lookup can fail.
        EXPECT_EQ(c.call(lpUnknown, false), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 101200);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.notFoundLine, lpUnknown)), 1);

        // The list was cleared at the top of the row, so this covers the null handle, the null
        // record and the unknown handle together.
        EXPECT_EQ(ParkRequests(Dev()).size(), 0u);
    }
}

// Start, end and failure lines of every export: the start line before the request, the
// end line only on success, the failure line with the device's code only on a refusal;
// and the device's reference given back on each of these paths.
TEST_F(ParkTest, EveryExportLogsItsStartEndAndFailureLines)
{
    // Taken while no export is running, so it is the level each call must come back to. A path
    // that kept its reference would leave the count one higher, and every row after it would fail
    // too.
    const int32_t nRefs = DeviceOf(h).RefCount();
    for (const ArgumentCase &c : ArgumentCases()) {
        SCOPED_TRACE(c.name);
        // Removes the refusal the previous row installed. Neighbouring rows share paths:
        // GetIOOutPutCfg and GetIOOutPutCfgInfo both GET kOutput1, so a refusal left over from the
        // first would make the second fail its success half.
        Dev().ClearOverrides();
        Dev().ClearRequests();
        auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(c.call(h, false), 1);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.startLine, h)), 1);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.endLine, h)), 1);
        if (c.failLine == nullptr) {
            // Queued: the export has returned; the device sees the request a moment later,
            // and the park API thread holds the device only while it runs the request.
            EXPECT_TRUE(Dev().WaitFor(c.refuseMethod, c.refusePath, 1, 5000));
            // WaitFor returns when the device has the request, while the park API thread may still
            // be handling the answer and holding its reference. The loop allows it about 5 seconds
            // to let go.
            for (int i = 0; i < 250 && DeviceOf(h).RefCount() != nRefs; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);
            continue;
        }
        EXPECT_EQ(LogTail::Instance().Count(mark, " fail, retcode : "), 0);
        EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);

        // The transport works and the device answers, but with code 60000 in the envelope. That
        // sends the export down its refusal path and not down the one for a lost connection.
        Dev().AddOverride(c.refuseMethod, c.refusePath, devsim::Override::Body(devsim::Envelope(60000, "")));
        mark = LogTail::Instance().Mark();
        EXPECT_EQ(c.call(h, false), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), 60000);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.startLine, h)), 1);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.failLine, 60000, h)), 1);
        // Counted from the second mark, so the end line of the successful call before it does not
        // matter.
        EXPECT_EQ(LogTail::Instance().Count(mark, Format(c.endLine, h)), 0);
        EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);
    }
    Dev().ClearOverrides();
}

// The exports whose lines do not follow the common form.
TEST_F(ParkTest, LockStartLineNamesTheLockStateAndGateSuccessNamesTheCommand)
{
    int nUnknown = 0;
    void *lpUnknown = &nUnknown;
    // ID and lock state differ, so the 3 in the log line can come from nothing but the lock state.
    IOOutputLockInfo stLock = {2, 3};
    auto mark = LogTail::Instance().Mark();
    // One call with an unknown handle yields both lines, so their order can be read from the same
    // log text. Together with the argument test, which finds no start line after a null record,
    // the order for this export is: null checks, start line, lookup.
    EXPECT_EQ(QUELMAR_SetIOOutPutLock(lpUnknown, &stLock), 0);
    const std::string strLog = LogTail::Instance().Since(mark);
    const size_t nStart = strLog.find(Format("setIOOutPutLock start lpUserID:%p udwLockStatus:3", lpUnknown));
    const size_t nNotFound = strLog.find(Format("QUELMAR_SetIOOutPutLock. Not find the device userID : %p", lpUnknown));
    ASSERT_NE(nStart, std::string::npos);
    ASSERT_NE(nNotFound, std::string::npos);
    EXPECT_LT(nStart, nNotFound);   // the start line comes before the lookup

    mark = LogTail::Instance().Mark();
    ASSERT_EQ(QUELMAR_GateControl(h, 7), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("GateControl start lpUserID:%p", h)), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "GateControl success Command:7"), 1);
    // The simulator keeps the last accepted body, so this shows that the 7 in the log is also the
    // 7 that was sent.
    EXPECT_EQ(devsim::park::Document(Dev(), kGateControl), R"({"Command":7})");
}

// The two-thirds test on the area's true size; a refusal sends nothing and keeps the last
// error. Sides are taken in 64 bits and their product as a double, so nothing wraps into a
// small area.
TEST_F(ParkTest, RecognitionAreaBeyondTwoThirdsIsRefusedWithoutARequest)
{
    struct Case {
        const char *name;
        AreaInfo area;
        bool bAccepted;
    };
    // The limit is two thirds of 10000 by 10000, about 66,666,667. A height of 6666 gives
    // 66,660,000 and passes; 6667 gives 66,670,000 and is refused. In 32 bits, 50000 by 50000
    // would wrap from 2,500,000,000 to -1,794,967,296 and look small. In the last row each side is
    // 4,294,967,295, which wraps to -1 in 32 bits and would give an area of 1; the true product,
    // about 1.8e19, does not fit a signed 64-bit integer either.
    const Case cases[] = {
        {"two thirds less a unit row", Area(0, 0, 10000, 0, 10000, 6666, 0, 6666), true},
        {"past two thirds", Area(0, 0, 10000, 0, 10000, 6667, 0, 6667), false},
        {"whole picture", Area(0, 0, 10000, 0, 10000, 10000, 0, 10000), false},
        {"offset corner", Area(1000, 2000, 11000, 2000, 11000, 8666, 1000, 8666), true},
        {"negative width", Area(5000, 0, 0, 0, 0, 9000, 5000, 9000), true},
        {"product past int32", Area(0, 0, 50000, 0, 50000, 50000, 0, 50000), false},
        {"inverted, product past int32", Area(60000, 60000, 0, 60000, 0, 0, 60000, 0), false},
        {"sides past int32", Area(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN,
                                  INT32_MAX),
         false},
    };
    ns_Marobi::CSigleObject *pGlobal = ns_Marobi::g_pSigleObject;
    const int32_t nRefs = DeviceOf(h).RefCount();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dev().ClearRequests();
        // A value that no code path here produces, so finding it again after a refusal shows that
        // the last error was not written.
        pGlobal->setLastError(4242);
        auto mark = LogTail::Instance().Mark();
        AreaInfo stArea = c.area;
        EXPECT_EQ(QUELMAR_SetRecogArea(h, &stArea), c.bAccepted ? 1 : 0);
        EXPECT_EQ(LogTail::Instance().Count(mark, "Beyond recognition 2/3 screen."), c.bAccepted ? 0 : 1);
        // An accepted area means the full sequence of three requests: GET of the identification
        // settings, PUT of the area, PUT of the settings. A refusal comes before even the GET.
        EXPECT_EQ(ParkRequests(Dev()).size(), c.bAccepted ? 3u : 0u);
        EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);
        if (!c.bAccepted) {
            EXPECT_EQ(QUELMAR_GetLastError(), 4242);
        }
    }
}

// Read the last PUT's body on a path as a JSON document.
cJSON *LastBody(const devsim::Device &dev, const char *pszPath)
{
    // The caller owns the returned tree and frees it with cJSON_Delete. The parser copies what it
    // needs, so the tree outlives the local request list. The result is null when no such PUT was
    // recorded or when its body does not parse, so callers check it first.
    std::vector<devsim::Request> sent = dev.Requests("PUT", pszPath);
    return sent.empty() ? nullptr : cJSON_Parse(sent.back().body.c_str());
}

int32_t IntAt(const cJSON *p, const char *pszName)
{
    // The name must be present in p: the item found is read without a null check. The value suits
    // numbers; cJSON leaves valueint at 0 for a text item.
    return cJSON_GetObjectItemCaseSensitive(p, pszName)->valueint;
}

TEST_F(ParkTest, PlateIdentifyWithFewerAreasWritesTheOthersBackAsZeros)
{
    // Stored as the device's own document and not as an override, so the GET returns it and the
    // PUT that follows is handled in the normal way. The first area lacks two corners, the second
    // has no corners at all, and the third and fourth are missing.
    ASSERT_TRUE(devsim::park::SetDocument(
        Dev(), kPlateIdentify,
        R"({"MinLprWidthPix":"90","MaxLprWidthPix":300,"IdentifyArea":[)"
        R"({"AreaID":7,"IdentifyLocation":{"TopLeft":{"X":1,"Y":2},"BotRight":{"X":3,"Y":4}}},{"AreaID":8}],)"
        R"("SpecialPlate":"12","NonMontorPlateRegion":"a text longer than the thirty-two bytes of its field"})"));
    AreaInfo stArea = Area(0, 0, 100, 0, 100, 100, 0, 100);
    ASSERT_EQ(QUELMAR_SetRecogArea(h, &stArea), 1);

    cJSON *pBody = LastBody(Dev(), kPlateIdentify);
    ASSERT_NE(pBody, nullptr);
    EXPECT_EQ(IntAt(pBody, "MinLprWidthPix"), 90);   // a decimal text reads as its number
    EXPECT_EQ(IntAt(pBody, "MaxLprWidthPix"), 300);
    const cJSON *pAreas = cJSON_GetObjectItemCaseSensitive(pBody, "IdentifyArea");
    // The body must list four areas although the device gave two. The assertion is fatal because
    // the lines below index up to 3.
    ASSERT_EQ(cJSON_GetArraySize(pAreas), 4);
    const cJSON *pFirst = cJSON_GetArrayItem(pAreas, 0);
    const cJSON *pFirstLoc = cJSON_GetObjectItemCaseSensitive(pFirst, "IdentifyLocation");
    EXPECT_EQ(IntAt(pFirst, "AreaID"), 7);
    EXPECT_EQ(IntAt(cJSON_GetObjectItemCaseSensitive(pFirstLoc, "TopLeft"), "Y"), 2);
    EXPECT_EQ(IntAt(cJSON_GetObjectItemCaseSensitive(pFirstLoc, "TopRight"), "X"), 0);   // absent corner
    EXPECT_EQ(IntAt(cJSON_GetObjectItemCaseSensitive(pFirstLoc, "BotRight"), "X"), 3);
    EXPECT_EQ(IntAt(cJSON_GetArrayItem(pAreas, 1), "AreaID"), 8);
    // Areas the device did not send are written out in full, with ID 0 and all four corners at
    // zero, and are not left out of the list.
    for (int i = 2; i < 4; ++i) {
        const cJSON *pArea = cJSON_GetArrayItem(pAreas, i);
        EXPECT_EQ(IntAt(pArea, "AreaID"), 0);
        const cJSON *pLoc = cJSON_GetObjectItemCaseSensitive(pArea, "IdentifyLocation");
        for (const char *pszCorner : {"TopLeft", "TopRight", "BotLeft", "BotRight"}) {
            EXPECT_EQ(IntAt(cJSON_GetObjectItemCaseSensitive(pLoc, pszCorner), "X"), 0);
            EXPECT_EQ(IntAt(cJSON_GetObjectItemCaseSensitive(pLoc, pszCorner), "Y"), 0);
        }
    }
    // A text reply of the special plate fills the text and gives the number its value.
    const std::string strBody = Dev().Requests("PUT", kPlateIdentify).back().body;
    // Checked in the raw text because the body has two members named SpecialPlate, first the
    // number and then the text. A lookup in the parsed tree would return the first and leave the
    // second unseen.
    EXPECT_NE(strBody.find(R"("SpecialPlate":12,"SpecialPlate":"12",)"), std::string::npos);
    // The field holds 32 bytes, so 31 characters of the text survive, ending in "thirty-t", plus
    // the terminator.
    EXPECT_NE(strBody.find(R"("NonMontorPlateRegion":"a text longer than the thirty-t"})"), std::string::npos);
    cJSON_Delete(pBody);
}

// Replies that lack what a request needs, or hold more than the host's record can take.
TEST_F(ParkTest, IncompleteRepliesFailWithMinusOneAndOversizedTextsAreCut)
{
    struct Case {
        const char *name;
        const char *method;
        const char *path;
        std::string data;
        std::function<int32_t()> call;
        int32_t nCode;   // 0: success
        const char *logLine;
    };
    // Static, so the lambdas capture nothing but the fixture, which they need for the handle. Each
    // pass of the loop sets stArea and dwValue afresh.
    static AreaInfo stArea{};
    static AreaInfo stSmall = Area(0, 0, 10, 0, 10, 10, 0, 10);
    static uint32_t dwValue = 0;
    // A list that is absent is an error, even in an area whose points are not needed: in the third
    // row the first area is complete, but the second has no Point and the whole reply fails. A
    // list that is present but empty is accepted, as the detect area test below shows.
    const Case cases[] = {
        {"detect area without Area", "GET", kDetectArea, R"({"AreaNum":1})",
         [this] { return QUELMAR_GetRecogArea(h, &stArea); }, -1, "Area List is NULL, url : "},
        {"detect area without Point", "GET", kDetectArea, R"({"AreaNum":1,"Area":[{"AreaType":0}]})",
         [this] { return QUELMAR_GetRecogArea(h, &stArea); }, -1, "Point List is NULL, url : "},
        {"later detect area without Point", "GET", kDetectArea,
         R"({"Area":[{"Point":[{"X":1,"Y":1}]},{"AreaType":1}]})", [this] { return QUELMAR_GetRecogArea(h, &stArea); },
         -1, "Point List is NULL, url : "},
        {"plate identification without IdentifyArea", "GET", kPlateIdentify, R"({"MinLprWidthPix":1})",
         [this] { return QUELMAR_SetRecogArea(h, &stSmall); }, -1, "IdentifyArea List is NULL, url : "},
        {"input status without Statuses", "GET", kInputStatus, R"({"Nums":1})",
         [this] { return QUELMAR_GetIOInPutValue(h, 1, &dwValue); }, -1, "Statuses List is NULL, url : "},
        {"input status without the channel", "GET", kInputStatus, R"({"Statuses":[{"ID":1,"Status":1}]})",
         [this] { return QUELMAR_GetIOInPutValue(h, 2, &dwValue); }, -1, "getIOInPutValue fail, dwChannelID : 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dev().ClearOverrides();
        Dev().ClearRequests();
        // The envelope says 0, so the device itself reports success. The failure and its code -1
        // therefore come from the library's reading of the data.
        Dev().AddOverride(c.method, c.path, devsim::Override::Body(devsim::Envelope(0, c.data)));
        stArea = Area(9, 9, 9, 9, 9, 9, 9, 9);
        dwValue = 77;
        auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
        EXPECT_EQ(LogTail::Instance().Count(mark, c.logLine), 1);
        // A failed request writes nothing to the host and, for the area, changes nothing on the device.
        EXPECT_EQ(stArea.Point[0].X, 9);
        EXPECT_EQ(dwValue, 77u);
        // For the row without IdentifyArea this proves the order inside SetRecogArea: the settings
        // are read first, and when they cannot be read the new area is not sent.
        EXPECT_EQ(CountMethod(Dev(), "PUT"), 0u);
    }
    Dev().ClearOverrides();

    // An output name of 100 characters: the host gets 63 and the terminator, and nothing
    // after the field is touched (RunMode is missing from the reply and keeps its value).
    const std::string strLong(100, 'N');
    Dev().AddOverride("GET", kOutput1,
                      devsim::Override::Body(devsim::Envelope(
                          0, R"({"ID":1,"Name":")" + strLong + R"(","Duration":-4,"RelayMode":2})")));
    IOOutputInfo stOut{};
    stOut.RunMode = 0xA5A5A5A5u;
    ASSERT_EQ(QUELMAR_GetIOOutPutCfg(h, 1, &stOut), 1);
    EXPECT_EQ(std::string(stOut.Name), std::string(63, 'N'));
    EXPECT_EQ(stOut.RunMode, 0xA5A5A5A5u);
    EXPECT_EQ(stOut.Duration, -4);
    EXPECT_EQ(stOut.RelayMode, 2u);
}

TEST_F(ParkTest, DetectAreaRepliesGiveTheFirstAreasFirstFourPoints)
{
    struct Case {
        const char *name;
        std::string data;
        AreaInfo expected;
    };
    // Only the first area counts, and of it the first four points; points 5 and 6 of the second
    // row are ignored. In the third row the first area has two points, so points 2 and 3 become
    // zero. Lists may come as arrays or as objects with the keys "0", "1" and so on, and both
    // forms may be mixed in one reply.
    const Case cases[] = {
        {"no area", R"({"AreaNum":0,"Area":[]})", Area(0, 0, 0, 0, 0, 0, 0, 0)},
        {"six points", R"({"AreaNum":1,"Area":[{"Point":[{"X":1,"Y":2},{"X":3,"Y":4},{"X":5,"Y":6},)"
                       R"({"X":7,"Y":8},{"X":9,"Y":10},{"X":11,"Y":12}]}]})",
         Area(1, 2, 3, 4, 5, 6, 7, 8)},
        {"three areas", R"({"AreaNum":3,"Area":{"0":{"Point":{"0":{"X":1,"Y":1},"1":{"X":2,"Y":2}}},)"
                        R"("1":{"Point":[{"X":50,"Y":50}]},"2":{"Point":[]}}})",
         Area(1, 1, 2, 2, 0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dev().ClearOverrides();
        Dev().AddOverride("GET", kDetectArea, devsim::Override::Body(devsim::Envelope(0, c.data)));
        // The nines must all be gone afterwards. On success the whole record is replaced, zeros
        // included, even when the reply holds no area. Output settings behave differently: there a
        // missing member keeps the host's value.
        AreaInfo stArea = Area(9, 9, 9, 9, 9, 9, 9, 9);
        ASSERT_EQ(QUELMAR_GetRecogArea(h, &stArea), 1);
        EXPECT_EQ(memcmp(&stArea, &c.expected, sizeof(stArea)), 0);
    }
}

TEST_F(ParkTest, InputValueTakesTheFirstEntryWithTheChannelsID)
{
    struct Case {
        const char *name;
        std::string statuses;
        uint32_t dwChannel;
        uint32_t dwExpected;
    };
    // The search stops at the first match, so of the two entries with ID 2 the one with status 1
    // wins. A missing ID reads as 0 and so matches channel 0, and a missing Status reads as 0.
    // Channel 4294967295 has the same bits as -1 and finds the entry with that ID.
    const Case cases[] = {
        {"duplicate IDs", R"([{"ID":1,"Status":0},{"ID":2,"Status":1},{"ID":2,"Status":0}])", 2, 1},
        {"entry without ID is ID 0", R"([{"ID":1,"Status":0},{"Status":1}])", 0, 1},
        {"entry without Status is 0", R"([{"ID":3}])", 3, 0},
        {"statuses as an object", R"({"a":{"ID":4,"Status":6}})", 4, 6},
        {"channel of all bits is -1", R"([{"ID":-1,"Status":9}])", 4294967295u, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dev().ClearOverrides();
        // Nums says 9 although no list here has more than three entries, so the result must depend
        // on the entries that are really there and not on the announced count.
        Dev().AddOverride("GET", kInputStatus,
                          devsim::Override::Body(devsim::Envelope(0, R"({"Nums":9,"Statuses":)" + c.statuses + "}")));
        uint32_t dwValue = 77;
        ASSERT_EQ(QUELMAR_GetIOInPutValue(h, c.dwChannel, &dwValue), 1);
        EXPECT_EQ(dwValue, c.dwExpected);
    }
}

// The device's own refusal code reaches the host unchanged.
TEST_F(ParkTest, DeviceRefusalCodeBecomesTheLastError)
{
    Dev().AddOverride("POST", kGateControl, devsim::Override::Body(devsim::Envelope(60000, "")));
    auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_GateControl(h, 1), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 60000);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("setGateContrl fail, retcode : 60000, userID : %p", h)), 1);
    // One refusal leaves two lines: this one from the reading of the reply, with the URL, and the
    // export's own line above, with the handle. Both carry the device's code.
    EXPECT_EQ(LogTail::Instance().Count(mark, "Parse responce fail, retcode : 60000, url : "), 1);

    // A plate identification GET the device refuses leaves the device's area untouched.
    Dev().AddOverride("GET", kPlateIdentify, devsim::Override::Body(devsim::Envelope(60000, "")));
    // The area as the device holds it before the call. The refused GET is the first of the three
    // requests, so this document must come back unchanged.
    const std::string strBefore = devsim::park::Document(Dev(), kDetectArea);
    AreaInfo stArea = Area(0, 0, 10, 0, 10, 10, 0, 10);
    const int32_t nRefs = DeviceOf(h).RefCount();
    mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_SetRecogArea(h, &stArea), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 60000);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("GetPlateIdentify fail, retcode : 60000, userID : %p", h)), 1);
    EXPECT_EQ(devsim::park::Document(Dev(), kDetectArea), strBefore);
    EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);

    // A refused write-back of the identification settings comes after the new area: the
    // device keeps that area, and the export fails with the device's code.
    Dev().ClearOverrides();
    Dev().AddOverride("PUT", kPlateIdentify, devsim::Override::Body(devsim::Envelope(60000, "")));
    mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_SetRecogArea(h, &stArea), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 60000);
    // The failing step is named in the log. That is how a host can tell this case, where the new
    // area is already in force, from the one above, where nothing was changed.
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("SetPlateIdentify fail, retcode : 60000, userID : %p", h)), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("SetRecogArea end lpUserID:%p", h)), 0);
    // Point 1 of the new area, (10,0), in the keyed form in which the library writes points.
    // Finding it shows that the area was stored and that the failure of the later step does not
    // undo it.
    EXPECT_NE(devsim::park::Document(Dev(), kDetectArea).find(R"("1":{"X":10,"Y":0})"), std::string::npos);
    EXPECT_EQ(DeviceOf(h).RefCount(), nRefs);
}

TEST_F(ParkTest, LedAudioLevelMissingFromTheReplyKeepsTheHostsValue)
{
    // The reply is a success that lacks the level. The export still returns 1 and leaves the
    // host's 31 alone, so a host that wants to notice this has to preset the variable.
    Dev().AddOverride("GET", kLedAudio, devsim::Override::Body(devsim::Envelope(0, R"({"Other":1})")));
    uint32_t dwLevel = 31;
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(h, &dwLevel), 1);
    EXPECT_EQ(dwLevel, 31u);
}

// Texts are sent up to their terminator and never past their array.
TEST_F(ParkTest, LedTextsFillingTheirArraysAreSentWholeAndNoFurther)
{
    std::unique_ptr<LedListCfgs> pCfgs(new LedListCfgs{});
    // All 512 bytes are set, so the array has no terminator and the reader has to stop at the
    // array's size.
    memset(pCfgs->scenes[0].customContext, 'c', sizeof(pCfgs->scenes[0].customContext));   // no terminator
    // If the text were read past its array, a "Z" would turn up after the last "c". The expected
    // body has exactly 512 of them and shows the byte in its proper place, as runType 90.
    pCfgs->scenes[1].runType = 'Z';   // the bytes that follow the full array
    LedVoiceBroadcastInfo stVoice{};
    // The record was zeroed, so the byte after these 127 is the terminator. This text fills its
    // array as far as a terminated text can.
    memset(stVoice.ContentText, 'v', 127);
    ASSERT_EQ(QUELMAR_SetLEDContentInfo(h, pCfgs.get()), 1);
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(h, &stVoice), 1);
    // Waiting for the voice request is enough for both: the queue runs in order and the content
    // request was queued first.
    ASSERT_TRUE(Dev().WaitFor("PUT", kLedVoice, 1, 5000));
    EXPECT_EQ(Dev().Requests("PUT", kLedContent).at(0).body,
              R"({"msgType":0,"showTime":0,"scenseType":0,"voiceLevel":0,"scenseNum":4,"scenseInfoList":[)"
              R"({"runType":0,"isBroadcast":0,"colorType":0,"customContext":")" +
                  std::string(512, 'c') +
                  R"("},{"runType":90,"isBroadcast":0,"colorType":0,"customContext":""},)"
                  R"({"runType":0,"isBroadcast":0,"colorType":0,"customContext":""},)"
                  R"({"runType":0,"isBroadcast":0,"colorType":0,"customContext":""}]})");
    EXPECT_EQ(Dev().Requests("PUT", kLedVoice).at(0).body,
              R"({"voiceLevel":0,"ContentText":")" + std::string(127, 'v') + R"("})");
}

// Holds the park API thread on a slow request of another device, so that what the test
// queues next waits behind it.
struct BusyQueue {
    // This Lane has a login of its own, so the delay affects no device under test. It is destroyed
    // with the struct, which logs the device out.
    Lane slow;
    explicit BusyQueue(int nMs)
    {
        // Must be in place before the request is queued, because the thread may pick the request
        // up at once.
        slow.dev.AddOverride("PUT", kLedVoice, devsim::Override::Delay(nMs));
        LedVoiceBroadcastInfo stVoice = Voice(1, "hold");
        QUELMAR_SetLEDVoiceBroadcast(slow.lpUserID, &stVoice);
        slow.dev.WaitFor("PUT", kLedVoice, 1, 5000);   // the thread is inside the slow request now
    }
};

TEST_F(ParkTest, LedRequestsRunFirstInFirstOutAcrossDevices)
{
    Lane other;
    ASSERT_NE(other.lpUserID, nullptr);
    // The delay applies to each voice request on this device, so the two of them occupy the thread
    // for about 600 ms before the other device's content request gets its turn.
    Dev().AddOverride("PUT", kLedVoice, devsim::Override::Delay(300));
    LedVoiceBroadcastInfo stFirst = Voice(1, "first");
    LedVoiceBroadcastInfo stSecond = Voice(2, "second");
    LedListCfgs stContent = Content(1, 5, 3, "Lane");
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(h, &stFirst), 1);
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(h, &stSecond), 1);
    ASSERT_EQ(QUELMAR_SetLEDContentInfo(other.lpUserID, &stContent), 1);

    // The content request is the last in the queue, so once it has arrived both voice requests
    // have arrived too.
    ASSERT_TRUE(other.dev.WaitFor("PUT", kLedContent, 1, 5000));
    std::vector<devsim::Request> voices = Dev().Requests("PUT", kLedVoice);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].body, R"({"voiceLevel":1,"ContentText":"first"})");
    EXPECT_EQ(voices[1].body, R"({"voiceLevel":2,"ContentText":"second"})");
    const devsim::Request content = other.dev.Requests("PUT", kLedContent).at(0);
    EXPECT_EQ(content.body, kContentBody);
    // One after the other: each starts only once the one before it was answered.
    EXPECT_GE(voices[1].time - voices[0].time, std::chrono::milliseconds(290));
    // The other device has no delay of its own. Its request is late because a single thread serves
    // all devices, so a slow device holds up the others. The checks allow 290 ms and not 300 to
    // leave room for timer rounding.
    EXPECT_GE(content.time - voices[1].time, std::chrono::milliseconds(290));
}

TEST_F(ParkTest, HostChangingItsRecordAfterTheCallDoesNotChangeWhatIsSent)
{
    // Gives the test 400 ms in which its requests stay queued. Without that, they might be sent
    // before the records are changed, and the test would pass without proving anything.
    BusyQueue busy(400);
    std::unique_ptr<LedListCfgs> pCfgs(new LedListCfgs(Content(1, 5, 3, "Lane")));
    std::unique_ptr<LedVoiceBroadcastInfo> pVoice(new LedVoiceBroadcastInfo(Voice(3, "Welcome")));
    ASSERT_EQ(QUELMAR_SetLEDContentInfo(h, pCfgs.get()), 1);
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(h, pVoice.get()), 1);
    // Overwritten first and then freed, so a queue that kept the host's pointer would send wrong
    // bytes or read freed memory. The right body can come only from a copy made during the call.
    memset(pCfgs.get(), 'X', sizeof(LedListCfgs));
    pCfgs.reset();
    pVoice->voiceLevel = 99;
    snprintf(pVoice->ContentText, sizeof(pVoice->ContentText), "changed");
    pVoice.reset();
    // Confirms that the thread was still held while the records changed. If this fails, the
    // comparisons below say nothing about copying.
    EXPECT_EQ(ParkRequests(Dev()).size(), 0u);   // nothing went out before the change

    ASSERT_TRUE(Dev().WaitFor("PUT", kLedVoice, 1, 5000));
    EXPECT_EQ(Dev().Requests("PUT", kLedContent).at(0).body, kContentBody);
    EXPECT_EQ(Dev().Requests("PUT", kLedVoice).at(0).body, R"({"voiceLevel":3,"ContentText":"Welcome"})");
}

// A device logs out while the park API thread is inside another device's slow request.
// The queue holds handles, which are addresses: a device logged in after a logout is
// often given the address of the one that went. So the requests of the device that went
// are dropped as it goes (one line each), not later: none reaches it, none reaches the
// newcomer, and the device that stays is still served.
TEST_F(ParkTest, LogoutDropsThatDevicesQueuedLedRequestsAsItGoes)
{
    auto pLeaving = std::make_unique<Lane>();
    ASSERT_NE(pLeaving->lpUserID, nullptr);
    // Kept as a bare value for the log text and the comparison with the newcomer's address. Once
    // the logout has succeeded it must not be used as a device.
    void *lpLeaving = pLeaving->lpUserID;
    // Two seconds is long enough for the logout and the checks of the queue below to finish while
    // the thread is still inside the slow request.
    BusyQueue busy(2000);
    LedVoiceBroadcastInfo stVoice = Voice(1, "bye");
    LedListCfgs stContent = Content(1, 5, 3, "Lane");
    // Two requests of the leaving device go in ahead of one of the staying device, so the removal
    // has to pick entries by handle and leave the one behind them in place.
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(lpLeaving, &stVoice), 1);
    ASSERT_EQ(QUELMAR_SetLEDContentInfo(lpLeaving, &stContent), 1);
    ASSERT_EQ(QUELMAR_SetLEDVoiceBroadcast(h, &stVoice), 1);   // a device that stays
    auto mark = LogTail::Instance().Mark();
    ASSERT_EQ(QUELMAR_Logout(lpLeaving), 1);
    // The Lane object lives on so that its device can be asked later what it received. Clearing
    // the handle stops its destructor from logging out a second time.
    pLeaving->lpUserID = nullptr;

    // The park API thread is still inside the slow request: only the staying device's
    // request is left in the queue. (A keep-alive in flight may hold the object a moment.)
    const std::string strDropped = Format("ParkApiCallBackEx_PF failed ,lpUserID:%p find pDevice is null.", lpLeaving);
    // Polls for about one second at most, which still ends inside the two seconds of the slow
    // request. The lines can therefore not come from the thread reaching those entries in turn.
    for (int i = 0; i < 50 && LogTail::Instance().Count(mark, strDropped) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(LogTail::Instance().Count(mark, strDropped), 2);
    // The request being run is no longer counted, so the one entry left is the staying device's
    // voice request.
    EXPECT_EQ(ns_Marobi::startParkApiThread()->queuedCount(), 1u);
    EXPECT_EQ(Dev().Count("PUT", kLedVoice), 0u);

    // Logged in while the slow request may still be running, so that it could be given the freed
    // address before the thread moves on. The test cannot force that. It has to pass either way,
    // and the message below tells which case occurred.
    Lane next;
    ASSERT_NE(next.lpUserID, nullptr);
    ASSERT_TRUE(Dev().WaitFor("PUT", kLedVoice, 1, 5000));
    // The staying device's request was behind the dropped ones, so by now the thread has passed
    // their places. The short wait gives a request sent in error time to arrive before the counts
    // are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(next.dev.Count("PUT", kLedVoice) + next.dev.Count("PUT", kLedContent), 0u)
        << (next.lpUserID == lpLeaving ? "same address" : "another address");
    EXPECT_EQ(pLeaving->dev.Count("PUT", kLedVoice) + pLeaving->dev.Count("PUT", kLedContent), 0u);
    // Still two: the thread found nothing left of the departed device and logged no further line
    // for it.
    EXPECT_EQ(LogTail::Instance().Count(mark, strDropped), 2);
}

// A device that drops the request: the export has returned 1 before, and the thread only
// logs the request's failure with its type and code.
TEST_F(ParkTest, LedRequestTheDeviceDropsIsOnlyLogged)
{
    // The device takes the request and closes the connection without an answer, so the failure is
    // one of transport and not a code from the device.
    Dev().AddOverride("PUT", kLedContent, devsim::Override::Close());
    LedListCfgs stContent{};
    auto mark = LogTail::Instance().Mark();
    ASSERT_EQ(QUELMAR_SetLEDContentInfo(h, &stContent), 1);
    ASSERT_TRUE(Dev().WaitFor("PUT", kLedContent, 1, 5000));
    const std::string strLine = "ParkApiCallBackEx_PF failed, udwApiType: 1, retcode: ";
    // The device has seen the request, but the thread still has to notice the closed connection
    // and write its lines, so the log is polled for about a second.
    for (int i = 0; i < 50 && LogTail::Instance().Count(mark, strLine) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(LogTail::Instance().Count(mark, strLine), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "setLEDContentInfo Put"), 1);
    // The failure is logged at two levels, by the PUT itself and by the queue with type 1 for LED
    // content. The code after "retcode: " is left out of the match, so the test does not depend on
    // how the lost connection is numbered.
    EXPECT_EQ(LogTail::Instance().Count(mark, "HTTP PUT setLEDContentInfo fail, retcode: "), 1);
}

} // namespace
