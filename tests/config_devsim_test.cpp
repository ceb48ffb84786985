// The simulated device's configuration paths on their own, through a plain libcurl client:
// the multipart firmware upload and its task, the advancing status, the merge of a network
// change, the lamp's one path and a reboot that closes the connection.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>

#include "devsim/config.h"
#include "devsim/devsim.h"
#include "devsim/direct_curl.h"

namespace {

using devsim::Device;
namespace cfg = devsim::config;

struct Result {
    CURLcode code = CURLE_OK;
    std::string body;
};

size_t Collect(char *p, size_t n, size_t m, void *pv)
{
    static_cast<std::string *>(pv)->append(p, n * m);
    return n * m;
}

class ConfigDevsimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dev.SetAuthMode(devsim::AuthMode::None);
        ASSERT_TRUE(m_dev.Start());
    }
    // One request; parts, when given, go as a multipart form of (name, bytes) pairs.
    Result Send(const std::string &strMethod, const std::string &strUri, const std::string &strBody = "",
                const std::vector<std::pair<std::string, std::string>> &parts = {})
    {
        Result r;
        CURL *pCurl = curl_easy_init();
        devsim::GoDirect(pCurl);
        const std::string strUrl = m_dev.BaseUrl() + strUri;
        curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
        curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, strMethod.c_str());
        curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &r.body);
        curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, 5000L);
        curl_mime *pForm = nullptr;
        if (!parts.empty()) {
            pForm = curl_mime_init(pCurl);
            for (const auto &part : parts) {
                curl_mimepart *pPart = curl_mime_addpart(pForm);
                curl_mime_name(pPart, part.first.c_str());
                curl_mime_data(pPart, part.second.data(), part.second.size());
                curl_mime_filename(pPart, "fw.bin");
            }
            curl_easy_setopt(pCurl, CURLOPT_MIMEPOST, pForm);
        } else if (!strBody.empty()) {
            curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
        }
        r.code = curl_easy_perform(pCurl);
        curl_mime_free(pForm);
        curl_easy_cleanup(pCurl);
        return r;
    }
    static bool Refused(const Result &r, int nCode)
    {
        return r.body.find("\"StatusCode\":" + std::to_string(nCode)) != std::string::npos;
    }
    Device m_dev;
};

TEST_F(ConfigDevsimTest, UploadKeepsTheExactBytesForItsTaskAndTheStatusAdvances)
{
    cfg::SetNextTaskId(m_dev, "job 7/a");
    Send("PUT", cfg::kUpgradePath, "{\"UpgradeType\":2}");
    Send("PUT", cfg::kUpgradePath, "{\"UpgradeType\":5}");   // task "2", the latest
    static const char s_szBytes[] = "\x00\xff\r\n--boundary\r\n\r\nend";
    const std::string strBytes(s_szBytes, sizeof(s_szBytes) - 1);
    Result r = Send("POST", std::string(cfg::kUploadPath) + "?UpgradeTaskID=job%207%2Fa", "", {{"file", strBytes}});
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_TRUE(Refused(r, 0)) << r.body;
    std::vector<cfg::UpgradeTask> tasks = cfg::UpgradeTasks(m_dev);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].firmware, strBytes);
    EXPECT_FALSE(tasks[1].uploaded);
    ASSERT_EQ(cfg::FirmwareUploads(m_dev).size(), 1u);
    EXPECT_EQ(cfg::FirmwareUploads(m_dev)[0].taskId, "job 7/a");
    EXPECT_EQ(cfg::FirmwareUploads(m_dev)[0].fileName, "fw.bin");
    EXPECT_TRUE(cfg::FirmwareUploads(m_dev)[0].matched);

    // Without a task ID the latest task takes the file; its status then advances per request.
    EXPECT_TRUE(Refused(Send("GET", cfg::kUpdateStatusPath), 0));
    EXPECT_NE(Send("GET", cfg::kUpdateStatusPath).body.find("\"UpdateStatus\":0"), std::string::npos);
    EXPECT_TRUE(Refused(Send("POST", cfg::kUploadPath, "", {{"file", "x"}}), 0));
    for (int n = cfg::kUpgradeStep; n <= cfg::kUpgradeDone + cfg::kUpgradeStep; n += cfg::kUpgradeStep) {
        const int nWant = n > cfg::kUpgradeDone ? cfg::kUpgradeDone : n;
        EXPECT_NE(Send("GET", cfg::kUpdateStatusPath).body.find("\"UpdateStatus\":" + std::to_string(nWant)),
                  std::string::npos)
            << n;
    }
}

