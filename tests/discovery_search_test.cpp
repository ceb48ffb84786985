// Device search answers: peers on loopback answer probes at once with probe matches, and
// the host's callback gets one record per match; bad, late and repeated answers are dropped.
#include <gtest/gtest.h>

#include "test_sys.h"

#include "discovery/DiscoveryO.h"
#include "discovery_peer.h"
#include "log_tail.h"

namespace {

uint32_t HostOrder(const std::string &strAddr)
{
    return ntohl(inet_addr(strAddr.c_str()));
}

const std::string kRoot = "onvif://www.onvif.org/";

class DiscoverySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogTail::Instance();
        ASSERT_EQ(Discovery_Init(), 0);
        ASSERT_EQ(Discovery_SetCallBack(CDiscoveryRecords::CallBack, &m_records), 0);
        ASSERT_TRUE(m_peer.bound());
    }
    void TearDown() override { Discovery_Uninit(); }
    // Probes the peer and answers with the body built from the probe's MessageID. What the
    // answers are built of is captured by copy: the peer's thread runs the builder, and only
    // the network orders its run before the test's end.
    void SearchAnswered(std::function<std::vector<std::string>(const std::string &strID)> fnAnswers)
    {
        m_peer.SetResponder([fnAnswers](const std::string &strReq) { return fnAnswers(MessageIDOf(strReq)); });
        ASSERT_EQ(Discovery_Search(HostOrder(m_peer.address()), HostOrder(m_peer.address())), 0);
    }
    uint16_t Port() { return Discovery_Instance()->DiscoveryPort(); }

    CDiscoveryRecords m_records;
    CDiscoveryPeer m_peer{PeerAddress(20)};
};

TEST_F(DiscoverySearch, EveryProbeMatchReachesTheCallbackWithItsScopes)
{
    const std::string strScopes =
        "  ftp://other/x " + kRoot + "type/NetworkVideoTransmitter " + kRoot + "hardware/CAM-7 " + kRoot +
        "name/Gate%20East " + kRoot + "name/Second " + kRoot + "macaddr/00:11:22:33:44:55 " + kRoot +
        "version/V2.1 " + kRoot + "serial/SER123 " + kRoot + "manufacturer/Quelmar " + kRoot +
        "ActiveCode/AC9 " + kRoot + "CloudUserName/cloudy " + kRoot + "type/IPC " + kRoot + "type/Net_Video_Recorder";
    SearchAnswered([strScopes](const std::string &strID) {
        return std::vector<std::string>{AnswerEnvelope(
            strID, "urn:uuid:a1", ProbeMatches(ProbeMatch("http://10.9.8.7:8000/onvif/device_service", strScopes)))};
    });
    std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(1);
    ASSERT_EQ(vec.size(), 1u);
    const DiscoveryDeviceInfo &st = vec[0];
    EXPECT_STREQ(st.IPAddress, m_peer.address().c_str()) << "the sender, not the host named in XAddrs";
    EXPECT_STREQ(st.Hardware, "CAM-7");
    EXPECT_STREQ(st.Name, "Gate%20East");
    EXPECT_STREQ(st.MacAddress, "00:11:22:33:44:55");
    EXPECT_STREQ(st.Version, "V2.1");
    EXPECT_STREQ(st.SerialNumber, "SER123");
    EXPECT_STREQ(st.Manufacturer, "Quelmar");
    EXPECT_STREQ(st.ActiveCode, "AC9");
    EXPECT_STREQ(st.CloudUserName, "cloudy");
    EXPECT_EQ(st.DeviceType, 1);
    EXPECT_EQ(st.Port, 8000);
    const uint8_t aZero[sizeof(st.Reserved)] = {};
    EXPECT_EQ(memcmp(st.Reserved, aZero, sizeof(aZero)), 0);
}

