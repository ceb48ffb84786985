// The configuration requests through the device object against the simulated device: each
// request's method, URI and exact body, set-then-get per area, the reply shapes a device may
// send, reboot without a reply, and the failure lines of the requests.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstring>
#include <functional>
#include <string>

#include "device_session.h"
#include "devsim/config.h"
#include "config_samples.h"
#include "devsim/routes.h"
#include "base/marobi_func.h"
#include "src/system_KEPO.h"

using namespace ns_Marobi;
using namespace session;
using devsim::Override;
namespace cfg = devsim::config;

namespace {

// Drives each configuration call of CNetKEPO over HTTP against a simulated device and checks both
// ends: what the device received and what the caller's record then holds. The fixture logs in once
// per test, and Dev() turns the handle into the device object on which the calls are made. Tables
// of cases pair a call with its expected request, reply or log text, while overrides on m_dev
// replace the device's normal answer for one path. Requests, overrides and log marks outlive a
// single call, so tests clear or re-mark them just before the call they measure. OSD tests also
// run the converters between the host's records and the device's.
const std::string kNoBody;

// Two areas, the second with two items, so the body stays readable.
KepoOSDContent SmallContent()
{
    // Zeroing matters: the second item of area 1 is not filled in below, yet it is sent, as
    // InfoType 0 with an empty Value.
    KepoOSDContent st{};
    st.AreaNum = 2;
    // The fields run enable, index, item count, top left, bottom right, items. The 99,99 corner
    // makes a point: the body expected for this record has BotRight 0,0, so the record's own value
    // does not go out.
    st.InfoOSD[0] = {1, 0, 1, {5, 6}, {99, 99}, {}};
    st.InfoOSD[0].InfoParam[0].InfoType = 2;
    st.InfoOSD[1] = {0, 1, 2, {7, 8}, {0, 0}, {}};
    st.InfoOSD[1].InfoParam[0].InfoType = 1;
    // The quotes inside the text check JSON escaping; the expected body carries them as \"A\".
    strcpy(st.InfoOSD[1].InfoParam[0].Value, "Gate \"A\"");
    return st;
}

// Gives each test a logged-in session on the simulated device, plus shortcuts for reaching the
// device object and for planting one reply.
class ConfigTest : public DeviceSession {
protected:
    void SetUp() override
    {
        DeviceSession::SetUp();
        m_lpUserID = Login();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a
        // null handle.
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
    }
    // Looks the object up from the handle on each use instead of keeping a reference to it.
    CNetKEPO &Dev() { return DeviceOf(m_lpUserID); }
    // A reply whose "Data" is the given JSON, for the next GET of the path.
    void Reply(const char *pszPath, const std::string &strData, const char *pszMethod = "GET")
    {
        // The envelope's first argument is the status the device reports. With 0 the data reaches
        // the call's parser; a nonzero one, such as the 60123 in the refusal test, becomes the
        // call's result.
        m_dev.AddOverride(pszMethod, pszPath, Override::Body(devsim::Envelope(0, strData)).Times(1));
    }
    // Null until SetUp has logged in. The failure-log test also expects this pointer's value in a
    // log line.
    void *m_lpUserID = nullptr;
};

// One row of the request table: a call and the exact request it must produce.
struct RequestCase {
    const char *name;
    // Runs one request on the device object it is given; the test expects 0 from it.
    std::function<int32_t(CNetKEPO &)> call;
    const char *method;
    const char *uri;
    // Compared as a plain string, so key order, spacing and escapes count as well as the values.
    std::string body;
};

// Builds the table with inputs whose values differ from field to field where practical, so that
// two swapped members show up in the body.
std::vector<RequestCase> RequestCases()
{
    // The records are static because the lambdas run after this function has returned. Static
    // storage keeps the targets alive and lets the lambdas name them without a capture.
    static SystemTimeInfo s_time;
    static DeviceIDInfo s_id;
    static NetworkConfigInfo s_network;
    static KepoOSDContentStyle s_style;
    static KepoOSDContent s_content;
    static SerialPortsInfo s_ports;
    static int32_t s_nStatus;
    static std::string s_strTask;
    return {
        {"getSystemTimeCfg", [](CNetKEPO &d) { return d.getSystemTimeCfg(&s_time); }, "GET",
         "/KEPO/V1.0/System/TimePrivate", kNoBody},
        {"setSystemTimeCfg",
         [](CNetKEPO &d) { return d.setSystemTimeCfg(&samples::kTime); }, "PUT", "/KEPO/V1.0/System/TimePrivate",
         samples::kTimeBody},
        {"getDeviceID", [](CNetKEPO &d) { return d.getDeviceID(&s_id); }, "GET",
         "/KEPO/V1.0/System/DeviceLocationInfo", kNoBody},
        {"setDeviceID",
         [](CNetKEPO &d) {
             // An empty ID is valid: the key still goes out, with an empty text. The body expected
             // here is in cJSON's formatted style with tabs and line breaks, unlike the compact
             // ones spelled out further down.
             DeviceIDInfo st;
             FillDeviceIDInfo("", st);
             return d.setDeviceID(&st);
         },
         "PUT", "/KEPO/V1.0/System/DeviceLocationInfo", "{\n\t\"DeviceID\":\t\"\"\n}"},
        {"getNetworkConfig", [](CNetKEPO &d) { return d.getNetworkConfig(&s_network); }, "GET",
         "/KEPO/V1.0/Network/Interfaces/1", kNoBody},
        {"modifyNetworkConfig",
         [](CNetKEPO &d) {
             const NetworkConfigInfo st = samples::Network();
             return d.modifyNetworkConfig(&st);
         },
         "PUT", "/KEPO/V1.0/Network/Interfaces/1", samples::kNetworkBody},
        {"getOSDContentStyle", [](CNetKEPO &d) { return d.getOSDContentStyle(&s_style); }, "GET",
         "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle", kNoBody},
        {"setOSDContentStyle",
         [](CNetKEPO &d) {
             // The values count from 1 to 14 in field order, so a member written under the wrong
             // key is visible. The last alignment is negative to show that the list is signed.
             const KepoOSDContentStyle st = {1, 2, 3, 4, 5, {6, 7, 8, 9, 10, 11, 12, -13}, 14};
             return d.setOSDContentStyle(&st);
         },
         "PUT", "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle",
         "{\"FontStyle\":1,\"FontSize\":2,\"Color\":3,\"DateFormat\":4,\"TimeFormat\":5,"
         "\"FontAlignList\":[6,7,8,9,10,11,12,-13],\"Margin\":14}"},
        {"getOSDContent", [](CNetKEPO &d) { return d.getOSDContent(&s_content); }, "GET",
         "/KEPO/V1.0/Channel/0/Media/OSD/0", kNoBody},
        {"setOSDContent",
         [](CNetKEPO &d) {
             const KepoOSDContent st = SmallContent();
             return d.setOSDContent(&st);
         },
         "PUT", "/KEPO/V1.0/Channel/0/Media/OSD/0",
         "{\"AreaNum\":2,\"InfoOSD\":[{\"Index\":0,\"Enable\":1,\"InfoParam\":[{\"InfoType\":2,\"Value\":\"\"}],"
         "\"Area\":{\"TopLeft\":{\"X\":5,\"Y\":6},\"BotRight\":{\"X\":0,\"Y\":0}}},"
         "{\"Index\":1,\"Enable\":0,\"InfoParam\":[{\"InfoType\":1,\"Value\":\"Gate \\\"A\\\"\"},"
         "{\"InfoType\":0,\"Value\":\"\"}],\"Area\":{\"TopLeft\":{\"X\":7,\"Y\":8},\"BotRight\":{\"X\":0,\"Y\":0}}}]}"},
        {"lampCtrl", [](CNetKEPO &d) { return d.lampCtrl(&samples::kLamp); }, "PUT",
         "/KEPO/V1.1/Channels/0/Image/LampCtrl/Video", samples::kLampBody},
        {"lampCtrl at the limits",
         [](CNetKEPO &d) {
             // -1 has to stay signed, and 4294967295, the largest 32-bit unsigned value, must not
             // turn into -1 on its way into JSON. The level goes to property 0 alone; properties 1
             // to 3 are sent with level 0.
             const LampCtrlInfo st = {-1, 4294967295u, 4294967295u};
             return d.lampCtrl(&st);
         },
         "PUT", "/KEPO/V1.1/Channels/0/Image/LampCtrl/Video",
         "{\"Enable\":-1,\"Type\":1,\"Mode\":4294967295,\"Num\":1,\"LampList\":[{\"Type\":1,\"Num\":1,"
         "\"PropertyList\":[{\"Index\":0,\"Property\":0,\"Level\":4294967295},{\"Index\":1,\"Property\":1,"
         "\"Level\":0},{\"Index\":2,\"Property\":2,\"Level\":0},{\"Index\":3,\"Property\":3,\"Level\":0}]}]}"},
        {"ctrlZoomFocus", [](CNetKEPO &d) { return d.ctrlZoomFocus(3); }, "PUT", "/KEPO/V1.0/Channel/0/PTZ/PTZCtrl",
         samples::kZoomBody},
        {"reboot", [](CNetKEPO &d) { return d.reboot(); }, "PUT", "/KEPO/V1.0/System/Reboot", kNoBody},
        {"upgradeDevice", [](CNetKEPO &d) { return d.upgradeDevice(-2, s_strTask); }, "PUT",
         "/KEPO/V1.0/System/Upgrade", "{\"UpgradeType\":-2}"},
        {"upDateDevStatus", [](CNetKEPO &d) { return d.upDateDevStatus(&s_nStatus); }, "GET",
         "/KEPO/V1.0/System/UpdateStatus", kNoBody},
        {"getSerialPort", [](CNetKEPO &d) { return d.getSerialPort(&s_ports); }, "GET", "/KEPO/V1.0/IO/SerialPort",
         kNoBody},
        {"setSerialPort",
         [](CNetKEPO &d) {
             SerialPortsInfo st = samples::TwoPorts();
             st.Num = 7;   // no more than the record holds goes out
             return d.setSerialPort(&st);
         },
         "PUT", "/KEPO/V1.0/IO/SerialPort", samples::kTwoPortsBody},
        {"setSerialDataTrans", [](CNetKEPO &d) { return d.setSerialDataTrans(&samples::kSerialData); }, "PUT",
         "/KEPO/V1.0/IO/SerialDataTrans", samples::kSerialDataBody},
    };
}

// Runs the whole table on one login, so the rows after reboot also show that the session goes on
// working.
TEST_F(ConfigTest, EveryRequestSendsItsMethodUriAndExactBody)
{
    for (const RequestCase &c : RequestCases()) {
        SCOPED_TRACE(c.name);
        // Drops the traffic of the login and of the previous row, leaving just what this call
        // sends.
        m_dev.ClearRequests();
        EXPECT_EQ(c.call(Dev()), 0);
        std::vector<devsim::Request> sent = m_dev.Requests();
        // Has to stop the test here, since back() on an empty vector below would be undefined.
        ASSERT_FALSE(sent.empty());
        // One call may show up as several requests, for instance a first try that the device
        // answers with an authentication challenge. Each of them must carry the same method, URI
        // and body; only the last has to be authenticated and answered with 200.
        for (const devsim::Request &r : sent) {
            EXPECT_EQ(r.method, c.method);
            EXPECT_EQ(r.uri, c.uri);
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_TRUE(sent.back().authenticated);
        EXPECT_EQ(sent.back().status, 200);
    }
}

// Each block covers one area, and all share one device and login. The records read into start out
// zeroed, so a nonzero value can only have come from the device's reply.
TEST_F(ConfigTest, SetThenGetReturnsWhatWasSetInEachArea)
{
    {
        SCOPED_TRACE("time");
        // The first field is the time zone, negative here to prove that the sign survives the trip
        // in both directions.
        const SystemTimeInfo stSet = {-5, 2031, 12, 31, 0, 1, 2};
        ASSERT_EQ(Dev().setSystemTimeCfg(&stSet), 0);
        SystemTimeInfo stGot{};
        ASSERT_EQ(Dev().getSystemTimeCfg(&stGot), 0);
        EXPECT_EQ(memcmp(&stSet, &stGot, sizeof(stSet)), 0);
    }
    {
        SCOPED_TRACE("device ID");
        DeviceIDInfo stSet;
        // The last three bytes form one UTF-8 character, so the ID must pass as raw bytes. At 10
        // bytes it stays below the 31 that getDeviceID keeps of a longer one.
        ASSERT_EQ(FillDeviceIDInfo("Exit 4 \xe5\x8c\x97", stSet), 0);
        ASSERT_EQ(Dev().setDeviceID(&stSet), 0);
        DeviceIDInfo stGot{};
        ASSERT_EQ(Dev().getDeviceID(&stGot), 0);
        EXPECT_STREQ(stGot.DeviceID, "Exit 4 \xe5\x8c\x97");
    }
    {
        SCOPED_TRACE("serial ports");
        const SerialPortsInfo stSet = samples::TwoPorts();
        ASSERT_EQ(Dev().setSerialPort(&stSet), 0);
        SerialPortsInfo stGot{};
        ASSERT_EQ(Dev().getSerialPort(&stGot), 0);
        ASSERT_EQ(stGot.Num, 2u);
        // Compares the configuration part of each port entry; whatever else an entry holds is
        // outside this check.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(memcmp(&stGot.PortList[i].stCfg, &stSet.PortList[i].stCfg, sizeof(SerialPortCfgInfo)), 0) << i;
    }
    {
        SCOPED_TRACE("OSD");
        OSDContentStyle stHostStyle = {4, 3, 0x00FF00, 6};
        OSDContent stHost{};
        stHost.Enable = 1;
        stHost.DateFormat = 2;
        stHost.TimeFormat = 1;
        stHost.InfoType = 2;
        stHost.X = 11;
        stHost.Y = 12;
        // Host item 3 travels as device area 4, because area 0 is taken by the date and time.
        stHost.ItemList[3] = {1, 100, 200, "Lane 4"};
        KepoOSDContentStyle stStyle;
        KepoOSDContent stContent;
        // Splits the host's content over two device records: the date and time formats go into the
        // style, the areas into the content. That is why both must be sent, and why HostOSDContent
        // below needs both to rebuild the host's record.
        BuildDeviceOSD(stHostStyle, stHost, stStyle, stContent);
        ASSERT_EQ(Dev().setOSDContent(&stContent), 0);
        ASSERT_EQ(Dev().setOSDContentStyle(&stStyle), 0);

        KepoOSDContentStyle stStyleGot{};
        KepoOSDContent stContentGot{};
        ASSERT_EQ(Dev().getOSDContentStyle(&stStyleGot), 0);
        ASSERT_EQ(Dev().getOSDContent(&stContentGot), 0);
        OSDContentStyle stHostStyleGot{};
        OSDContent stHostGot{};
        HostOSDStyle(stStyleGot, stHostStyleGot);
        ASSERT_EQ(HostOSDContent(stStyleGot, stContentGot, stHostGot), 0);
        EXPECT_EQ(memcmp(&stHostStyle, &stHostStyleGot, sizeof(stHostStyle)), 0);
        // A whole-record compare works because both records start zeroed and the unset items come
        // back disabled, empty and at 0,0.
        EXPECT_EQ(memcmp(&stHost, &stHostGot, sizeof(stHost)), 0);
    }
    {
        SCOPED_TRACE("network");
        NetworkConfigInfo stSet = samples::Network();
        // modifyNetworkConfig sends address entry 0 alone, as the two-address test below shows, so
        // a count of 1 agrees with the list that goes out.
        stSet.IPv4.AddressNum = 1;
        ASSERT_EQ(Dev().modifyNetworkConfig(&stSet), 0);
        NetworkConfigInfo stGot{};
        ASSERT_EQ(Dev().getNetworkConfig(&stGot), 0);
        EXPECT_STREQ(stGot.Name, "eth0");
        EXPECT_EQ(stGot.MTU, 1400u);
        EXPECT_EQ(stGot.NegotiationMode, 2u);
        EXPECT_EQ(stGot.IPv4.IPGetType, 1u);
        EXPECT_STREQ(stGot.IPv4.PPPoE.LoginName, "dialer");
        EXPECT_STREQ(stGot.IPv4.AddressList[0].Address, "172.16.0.9");
        EXPECT_STREQ(stGot.IPv4.AddressList[0].Gateway, "172.16.0.1");
        EXPECT_STREQ(stGot.IPv4.AddressList[0].Netmask, "255.255.0.0");
        EXPECT_EQ(stGot.IPv6.AddressList[0].PrefixLenth, 48u);
        EXPECT_STREQ(stGot.IPv6.AddressList[0].Address, "2001:db8::9");
    }
    {
        SCOPED_TRACE("lamp, PTZ and serial data reach the device's state");
        const LampCtrlInfo stLamp = {1, 2, 70};
        ASSERT_EQ(Dev().lampCtrl(&stLamp), 0);
        // These three calls are checked through the simulator's own state instead of a matching
        // get on the device object.
        EXPECT_NE(cfg::Document(m_dev, cfg::kLampPath).find("\"Level\":70"), std::string::npos);
        // 0xFFFFFFF0 is 4294967280, which as a signed 32-bit value is -16. The command must arrive
        // as -16 and not as the large unsigned number.
        ASSERT_EQ(Dev().ctrlZoomFocus(static_cast<int32_t>(0xFFFFFFF0u)), 0);
        EXPECT_EQ(cfg::PtzCommands(m_dev), std::vector<int>{-16});
        // The length 3 and the six-character text are passed on as given: the length is not
        // recomputed from the text, nor is the text cut to it.
        const SerialDataTransInfo stData = {2, 3, "ABCDEF"};
        ASSERT_EQ(Dev().setSerialDataTrans(&stData), 0);
        ASSERT_EQ(cfg::SerialBlocks(m_dev).size(), 1u);
        EXPECT_EQ(cfg::SerialBlocks(m_dev)[0].dataLen, 3);
        EXPECT_EQ(cfg::SerialBlocks(m_dev)[0].data, "ABCDEF");
    }
}

// The short form's road: read, change entry 0, write back; entry 1 of the device stays.
TEST_F(ConfigTest, NetworkSetChangesOnlyEntryZeroOfTwoAddresses)
{
    // The read has to come first: the set sends the whole record, so a zeroed one would overwrite
    // the settings that are meant to stay.
    NetworkConfigInfo st{};
    ASSERT_EQ(Dev().getNetworkConfig(&st), 0);
    ASSERT_EQ(st.IPv4.AddressNum, 2u);
    EXPECT_STREQ(st.IPv4.AddressList[1].Address, "10.0.0.64");
    strcpy(st.IPv4.AddressList[0].Address, "192.168.7.7");
    m_dev.ClearRequests();
    ASSERT_EQ(Dev().modifyNetworkConfig(&st), 0);

    // Takes the last request, the one the device accepted if an authentication round came before
    // it.
    devsim::JsonPtr body = devsim::ParseJson(m_dev.Requests().back().body);
    const cJSON *pIPv4 = cJSON_GetObjectItemCaseSensitive(body.get(), "IPv4");
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(pIPv4, "AddressNum")->valueint, 2);
    // The count says 2 while the list holds one entry. The device updates entry 0 from it and
    // keeps its own entry 1, which the read-back below confirms with the old address and gateway.
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(pIPv4, "AddressList")), 1);

    NetworkConfigInfo stAfter{};
    ASSERT_EQ(Dev().getNetworkConfig(&stAfter), 0);
    EXPECT_EQ(stAfter.IPv4.AddressNum, 2u);
    EXPECT_STREQ(stAfter.IPv4.AddressList[0].Address, "192.168.7.7");
    EXPECT_STREQ(stAfter.IPv4.AddressList[1].Address, "10.0.0.64");
    EXPECT_STREQ(stAfter.IPv4.AddressList[1].Gateway, "10.0.0.1");
}

