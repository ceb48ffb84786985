// The device channel list: channel numbers from IDs, the refresh against the simulated
// device (which header the list request carries, what lands in the map) and its failures.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "devsim/keepalive.h"
#include "log_tail.h"
#include "src/NetKEPO.h"
#include "src/network_KEPO.h"

using namespace ns_Marobi;

namespace {

TEST(ChannelNoFromIDTest, HexValueFromThe15thCharacterOn)
{
    const struct {
        const char *pszID;
        int32_t nExpected;
    } cases[] = {
        {"00000000000000000A1F", 2591},
        {"ABCDEFGHIJKLMN0003", 3},
        {"12", 0},
        {"", 0},
        {"ABCDEFGHIJKLMN", 0},
        {"ABCDEFGHIJKLMNffff", 65535},
        {"ABCDEFGHIJKLMN1G2", 1},             // reading stops at the first non-hex digit
        {"ABCDEFGHIJKLMN-5", 0},
        {"ABCDEFGHIJKLMN7FFFFFFF", INT32_MAX},
        {"ABCDEFGHIJKLMN80000000", INT32_MAX},  // beyond the signed range
        {"ABCDEFGHIJKLMNFFFFFFFFFFFF", INT32_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CKepoNetwork::getChannelNoFromID(c.pszID), c.nExpected) << c.pszID;
}

std::string ChannelData(const std::vector<std::string> &elements)
{
    std::string strOut = "{\"Channel\":[";
    for (size_t i = 0; i < elements.size(); ++i)
        strOut += (i == 0 ? "" : ",") + elements[i];
    return strOut + "]}";
}

class ChannelListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        devsim::AddChannelRoute(m_dev);
        ASSERT_TRUE(m_dev.Start());
        DeviceInfo stInfo{};
        m_lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
        ASSERT_NE(m_lpUserID, nullptr);
        m_pDevice = static_cast<CNetKEPO *>(m_lpUserID);
        m_dev.ClearRequests();
    }

    void TearDown() override
    {
        if (m_lpUserID != nullptr) {
            m_dev.ClearOverrides();
            m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
            QUELMAR_Logout(m_lpUserID);
        }
        QUELMAR_Cleanup();
        m_dev.Stop();
    }

    KepoChannelMap Map() { return m_pDevice->manager().network().copyChannelMap(); }

    std::vector<devsim::Request> ChannelGets() const { return m_dev.Requests("GET", devsim::kChannelPath); }

    devsim::Device m_dev;
    void *m_lpUserID = nullptr;
    CNetKEPO *m_pDevice = nullptr;
};

TEST_F(ChannelListTest, RefreshMapsChannelNumbersAndKeepsTheFirstOfADuplicate)
{
    devsim::SetChannelData(m_dev, ChannelData({
                                      devsim::ChannelJson("ABCDEFGHIJKLMN0001", "gate in", 1, 1),
                                      devsim::ChannelJson("00000000000000000A1F", "gate out", 0, 1),
                                      devsim::ChannelJson("ZZZZZZZZZZZZZZ0001", "duplicate", 0, 0),
                                      "{\"ID\":\"ABCDEFGHIJKLMN0007\"}",   // members missing
                                  }));
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);
    KepoChannelMap map = Map();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[1].Name, "gate in");
    EXPECT_EQ(map[1].ID, "ABCDEFGHIJKLMN0001");
    EXPECT_EQ(map[1].Bound, 1);
    EXPECT_EQ(map[1].Online, 1);
    EXPECT_EQ(map[2591].Name, "gate out");
    EXPECT_EQ(map[2591].Bound, 0);
    EXPECT_EQ(map[2591].Online, 1);
    EXPECT_EQ(map[7].Name, "");
    EXPECT_EQ(map[7].Bound, 0);
    EXPECT_EQ(map[7].Online, 0);
}

TEST_F(ChannelListTest, RefreshReplacesTheMap)
{
    devsim::SetChannelData(m_dev, ChannelData({devsim::ChannelJson("ABCDEFGHIJKLMN0001", "a", 1, 1),
                                               devsim::ChannelJson("ABCDEFGHIJKLMN0002", "b", 1, 1),
                                               devsim::ChannelJson("ABCDEFGHIJKLMN0003", "c", 1, 1)}));
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);
    ASSERT_EQ(Map().size(), 3u);

    devsim::SetChannelData(m_dev, ChannelData({devsim::ChannelJson("ABCDEFGHIJKLMN0001", "a", 1, 0),
                                               devsim::ChannelJson("ABCDEFGHIJKLMN0003", "c", 1, 1)}));
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);
    KepoChannelMap map = Map();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count(2), 0u);
    EXPECT_EQ(map[1].Online, 0);
}

