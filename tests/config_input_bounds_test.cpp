// Configuration input bounds below the exports: the device ID that does not fit is refused, the
// task ID is percent-encoded into the upload's query and refused when it would not fit, the
// task ID copy is bounded, a firmware file that cannot be opened and serial data without a
// text send nothing; and the upload's URI is one the simulated device decodes to its task.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <cstring>
#include <fstream>
#include <string>

#include "device_session.h"
#include "devsim/config.h"
#include "test_sys.h"
#include "base/marobi_func.h"
#include "src/system_KEPO.h"
#include "devsim/direct_curl.h"

using namespace ns_Marobi;
using namespace session;
namespace cfg = devsim::config;

namespace {

TEST(ConfigMends, DeviceIdThatDoesNotFitItsFieldIsRefusedNotCopied)
{
    struct Case {
        size_t nLen;
        int32_t nResult;
    };
    for (const Case &c : {Case{0, 0}, Case{639, 0}, Case{640, QUELMAR_ERR_INVALID_PARAM},
                          Case{5000, QUELMAR_ERR_INVALID_PARAM}}) {
        SCOPED_TRACE(c.nLen);
        const std::string strId(c.nLen, 'k');
        DeviceIDInfo st;
        memset(&st, 0x5a, sizeof(st));
        EXPECT_EQ(FillDeviceIDInfo(strId.c_str(), st), c.nResult);
        EXPECT_STREQ(st.DeviceID, c.nResult == 0 ? strId.c_str() : "");
    }
    DeviceIDInfo st;
    EXPECT_EQ(FillDeviceIDInfo(nullptr, st), QUELMAR_ERR_INVALID_PARAM);
}

TEST(ConfigMends, TaskIdCopyIsBoundedAndAlwaysTerminated)
{
    struct Case {
        std::string strTask;
        std::string strWant;   // what the buffer then holds
    };
    const std::string strLong(100, 't');
    const Case cases[] = {
        {"17", "17"},
        {std::string(QUELMAR_TASK_ID_LEN - 1, 'a'), std::string(QUELMAR_TASK_ID_LEN - 1, 'a')},
        {strLong, strLong.substr(0, QUELMAR_TASK_ID_LEN - 1)},
        {"", "before"},   // an empty ID leaves the buffer untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strTask.size());
        char szBuf[QUELMAR_TASK_ID_LEN + 8];
        memset(szBuf, '#', sizeof(szBuf));
        strcpy(szBuf, "before");
        CopyTaskId(c.strTask, szBuf);
        EXPECT_EQ(std::string(szBuf), c.strWant);
        for (size_t i = QUELMAR_TASK_ID_LEN; i < sizeof(szBuf); ++i)
            EXPECT_EQ(szBuf[i], '#') << i;
    }
}

TEST(ConfigMends, TaskIdIsPercentEncodedIntoTheUploadQuery)
{
    struct Case {
        const char *pszTask;
        const char *pszUri;
    };
    const Case cases[] = {
        {"", "/KEPO/V1.0/System/UploadFirmware"},
        {"17", "/KEPO/V1.0/System/UploadFirmware?UpgradeTaskID=17"},
        {"AZaz09-._~", "/KEPO/V1.0/System/UploadFirmware?UpgradeTaskID=AZaz09-._~"},
        {"a b&UpgradeTaskID=9#x/y?+%", "/KEPO/V1.0/System/UploadFirmware?UpgradeTaskID=a%20b%26UpgradeTaskID%3D9%23x%2Fy%3F%2B%25"},
        {"\xe4\xbb\xbb\x01\x7f", "/KEPO/V1.0/System/UploadFirmware?UpgradeTaskID=%E4%BB%BB%01%7F"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CKepoSystem::uploadFirmwareUri(c.pszTask), c.pszUri) << c.pszTask;
}

// Bytes a careless form reader would cut: a NUL, a line end and what looks like a delimiter.
std::string Firmware()
{
    static const char s_szBytes[] = "FW\0\r\n--x";
    return std::string(s_szBytes, sizeof(s_szBytes) - 1);
}

class ConfigMendsDevice : public DeviceSession {
protected:
    void SetUp() override
    {
        DeviceSession::SetUp();
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
        // One name per process: test programs of other builds may run at the same time.
        m_strFirmware = ::testing::TempDir() + "config_mends_firmware." + std::to_string(testsys::ProcessId()) + ".bin";
        std::ofstream(m_strFirmware, std::ios::binary) << Firmware();
    }
    void TearDown() override
    {
        std::remove(m_strFirmware.c_str());
        DeviceSession::TearDown();
    }
    CNetKEPO &Dev() { return DeviceOf(m_lpUserID); }
    void *m_lpUserID = nullptr;
    std::string m_strFirmware;
};

// Nothing may reach the device for these: the task ID is checked before the transfer, and
// the transfer refuses a file it cannot open before it sends.
TEST_F(ConfigMendsDevice, UploadRefusesAFileItCannotOpenAndATaskIdThatDoesNotFit)
{
    struct Case {
        const char *name;
        std::string strPath;
        std::string strTask;
    };
    const Case cases[] = {
        {"missing file", ::testing::TempDir() + "no-such-firmware.bin", "1"},
        {"a folder", ::testing::TempDir(), "1"},
        {"task ID over the URL's bound once encoded", m_strFirmware, std::string(330, '/')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dev.ClearRequests();
        EXPECT_EQ(Dev().uploadDeviceFirmware(c.strPath, c.strTask), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(m_dev.Requests().size(), 0u);
    }
    // The same length unencoded fits.
    EXPECT_NE(Dev().uploadDeviceFirmware(m_strFirmware, std::string(330, 'a')), QUELMAR_ERR_INVALID_PARAM);
}

TEST_F(ConfigMendsDevice, SerialDataWithoutATextSendsNothing)
{
    const SerialDataTransInfo st = {1, 4, nullptr};
    m_dev.ClearRequests();
    EXPECT_EQ(Dev().setSerialDataTrans(&st), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(Dev().setSerialDataTrans(nullptr), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(m_dev.Requests().size(), 0u);
}

// The URI the upload will use, posted as a form by a plain client: the device finds the
// task with reserved characters and keeps the file's exact bytes.
TEST_F(ConfigMendsDevice, EncodedTaskIdReachesItsTaskOnTheDevice)
{
    cfg::SetNextTaskId(m_dev, "t/1 a&b=c");
    std::string strTask;
    ASSERT_EQ(Dev().upgradeDevice(1, strTask), 0);
    ASSERT_EQ(strTask, "t/1 a&b=c");
    m_dev.SetAuthMode(devsim::AuthMode::None);

    CURL *pCurl = curl_easy_init();
    ASSERT_NE(pCurl, nullptr);
    devsim::GoDirect(pCurl);
    curl_mime *pForm = curl_mime_init(pCurl);
    curl_mimepart *pPart = curl_mime_addpart(pForm);
    curl_mime_name(pPart, "file");
    curl_mime_filedata(pPart, m_strFirmware.c_str());
    const std::string strUrl = m_dev.BaseUrl() + CKepoSystem::uploadFirmwareUri(strTask);
    std::string strReply;
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_MIMEPOST, pForm);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, +[](char *p, size_t n, size_t m, void *pv) {
        static_cast<std::string *>(pv)->append(p, n * m);
        return n * m;
    });
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strReply);
    EXPECT_EQ(curl_easy_perform(pCurl), CURLE_OK);
    curl_mime_free(pForm);
    curl_easy_cleanup(pCurl);

    EXPECT_NE(strReply.find("\"StatusCode\":0"), std::string::npos) << strReply;
    ASSERT_EQ(cfg::UpgradeTasks(m_dev).size(), 1u);
    EXPECT_TRUE(cfg::UpgradeTasks(m_dev)[0].uploaded);
    EXPECT_EQ(cfg::UpgradeTasks(m_dev)[0].firmware, Firmware());
    int32_t nStatus = 0;
    m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
    ASSERT_EQ(Dev().upDateDevStatus(&nStatus), 0);
    EXPECT_EQ(nStatus, cfg::kUpgradeStep);
}

} // namespace