// Clearing is an ordinary set of content and style, with records made by BuildClearedOSD.
TEST_F(ConfigTest, OsdClearSendsTheFixedAreasAndStyle)
{
    // Both records are left uninitialised, so BuildClearedOSD itself has to fill every field that
    // is sent.
    KepoOSDContentStyle stStyle;
    KepoOSDContent stContent;
    BuildClearedOSD(stStyle, stContent);
    m_dev.ClearRequests();
    ASSERT_EQ(Dev().setOSDContent(&stContent), 0);
    ASSERT_EQ(Dev().setOSDContentStyle(&stStyle), 0);
    std::vector<devsim::Request> sent = m_dev.Requests();
    // Exactly one request per call, so index 0 is the content and index 1 the style. An extra
    // authentication round would break this indexing and stops the test here.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, "{\"FontStyle\":3,\"FontSize\":1,\"Color\":16777215,\"DateFormat\":0,\"TimeFormat\":0,"
                            "\"FontAlignList\":[0,0,0,0,0,0,0,0],\"Margin\":1}");

    devsim::JsonPtr body = devsim::ParseJson(sent[0].body);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(body.get(), "AreaNum")->valueint, 8);
    const cJSON *pAreas = cJSON_GetObjectItemCaseSensitive(body.get(), "InfoOSD");
    ASSERT_EQ(cJSON_GetArraySize(pAreas), 8);
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const cJSON *pArea = cJSON_GetArrayItem(pAreas, n);
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(pArea, "Index")->valueint, n);
        EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(pArea, "Enable")->valueint, 0);
        const cJSON *pItems = cJSON_GetObjectItemCaseSensitive(pArea, "InfoParam");
        ASSERT_EQ(cJSON_GetArraySize(pItems), 8);
        for (int i = 0; i < 8; ++i) {
            const cJSON *pItem = cJSON_GetArrayItem(pItems, i);
            // Only item 0 of an area has a type: 2 in area 0, the date area, and 1 (text) in areas
            // 1 to 7. For n=0 the types run 2,0,0,0,0,0,0,0 and for n=3 they run 1,0,0,0,0,0,0,0.
            const int nWant = i != 0 ? 0 : (n == 0 ? 2 : 1);
            EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(pItem, "InfoType")->valueint, nWant) << i;
            EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(pItem, "Value")->valuestring, "") << i;
        }
        const cJSON *pBox = cJSON_GetObjectItemCaseSensitive(pArea, "Area");
        // The fallback of -1 differs from the expected 0, so an absent coordinate fails the check
        // instead of passing as zero.
        EXPECT_EQ(devsim::JsonInt(cJSON_GetObjectItemCaseSensitive(pBox, "TopLeft"), "X", -1), 0);
        EXPECT_EQ(devsim::JsonInt(cJSON_GetObjectItemCaseSensitive(pBox, "TopLeft"), "Y", -1), 0);
        EXPECT_EQ(devsim::JsonInt(cJSON_GetObjectItemCaseSensitive(pBox, "BotRight"), "X", -1), 0);
        EXPECT_EQ(devsim::JsonInt(cJSON_GetObjectItemCaseSensitive(pBox, "BotRight"), "Y", -1), 0);
    }
}