// One answer holding many matches: one record each, in order, with the port and type each
// XAddrs and Scopes text gives.
TEST_F(DiscoverySearch, PortAndTypeOfEachMatch)
{
    struct Case {
        std::string strXAddrs;
        std::string strScopes;
        int32_t nPort;
        int32_t nType;
    };
    const std::vector<Case> vecCases = {
        {"http://10.0.0.5/onvif/device_service", kRoot + "type/FishEyeIPC", 80, 2},
        {"http://10.0.0.5:8000/onvif", kRoot + "type/IPC/Economic_FishEye", 8000, 3},
        {"http://10.0.0.5:/onvif", kRoot + "type/Economic_FishEye", 80, 3},
        {"http://10.0.0.5:81/a http://10.0.0.6:82/b", kRoot + "type/Net_Video_Recorder", 81, 101},
        {"https://10.0.0.5:443/x", kRoot + "name/Net_Video_Recorder_Backup", 443, 102},
        {"http://10.0.0.5:99999999/x", kRoot + "name/Network_VMS", 80, 501},
        {"10.0.0.5", kRoot + "type/Nothing", 80, 0},
        {"http://10.0.0.5:8080", kRoot + "name/Network_Video_DMC " + kRoot + "type/Network_Video_Decoder", 8080, 201},
    };
    std::string strMatches;
    for (const Case &c : vecCases)
        strMatches += ProbeMatch(c.strXAddrs, c.strScopes);
    SearchAnswered([strMatches](const std::string &strID) {
        return std::vector<std::string>{AnswerEnvelope(strID, "urn:uuid:b1", ProbeMatches(strMatches))};
    });
    std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(vecCases.size());
    ASSERT_EQ(vec.size(), vecCases.size());
    for (size_t i = 0; i < vecCases.size(); ++i) {
        EXPECT_EQ(vec[i].Port, vecCases[i].nPort) << vecCases[i].strXAddrs;
        EXPECT_EQ(vec[i].DeviceType, vecCases[i].nType) << vecCases[i].strScopes;
    }
}

TEST_F(DiscoverySearch, MakersMatchesWsa5AnswersAndLongValues)
{
    const std::string strLong(70, 'x');
    SearchAnswered([strLong](const std::string &strID) {
        return std::vector<std::string>{
            AnswerEnvelope(strID, "urn:uuid:c1",
                           ProbeMatches(ProbeMatch("http://1.2.3.4:85/", kRoot + "name/" + strLong),
                                        "d:VelmoraProbeMatches")),
            AnswerEnvelope(strID, "urn:uuid:c2", ProbeMatches(ProbeMatch("http://1.2.3.4:86/", kRoot + "name/B")),
                           "wsa5")};
    });
    std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(2);
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(std::string(vec[0].Name), strLong.substr(0, 63));
    EXPECT_EQ(vec[0].Port, 85);
    EXPECT_STREQ(vec[1].Name, "B");
    EXPECT_EQ(vec[1].Port, 86);
}

// Each bad answer is dropped with its own log line, the thread carries on, and no device
// ever hears back from the library.
TEST_F(DiscoverySearch, BadLateAndRepeatedAnswersAreDroppedWithALogLine)
{
    const std::string strMatch = ProbeMatches(ProbeMatch("http://1.2.3.4:90/", kRoot + "name/good"));
    SearchAnswered([](const std::string &) { return std::vector<std::string>{}; });
    ASSERT_EQ(m_peer.WaitFor(1).size(), 1u);
    const std::string strFirstID = MessageIDOf(m_peer.WaitFor(1)[0]);
    SearchAnswered([](const std::string &) { return std::vector<std::string>{}; });
    ASSERT_EQ(m_peer.WaitFor(2).size(), 2u);
    const std::string strID = MessageIDOf(m_peer.WaitFor(2)[1]);
    ASSERT_NE(strID, strFirstID);
    const std::streamoff mark = LogTail::Instance().Mark();

    m_peer.SendTo("not xml at all", Port());
    m_peer.SendTo("<Envelope><unclosed>", Port());
    m_peer.SendTo(std::string(40000, '<'), Port());
    m_peer.SendTo(AnswerEnvelope(strFirstID, "urn:uuid:late", strMatch), Port());
    m_peer.SendTo(AnswerEnvelope(strID, "urn:uuid:d1", "<d:Unknown/>"), Port());
    m_peer.SendTo(AnswerEnvelope(strID, "urn:uuid:d3", strMatch), Port());
    m_peer.SendTo(AnswerEnvelope(strID, "urn:uuid:d3", strMatch), Port());
    std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(1);
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_STREQ(vec[0].Name, "good");
    testsys::SleepMs(300);
    EXPECT_EQ(m_records.WaitFor(2, 100).size(), 1u);
    LogTail &log = LogTail::Instance();
    EXPECT_EQ(log.Count(mark, "dropped: unreadable"), 3) << log.Since(mark);   // two malformed, one unknown body
    EXPECT_EQ(log.Count(mark, "dropped: too large"), 1);
    EXPECT_EQ(log.Count(mark, "not to the current request"), 1);
    EXPECT_EQ(log.Count(mark, "already taken"), 1);
    EXPECT_EQ(m_peer.WaitFor(3, 200).size(), 2u) << "nothing was sent back to the device";
}

