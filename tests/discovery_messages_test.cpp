// Discovery messages as they travel: the probes of every search kind and the address
// change request, read back element by element by peers on loopback.
#include <gtest/gtest.h>

#include "test_sys.h"

// GCC 12 reports a false maybe-uninitialized inside <regex> in sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "discovery/DiscoveryO.h"
#include "discovery_peer.h"
#include "log_tail.h"
#include "src/test_hooks.h"

namespace {

uint32_t HostOrder(const std::string &strAddr)
{
    return ntohl(inet_addr(strAddr.c_str()));
}

class DiscoveryMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogTail::Instance();
        ASSERT_EQ(Discovery_Init(), 0);
        ASSERT_NE(Discovery_Instance(), nullptr);
        ASSERT_NE(Discovery_Instance()->DiscoveryPort(), 0);
    }
    void TearDown() override
    {
        Discovery_Uninit();
        Discovery_SetRoutesForTest(nullptr, nullptr, nullptr);
    }
};

// The envelope's start tag declares exactly these prefixes, in this order.
void ExpectEnvelope(const std::string &strXml)
{
    EXPECT_EQ(strXml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << strXml;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strXml, m, std::regex("<SOAP-ENV:Envelope([^>]*)>"))) << strXml;
    const std::string strTag = m[1].str();
    std::vector<std::string> vecPrefixes;
    const std::regex reNs("xmlns:([A-Za-z0-9-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(strTag.begin(), strTag.end(), reNs); it != std::sregex_iterator(); ++it)
        vecPrefixes.push_back((*it)[1].str() + "=" + (*it)[2].str());
    const std::vector<std::string> vecWant = {
        "SOAP-ENV=http://www.w3.org/2003/05/soap-envelope",
        "SOAP-ENC=http://www.w3.org/2003/05/soap-encoding",
        "xsi=http://www.w3.org/2001/XMLSchema-instance",
        "xsd=http://www.w3.org/2001/XMLSchema",
        "xop=http://www.w3.org/2004/08/xop/include",
        "wsa=http://schemas.xmlsoap.org/ws/2004/08/addressing",
        "tns=http://schemas.xmlsoap.org/ws/2005/04/discovery",
        "dn=http://www.onvif.org/ver10/network/wsdl",
        "wsa5=http://www.w3.org/2005/08/addressing",
    };
    EXPECT_EQ(vecPrefixes, vecWant);
    EXPECT_EQ(strXml.find("encodingStyle"), std::string::npos);
}

// Header: MessageID, then To and Action with mustUnderstand, and nothing else.
void ExpectHeader(const std::string &strXml, const std::string &strAction)
{
    std::smatch m;
    ASSERT_TRUE(std::regex_search(strXml, m, std::regex("<SOAP-ENV:Header>(.*)</SOAP-ENV:Header>"))) << strXml;
    const std::string strHeader = m[1].str();
    const std::regex reHeader(
        "<wsa:MessageID>[^<]+</wsa:MessageID>"
        "<wsa:To SOAP-ENV:mustUnderstand=\"true\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
        "<wsa:Action SOAP-ENV:mustUnderstand=\"true\">http://schemas.xmlsoap.org/ws/2005/04/discovery/" +
        strAction + "</wsa:Action>");
    EXPECT_TRUE(std::regex_match(strHeader, reHeader)) << strHeader;
}

// The MessageID's form and its request kind.
void ExpectMessageID(const std::string &strID, int nKind)
{
    std::smatch m;
    ASSERT_TRUE(std::regex_match(strID, m, std::regex("urn:uuid:(\\d+)-(\\d+)-d68a-1dd2-11b2-a105-010203040506")))
        << strID;
    const int nNumber = std::stoi(m[1].str());
    EXPECT_GE(nNumber, 8888);
    EXPECT_LE(nNumber, 17887);
    EXPECT_EQ(std::stoi(m[2].str()), nKind);
}

std::string BodyOf(const std::string &strXml)
{
    std::smatch m;
    return std::regex_search(strXml, m, std::regex("<SOAP-ENV:Body>(.*)</SOAP-ENV:Body>")) ? m[1].str() : "";
}

TEST_F(DiscoveryMessages, UnicastProbeToOneAddressAndToARange)
{
    CDiscoveryPeer peerA(PeerAddress(1)), peerB(PeerAddress(2)), peerC(PeerAddress(3));
    ASSERT_TRUE(peerA.bound() && peerB.bound() && peerC.bound());

    ASSERT_EQ(Discovery_Search(HostOrder(peerA.address()), HostOrder(peerA.address())), 0);
    std::vector<std::string> vecOne = peerA.WaitFor(1);
    ASSERT_EQ(vecOne.size(), 1u);
    ExpectEnvelope(vecOne[0]);
    ExpectHeader(vecOne[0], "Probe");
    ExpectMessageID(MessageIDOf(vecOne[0]), 1);
    EXPECT_EQ(BodyOf(vecOne[0]), "<tns:Probe><tns:Types>dn:NetworkVideoTransmitter</tns:Types></tns:Probe>");
    EXPECT_EQ(peerA.lastSourcePort(), Discovery_Instance()->DiscoveryPort());

    // Three addresses: one probe each, all with the one MessageID of the range.
    ASSERT_EQ(Discovery_Search(HostOrder(peerA.address()), HostOrder(peerC.address())), 0);
    std::vector<std::string> vecA = peerA.WaitFor(2), vecB = peerB.WaitFor(1), vecC = peerC.WaitFor(1);
    ASSERT_EQ(vecA.size(), 2u);
    ASSERT_EQ(vecB.size(), 1u);
    ASSERT_EQ(vecC.size(), 1u);
    const std::string strID = MessageIDOf(vecA[1]);
    ExpectMessageID(strID, 1);
    EXPECT_EQ(MessageIDOf(vecB[0]), strID);
    EXPECT_EQ(MessageIDOf(vecC[0]), strID);
    EXPECT_NE(strID, MessageIDOf(vecA[0])) << "each request has its own MessageID";
    ExpectHeader(vecC[0], "Probe");
}