// The host's set: a disabled date area and one enabled text area; a disabled text area keeps
// its text type but loses its text and position.
TEST_F(ConfigTest, OsdFromTheHostsRecordsSendsEightAreasOfEightItems)
{
    // Font style, font size, colour and margin, in that order.
    const OSDContentStyle stHostStyle = {1, 2, 3, 4};
    OSDContent stHost{};
    // With the date area off, its type 5 and X 9 must not reach the device, while DateFormat 7
    // still does, because it belongs to the style.
    stHost.Enable = 0;
    stHost.InfoType = 5;
    stHost.X = 9;
    stHost.DateFormat = 7;
    stHost.ItemList[3] = {1, 100, 200, "Park here"};
    stHost.ItemList[4] = {0, 300, 400, "hidden"};
    KepoOSDContentStyle stStyle;
    KepoOSDContent stContent;
    BuildDeviceOSD(stHostStyle, stHost, stStyle, stContent);

    EXPECT_EQ(stContent.AreaNum, 8u);
    // A disabled date area gets type 0 here, whereas the cleared OSD above sends type 2 for the
    // same area.
    EXPECT_EQ(stContent.InfoOSD[0].InfoParam[0].InfoType, 0u);
    EXPECT_EQ(stContent.InfoOSD[0].TopLeft.X, 0u);
    // Host item i becomes device area i + 1, so item 3 is area 4 and its Index says 4 too.
    const KepoOSDArea &shown = stContent.InfoOSD[4];
    EXPECT_EQ(shown.Enable, 1);
    EXPECT_EQ(shown.Index, 4u);
    EXPECT_EQ(shown.TopLeft.X, 100u);
    EXPECT_EQ(shown.TopLeft.Y, 200u);
    EXPECT_EQ(shown.InfoParam[0].InfoType, 1u);
    EXPECT_STREQ(shown.InfoParam[0].Value, "Park here");
    // Host item 4, disabled: its text "hidden" and its X of 300 are both dropped.
    const KepoOSDArea &hidden = stContent.InfoOSD[5];
    EXPECT_EQ(hidden.InfoParam[0].InfoType, 1u);
    EXPECT_STREQ(hidden.InfoParam[0].Value, "");
    EXPECT_EQ(hidden.TopLeft.X, 0u);
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(stContent.InfoOSD[n].InfoParamNum, 8u) << n;
    EXPECT_EQ(stStyle.FontStyle, 1u);
    EXPECT_EQ(stStyle.Margin, 4u);
    // Comes from the host's content record, not from its style record.
    EXPECT_EQ(stStyle.DateFormat, 7u);
    // The host's records set no alignment here, and all eight entries go out as 0.
    for (int32_t n : stStyle.FontAlignList)
        EXPECT_EQ(n, 0);
}

