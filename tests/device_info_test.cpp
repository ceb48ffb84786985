// The device-information request through QUELMAR_GetDeviceBaseInfo: the record it fills,
// the device-type mapping and its storing into every login record copy, cut texts, and
// the failures that leave the host's record and the copies as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_session.h"

using namespace ns_Marobi;
using namespace session;
using devsim::Override;

namespace {

class DeviceInfoTest : public DeviceSession {
protected:
    void SetUp() override
    {
        DeviceSession::SetUp();
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
    }
    void ExpectStoredType(int32_t nType)
    {
        for (const KepoLoginInfo &st : AllRecordCopies(m_lpUserID))
            EXPECT_EQ(st.nDeviceType, nType);
    }
    void *m_lpUserID = nullptr;
};

TEST_F(DeviceInfoTest, FillsTheRecordAndLeavesTheReservedBlocks)
{
    DeviceInfo st;
    memset(&st, 0xa5, sizeof(st));
    ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st), 1);
    EXPECT_EQ(st.ID, 1);
    EXPECT_EQ(st.DeviceType, 103);
    EXPECT_EQ(st.DeviceCode, 2001);
    EXPECT_EQ(st.CurrentLang, 1);
    EXPECT_EQ(st.BuildDate.Year, 2023);
    EXPECT_EQ(st.BuildDate.Month, 9);
    EXPECT_EQ(st.BuildDate.Day, 26);
    EXPECT_EQ(st.BuildDate.Hour, 14);
    EXPECT_EQ(st.BuildDate.Minute, 30);
    EXPECT_STREQ(st.SerialNumber, "SIM2023092600001");
    EXPECT_STREQ(st.DeviceName, "Lane 1 entrance");
    EXPECT_STREQ(st.DeviceModel, "LPR-C200");
    EXPECT_STREQ(st.VIIDVersion, "V1.0");
    EXPECT_STREQ(st.SoftwareVersion, "V3.0.5 build 230926");
    EXPECT_STREQ(st.FirmwareVersion, "V2.1.7");
    EXPECT_STREQ(st.HardewareID, "HW-C200-A");
    EXPECT_STREQ(st.UbootVersion, "U-Boot 2016.11");
    EXPECT_STREQ(st.Manufacturer, "Simulated");
    for (uint8_t b : st.Reserved1)
        EXPECT_EQ(b, 0xa5);
    for (uint8_t b : st.Reserved2)
        EXPECT_EQ(b, 0xa5);
    ExpectStoredType(103);
}

struct TypeCase {
    const char *pszValue;   // JSON value of "DeviceType"; null: the member is missing
    int32_t nType;
};

// Fresh logins, so that a code outside the table shows the fresh record's type 0.
TEST_F(DeviceInfoTest, TypeMappingOnAFreshSession)
{
    const TypeCase cases[] = {
        {"4", 103}, {"0", 1}, {"1", 101}, {"3", 501}, {"\"3\"", 501}, {"2", 0}, {"true", 0}, {nullptr, 0},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.pszValue != nullptr ? c.pszValue : "missing");
        if (c.pszValue != nullptr)
            m_dev.SetDeviceInfoField("DeviceType", c.pszValue);
        else
            m_dev.RemoveDeviceInfoField("DeviceType");
        void *lpUserID = Login();
        ASSERT_NE(lpUserID, nullptr);
        DeviceInfo st;
        memset(&st, 0x11, sizeof(st));
        ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &st), 1);
        EXPECT_EQ(st.DeviceType, c.nType);
        for (const KepoLoginInfo &stCopy : AllRecordCopies(lpUserID))
            EXPECT_EQ(stCopy.nDeviceType, c.nType);
        QUELMAR_Logout(lpUserID);
    }
}

TEST_F(DeviceInfoTest, CodeOutsideTheTableReportsTheStoredType)
{
    const TypeCase steps[] = {{"3", 501}, {"2", 501}, {nullptr, 501}, {"1", 101}, {"7", 101}};
    for (const TypeCase &c : steps) {
        SCOPED_TRACE(c.pszValue != nullptr ? c.pszValue : "missing");
        if (c.pszValue != nullptr)
            m_dev.SetDeviceInfoField("DeviceType", c.pszValue);
        else
            m_dev.RemoveDeviceInfoField("DeviceType");
        DeviceInfo st{};
        ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st), 1);
        EXPECT_EQ(st.DeviceType, c.nType);
        ExpectStoredType(c.nType);
    }
}