TEST_F(ConfigDevsimTest, UploadsThatFindNoTaskOrNoFilePartAreRefused)
{
    EXPECT_TRUE(Refused(Send("POST", cfg::kUploadPath, "", {{"file", "x"}}), cfg::kStatusNoTask));
    Send("PUT", cfg::kUpgradePath, "{\"UpgradeType\":1}");
    EXPECT_TRUE(Refused(Send("POST", std::string(cfg::kUploadPath) + "?UpgradeTaskID=2", "", {{"file", "x"}}),
                        cfg::kStatusNoTask));
    EXPECT_TRUE(Refused(Send("POST", cfg::kUploadPath, "", {{"firmware", "x"}}), cfg::kStatusBadBody));
    EXPECT_TRUE(Refused(Send("POST", cfg::kUploadPath, "", {{"file", "x"}, {"file", "y"}}), cfg::kStatusBadBody));
    EXPECT_TRUE(Refused(Send("POST", cfg::kUploadPath, "not a form"), cfg::kStatusBadBody));
    EXPECT_FALSE(cfg::UpgradeTasks(m_dev)[0].uploaded);
}

TEST_F(ConfigDevsimTest, NetworkChangeReplacesListEntriesByPositionAndCountsTheList)
{
    Send("PUT", cfg::kNetworkPath,
         "{\"MTU\":1400,\"IPv4\":{\"AddressNum\":7,\"AddressList\":[{\"Address\":\"1.1.1.1\"}]}}");
    const std::string strDoc = cfg::Document(m_dev, cfg::kNetworkPath);
    EXPECT_NE(strDoc.find("\"MTU\":1400"), std::string::npos);
    EXPECT_NE(strDoc.find("\"AddressNum\":2,\"AddressList\":[{\"Address\":\"1.1.1.1\"},{\"Address\":\"10.0.0.64\""),
              std::string::npos)
        << strDoc;
    EXPECT_NE(strDoc.find("\"PPPoE\":{\"LoginName\":\"pppuser\"}"), std::string::npos) << strDoc;
}

TEST_F(ConfigDevsimTest, LampHasOnlyItsNewPathAndRebootCanCloseWithoutReply)
{
    EXPECT_TRUE(Refused(Send("PUT", cfg::kLampPath, "{\"Enable\":1}"), 0));
    EXPECT_TRUE(Refused(Send("PUT", "/KEPO/V1.0/Channels/0/Image/LampCtrl/Video", "{\"Enable\":1}"),
                        devsim::kStatusNotFound));
    cfg::RebootWithoutReply(m_dev);
    EXPECT_EQ(Send("PUT", cfg::kRebootPath).code, CURLE_GOT_NOTHING);
    EXPECT_TRUE(Refused(Send("PUT", cfg::kRebootPath), 0));
    EXPECT_EQ(cfg::RebootCount(m_dev), 1);
    EXPECT_EQ(m_dev.Count("PUT", cfg::kRebootPath), 2u);
}

TEST_F(ConfigDevsimTest, SerialPortsTheDeviceLacksAreRefusedWhole)
{
    const std::string strBefore = cfg::Document(m_dev, cfg::kSerialPortPath);
    EXPECT_TRUE(Refused(Send("PUT", cfg::kSerialPortPath,
                             "{\"Num\":2,\"SerialPortList\":[{\"ChannelID\":1,\"Mode\":4},{\"ChannelID\":9}]}"),
                        cfg::kStatusBadBody));
    EXPECT_EQ(cfg::Document(m_dev, cfg::kSerialPortPath), strBefore);
}

} // namespace