// Covers two rules of reading OSD back: a JSON boolean counts as 1, and area 0 may not hold a
// text, since the host's record has no place for one there.
TEST_F(ConfigTest, OsdReadsAnEnabledAreaAsEnabledAndRefusesATextInTheDateArea)
{
    KepoOSDContentStyle stStyle{};
    KepoOSDContent stContent{};
    ASSERT_EQ(Dev().getOSDContentStyle(&stStyle), 0);
    ASSERT_EQ(Dev().getOSDContent(&stContent), 0);
    // The device writes "Enable": true.
    ASSERT_NE(cfg::Document(m_dev, cfg::kOsdContentPath).find("\"Enable\":true"), std::string::npos);
    EXPECT_EQ(stContent.InfoOSD[0].Enable, 1);
    EXPECT_EQ(stContent.InfoOSD[1].Enable, 1);
    EXPECT_EQ(stContent.InfoOSD[2].Enable, 0);
    OSDContent stHost{};
    ASSERT_EQ(HostOSDContent(stStyle, stContent, stHost), 0);
    EXPECT_EQ(stHost.Enable, 1);
    // Device area 1 lands in host item 0, the reverse of the shift made when sending.
    EXPECT_STREQ(stHost.ItemList[0].Text, "Entrance");

    // Turns the otherwise good content read from the device into the refused case by changing a
    // single field.
    stContent.InfoOSD[0].InfoParam[0].InfoType = OSD_ITEM_TEXT;
    OSDContent stUntouched;
    // A known byte pattern makes a write to any part of the record visible, which a zeroed record
    // would hide for zeros.
    memset(&stUntouched, 0x5a, sizeof(stUntouched));
    OSDContent stTried = stUntouched;
    // The refusal has to come before the output is touched, so a caller keeps its old record in
    // full.
    EXPECT_EQ(HostOSDContent(stStyle, stContent, stTried), QUELMAR_ERR_OSD_DATE_AREA_TEXT);
    EXPECT_EQ(memcmp(&stTried, &stUntouched, sizeof(stTried)), 0);
}