TEST_F(DeviceInfoTest, LongTextsAreCutToTheirFields)
{
    m_dev.SetDeviceInfoField("SerialNumber", "\"" + std::string(40, 'S') + "\"");
    m_dev.SetDeviceInfoField("DeviceName", "\"" + std::string(300, 'N') + "\"");
    m_dev.SetDeviceInfoField("Manufacturer", "\"" + std::string(64, 'M') + "\"");
    DeviceInfo st;
    memset(&st, 0x7f, sizeof(st));
    ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st), 1);
    EXPECT_EQ(std::string(st.SerialNumber), std::string(31, 'S'));
    EXPECT_EQ(std::string(st.DeviceName), std::string(255, 'N'));
    EXPECT_EQ(std::string(st.Manufacturer), std::string(63, 'M'));
    for (uint8_t b : st.Reserved2)   // right behind SerialNumber
        EXPECT_EQ(b, 0x7f);
}

TEST_F(DeviceInfoTest, MissingMembersKeepTheHostsValues)
{
    m_dev.SetDeviceInfo(R"({"ID":9,"DeviceType":1})");
    DeviceInfo st;
    memset(&st, 0, sizeof(st));
    st.BuildDate.Year = 1999;
    st.BuildDate.Minute = 59;
    st.DeviceCode = -5;
    strcpy(st.DeviceName, "host's");
    ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st), 1);
    EXPECT_EQ(st.ID, 9);
    EXPECT_EQ(st.DeviceType, 101);
    EXPECT_EQ(st.BuildDate.Year, 1999);
    EXPECT_EQ(st.BuildDate.Minute, 59);
    EXPECT_EQ(st.DeviceCode, -5);
    EXPECT_STREQ(st.DeviceName, "host's");
}

devsim::Override Challenge()
{
    devsim::Override o = Override::Status(401, "401 Unauthorized").BeforeAuth().Times(1);
    o.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", qop=\"auth\", nonce=\"n\""}};
    return o;
}

struct FailCase {
    const char *pszName;
    std::vector<Override> overrides;
    int32_t nCode;
    const char *pszLog;   // %s: the URL
};

TEST_F(DeviceInfoTest, FailuresLeaveRecordAndCopiesUntouched)
{
    ShortHttpTimeout shortTimeout(400);
    DeviceInfo stFirst{};
    ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &stFirst), 1);   // stores 103
    m_dev.SetDeviceInfoField("DeviceType", "1");
    const FailCase cases[] = {
        {"Refused", {Override::Body(devsim::Envelope(7))}, 7,
         "Analysis Responce fail, retcode : 7, url : %s, response : {"},
        {"NotJson", {Override::Garbage("<html>")}, 202, "Analysis Responce fail, retcode : 202, url : %s, response : "},
        {"NoData", {Override::Body(devsim::Envelope(0, ""))}, 202, "Parse response, Get Data failed."},
        // A silent device's time-out surfaces as 201 here, not as the GET's 114.
        {"Silent", {Override::Silence(2000).BeforeAuth()}, 201, "Http Get Device Info fail, url: %s"},
        {"ResendFails", {Challenge(), Override::Close().BeforeAuth().Times(1)}, 201,
         "Http Get VMS Device Info fail, url: %s"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearOverrides();
        for (const Override &o : c.overrides)
            m_dev.AddOverride("GET", kDeviceInfoPath, o);
        DeviceInfo st;
        memset(&st, 0x3c, sizeof(st));
        const DeviceInfo stBefore = st;
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
        EXPECT_EQ(memcmp(&st, &stBefore, sizeof(st)), 0);
        const std::string strLog = LogTail::Instance().Since(mark);
        EXPECT_NE(strLog.find(Format(c.pszLog, Url(kDeviceInfoPath).c_str())), std::string::npos) << strLog;
        EXPECT_NE(strLog.find(Format("QUELMAR_GetVMSDeviceInfo fail, retcode: %d, userID: %p", c.nCode, m_lpUserID)),
                  std::string::npos);
        ExpectStoredType(103);
    }
}

TEST_F(DeviceInfoTest, BadArgumentsAndUnknownHandle)
{
    DeviceInfo st{};
    int nNotADevice = 0;
    struct {
        void *lpUserID;
        DeviceInfo *pst;
        int32_t nCode;
        std::string strLog;
    } cases[] = {
        {nullptr, &st, 102, Format("QUELMAR_GetVMSDeviceInfo. Invalid param, lpUserID: %p", static_cast<void *>(nullptr))},
        {nullptr, nullptr, 102, Format("QUELMAR_GetVMSDeviceInfo. Invalid param, lpUserID: %p", static_cast<void *>(nullptr))},
        {m_lpUserID, nullptr, 102, Format("QUELMAR_GetVMSDeviceInfo. Invalid param, pstDeviceInfo: %p", static_cast<void *>(nullptr))},
        {&nNotADevice, &st, 101200,
         Format("QUELMAR_GetVMSDeviceInfo. Not find the device userID : %p", static_cast<void *>(&nNotADevice))},
    };
    m_dev.ClearRequests();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.strLog);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(c.lpUserID, c.pst), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
        EXPECT_EQ(LogTail::Instance().Count(mark, c.strLog), 1) << LogTail::Instance().Since(mark);
    }
    EXPECT_TRUE(m_dev.Requests().empty());
}

} // namespace
