// The configuration exports through the public header against the simulated device: the
// requests each export sends, set/get round trips, the firmware upload, the mends, bad input.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "config_samples.h"
#include "device_session.h"
#include "devsim/config.h"
#include "test_sys.h"

using namespace session;
using devsim::Override;
namespace cfg = devsim::config;
namespace fs = std::filesystem;

namespace {

// Bytes a careless form reader would cut: a NUL, line ends and what looks like a delimiter.
std::string Firmware()
{
    static const char s_szBytes[] = "FW\0\x01\xff\r\n--boundary\r\n\r\nend";
    return std::string(s_szBytes, sizeof(s_szBytes) - 1);
}

// A heap block of exactly one record with every byte set: no terminator anywhere, and a
// read past the record is a sanitizer report.
template <class T>
std::unique_ptr<T> Filled()
{
    std::unique_ptr<T> p(new T);
    memset(static_cast<void *>(p.get()), 'A', sizeof(T));
    return p;
}

// The JSON text at a path of members and array indexes ("IPv4/AddressList/0/Address").
std::string TextAt(const std::string &strBody, const std::string &strPath)
{
    cJSON *pRoot = cJSON_Parse(strBody.c_str());
    const cJSON *p = pRoot;
    for (size_t nStart = 0; p != nullptr && nStart <= strPath.size();) {
        size_t nEnd = strPath.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = strPath.size();
        const std::string strKey = strPath.substr(nStart, nEnd - nStart);
        p = cJSON_IsArray(p) ? cJSON_GetArrayItem(p, std::stoi(strKey)) : cJSON_GetObjectItemCaseSensitive(p, strKey.c_str());
        nStart = nEnd + 1;
    }
    const std::string strText = cJSON_IsString(p) ? p->valuestring : "(none)";
    cJSON_Delete(pRoot);
    return strText;
}

class ConfigExportsTest : public DeviceSession {
protected:
    void SetUp() override
    {
        DeviceSession::SetUp();
        m_dir = fs::temp_directory_path() / ("config_exports_" + std::to_string(testsys::ProcessId()));
        fs::create_directories(m_dir);
        m_strFirmware = (m_dir / "firmware.bin").string();
        std::ofstream(m_strFirmware, std::ios::binary) << Firmware();
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
        m_dev.ClearRequests();
    }
    void TearDown() override
    {
        DeviceSession::TearDown();
        fs::remove_all(m_dir);
    }
    // The device's answer to the next request on the path.
    void Answer(const char *pszMethod, const char *pszPath, const std::string &strBody)
    {
        m_dev.AddOverride(pszMethod, pszPath, Override::Body(strBody).Times(1));
    }
    // A failure of an argument check, so a later success shows it left the last error.
    static void SetLastErrorTo102() { ASSERT_EQ(QUELMAR_Reboot(nullptr), 0); }
    std::vector<devsim::Request> Sent() const
    {
        std::vector<devsim::Request> sent;
        for (const devsim::Request &r : m_dev.Requests())
            if (r.path.rfind("/KEPO/V1.0/System/Security/", 0) != 0)   // keep-alive is not ours
                sent.push_back(r);
        return sent;
    }
    void *m_lpUserID = nullptr;
    fs::path m_dir;
    std::string m_strFirmware;
};

struct SentRequest {
    const char *method;
    std::string uri;
    const char *body;   // nullptr: not compared here (checked by its own test)
};

struct ExportCase {
    const char *name;
    std::function<int32_t(void *)> call;
    std::vector<SentRequest> requests;
};

// Every export once, in an order in which each row finds the device state it expects.
std::vector<ExportCase> ExportCases(const std::string &strFirmware)
{
    static SystemTimeInfo s_time;
    static char s_szId[QUELMAR_CAMERA_ID_LEN];
    static NetworkConfigInfo s_stNetwork;
    static NetworkInfo s_short;
    static OSDContentStyle s_style;
    static OSDContent s_content;
    static char s_szTask[QUELMAR_TASK_ID_LEN];
    static int32_t s_nStatus;
    static SerialPortsInfo s_ports;
    static SerialPortCfgInfo s_port;
    const char *kTime = "/KEPO/V1.0/System/TimePrivate";
    const char *kNet = "/KEPO/V1.0/Network/Interfaces/1";
    const char *kStyle = "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle";
    const char *kContent = "/KEPO/V1.0/Channel/0/Media/OSD/0";
    const char *kPorts = "/KEPO/V1.0/IO/SerialPort";
    return {
        {"GetSystemTimeCfg", [](void *h) { return QUELMAR_GetSystemTimeCfg(h, &s_time); }, {{"GET", kTime, ""}}},
        {"SetSystemTimeCfg",
         [](void *h) {
             SystemTimeInfo st = samples::kTime;
             return QUELMAR_SetSystemTimeCfg(h, &st);
         },
         {{"PUT", kTime, samples::kTimeBody}}},
        {"GetDeviceID", [](void *h) { return QUELMAR_GetDeviceID(h, s_szId); },
         {{"GET", "/KEPO/V1.0/System/DeviceLocationInfo", ""}}},
        {"SetDeviceID", [](void *h) { return QUELMAR_SetDeviceID(h, "Lane \"2\""); },
         {{"PUT", "/KEPO/V1.0/System/DeviceLocationInfo", "{\n\t\"DeviceID\":\t\"Lane \\\"2\\\"\"\n}"}}},
        {"GetNetworkConfig", [](void *h) { return QUELMAR_GetNetworkConfig(h, &s_stNetwork); }, {{"GET", kNet, ""}}},
        {"GetNetworkCfgInfo", [](void *h) { return QUELMAR_GetNetworkCfgInfo(h, &s_short); }, {{"GET", kNet, ""}}},
        // The device has two IPv4 addresses: both counts go back as read, with only the new
        // first address.
        {"SetNetworkCfgInfo",
         [](void *h) {
             NetworkInfo st = {"192.168.7.7", "255.255.0.0", "192.168.7.1"};
             return QUELMAR_SetNetworkCfgInfo(h, &st);
         },
         {{"GET", kNet, ""},
          {"PUT", kNet,
           "{\"ID\":1,\"Name\":\"eth0\",\"MAC\":\"00:1a:2b:3c:4d:5e\",\"MTU\":1500,\"NegotiationMode\":0,"
           "\"IPv4\":{\"IPGetType\":0,\"PPPoE\":{\"LoginName\":\"pppuser\"},\"AddressNum\":2,\"AddressList\":["
           "{\"Address\":\"192.168.7.7\",\"Netmask\":\"255.255.0.0\",\"Gateway\":\"192.168.7.1\"}]},"
           "\"IPv6\":{\"IPGetType\":1,\"AddressNum\":1,\"AddressList\":["
           "{\"PrefixLenth\":64,\"Address\":\"fe80::21a:2bff:fe3c:4d5e\",\"Gateway\":\"fe80::1\"}]}}"}}},
        {"ModifyNetworkConfig",
         [](void *h) {
             NetworkConfigInfo st = samples::Network();
             return QUELMAR_ModifyNetworkConfig(h, &st);
         },
         {{"PUT", kNet, samples::kNetworkBody}}},
        {"GetDevOSDInfo", [](void *h) { return QUELMAR_GetDevOSDInfo(h, &s_style, &s_content); },
         {{"GET", kStyle, ""}, {"GET", kContent, ""}}},
        {"SetDevOSDInfo",
         [](void *h) {
             OSDContentStyle stStyle = {1, 2, 3, 6};
             OSDContent stContent{};
             stContent.DateFormat = 4;
             stContent.TimeFormat = 5;
             return QUELMAR_SetDevOSDInfo(h, &stStyle, &stContent);
         },
         {{"PUT", kContent, nullptr},
          {"PUT", kStyle,
           "{\"FontStyle\":1,\"FontSize\":2,\"Color\":3,\"DateFormat\":4,\"TimeFormat\":5,"
           "\"FontAlignList\":[0,0,0,0,0,0,0,0],\"Margin\":6}"}}},
        {"ClearDevOSDInfo", [](void *h) { return QUELMAR_ClearDevOSDInfo(h); },
         {{"PUT", kContent, nullptr},
          {"PUT", kStyle,
           "{\"FontStyle\":3,\"FontSize\":1,\"Color\":16777215,\"DateFormat\":0,\"TimeFormat\":0,"
           "\"FontAlignList\":[0,0,0,0,0,0,0,0],\"Margin\":1}"}}},
        {"LampCtrl",
         [](void *h) {
             LampCtrlInfo st = samples::kLamp;
             return QUELMAR_LampCtrl(h, &st);
         },
         {{"PUT", "/KEPO/V1.1/Channels/0/Image/LampCtrl/Video", samples::kLampBody}}},
        {"CtrlZoomFocus", [](void *h) { return QUELMAR_CtrlZoomFocus(h, 3); },
         {{"PUT", "/KEPO/V1.0/Channel/0/PTZ/PTZCtrl", samples::kZoomBody}}},
        {"CtrlZoomFocus signed", [](void *h) { return QUELMAR_CtrlZoomFocus(h, 0xFFFFFFFFu); },
         {{"PUT", "/KEPO/V1.0/Channel/0/PTZ/PTZCtrl",
           "{\n\t\"PTZCmd\":\t-1,\n\t\"ContinueTime\":\t0,\n\t\"Para1\":\t0,\n\t\"Para2\":\t0,\n\t\"Para3\":\t0\n}"}}},
        {"Reboot", [](void *h) { return QUELMAR_Reboot(h); }, {{"PUT", "/KEPO/V1.0/System/Reboot", ""}}},
        {"UpgradeDevice", [](void *h) { return QUELMAR_UpgradeDevice(h, 0xFFFFFFFEu, s_szTask); },
         {{"PUT", "/KEPO/V1.0/System/Upgrade", "{\"UpgradeType\":-2}"}}},
        {"UploadDeviceFirmware",
         [strFirmware](void *h) { return QUELMAR_UploadDeviceFirmware(h, strFirmware.c_str(), s_szTask); },
         {{"POST", "/KEPO/V1.0/System/UploadFirmware?UpgradeTaskID=1", nullptr}}},
        {"UploadDeviceFirmware without a task",
         [strFirmware](void *h) { return QUELMAR_UploadDeviceFirmware(h, strFirmware.c_str(), ""); },
         {{"POST", "/KEPO/V1.0/System/UploadFirmware", nullptr}}},
        {"UpDateDevStatus", [](void *h) { return QUELMAR_UpDateDevStatus(h, &s_nStatus); },
         {{"GET", "/KEPO/V1.0/System/UpdateStatus", ""}}},
        {"GetSerialPort", [](void *h) { return QUELMAR_GetSerialPort(h, &s_ports); }, {{"GET", kPorts, ""}}},
        {"SetSerialPort",
         [](void *h) {
             SerialPortsInfo st = samples::TwoPorts();
             st.Num = 7;   // no more than the record holds goes out
             return QUELMAR_SetSerialPort(h, &st);
         },
         {{"PUT", kPorts, samples::kTwoPortsBody}}},
        {"GetSerialPortCfgInfo", [](void *h) { return QUELMAR_GetSerialPortCfgInfo(h, 2, &s_port); },
         {{"GET", kPorts, ""}}},
        // ChannelID 2 of a device listing 1 and 2: both go out, the second changed.
        {"SetSerialPortCfgInfo",
         [](void *h) {
             SerialPortCfgInfo st = {2, 1, 4800, 7, 0, 1, 2};
             return QUELMAR_SetSerialPortCfgInfo(h, &st);
         },
         {{"GET", kPorts, ""},
          {"PUT", kPorts,
           "{\"Num\":2,\"SerialPortList\":[{\"ChannelID\":1,\"Mode\":0,\"SerialParam\":{\"BaudRate\":9600,"
           "\"DataBit\":8,\"FlowCtrl\":0,\"Parity\":0,\"StopBit\":1}},{\"ChannelID\":2,\"Mode\":1,\"SerialParam\":"
           "{\"BaudRate\":4800,\"DataBit\":7,\"FlowCtrl\":0,\"Parity\":1,\"StopBit\":2}}]}"}}},
        {"SetSerialDataTrans",
         [](void *h) {
             SerialDataTransInfo st = samples::kSerialData;
             return QUELMAR_SetSerialDataTrans(h, &st);
         },
         {{"PUT", "/KEPO/V1.0/IO/SerialDataTrans", samples::kSerialDataBody}}},
    };
}

TEST_F(ConfigExportsTest, EveryExportSendsItsRequestsWithTheirExactBodies)
{
    for (const ExportCase &c : ExportCases(m_strFirmware)) {
        SCOPED_TRACE(c.name);
        m_dev.ClearRequests();
        EXPECT_EQ(c.call(m_lpUserID), 1) << QUELMAR_GetLastError();
        const std::vector<devsim::Request> sent = Sent();
        ASSERT_EQ(sent.size(), c.requests.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].method, c.requests[i].method) << i;
            EXPECT_EQ(sent[i].uri, c.requests[i].uri) << i;
            if (c.requests[i].body != nullptr) {
                EXPECT_EQ(sent[i].body, c.requests[i].body) << i;
            }
            EXPECT_EQ(sent[i].status, 200) << i;
        }
    }
    EXPECT_EQ(cfg::PtzCommands(m_dev), (std::vector<int>{3, -1}));
    EXPECT_EQ(cfg::RebootCount(m_dev), 1);
    ASSERT_EQ(cfg::SerialBlocks(m_dev).size(), 1u);
    EXPECT_EQ(cfg::SerialBlocks(m_dev)[0].dataLen, 3);
    EXPECT_EQ(cfg::SerialBlocks(m_dev)[0].data, "ABCDEF");
}