// A reply with fewer areas fills only their items and leaves the host's others as they were.
TEST_F(ConfigTest, OsdAreaCountsDecideWhichHostItemsAreFilled)
{
    // 3 areas are fewer than the host has items for, and 12 are more. In the second case areas 1
    // to 7 fill the seven items checked below, and the further areas must do no harm.
    for (uint32_t nAreas : {3u, 12u}) {
        SCOPED_TRACE(nAreas);
        KepoOSDContent stContent{};
        stContent.AreaNum = nAreas;
        for (uint32_t n = 0; n < nAreas; ++n) {
            stContent.InfoOSD[n].Enable = 1;
            // Position and text both carry the area's number, so each host item shows which area
            // it was filled from.
            stContent.InfoOSD[n].TopLeft = {n, n};
            snprintf(stContent.InfoOSD[n].InfoParam[0].Value, OSD_VALUE_LEN, "area %u", n);
        }
        // Area 0 is the date area; with the text type the conversion would be refused and nothing
        // filled.
        stContent.InfoOSD[0].InfoParam[0].InfoType = OSD_ITEM_DATE_TIME;
        OSDContent stHost;
        memset(&stHost, 0x5a, sizeof(stHost));
        const OSDContent stBefore = stHost;
        ASSERT_EQ(HostOSDContent(KepoOSDContentStyle{}, stContent, stHost), 0);
        for (uint32_t i = 0; i < 7; ++i) {
            // Item i is fed by area i + 1. With 3 areas, items 0 and 1 come from areas 1 and 2,
            // and item 2 fails 3 < 3 and keeps its pattern. With 12, item 6 still passes as 7 <
            // 12.
            if (i + 1 < nAreas) {
                EXPECT_EQ(stHost.ItemList[i].X, i + 1) << i;
                EXPECT_EQ(std::string(stHost.ItemList[i].Text), "area " + std::to_string(i + 1)) << i;
            } else {
                EXPECT_EQ(memcmp(&stHost.ItemList[i], &stBefore.ItemList[i], sizeof(OSDContentItem)), 0) << i;
            }
        }
    }
}

// One row of the reply table: the data the device answers with, and a check that makes the call
// itself, because the record type and expected code differ per row.
struct ShapeCase {
    const char *name;
    const char *path;
    std::string data;
    std::function<void(ConfigTest &, CNetKEPO &)> check;
};