// The list request carries the last header the authentication built and answers no
// challenge of its own.
TEST_F(ChannelListTest, ListRequestCarriesTheLastHeaderBuilt)
{
    devsim::SetChannelData(m_dev, ChannelData({devsim::ChannelJson("ABCDEFGHIJKLMN0004", "a", 1, 1)}));

    // Accepted at once: the pre-emptive header goes out twice.
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);
    std::vector<devsim::Request> gets = ChannelGets();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].authorization.rfind("Digest ", 0), 0u);
    EXPECT_EQ(gets[1].authorization, gets[0].authorization);

    // Challenged for Basic: the list goes out with the resend's Basic header.
    m_dev.ClearRequests();
    m_dev.SetAuthMode(devsim::AuthMode::Basic);
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);
    gets = ChannelGets();
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[1].authorization.rfind("Basic ", 0), 0u);
    EXPECT_EQ(gets[2].authorization, gets[1].authorization);
    EXPECT_EQ(Map().size(), 1u);
}

struct RefreshFailureCase {
    const char *pszName;
    std::function<void(devsim::Device &)> setUp;
    int32_t nResult;
    bool bMapEmptied;               // else left as the previous refresh filled it
    std::vector<std::string> logs;  // lines the refresh writes
};

class ChannelRefreshFailureTest : public ChannelListTest, public ::testing::WithParamInterface<RefreshFailureCase> {};

TEST_P(ChannelRefreshFailureTest, FailureResultAndMap)
{
    const RefreshFailureCase &c = GetParam();
    devsim::SetChannelData(m_dev, ChannelData({devsim::ChannelJson("ABCDEFGHIJKLMN0009", "old", 1, 1)}));
    ASSERT_EQ(m_pDevice->updateChannelList(), 0);

    c.setUp(m_dev);
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(m_pDevice->updateChannelList(), c.nResult);
    EXPECT_EQ(Map().size(), c.bMapEmptied ? 0u : 1u);
    for (const std::string &strLog : c.logs)
        EXPECT_EQ(LogTail::Instance().Count(mark, strLog), 1) << strLog;
}

void SetData(devsim::Device &dev, const std::string &strData)
{
    devsim::SetChannelData(dev, strData);
}

// The first GET authenticates; the overrides after it act on the list request.
void OnListRequest(devsim::Device &dev, devsim::Override o)
{
    dev.AddOverride("GET", devsim::kChannelPath, devsim::Override::Delay(0).Times(1));
    dev.AddOverride("GET", devsim::kChannelPath, o.Times(1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelRefreshFailureTest,
    ::testing::Values(
        RefreshFailureCase{"EmptyList", [](devsim::Device &d) { SetData(d, "{\"Channel\":[]}"); }, -1, true,
                           {"Channel list is empty, url: HTTP://127.0.0.1:",
                            "Get channel list fail, retcode : 11, IP : 127.0.0.1"}},
        RefreshFailureCase{"NoChannelMember", [](devsim::Device &d) { SetData(d, "{\"Other\":[]}"); }, -1, true,
                           {"No channel info in data", "Get channel list fail, retcode : -1, IP : 127.0.0.1"}},
        RefreshFailureCase{"ListRefused",
                           [](devsim::Device &d) { OnListRequest(d, devsim::Override::Body(devsim::Envelope(7))); },
                           -1, true,
                           {"Analysis Responce fail. retcode : 7", "Get channel list fail, retcode : 7"}},
        RefreshFailureCase{"ListExchangeFails", [](devsim::Device &d) { OnListRequest(d, devsim::Override::Close()); },
                           -1, true,
                           {"Http Get org Channel info list fail, url: HTTP://127.0.0.1:",
                            "Get channel list fail, retcode : -1"}},
        RefreshFailureCase{"FirstReplyEmpty",
                           [](devsim::Device &d) {
                               d.AddOverride("GET", devsim::kChannelPath, devsim::Override::Empty().Times(1));
                           },
                           0, false, {"Http get channel fail, retcode: 0, url: HTTP://127.0.0.1:"}},
        RefreshFailureCase{"FirstExchangeFails",
                           [](devsim::Device &d) {
                               d.AddOverride("GET", devsim::kChannelPath, devsim::Override::Close().Times(1));
                           },
                           -1, false, {"Http get channel fail, retcode: -1, url: HTTP://127.0.0.1:"}},
        RefreshFailureCase{"ResendFails",
                           [](devsim::Device &d) {
                               d.SetAuthMode(devsim::AuthMode::Basic);
                               d.AddOverride("GET", devsim::kChannelPath,
                                             devsim::Override::Delay(0).BeforeAuth().Times(1));
                               d.AddOverride("GET", devsim::kChannelPath,
                                             devsim::Override::Close().BeforeAuth().Times(1));
                           },
                           -1, false, {"Http get channel fail, retcode: -1, url: HTTP://127.0.0.1:"}},
        RefreshFailureCase{"UnsupportedChallenge",
                           [](devsim::Device &d) { d.SetAuthMode(devsim::AuthMode::Unsupported); }, 11201, false,
                           {"Http Authentication mode not supported, retcode: 11201"}}),
    [](const ::testing::TestParamInfo<RefreshFailureCase> &info) { return std::string(info.param.pszName); });

} // namespace