TEST_F(ConfigExportsTest, SetThenGetReturnsWhatWasSet)
{
    {
        SCOPED_TRACE("time");
        SystemTimeInfo stSet = {-5, 2031, 12, 31, 0, 1, 2};
        ASSERT_EQ(QUELMAR_SetSystemTimeCfg(m_lpUserID, &stSet), 1);
        SystemTimeInfo stGot{};
        ASSERT_EQ(QUELMAR_GetSystemTimeCfg(m_lpUserID, &stGot), 1);
        EXPECT_EQ(memcmp(&stGot, &stSet, sizeof(stSet)), 0);
    }
    {
        SCOPED_TRACE("device ID");
        ASSERT_EQ(QUELMAR_SetDeviceID(m_lpUserID, "Gate-7 north"), 1);
        char szId[QUELMAR_CAMERA_ID_LEN];
        ASSERT_EQ(QUELMAR_GetDeviceID(m_lpUserID, szId), 1);
        EXPECT_STREQ(szId, "Gate-7 north");
    }
    {
        SCOPED_TRACE("network, short form");
        NetworkInfo stSet = {"192.168.9.9", "255.255.255.128", "192.168.9.1"};
        ASSERT_EQ(QUELMAR_SetNetworkCfgInfo(m_lpUserID, &stSet), 1);
        NetworkInfo stGot{};
        ASSERT_EQ(QUELMAR_GetNetworkCfgInfo(m_lpUserID, &stGot), 1);
        EXPECT_EQ(memcmp(&stGot, &stSet, sizeof(stSet)), 0);
        NetworkConfigInfo stFull{};
        ASSERT_EQ(QUELMAR_GetNetworkConfig(m_lpUserID, &stFull), 1);
        EXPECT_EQ(stFull.IPv4.AddressNum, 2u);   // the second address stays
        EXPECT_STREQ(stFull.IPv4.AddressList[1].Address, "10.0.0.64");
    }
    {
        SCOPED_TRACE("network, full record");
        NetworkConfigInfo stSet = samples::Network();
        ASSERT_EQ(QUELMAR_ModifyNetworkConfig(m_lpUserID, &stSet), 1);
        NetworkConfigInfo stGot{};
        ASSERT_EQ(QUELMAR_GetNetworkConfig(m_lpUserID, &stGot), 1);
        EXPECT_STREQ(stGot.Name, "eth0");
        EXPECT_STREQ(stGot.MAC, "00:11:22:33:44:55");
        EXPECT_EQ(stGot.MTU, 1400u);
        EXPECT_EQ(stGot.NegotiationMode, 2u);
        EXPECT_STREQ(stGot.IPv4.PPPoE.LoginName, "dialer");
        EXPECT_EQ(memcmp(&stGot.IPv4.AddressList[0], &stSet.IPv4.AddressList[0], sizeof(NetworkIPv4Address)), 0);
        EXPECT_EQ(memcmp(&stGot.IPv6.AddressList[0], &stSet.IPv6.AddressList[0], sizeof(NetworkIPv6Address)), 0);
    }
    {
        // A disabled item goes out at (0, 0) with an empty text, so these records come back
        // byte for byte; the device keeps "Enable" as JSON true, which must read as enabled.
        SCOPED_TRACE("OSD");
        OSDContentStyle stStyle = {2, 3, 0xFF00FF, 4};
        OSDContent stContent{};
        stContent.Enable = 1;
        stContent.DateFormat = 2;
        stContent.TimeFormat = 1;
        stContent.InfoType = 2;
        stContent.X = 10;
        stContent.Y = 20;
        stContent.ItemList[3] = {1, 100, 200, "Gate \"B\""};
        stContent.ItemList[6] = {1, 5, 6, "last"};
        ASSERT_EQ(QUELMAR_SetDevOSDInfo(m_lpUserID, &stStyle, &stContent), 1);
        ASSERT_NE(cfg::Document(m_dev, cfg::kOsdContentPath).find("\"Enable\":true"), std::string::npos);
        OSDContentStyle stStyleGot;
        memset(&stStyleGot, 0x5a, sizeof(stStyleGot));
        OSDContent stContentGot{};   // the bytes after a text's terminator are not written
        ASSERT_EQ(QUELMAR_GetDevOSDInfo(m_lpUserID, &stStyleGot, &stContentGot), 1);
        EXPECT_EQ(memcmp(&stStyleGot, &stStyle, sizeof(stStyle)), 0);
        EXPECT_EQ(memcmp(&stContentGot, &stContent, sizeof(stContent)), 0);
    }
    {
        SCOPED_TRACE("serial port entry");
        SerialPortCfgInfo stSet = {1, 3, 57600, 7, 1, 2, 2};
        ASSERT_EQ(QUELMAR_SetSerialPortCfgInfo(m_lpUserID, &stSet), 1);
        SerialPortCfgInfo stGot{};
        ASSERT_EQ(QUELMAR_GetSerialPortCfgInfo(m_lpUserID, 1, &stGot), 1);
        EXPECT_EQ(memcmp(&stGot, &stSet, sizeof(stSet)), 0);
        SerialPortsInfo stPorts{};
        ASSERT_EQ(QUELMAR_GetSerialPort(m_lpUserID, &stPorts), 1);
        EXPECT_EQ(stPorts.Num, 2u);
        EXPECT_EQ(stPorts.PortList[1].stCfg.BaudRate, 115200);   // the other entry as it was
    }
    {
        SCOPED_TRACE("lamp");
        LampCtrlInfo st = {1, 4, 70};
        ASSERT_EQ(QUELMAR_LampCtrl(m_lpUserID, &st), 1);
        const std::string strDoc = cfg::Document(m_dev, cfg::kLampPath);
        EXPECT_NE(strDoc.find("\"Enable\":1,\"Type\":1,\"Mode\":4"), std::string::npos) << strDoc;
        EXPECT_NE(strDoc.find("{\"Index\":0,\"Property\":0,\"Level\":70}"), std::string::npos) << strDoc;
    }
}