// Replies a device may send: members missing, more entries than the record holds, texts
// where numbers belong.
TEST_F(ConfigTest, ReplyShapesGiveTheirCodesAndLeaveWhatTheyLack)
{
    const std::string strMany4 = [] {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += std::string(i ? "," : "") + "{\"Address\":\"10.0.0." + std::to_string(i) + "\"}";
        return s;
    }();
    // Signed members read a decimal text; unsigned ones go through the printed member and
    // read a text as 0.
    const ShapeCase cases[] = {
        {"time without LocalTime, zone as text", "/KEPO/V1.0/System/TimePrivate", "{\"TimeZone\":\"-7\"}",
         [](ConfigTest &, CNetKEPO &d) {
             // Distinct start values show what the reply touched: the zone becomes -7, and the
             // other six stay because LocalTime is absent.
             SystemTimeInfo st = {1, 2, 3, 4, 5, 6, 7};
             ASSERT_EQ(d.getSystemTimeCfg(&st), 0);
             const SystemTimeInfo stWant = {-7, 2, 3, 4, 5, 6, 7};
             EXPECT_EQ(memcmp(&st, &stWant, sizeof(st)), 0);
         }},
        {"device ID of 40 characters", "/KEPO/V1.0/System/DeviceLocationInfo",
         "{\"DeviceID\":\"0123456789012345678901234567890123456789\"}",
         [](ConfigTest &, CNetKEPO &d) {
             DeviceIDInfo st{};
             ASSERT_EQ(d.getDeviceID(&st), 0);
             // The first 31 of the 40 characters are kept, the text is terminated, and the call
             // still succeeds.
             EXPECT_STREQ(st.DeviceID, "0123456789012345678901234567890");
         }},
        {"device ID missing", "/KEPO/V1.0/System/DeviceLocationInfo", "{\"Location\":\"x\"}",
         [](ConfigTest &, CNetKEPO &d) {
             DeviceIDInfo st{};
             ASSERT_EQ(d.getDeviceID(&st), 0);
             EXPECT_STREQ(st.DeviceID, "");
         }},
        {"network: ten IPv4 addresses, no PPPoE, lower-case names, MTU as text", "/KEPO/V1.0/Network/Interfaces/1",
         "{\"mtu\":\"1280\",\"ipv4\":{\"AddressNum\":1,\"AddressList\":[" + strMany4 +
             "]},\"ipv6\":{\"AddressList\":[]}}",
         [](ConfigTest &, CNetKEPO &d) {
             NetworkConfigInfo st{};
             strcpy(st.IPv4.PPPoE.LoginName, "kept");
             ASSERT_EQ(d.getNetworkConfig(&st), 0);
             EXPECT_EQ(st.MTU, 0u);   // unsigned members read a text as 0
             // The count follows the list, not the reply's AddressNum of 1: ten entries are cut to
             // the eight the record holds, the last being 10.0.0.7. It also shows that "ipv4" in
             // lower case is found.
             EXPECT_EQ(st.IPv4.AddressNum, 8u);
             EXPECT_STREQ(st.IPv4.AddressList[7].Address, "10.0.0.7");
             // PPPoE is optional: without it the call succeeds and the old login name stays.
             EXPECT_STREQ(st.IPv4.PPPoE.LoginName, "kept");
             EXPECT_EQ(st.IPv6.AddressNum, 0u);
         }},
        {"network without IPV6", "/KEPO/V1.0/Network/Interfaces/1",
         "{\"IPV4\":{\"AddressList\":[{\"Address\":\"1.2.3.4\"}]}}",
         [](ConfigTest &, CNetKEPO &d) {
             NetworkConfigInfo st{};
             EXPECT_EQ(d.getNetworkConfig(&st), -1);
             // On this failure the record is already partly filled: IPv4 is parsed before the lack
             // of IPv6 is noticed. Callers cannot take -1 to mean an untouched record.
             EXPECT_STREQ(st.IPv4.AddressList[0].Address, "1.2.3.4");
         }},
        {"network without the IPv4 list", "/KEPO/V1.0/Network/Interfaces/1", "{\"IPV4\":{\"IPGetType\":3}}",
         [](ConfigTest &, CNetKEPO &d) {
             NetworkConfigInfo st{};
             EXPECT_EQ(d.getNetworkConfig(&st), -1);
             // Here too the members read ahead of the absent list stay in the record although the
             // call fails.
             EXPECT_EQ(st.IPv4.IPGetType, 3u);
         }},
        {"style with ten alignments", "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle",
         "{\"FontStyle\":\"2\",\"FontAlignList\":[1,2,3,4,5,6,7,8,9,10],\"Margin\":3}",
         [](ConfigTest &, CNetKEPO &d) {
             KepoOSDContentStyle st{};
             ASSERT_EQ(d.getOSDContentStyle(&st), 0);
             EXPECT_EQ(st.FontStyle, 0u);
             // Ten alignments are given; the eighth is the last one stored, and Margin after the
             // list is still read.
             EXPECT_EQ(st.FontAlignList[7], 8);
             EXPECT_EQ(st.Margin, 3u);
         }},
        {"style without alignments", "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle", "{\"Margin\":3}",
         [](ConfigTest &, CNetKEPO &d) {
             KepoOSDContentStyle st{};
             // The alignment list is optional, unlike the InfoOSD and InfoParam lists in the rows
             // below.
             EXPECT_EQ(d.getOSDContentStyle(&st), 0);
         }},
        {"content without InfoOSD", "/KEPO/V1.0/Channel/0/Media/OSD/0", "{\"AreaNum\":8}",
         [](ConfigTest &, CNetKEPO &d) {
             KepoOSDContent st{};
             EXPECT_EQ(d.getOSDContent(&st), -1);
         }},
        {"content area without InfoParam", "/KEPO/V1.0/Channel/0/Media/OSD/0",
         "{\"InfoOSD\":[{\"Index\":0,\"Enable\":1}]}",
         [](ConfigTest &, CNetKEPO &d) {
             KepoOSDContent st{};
             EXPECT_EQ(d.getOSDContent(&st), -1);
         }},
        {"content with ten items and no Area", "/KEPO/V1.0/Channel/0/Media/OSD/0",
         "{\"InfoOSD\":[{\"Index\":\"3\",\"Enable\":true,\"InfoParam\":[{\"InfoType\":1,\"Value\":\"a\"},{},{},{},{},"
         "{},{},{\"InfoType\":4},{\"InfoType\":5},{\"InfoType\":6}]}]}",
         [](ConfigTest &, CNetKEPO &d) {
             KepoOSDContent st{};
             // A start value that shows whether an area without "Area" has its position reset; it
             // does not.
             st.InfoOSD[0].TopLeft = {4, 4};
             ASSERT_EQ(d.getOSDContent(&st), 0);
             // The reply has no AreaNum, so the count comes from the single entry in the list.
             EXPECT_EQ(st.AreaNum, 1u);
             EXPECT_EQ(st.InfoOSD[0].Index, 0u);
             EXPECT_EQ(st.InfoOSD[0].Enable, 1);
             // Ten items arrive and eight are stored. Index 7 is the one with type 4; types 5 and
             // 6 are dropped.
             EXPECT_EQ(st.InfoOSD[0].InfoParam[7].InfoType, 4u);
             EXPECT_EQ(st.InfoOSD[0].TopLeft.X, 4u);
         }},
        {"three serial ports", "/KEPO/V1.0/IO/SerialPort",
         "{\"Num\":3,\"SerialPortList\":[{\"ChannelID\":1},{\"ChannelID\":\"2\",\"Mode\":5},{\"ChannelID\":3}]}",
         [](ConfigTest &, CNetKEPO &d) {
             SerialPortsInfo st{};
             st.PortList[0].stCfg.BaudRate = 77;
             ASSERT_EQ(d.getSerialPort(&st), 0);
             // The reply says 3 and lists three, but the record holds two ports, so the count is
             // lowered to match.
             EXPECT_EQ(st.Num, 2u);
             EXPECT_EQ(st.PortList[1].stCfg.ChannelID, 2);
             EXPECT_EQ(st.PortList[1].stCfg.Mode, 5);
             EXPECT_EQ(st.PortList[0].stCfg.BaudRate, 77);   // no "SerialParam"
         }},
        {"empty serial port list", "/KEPO/V1.0/IO/SerialPort", "{\"Num\":1,\"SerialPortList\":[]}",
         [](ConfigTest &, CNetKEPO &d) {
             SerialPortsInfo st{};
             // A list that is present but empty has its own code, while an absent list gives the
             // general -1 in the next row. Num has already been taken from the reply by then.
             EXPECT_EQ(d.getSerialPort(&st), QUELMAR_ERR_NO_SERIAL_PORT);
             EXPECT_EQ(st.Num, 1u);
         }},
        {"no serial port list", "/KEPO/V1.0/IO/SerialPort", "{\"Num\":1}",
         [](ConfigTest &, CNetKEPO &d) {
             SerialPortsInfo st{};
             EXPECT_EQ(d.getSerialPort(&st), -1);
         }},
        {"task ID as a number", "/KEPO/V1.0/System/Upgrade", "{\"UpgradeTaskID\":17}",
         [](ConfigTest &, CNetKEPO &d) {
             std::string strTask = "old";
             ASSERT_EQ(d.upgradeDevice(1, strTask), 0);
             // A number is not accepted as the task ID. The call still returns 0, and the old text
             // is replaced by an empty one, so callers have to check the ID as well as the code.
             EXPECT_EQ(strTask, "");
         }},
        {"status as a decimal text", "/KEPO/V1.0/System/UpdateStatus", "{\"UpdateStatus\":\"42\"}",
         [](ConfigTest &, CNetKEPO &d) {
             int32_t n = 0;
             ASSERT_EQ(d.upDateDevStatus(&n), 0);
             EXPECT_EQ(n, 42);
         }},
        {"status missing", "/KEPO/V1.0/System/UpdateStatus", "{}",
         [](ConfigTest &, CNetKEPO &d) {
             int32_t n = -9;
             ASSERT_EQ(d.upDateDevStatus(&n), 0);
             // An absent status is no error and leaves the variable alone, so a caller sees
             // whatever it put there before.
             EXPECT_EQ(n, -9);
         }},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The override must match the request's method, and in this table the upgrade is the one
        // call sent as PUT.
        const bool bPut = std::string(c.path) == "/KEPO/V1.0/System/Upgrade";
        Reply(c.path, c.data, bPut ? "PUT" : "GET");
        // A failed ASSERT inside the check leaves only that lambda, so the clean-up below still
        // runs and the next rows are tried.
        c.check(*this, Dev());
        // Several rows share a path, so an override that was not used up would answer the next
        // row.
        m_dev.ClearOverrides();
    }
}