// A device with several addresses may answer from another one than was probed: an answer
// relating to the search counts whoever sends it, and its record names the sender. A
// repeat of it is still taken once; the marker answer after it shows it has been read.
TEST_F(DiscoverySearch, AnswersFromAnotherAddressAreTakenOnce)
{
    CDiscoveryPeer other(PeerAddress(22));
    ASSERT_TRUE(other.bound());
    const uint32_t dwProbed = HostOrder(m_peer.address());
    const struct {
        const char *pszSearch;
        uint32_t dwFirst;
        uint32_t dwLast;
    } aCases[] = {
        {"one address", dwProbed, dwProbed},
        {"a range the sender is not in", dwProbed, dwProbed + 1},
    };
    int nAnswer = 0;
    for (const auto &c : aCases) {
        const size_t nBefore = m_records.WaitFor(0).size();
        const size_t nHeard = m_peer.WaitFor(0).size();
        const std::streamoff mark = LogTail::Instance().Mark();
        ASSERT_EQ(Discovery_Search(c.dwFirst, c.dwLast), 0) << c.pszSearch;
        const std::vector<std::string> vecHeard = m_peer.WaitFor(nHeard + 1);
        ASSERT_EQ(vecHeard.size(), nHeard + 1) << c.pszSearch;
        const std::string strID = MessageIDOf(vecHeard.back());
        const std::string strOtherID = "urn:uuid:other" + std::to_string(++nAnswer);
        const std::string strFar = ProbeMatches(ProbeMatch("http://1.2.3.4:91/", kRoot + "name/far"));
        other.SendTo(AnswerEnvelope(strID, strOtherID, strFar), Port());
        other.SendTo(AnswerEnvelope(strID, strOtherID, strFar), Port());
        m_peer.SendTo(AnswerEnvelope(strID, "urn:uuid:marker" + std::to_string(nAnswer),
                                     ProbeMatches(ProbeMatch("http://1.2.3.4:92/", kRoot + "name/marker"))),
                      Port());
        const std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(nBefore + 2);
        ASSERT_EQ(vec.size(), nBefore + 2) << c.pszSearch << "\n" << LogTail::Instance().Since(mark);
        EXPECT_STREQ(vec[nBefore].Name, "far") << c.pszSearch;
        EXPECT_STREQ(vec[nBefore].IPAddress, other.address().c_str()) << c.pszSearch;
        EXPECT_STREQ(vec[nBefore + 1].Name, "marker") << c.pszSearch << ": the repeat was taken";
        EXPECT_EQ(LogTail::Instance().Count(mark, "already taken"), 1) << c.pszSearch;
    }
    EXPECT_EQ(other.WaitFor(1, 100).size(), 0u) << "nothing was sent to the other address";
}

// A match whose Scopes has no text names no device: it is skipped with its own line, as
// one without Scopes is, and the good match beside it still comes through.
TEST_F(DiscoverySearch, MatchesWithoutScopesTextAreSkipped)
{
    const struct {
        const char *pszElement;
        const char *pszLine;
    } aCases[] = {
        {"<d:Scopes></d:Scopes>", "tns_Scopes->__item is null"},
        {"<d:Scopes/>", "tns_Scopes->__item is null"},
        {"<d:Scopes MatchBy=\"http://schemas.xmlsoap.org/ws/2005/04/discovery/rfc3986\"></d:Scopes>",
         "tns_Scopes->__item is null"},
        {"", "tns_Scopes is null"},
    };
    std::string strMatches;
    for (const auto &c : aCases)
        strMatches += ProbeMatchWithScopesElement("http://1.2.3.4:93/", c.pszElement);
    strMatches += ProbeMatch("http://1.2.3.4:94/", kRoot + "name/good");
    const std::streamoff mark = LogTail::Instance().Mark();
    SearchAnswered([strMatches](const std::string &strID) {
        return std::vector<std::string>{AnswerEnvelope(strID, "urn:uuid:s1", ProbeMatches(strMatches))};
    });
    // The good match is the last of the answer, so every skip has been logged once it came.
    const std::vector<DiscoveryDeviceInfo> vec = m_records.WaitFor(1);
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_STREQ(vec[0].Name, "good") << "a match without Scopes text gave a record of type " << vec[0].DeviceType;
    LogTail &log = LogTail::Instance();
    EXPECT_EQ(log.Count(mark, "tns_Scopes->__item is null"), 3) << log.Since(mark);
    EXPECT_EQ(log.Count(mark, "tns_Scopes is null"), 1) << log.Since(mark);
}

TEST_F(DiscoverySearch, NoCallbackReadsAndDropsAnswers)
{
    ASSERT_EQ(Discovery_SetCallBack(nullptr, nullptr), 0);
    SearchAnswered([](const std::string &strID) {
        return std::vector<std::string>{
            AnswerEnvelope(strID, "urn:uuid:e1", ProbeMatches(ProbeMatch("http://1.2.3.4/", kRoot + "name/n")))};
    });
    ASSERT_EQ(m_peer.WaitFor(1).size(), 1u);
    EXPECT_EQ(m_records.WaitFor(1, 500).size(), 0u);
}

} // namespace