// The device's task ID holds characters with a meaning in a query: the upload still reaches
// that task, with the file's exact bytes in the part "file", and the status then advances.
TEST_F(ConfigExportsTest, FirmwareUploadReachesItsTaskWithTheFilesExactBytes)
{
    const std::string strTask = "t/1 a&UpgradeTaskID=2#%";
    cfg::SetNextTaskId(m_dev, strTask);
    char szTask[QUELMAR_TASK_ID_LEN] = "";
    ASSERT_EQ(QUELMAR_UpgradeDevice(m_lpUserID, 7, szTask), 1);
    EXPECT_EQ(std::string(szTask), strTask);
    char szSecond[QUELMAR_TASK_ID_LEN] = "";
    ASSERT_EQ(QUELMAR_UpgradeDevice(m_lpUserID, 7, szSecond), 1);
    ASSERT_STREQ(szSecond, "2");

    ASSERT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), szTask), 1) << QUELMAR_GetLastError();
    const std::vector<cfg::FirmwareUpload> uploads = cfg::FirmwareUploads(m_dev);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].taskId, strTask);
    EXPECT_EQ(uploads[0].partName, "file");
    EXPECT_EQ(uploads[0].fileName, "firmware.bin");
    EXPECT_EQ(uploads[0].content, Firmware());
    EXPECT_TRUE(uploads[0].matched);
    const std::vector<cfg::UpgradeTask> tasks = cfg::UpgradeTasks(m_dev);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_TRUE(tasks[0].uploaded);
    EXPECT_EQ(tasks[0].firmware, Firmware());
    EXPECT_FALSE(tasks[1].uploaded);   // the task "2" the query text names is not reached

    // The status is the latest task's: upload for it, then poll.
    ASSERT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), szSecond), 1);
    for (int32_t nWant : {cfg::kUpgradeStep, 2 * cfg::kUpgradeStep}) {
        int32_t nStatus = -1;
        ASSERT_EQ(QUELMAR_UpDateDevStatus(m_lpUserID, &nStatus), 1);
        EXPECT_EQ(nStatus, nWant);
    }
}