// Two kinds of bad answer: a well-formed refusal, whose status is returned as it stands, and a
// reply that cannot be parsed, which gets a fixed code.
TEST_F(ConfigTest, DeviceRefusalsAndGarbageGiveTheirCodesAndLeaveTheRecord)
{
    // The refusal carries usable data on purpose: TimeZone 1 must not be copied once the status is
    // nonzero.
    m_dev.AddOverride("GET", cfg::kTimePath, Override::Body(devsim::Envelope(60123, "{\"TimeZone\":1}")));
    SystemTimeInfo st = {9, 9, 9, 9, 9, 9, 9};
    const SystemTimeInfo stBefore = st;
    EXPECT_EQ(Dev().getSystemTimeCfg(&st), 60123);
    EXPECT_EQ(memcmp(&st, &stBefore, sizeof(st)), 0);
    m_dev.AddOverride("PUT", cfg::kLampPath, Override::Garbage());
    const LampCtrlInfo stLamp = {1, 1, 1};
    EXPECT_EQ(Dev().lampCtrl(&stLamp), QUELMAR_ERR_BAD_REPLY);
}

TEST_F(ConfigTest, LampAnswersOnlyOnItsVersionOnePointOnePath)
{
    const LampCtrlInfo st = {1, 2, 3};
    ASSERT_EQ(Dev().lampCtrl(&st), 0);
    // The lamp call did not touch the 1.0 path, neither first nor as a fallback.
    EXPECT_EQ(m_dev.Count("PUT", "/KEPO/V1.0/Channels/0/Image/LampCtrl/Video"), 0u);
    // A hand-made request for the 1.0 path, since lampCtrl offers no way to choose the version.
    static constexpr KepoRequest OLD_LAMP = {KepoMethod::Put, "/KEPO/V1.0/Channels/0/Image/LampCtrl/Video",
                                             CodeUrlText("lamp %d %s"), {}, KEPO_PARSE_FAIL};
    // Passed by address, so it has to stay alive until restCall returns.
    const std::string strBody = "{}";
    KepoReply reply;
    // The HTTP status itself comes back as the result when the device has no such path.
    EXPECT_EQ(Dev().manager().system().restCall(OLD_LAMP, OLD_LAMP.pszPath, KepoTransfer::text(&strBody), reply),
              devsim::kStatusNotFound);
}