TEST_F(DiscoveryMessages, WholeNetworkProbesEveryInterfaceByMulticastThenBroadcast)
{
    CDiscoveryPeer peerGroup(PeerAddress(4)), peerBroadcast(PeerAddress(5));
    ASSERT_TRUE(peerGroup.bound() && peerBroadcast.bound());
    const std::vector<std::string> vecLocal = {"127.0.0.1", PeerAddress(9), PeerAddress(10)};
    Discovery_SetRoutesForTest(&vecLocal, peerBroadcast.address().c_str(), peerGroup.address().c_str());
    const std::streamoff mark = LogTail::Instance().Mark();

    ASSERT_EQ(Discovery_Search(0, 0), 0);
    std::vector<std::string> vecProbes = peerGroup.WaitFor(2);
    std::vector<std::string> vecVelmora = peerBroadcast.WaitFor(2);
    ASSERT_EQ(vecProbes.size(), 2u) << "one probe per interface, 127.0.0.1 left out";
    ASSERT_EQ(vecVelmora.size(), 2u);
    const std::string strID = MessageIDOf(vecProbes[0]);
    ExpectMessageID(strID, 6);
    for (const std::string &strXml : vecProbes) {
        ExpectEnvelope(strXml);
        ExpectHeader(strXml, "Probe");
        EXPECT_EQ(MessageIDOf(strXml), strID);
        EXPECT_EQ(BodyOf(strXml), "<tns:Probe><tns:Types>dn:NetworkVideoTransmitter</tns:Types></tns:Probe>");
    }
    for (const std::string &strXml : vecVelmora) {
        ExpectEnvelope(strXml);
        ExpectHeader(strXml, "Probe");   // the maker's probe carries the action of a probe
        EXPECT_EQ(MessageIDOf(strXml), strID);
        EXPECT_EQ(BodyOf(strXml),
                  "<tns:VelmoraProbe><tns:Types>dn:NetworkVideoTransmitter</tns:Types></tns:VelmoraProbe>");
    }
    EXPECT_EQ(LogTail::Instance().Count(mark, "delete loopback IP"), 2);
}

TEST_F(DiscoveryMessages, AddressChangeRequestCarriesEveryElementInOrder)
{
    CDiscoveryPeer peer(PeerAddress(6));
    ASSERT_TRUE(peer.bound());
    const std::vector<std::string> vecLocal = {PeerAddress(11)};
    Discovery_SetRoutesForTest(&vecLocal, peer.address().c_str(), nullptr);
    peer.SetResponder([](const std::string &strReq) {
        return std::vector<std::string>{AnswerEnvelope(
            MessageIDOf(strReq), "urn:uuid:answer-1",
            "<d:SetDeviceAddrRsp><d:result>256</d:result></d:SetDeviceAddrRsp>")};
    });
    AddrChangeRecord stRecord = {};
    snprintf(stRecord.szUserName, sizeof(stRecord.szUserName), "admin<&>");
    snprintf(stRecord.szPassword, sizeof(stRecord.szPassword), "pw");
    snprintf(stRecord.szIPAddress, sizeof(stRecord.szIPAddress), "192.168.1.20");
    snprintf(stRecord.szNetmask, sizeof(stRecord.szNetmask), "255.255.255.0");
    snprintf(stRecord.szSerialNo, sizeof(stRecord.szSerialNo), "SN-1");
    snprintf(stRecord.szDeviceID, sizeof(stRecord.szDeviceID), "DEV-1");
    const uint32_t dwSeq = Discovery_MsgSeqForTest();

    ASSERT_EQ(Discovery_ModifyDeviceAddr(&stRecord), 0);
    std::vector<std::string> vecReq = peer.WaitFor(1);
    ASSERT_EQ(vecReq.size(), 1u);
    ExpectEnvelope(vecReq[0]);
    ExpectHeader(vecReq[0], "SetDeviceAddrReq");
    ExpectMessageID(MessageIDOf(vecReq[0]), 2);
    char szAuth[128] = {};
    ASSERT_EQ(CDiscovery::ScramblePassword("pw", 2, sizeof(szAuth), szAuth), 0);
    const std::string strWant = "<tns:SetDeviceAddrReq><tns:OpUserInfo><tns:UserName>admin&lt;&amp;&gt;</tns:UserName>"
                                "<tns:AuthCode>" +
                                std::string(szAuth) +
                                "</tns:AuthCode><tns:UserId/><tns:MsgSeq>" + std::to_string(dwSeq) +
                                "</tns:MsgSeq></tns:OpUserInfo><tns:DeviceInfo><tns:DeviceSerialNo>SN-1"
                                "</tns:DeviceSerialNo><tns:DeviceId>DEV-1</tns:DeviceId></tns:DeviceInfo>"
                                "<tns:DeviceAddrInfo><tns:DeviceIpaddr>192.168.1.20</tns:DeviceIpaddr>"
                                "<tns:DeviceIpMask>255.255.255.0</tns:DeviceIpMask><tns:DefaultGW/>"
                                "</tns:DeviceAddrInfo></tns:SetDeviceAddrReq>";
    EXPECT_EQ(BodyOf(vecReq[0]), strWant);   // empty texts go as empty elements
    EXPECT_EQ(Discovery_MsgSeqForTest(), dwSeq + 1);
}

} // namespace