// A stale nonce costs exactly one resend carrying the whole file again; a device that
// challenges every time gets no third attempt.
TEST_F(ConfigExportsTest, AChallengeGetsExactlyOneResendOfTheWholeFile)
{
    char szTask[QUELMAR_TASK_ID_LEN] = "";
    ASSERT_EQ(QUELMAR_UpgradeDevice(m_lpUserID, 1, szTask), 1);
    m_dev.SetAuthMode(devsim::AuthMode::DigestStrict);
    m_dev.ClearRequests();
    ASSERT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), szTask), 1) << QUELMAR_GetLastError();
    std::vector<devsim::Request> posts = m_dev.Requests("POST", cfg::kUploadPath);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_FALSE(posts[0].authenticated);
    EXPECT_TRUE(posts[1].authenticated);
    for (const devsim::Request &r : posts)
        EXPECT_NE(r.body.find(Firmware()), std::string::npos);
    EXPECT_EQ(cfg::UpgradeTasks(m_dev)[0].firmware, Firmware());

    Override challenge = Override::Status(401, "401 Unauthorized").BeforeAuth();
    challenge.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"again\", qop=\"auth\""}};
    m_dev.AddOverride("POST", cfg::kUploadPath, challenge);
    m_dev.ClearRequests();
    EXPECT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), szTask), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_BAD_REPLY);
    EXPECT_EQ(m_dev.Count("POST", cfg::kUploadPath), 2u);
}