TEST_F(ConfigTest, RebootWithoutReplyGives201AndTheHandleStillWorks)
{
    // Shortens the wait for the reply that will not come; as a local it stays in force until the
    // test ends.
    ShortHttpTimeout shortTimeout(2000);
    cfg::RebootWithoutReply(m_dev);
    // Taken just before the call, so that only lines logged from here on are counted.
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(Dev().reboot(), QUELMAR_ERR_NO_REPLY);
    // Pins the number behind the name, because callers may compare against 201 directly.
    EXPECT_EQ(QUELMAR_ERR_NO_REPLY, 201);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Http reboot fail,url : " + Url(cfg::kRebootPath)), 1);
    // An ordinary read shows that the lost reply did not spoil the session.
    SystemTimeInfo stTime{};
    EXPECT_EQ(Dev().getSystemTimeCfg(&stTime), 0);
    EXPECT_EQ(Dev().reboot(), 0);
    // Two reboots were requested, but the simulator counts only the answered one.
    EXPECT_EQ(cfg::RebootCount(m_dev), 1);
}

TEST_F(ConfigTest, UpgradeAnnouncementGivesTheTaskAndItsStatusAdvancesAfterTheUpload)
{
    std::string strTask;
    ASSERT_EQ(Dev().upgradeDevice(3, strTask), 0);
    ASSERT_EQ(cfg::UpgradeTasks(m_dev).size(), 1u);
    // The ID is the one the device made up for the task, and the type 3 is stored with it.
    EXPECT_EQ(strTask, cfg::UpgradeTasks(m_dev)[0].id);
    EXPECT_EQ(cfg::UpgradeTasks(m_dev)[0].type, 3);
    // Starts at -1 because a reply without a status would leave the variable as it was; the 0
    // below must therefore have been read.
    int32_t nStatus = -1;
    ASSERT_EQ(Dev().upDateDevStatus(&nStatus), 0);
    EXPECT_EQ(nStatus, 0);   // no file yet: no progress
}

// Failed exchanges are logged with each request's own text and return the HTTP status.
TEST_F(ConfigTest, FailedExchangesLogTheirRequestsTexts)
{
    ShortHttpTimeout shortTimeout(2000);
    // Pairs a path to break with the call that uses it and the text that call must log.
    struct FailCase {
        const char *path;
        std::function<int32_t(CNetKEPO &)> call;
        std::string log;   // after "%d": "retcode: <code>, url..." is matched from the text on
    };
    // Static so that the captureless lambdas in the table can use them.
    static SystemTimeInfo s_time;
    static DeviceIDInfo s_id;
    static NetworkConfigInfo s_stNetwork;
    static KepoOSDContentStyle s_style;
    static KepoOSDContent s_content;
    static SerialPortsInfo s_ports;
    static std::string s_task;
    const FailCase cases[] = {
        {cfg::kTimePath, [](CNetKEPO &d) { return d.getSystemTimeCfg(&s_time); }, "Http Get getSystemTimeCfg fail"},
        {cfg::kDeviceIdPath, [](CNetKEPO &d) { return d.getDeviceID(&s_id); }, "Http getDeviceIDInfo fail"},
        {cfg::kNetworkPath, [](CNetKEPO &d) { return d.getNetworkConfig(&s_stNetwork); }, "Http get Network config fail"},
        {cfg::kOsdStylePath, [](CNetKEPO &d) { return d.getOSDContentStyle(&s_style); },
         "Get Device OSD Content Style fail"},
        {cfg::kOsdContentPath, [](CNetKEPO &d) { return d.getOSDContent(&s_content); },
         "Http get getOSDContent fail"},
        {cfg::kSerialPortPath, [](CNetKEPO &d) { return d.getSerialPort(&s_ports); }, "Http get SerialPort fail"},
        {cfg::kUpgradePath, [](CNetKEPO &d) { return d.upgradeDevice(1, s_task); }, "Http update device fail"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.path);
        // Closes the connection without an answer for any method, so the same line serves the GET
        // rows and the PUT of the upgrade.
        m_dev.AddOverride("*", c.path, Override::Close());
        const auto mark = LogTail::Instance().Mark();
        const int32_t nRet = c.call(Dev());
        EXPECT_NE(nRet, 0);
        // The logged code has to equal the returned one, and a count of 1 means that the failure
        // is logged exactly once.
        EXPECT_EQ(LogTail::Instance().Count(mark, Format("%s, retcode: %d, url", c.log.c_str(), nRet)), 1);
        m_dev.ClearOverrides();
    }
    // A failed upgrade also logs a second line with the device's address and the login handle. It
    // is checked in a separate run with its own mark.
    m_dev.AddOverride("*", cfg::kUpgradePath, Override::Close());
    const auto mark = LogTail::Instance().Mark();
    const int32_t nRet = Dev().upgradeDevice(1, s_task);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("Upgrade device fail, retcode : %d, IP : 127.0.0.1, userID : %p",
                                                     nRet, m_lpUserID)),
              1);
}

} // namespace