TEST_F(ConfigExportsTest, RebootWithoutReplyGives201AndTheHandleStillWorks)
{
    ShortHttpTimeout shortTimeout(2000);
    cfg::RebootWithoutReply(m_dev);
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_Reboot(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 201);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("Reboot fail, retcode : 201, userID : %p", m_lpUserID)), 1);
    EXPECT_TRUE(IsRegistered(m_lpUserID));
    char szId[QUELMAR_CAMERA_ID_LEN];
    EXPECT_EQ(QUELMAR_GetDeviceID(m_lpUserID, szId), 1);
    EXPECT_STREQ(szId, "SIM-CAM-0001");
    EXPECT_EQ(QUELMAR_Reboot(m_lpUserID), 1);
    EXPECT_EQ(cfg::RebootCount(m_dev), 1);
}

TEST_F(ConfigExportsTest, DeviceIdThatDoesNotFitItsFieldIsRefusedBeforeSending)
{
    const std::string strFits(QUELMAR_DEVICE_ID_MAX - 1, 'k');
    ASSERT_EQ(QUELMAR_SetDeviceID(m_lpUserID, strFits.c_str()), 1);
    EXPECT_NE(cfg::Document(m_dev, cfg::kDeviceIdPath).find(strFits), std::string::npos);
    for (size_t nLen : {static_cast<size_t>(QUELMAR_DEVICE_ID_MAX), static_cast<size_t>(10000)}) {
        SCOPED_TRACE(nLen);
        m_dev.ClearRequests();
        const std::string strId(nLen, 'x');
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_SetDeviceID(m_lpUserID, strId.c_str()), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(LogTail::Instance().Count(mark, "SetDeviceID. Device ID too long"), 1);
        EXPECT_TRUE(Sent().empty());
    }
    // A device ID longer than the host's buffer arrives cut to fit it.
    Answer("GET", cfg::kDeviceIdPath, devsim::Envelope(0, "{\"DeviceID\":\"" + std::string(40, 'd') + "\"}"));
    std::unique_ptr<char[]> pszId(new char[QUELMAR_CAMERA_ID_LEN]);
    ASSERT_EQ(QUELMAR_GetDeviceID(m_lpUserID, pszId.get()), 1);
    EXPECT_EQ(std::string(pszId.get()), std::string(QUELMAR_CAMERA_ID_LEN - 1, 'd'));
}

TEST_F(ConfigExportsTest, TaskIdCopiedToTheHostIsBoundedAndTerminated)
{
    const std::string strLong(100, 't');
    cfg::SetNextTaskId(m_dev, strLong);
    std::unique_ptr<char[]> pszTask(new char[QUELMAR_TASK_ID_LEN]);   // exactly the stated size
    ASSERT_EQ(QUELMAR_UpgradeDevice(m_lpUserID, 1, pszTask.get()), 1);
    EXPECT_EQ(std::string(pszTask.get()), strLong.substr(0, QUELMAR_TASK_ID_LEN - 1));
}

TEST_F(ConfigExportsTest, UploadRefusesWhatItCannotSendBeforeSending)
{
    const fs::path fifo = m_dir / "firmware.fifo";
    // Where there are none, the case repeats the missing file.
    ASSERT_EQ(testsys::MakeFifo(fifo.string()), testsys::HAS_NAMED_PIPES);
    struct Case {
        const char *name;
        std::string strPath;
        std::string strTask;
    };
    const Case cases[] = {
        {"missing file", (m_dir / "missing.bin").string(), "1"},
        {"a folder", m_dir.string(), "1"},
        {"a named pipe without a writer", fifo.string(), "1"},
        {"a path of 10000 characters", std::string(10000, 'p'), "1"},
        {"a task ID too long for the URL once encoded", m_strFirmware, std::string(400, '&')},
        {"a task ID of 10000 characters", m_strFirmware, std::string(10000, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dev.ClearRequests();
        EXPECT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, c.strPath.c_str(), c.strTask.c_str()), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_TRUE(Sent().empty());
    }
}

// The transfer counts a read error as done; the missing envelope makes it a failure, and a
// device that refuses the firmware gives its own code.
TEST_F(ConfigExportsTest, UploadFailsOnAReadErrorAndOnTheDevicesRefusal)
{
    char szTask[QUELMAR_TASK_ID_LEN] = "";
    ASSERT_EQ(QUELMAR_UpgradeDevice(m_lpUserID, 1, szTask), 1);
    cfg::LoseFileOnNextUpload(m_dev, m_strFirmware);
    EXPECT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), szTask), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_BAD_REPLY);
    EXPECT_FALSE(cfg::UpgradeTasks(m_dev)[0].uploaded);

    std::ofstream(m_strFirmware, std::ios::binary) << Firmware();
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_UploadDeviceFirmware(m_lpUserID, m_strFirmware.c_str(), "no-such-task"), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), cfg::kStatusNoTask);
    EXPECT_EQ(LogTail::Instance().Count(
                  mark, Format("uploadDevFirmware Fail, retcode : %d, userID : %p", cfg::kStatusNoTask, m_lpUserID)),
              1);
}

TEST_F(ConfigExportsTest, SerialDataWithoutItsTextIsRefusedAndSendsNothing)
{
    SerialDataTransInfo st = {1, 4, nullptr};
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_SetSerialDataTrans(m_lpUserID, &st), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_SetSerialDataTrans. Invalid param, Data : (nil)"), 1);
    EXPECT_TRUE(Sent().empty());
}

// Every export, called with valid records, for the handle checks.
std::vector<std::pair<const char *, std::function<int32_t(void *)>>> AllExports(const std::string &strFirmware)
{
    std::vector<std::pair<const char *, std::function<int32_t(void *)>>> all;
    for (const ExportCase &c : ExportCases(strFirmware))
        all.emplace_back(c.name, c.call);
    return all;
}

TEST_F(ConfigExportsTest, NullAndUnknownHandlesAreRefusedWithoutARequest)
{
    int nNotADevice = 0;
    for (const auto &e : AllExports(m_strFirmware)) {
        SCOPED_TRACE(e.first);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(e.second(nullptr), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(LogTail::Instance().Count(mark, "Invalid param, lpUserID : (nil)"), 1);
        EXPECT_EQ(e.second(&nNotADevice), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
        EXPECT_EQ(LogTail::Instance().Count(mark, Format("Not find the device userID : %p", &nNotADevice)), 1);
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ConfigExportsTest, NullRecordsAreRefusedWith102AndTheirLine)
{
    OSDContentStyle stStyle{};
    OSDContent stContent{};
    char szTask[QUELMAR_TASK_ID_LEN] = "";
    const char *pszPath = m_strFirmware.c_str();
    void *h = m_lpUserID;
    const struct {
        std::function<int32_t()> call;
        const char *line;
    } cases[] = {
        {[&] { return QUELMAR_GetSystemTimeCfg(h, nullptr); },
         "QUELMAR_GetSystemTimeCfg. Invalid param, pstSystemTimeInfo : (nil)"},
        {[&] { return QUELMAR_SetSystemTimeCfg(h, nullptr); },
         "QUELMAR_SetSystemTimeCfg. Invalid param, pstSystemTimeInfo : (nil)"},
        {[&] { return QUELMAR_GetDeviceID(h, nullptr); }, "QUELMAR_GetDeviceID. Invalid param, CameraID : (nil)"},
        {[&] { return QUELMAR_SetDeviceID(h, nullptr); }, "QUELMAR_SetDeviceID. Invalid param, pszDeviceID : (nil)"},
        {[&] { return QUELMAR_GetNetworkConfig(h, nullptr); },
         "QUELMAR_GetNetworkConfig. Invalid param, pstNetworkConfigInfo : (nil)"},
        {[&] { return QUELMAR_ModifyNetworkConfig(h, nullptr); },
         "QUELMAR_ModifyNetworkConfig. Invalid param, pstNetworkConfigInfo : (nil)"},
        {[&] { return QUELMAR_GetNetworkCfgInfo(nullptr, nullptr); },
         "QUELMAR_GetNetworkCfgInfo. Invalid param, pstNetworkInfo : (nil)"},
        {[&] { return QUELMAR_SetNetworkCfgInfo(h, nullptr); },
         "QUELMAR_SetNetworkCfgInfo. Invalid param, pstNetworkInfo : (nil)"},
        {[&] { return QUELMAR_GetDevOSDInfo(h, nullptr, &stContent); },
         "QUELMAR_GetDevOSDInfo Invalid param, pstOSDContentStyle : (nil)"},
        {[&] { return QUELMAR_GetDevOSDInfo(h, &stStyle, nullptr); },
         "QUELMAR_GetDevOSDInfo Invalid param, pstOSDContent : (nil)"},
        {[&] { return QUELMAR_SetDevOSDInfo(h, nullptr, &stContent); },
         "QUELMAR_SetDevOSDInfo Invalid param, pstOSDContentStyle : (nil)"},
        {[&] { return QUELMAR_SetDevOSDInfo(h, &stStyle, nullptr); },
         "QUELMAR_SetDevOSDInfo Invalid param, pstOSDContent : (nil)"},
        {[&] { return QUELMAR_LampCtrl(h, nullptr); }, "QUELMAR_LampCtrl. Invalid param, pstLampCtrlInfo : (nil)"},
        {[&] { return QUELMAR_UpgradeDevice(h, 1, nullptr); }, "QUELMAR_UpgradeDevice Invalid param, pszTaskNo : (nil)"},
        {[&] { return QUELMAR_UploadDeviceFirmware(h, nullptr, szTask); },
         "QUELMAR_UploadDeviceFirmware Invalid param, pszPath : (nil)"},
        {[&] { return QUELMAR_UploadDeviceFirmware(h, pszPath, nullptr); },
         "QUELMAR_UploadDeviceFirmware Invalid param, pszTaskNo : (nil)"},
        {[&] { return QUELMAR_UpDateDevStatus(h, nullptr); },
         "QUELMAR_UpDateDevStatus Invalid param, piUploadDevStatus : (nil)"},
        {[&] { return QUELMAR_GetSerialPort(h, nullptr); },
         "QUELMAR_GetSerialPort. Invalid param, pstSerialPortsInfo : (nil)"},
        {[&] { return QUELMAR_SetSerialPort(h, nullptr); },
         "QUELMAR_SetSerialPort. Invalid param, pstSerialPortsInfo : (nil)"},
        {[&] { return QUELMAR_GetSerialPortCfgInfo(nullptr, 1, nullptr); },
         "QUELMAR_GetSerialPortCfgInfo. Invalid param, pstSerialPortCfgInfo : (nil)"},
        {[&] { return QUELMAR_SetSerialPortCfgInfo(h, nullptr); },
         "QUELMAR_SetSerialPortCfgInfo. Invalid param, pstSerialPortCfgInfo : (nil)"},
        {[&] { return QUELMAR_SetSerialDataTrans(h, nullptr); },
         "QUELMAR_SetSerialDataTrans. Invalid param, pstSerialDataTransInfo : (nil)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(LogTail::Instance().Count(mark, c.line), 1);
    }
    EXPECT_TRUE(Sent().empty());
}

// Host records without a terminator anywhere: every text goes out ending at its field.
TEST_F(ConfigExportsTest, UnterminatedHostTextsEndAtTheirFields)
{
    {
        SCOPED_TRACE("short network record");
        std::unique_ptr<NetworkInfo> pst = Filled<NetworkInfo>();
        ASSERT_EQ(QUELMAR_SetNetworkCfgInfo(m_lpUserID, pst.get()), 1);
        const std::string strBody = m_dev.Requests("PUT", cfg::kNetworkPath).back().body;
        for (const char *pszPath : {"IPv4/AddressList/0/Address", "IPv4/AddressList/0/Netmask",
                                    "IPv4/AddressList/0/Gateway"})
            EXPECT_EQ(TextAt(strBody, pszPath), std::string(63, 'A')) << pszPath;
    }
    {
        SCOPED_TRACE("full network record");
        std::unique_ptr<NetworkConfigInfo> pst = Filled<NetworkConfigInfo>();
        ASSERT_EQ(QUELMAR_ModifyNetworkConfig(m_lpUserID, pst.get()), 1);
        const std::string strBody = m_dev.Requests("PUT", cfg::kNetworkPath).back().body;
        EXPECT_EQ(TextAt(strBody, "Name"), std::string(256, 'A'));
        EXPECT_EQ(TextAt(strBody, "MAC"), std::string(48, 'A'));
        EXPECT_EQ(TextAt(strBody, "IPv4/PPPoE/LoginName"), std::string(64, 'A'));
        EXPECT_EQ(TextAt(strBody, "IPv6/AddressList/0/Gateway"), std::string(64, 'A'));
    }
    {
        SCOPED_TRACE("OSD content");
        std::unique_ptr<OSDContentStyle> pstStyle = Filled<OSDContentStyle>();
        std::unique_ptr<OSDContent> pstContent = Filled<OSDContent>();
        ASSERT_EQ(QUELMAR_SetDevOSDInfo(m_lpUserID, pstStyle.get(), pstContent.get()), 1);
        const std::string strBody = m_dev.Requests("PUT", cfg::kOsdContentPath).back().body;
        for (int n = 1; n < 8; ++n)
            EXPECT_EQ(TextAt(strBody, "InfoOSD/" + std::to_string(n) + "/InfoParam/0/Value"), std::string(67, 'A')) << n;
    }
}

// What the device answers: refusals, garbage, silence and replies that lack members, each
// with the export's result and last error.
TEST_F(ConfigExportsTest, DeviceRepliesGiveTheirCodesAndLeaveWhatTheyLack)
{
    ShortHttpTimeout shortTimeout(1000);
    void *h = m_lpUserID;
    struct Case {
        const char *name;
        const char *method;
        const char *path;
        Override reply;
        std::function<int32_t()> call;
        int32_t nResult;
        int32_t nLastError;   // 102 for a success: the failure set before stays
        std::function<void()> check;
    };
    SystemTimeInfo stTime;
    char szId[QUELMAR_CAMERA_ID_LEN];
    NetworkConfigInfo stNet;
    NetworkInfo stShort;
    OSDContentStyle stStyle;
    OSDContent stContent;
    SerialPortsInfo stPorts;
    char szTask[QUELMAR_TASK_ID_LEN];
    int32_t nStatus;
    LampCtrlInfo stLamp = {1, 1, 1};
    auto reset = [&] {
        memset(&stTime, 0x11, sizeof(stTime));
        strcpy(szId, "before");
        memset(&stNet, 0, sizeof(stNet));
        strcpy(stShort.IPAddress, "before");
        memset(&stStyle, 0, sizeof(stStyle));
        memset(&stContent, 0, sizeof(stContent));
        memset(&stPorts, 0, sizeof(stPorts));
        strcpy(szTask, "before");
        nStatus = -7;
    };
    const std::string kTwoV4 = "\"IPV4\":{\"AddressList\":[{\"Address\":\"1.2.3.4\"},{\"Address\":\"5.6.7.8\"}]}";
    const std::string kPort = "{\"ChannelID\":1,\"Mode\":0,\"SerialParam\":{\"BaudRate\":9600}}";
    const Case cases[] = {
        {"time: not JSON", "GET", cfg::kTimePath, Override::Garbage(), [&] { return QUELMAR_GetSystemTimeCfg(h, &stTime); },
         0, QUELMAR_ERR_BAD_REPLY, [&] { EXPECT_EQ(stTime.Year, 0x11111111); }},
        {"time: no Data", "GET", cfg::kTimePath, Override::Body(devsim::Envelope(0, "")),
         [&] { return QUELMAR_GetSystemTimeCfg(h, &stTime); }, 0, QUELMAR_ERR_BAD_REPLY, nullptr},
        {"time: silence", "GET", cfg::kTimePath, Override::Silence(3000),
         [&] { return QUELMAR_GetSystemTimeCfg(h, &stTime); }, 0, QUELMAR_ERR_TIMEOUT, nullptr},
        {"time: no LocalTime", "GET", cfg::kTimePath, Override::Body(devsim::Envelope(0, "{\"TimeZone\":-3}")),
         [&] { return QUELMAR_GetSystemTimeCfg(h, &stTime); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] {
             EXPECT_EQ(stTime.TimeZone, -3);
             EXPECT_EQ(stTime.Year, 0x11111111);
         }},
        {"time set refused", "PUT", cfg::kTimePath, Override::Body(devsim::Envelope(44)),
         [&] { return QUELMAR_SetSystemTimeCfg(h, &stTime); }, 0, 44, nullptr},
        {"device ID: no member", "GET", cfg::kDeviceIdPath, Override::Body(devsim::Envelope(0, "{}")),
         [&] { return QUELMAR_GetDeviceID(h, szId); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] { EXPECT_STREQ(szId, ""); }},
        {"device ID: refused", "GET", cfg::kDeviceIdPath, Override::Body(devsim::Envelope(9)),
         [&] { return QUELMAR_GetDeviceID(h, szId); }, 0, 9, [&] { EXPECT_STREQ(szId, "before"); }},
        {"network: no IPV6", "GET", cfg::kNetworkPath, Override::Body(devsim::Envelope(0, "{" + kTwoV4 + "}")),
         [&] { return QUELMAR_GetNetworkConfig(h, &stNet); }, 0, QUELMAR_ERR_GENERAL,
         [&] {
             EXPECT_EQ(stNet.IPv4.AddressNum, 2u);
             EXPECT_STREQ(stNet.IPv4.AddressList[1].Address, "5.6.7.8");
         }},
        {"network short: no IPV4", "GET", cfg::kNetworkPath, Override::Body(devsim::Envelope(0, "{\"ID\":1}")),
         [&] { return QUELMAR_GetNetworkCfgInfo(h, &stShort); }, 0, QUELMAR_ERR_GENERAL,
         [&] { EXPECT_STREQ(stShort.IPAddress, "before"); }},
        {"network short set: read fails, nothing written", "GET", cfg::kNetworkPath, Override::Garbage(),
         [&] { return QUELMAR_SetNetworkCfgInfo(h, &stShort); }, 0, QUELMAR_ERR_BAD_REPLY,
         [&] { EXPECT_EQ(m_dev.Count("PUT", cfg::kNetworkPath), 0u); }},
        {"OSD: no InfoOSD", "GET", cfg::kOsdContentPath, Override::Body(devsim::Envelope(0, "{\"AreaNum\":8}")),
         [&] { return QUELMAR_GetDevOSDInfo(h, &stStyle, &stContent); }, 0, QUELMAR_ERR_GENERAL,
         [&] { EXPECT_EQ(stStyle.Color, 255u); }},   // the style is filled first
        {"OSD: text in the date area", "GET", cfg::kOsdContentPath,
         Override::Body(devsim::Envelope(
             0, "{\"AreaNum\":1,\"InfoOSD\":[{\"Index\":0,\"Enable\":true,\"InfoParam\":[{\"InfoType\":1}]}]}")),
         [&] { return QUELMAR_GetDevOSDInfo(h, &stStyle, &stContent); }, 0, QUELMAR_ERR_OSD_DATE_AREA_TEXT,
         [&] { EXPECT_EQ(stContent.Enable, 0); }},
        {"OSD set: content refused, no style sent", "PUT", cfg::kOsdContentPath, Override::Body(devsim::Envelope(6)),
         [&] { return QUELMAR_SetDevOSDInfo(h, &stStyle, &stContent); }, 0, 6,
         [&] { EXPECT_EQ(m_dev.Count("PUT", cfg::kOsdStylePath), 0u); }},
        {"serial: no list", "GET", cfg::kSerialPortPath, Override::Body(devsim::Envelope(0, "{\"Num\":1}")),
         [&] { return QUELMAR_GetSerialPort(h, &stPorts); }, 0, QUELMAR_ERR_GENERAL, nullptr},
        {"serial: empty list", "GET", cfg::kSerialPortPath,
         Override::Body(devsim::Envelope(0, "{\"Num\":1,\"SerialPortList\":[]}")),
         [&] { return QUELMAR_GetSerialPort(h, &stPorts); }, 0, QUELMAR_ERR_NO_SERIAL_PORT,
         [&] { EXPECT_EQ(stPorts.Num, 1u); }},
        {"serial: three ports", "GET", cfg::kSerialPortPath,
         Override::Body(devsim::Envelope(0, "{\"Num\":3,\"SerialPortList\":[" + kPort + "," + kPort + "," + kPort + "]}")),
         [&] { return QUELMAR_GetSerialPort(h, &stPorts); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] { EXPECT_EQ(stPorts.Num, 2u); }},
        {"serial entry: not listed", "GET", cfg::kSerialPortPath,
         Override::Body(devsim::Envelope(0, "{\"Num\":1,\"SerialPortList\":[" + kPort + "]}")),
         [&] {
             SerialPortCfgInfo st{};
             return QUELMAR_GetSerialPortCfgInfo(h, 5, &st);
         },
         0, QUELMAR_ERR_INVALID_PARAM, nullptr},
        {"upgrade: task ID as a number", "PUT", cfg::kUpgradePath,
         Override::Body(devsim::Envelope(0, "{\"UpgradeTaskID\":17}")),
         [&] { return QUELMAR_UpgradeDevice(h, 1, szTask); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] { EXPECT_STREQ(szTask, "before"); }},
        {"status as a decimal text", "GET", cfg::kUpdateStatusPath,
         Override::Body(devsim::Envelope(0, "{\"UpdateStatus\":\"42\"}")),
         [&] { return QUELMAR_UpDateDevStatus(h, &nStatus); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] { EXPECT_EQ(nStatus, 42); }},
        {"status: no member", "GET", cfg::kUpdateStatusPath, Override::Body(devsim::Envelope(0, "{}")),
         [&] { return QUELMAR_UpDateDevStatus(h, &nStatus); }, 1, QUELMAR_ERR_INVALID_PARAM,
         [&] { EXPECT_EQ(nStatus, -7); }},
        {"lamp refused", "PUT", cfg::kLampPath, Override::Body(devsim::Envelope(12)),
         [&] { return QUELMAR_LampCtrl(h, &stLamp); }, 0, 12, nullptr},
        {"upload: error envelope", "POST", cfg::kUploadPath, Override::Body(devsim::Envelope(13)),
         [&] { return QUELMAR_UploadDeviceFirmware(h, m_strFirmware.c_str(), ""); }, 0, 13, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        m_dev.ClearRequests();
        m_dev.AddOverride(c.method, c.path, Override(c.reply).Times(1));
        SetLastErrorTo102();
        EXPECT_EQ(c.call(), c.nResult);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nLastError);
        if (c.check)
            c.check();
        m_dev.ClearOverrides();
    }
}

} // namespace
