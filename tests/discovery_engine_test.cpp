// The discovery engine: its port choice, its life, the local interface list, the password
// scrambler, and the address change's answers, refusals and failures.
#include <gtest/gtest.h>

#include "test_sys.h"

#include <chrono>

#include "DiscoverySoapH.h"
#include "discovery/DiscoveryO.h"
#include "discovery_peer.h"
#include "log_tail.h"
#include "src/test_hooks.h"

namespace {

// A UDP port held without address reuse; 0 when none could be had.
class CHeldPort {
public:
    // Binds to wPort, or to a port of the system's choice when it is 0. After a failed bind
    // m_wPort keeps its 0, which is how callers see that the port is taken.
    explicit CHeldPort(uint16_t wPort)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in addr;
        // The cleared address leaves sin_addr at 0, which binds the port on all local interfaces.
        memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(wPort);
        if (bind(m_fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0) {
            socklen_t nLen = sizeof(addr);
            // Asks the socket for its port, because with wPort 0 the number is known only after
            // the bind.
            getsockname(m_fd, reinterpret_cast<struct sockaddr *>(&addr), &nLen);
            m_wPort = ntohs(addr.sin_port);
        }
    }
    // The port is held exactly as long as the object lives, so the tests release one by closing a
    // scope.
    ~CHeldPort() { testsys::CloseSocket(m_fd); }
    uint16_t port() const { return m_wPort; }

private:
    int m_fd;
    uint16_t m_wPort = 0;
};

TEST(DiscoveryEngine, PortChoiceSkipsAHeldPortAndHoldsItsOwnExclusively)
{
    // A free pair of ports from the system's own range stands in for 3705 and 3706.
    CHeldPort held(0);
    ASSERT_NE(held.port(), 0);
    {
        // Lives only in this inner block: the port after the held one has to be free again before
        // CDiscovery tries it, while the held one stays taken.
        CHeldPort probeNext(static_cast<uint16_t>(held.port() + 1));
        if (probeNext.port() == 0)
            GTEST_SKIP() << "the port after " << held.port() << " is in use";
    }
    Discovery_SetBasePortForTest(held.port());
    {
        // The inner scope ends the engine before the base port is put back.
        CDiscovery discovery;
        // The engine tries the base port first, finds it held and moves up by one: with 5000 held
        // it gets 5001.
        EXPECT_EQ(discovery.DiscoveryPort(), held.port() + 1);
        CHeldPort again(discovery.DiscoveryPort());
        EXPECT_EQ(again.port(), 0) << "no other socket can bind the discovery port";
    }
    // The base port outlives this test, so later tests in the same process would otherwise start
    // from the wrong one.
    Discovery_SetBasePortForTest(DISCOVERY_BASE_PORT);
}

TEST(DiscoveryEngine, InitTwiceMakesOneObjectAndCleanupEndsTheThreadWithinASecond)
{
    LogTail::Instance();
    // Before Init there is no engine object, and all three calls answer -1.
    EXPECT_EQ(Discovery_SetCallBack(nullptr, nullptr), -1);
    EXPECT_EQ(Discovery_Search(0, 0), -1);
    AddrChangeRecord stRecord = {};
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&stRecord), -1);

    ASSERT_EQ(Discovery_Init(), 0);
    CDiscovery *pFirst = Discovery_Instance();
    ASSERT_NE(pFirst, nullptr);
    // A second Init succeeds but keeps the object. There is no counting: the single Uninit below
    // removes it.
    ASSERT_EQ(Discovery_Init(), 0);
    EXPECT_EQ(Discovery_Instance(), pFirst);
    EXPECT_EQ(Discovery_ModifyDeviceAddr(nullptr), -1);
    const std::streamoff mark = LogTail::Instance().Mark();
    const auto tStart = std::chrono::steady_clock::now();
    Discovery_Uninit();
    // Allows half a second over the one second named in the test, as room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(1500));
    EXPECT_EQ(Discovery_Instance(), nullptr);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Discovery thread quit normally"), 1);
    // With no object left, Uninit has to return without doing anything.
    Discovery_Uninit();
}

TEST(DiscoveryEngine, LocalListSkipsOnlyTheLoopbackAddressAndKeepsSixteen)
{
    LogTail::Instance();
    std::vector<std::string> vecLocal = {"127.0.0.1", "127.0.0.2"};
    for (int i = 1; i <= 20; ++i)
        vecLocal.push_back("10.1.0." + std::to_string(i));
    // Replaces the machine's interface list with 22 addresses, more than the table can hold.
    Discovery_SetRoutesForTest(&vecLocal, nullptr, nullptr);
    const std::streamoff mark = LogTail::Instance().Mark();
    char aszTable[DISCOVERY_IP_COUNT][DISCOVERY_IP_LEN] = {};
    ASSERT_EQ(CDiscovery::GetLocalIPList(aszTable), 0);
    EXPECT_STREQ(aszTable[0], "127.0.0.2");
    EXPECT_STREQ(aszTable[1], "10.1.0.1");
    EXPECT_STREQ(aszTable[15], "10.1.0.15");
    EXPECT_EQ(LogTail::Instance().Count(mark, "delete loopback IP"), 1);
    Discovery_SetRoutesForTest(nullptr, nullptr, nullptr);

    // The machine's own table: readable, and never holding 127.0.0.1.
    char aszReal[DISCOVERY_IP_COUNT][DISCOVERY_IP_LEN] = {};
    ASSERT_EQ(CDiscovery::GetLocalIPList(aszReal), 0);
    // Rows the call didn't fill are still empty strings from the initialiser and pass the
    // comparison.
    for (const auto &szEntry : aszReal)
        EXPECT_STRNE(szEntry, "127.0.0.1");
}

TEST(DiscoveryEngine, ScramblerLengthsAndPlaceholder)
{
    char szOut[128];
    memset(szOut, '#', sizeof(szOut));
    // An empty password is reported as -1, yet the output is written: it receives the placeholder
    // text.
    EXPECT_EQ(CDiscovery::ScramblePassword("", 0, sizeof(szOut), szOut), -1);
    EXPECT_STREQ(szOut, "emptysecrets");

    const std::string str63(63, 'a');
    // Each byte becomes two characters. 63 bytes need 126 and a terminator, 127 in all, which fits
    // in 128; the 64 bytes tried below would need 129.
    ASSERT_EQ(CDiscovery::ScramblePassword(str63.c_str(), 63, sizeof(szOut), szOut), 0);
    EXPECT_EQ(strlen(szOut), 126u);
    for (size_t i = 0; i < 126; ++i)
        EXPECT_TRUE(isprint(static_cast<unsigned char>(szOut[i]))) << i;
    // The key alternates: equal bytes scramble differently at odd and even places.
    EXPECT_NE(std::string(szOut, 2), std::string(szOut + 2, 2));
    // Offsets 0 and 4 belong to the first and third byte, which share the same half of the
    // alternating key.
    EXPECT_EQ(std::string(szOut, 2), std::string(szOut + 4, 2));

    memset(szOut, '#', sizeof(szOut));
    const std::string str64(64, 'a');
    EXPECT_EQ(CDiscovery::ScramblePassword(str64.c_str(), 64, sizeof(szOut), szOut), -1);
    EXPECT_EQ(szOut[0], '#') << "a buffer too small stays untouched";
    EXPECT_EQ(CDiscovery::ScramblePassword(nullptr, 0, sizeof(szOut), szOut), -1);
}

TEST(DiscoveryEngine, DeviceResultsBecomeLibraryCodes)
{
    // 256 is the device's success code. 0 is not: it becomes -1, so a result that was never filled
    // in can't pass for success.
    const std::pair<int32_t, int32_t> aCases[] = {
        {256, 0}, {257, QUELMAR_ERR_GENERAL}, {261, QUELMAR_ERR_AUTH}, {262, 12800}, {114, QUELMAR_ERR_GENERAL}, {0, -1}};
    for (const auto &c : aCases)
        EXPECT_EQ(convertDiscoveryErrCode(c.first), c.second) << c.first;
}

// The dispatch drops a message on any result but 0; the numbers are the ones the handlers
// have always answered with.
TEST(DiscoveryEngine, HandlersAnswerTheDispatchInTheirCodes)
{
    CDiscovery engine;
    struct soap *pOrphan = soap_new1(SOAP_ENC_PLAIN);
    struct soap *pEngine = soap_new1(SOAP_ENC_PLAIN);
    ASSERT_NE(pOrphan, nullptr);
    ASSERT_NE(pEngine, nullptr);
    // The handlers find the engine through the user pointer. The orphan context goes without one
    // and takes the "no discovery object" branches.
    pEngine->user = &engine;   // neither context carries a header: no answer relates to a request
    tns__ProbeMatchesType stMatches = {};
    tns__SetDeviceAddrRspType stRsp = {};
    // The handlers run while this table is being built, so the loop below only compares stored
    // results.
    const struct {
        const char *pszCase;
        int nResult;
        int nWant;
    } cases[] = {
        {"probe matches, no discovery object", __tns__ProbeMatches(pOrphan, &stMatches), 1000},
        {"address answer, no discovery object", __tns__SetDeviceAddrRsp(pOrphan, &stRsp), 0},
        {"probe matches of another request", __tns__ProbeMatches(pEngine, &stMatches), 3},
        {"maker's probe matches of another request", __tns__VelmoraProbeMatches(pEngine, &stMatches), 3},
        {"address answer of another request", __tns__SetDeviceAddrRsp(pEngine, &stRsp), 3},
        {"address answer without content", __tns__SetDeviceAddrRsp(pEngine, nullptr), -1},
        {"hello", __tns__Hello(pEngine, nullptr), 13},
        {"bye", __tns__Bye(pEngine, nullptr), 13},
        {"another client's probe", __tns__Probe(pEngine, nullptr), 0},
        {"another client's address change", __tns__SetDeviceAddrReq(pEngine, nullptr), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.nResult, c.nWant) << c.pszCase;
    soap_free(pOrphan);
    soap_free(pEngine);
}

TEST(DiscoveryEngine, MessageIDsOfOneSecondDiffer)
{
    std::set<std::string> setIDs;
    // Leaves room for a few chance repeats among the twenty; a generator seeded afresh on each
    // call would give far fewer different IDs.
    for (int i = 0; i < 20; ++i)
        setIDs.insert(MakeMessageID(1));
    EXPECT_GT(setIDs.size(), 15u) << "a generator seeded per call would repeat within the second";
}

// Runs address changes against a peer on loopback. Requests leave from one substituted interface,
// PeerAddress(31), toward the peer at PeerAddress(30), so no real network is touched.
class DiscoveryAddrChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogTail::Instance();
        ASSERT_TRUE(m_peer.bound());
        ASSERT_EQ(Discovery_Init(), 0);
        const std::vector<std::string> vecLocal = {PeerAddress(31)};
        Discovery_SetRoutesForTest(&vecLocal, m_peer.address().c_str(), nullptr);
        snprintf(m_stRecord.szUserName, sizeof(m_stRecord.szUserName), "admin");
        snprintf(m_stRecord.szPassword, sizeof(m_stRecord.szPassword), "secret");
        snprintf(m_stRecord.szIPAddress, sizeof(m_stRecord.szIPAddress), "10.0.0.9");
    }
    void TearDown() override
    {
        // The engine goes first, so its thread is no longer running when the substituted routes
        // are taken away.
        Discovery_Uninit();
        Discovery_SetRoutesForTest(nullptr, nullptr, nullptr);
    }
    // The device answers every request with these bodies, relating them as fnRelates says.
    void AnswerWith(std::vector<std::string> vecBodies, bool bRelated = true)
    {
        // The lambda captures by value because the responder is called long after AnswerWith has
        // returned. Each answer gets its own message ID (r0, r1 and so on), so two answers to one
        // request stay distinct.
        m_peer.SetResponder([vecBodies, bRelated](const std::string &strReq) {
            std::vector<std::string> vecOut;
            int n = 0;
            for (const std::string &strBody : vecBodies)
                vecOut.push_back(AnswerEnvelope(bRelated ? MessageIDOf(strReq) : "urn:uuid:other", "urn:uuid:r" +
                                                    std::to_string(n++), strBody));
            return vecOut;
        });
    }
    static std::string Rsp(const std::string &strInner)
    {
        return "<d:SetDeviceAddrRsp>" + strInner + "</d:SetDeviceAddrRsp>";
    }

    CDiscoveryPeer m_peer{PeerAddress(30)};
    AddrChangeRecord m_stRecord = {};
};

TEST_F(DiscoveryAddrChange, TheDevicesResultDecides)
{
    // At this level a refusal comes back as the device's own number, 261 or 262. An answer of 0,
    // or one without a result element, counts as a general error.
    const std::pair<std::string, int32_t> aCases[] = {
        {Rsp("<d:result>256</d:result>"), 0},
        {Rsp("<d:result>261</d:result>"), 261},
        {Rsp("<d:result>262</d:result>"), 262},
        {Rsp("<d:result>0</d:result>"), QUELMAR_ERR_GENERAL},
        {Rsp("<d:DeviceInfo><d:DeviceId>x</d:DeviceId></d:DeviceInfo>"), QUELMAR_ERR_GENERAL},
    };
    for (const auto &c : aCases) {
        AnswerWith({c.first});
        EXPECT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), c.second) << c.first;
    }
    // A second answer to one request is dropped; the first one decided.
    const std::streamoff mark = LogTail::Instance().Mark();
    AnswerWith({Rsp("<d:result>256</d:result>"), Rsp("<d:result>261</d:result>")});
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), 0);
    // The change returns on the first answer, so the second needs a moment to be read and logged
    // before the log is counted.
    testsys::SleepMs(200);
    EXPECT_EQ(LogTail::Instance().Count(mark, "no address change waits for it"), 1) << LogTail::Instance().Since(mark);
}

TEST_F(DiscoveryAddrChange, FullTextFieldsAreRefusedAndNothingIsSent)
{
    AddrChangeRecord stFull = m_stRecord;
    // Filling the whole array leaves no terminating zero, which is the condition being refused.
    memset(stFull.szPassword, 'p', sizeof(stFull.szPassword));
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&stFull), QUELMAR_ERR_INVALID_PARAM);
    // Starts again from the good record, so that only the device ID is at fault this time.
    stFull = m_stRecord;
    memset(stFull.szDeviceID, 'd', sizeof(stFull.szDeviceID));
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&stFull), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(m_peer.WaitFor(1, 200).size(), 0u);
}

// The key is a setting whose default is the built-in one; a set key scrambles the next
// change, and a mapping that would leave the printable characters is refused.
TEST_F(DiscoveryAddrChange, ScramblerKeyIsASettingWithTheBuiltInDefault)
{
    char szOut[128] = {};
    // Each half byte is added to 'A'. 0x41 has halves 4 and 1, giving E and B; the second byte is
    // inverted to 0xBE, whose halves 11 and 14 give L and O.
    ASSERT_EQ(CDiscovery::ScramblePassword("AA", 2, sizeof(szOut), szOut, {0x00, 1, 'A'}), 0);
    EXPECT_STREQ(szOut, "EBLO") << "0x41, then 0x41 ^ 0xFF: upper half first";

    AnswerWith({Rsp("<d:result>256</d:result>")});
    snprintf(m_stRecord.szPassword, sizeof(m_stRecord.szPassword), "AA");
    ASSERT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), 0);
    char szBuiltIn[128] = {};
    ASSERT_EQ(CDiscovery::ScramblePassword("AA", 2, sizeof(szBuiltIn), szBuiltIn, DISCOVERY_SCRAMBLE_KEY), 0);
    // The built-in mapping reaches '<' and '>', which travel escaped.
    std::string strSent = ElementText(m_peer.WaitFor(1).at(0), "tns:AuthCode");
    // Undoes the escaping before the comparison. Both escapes are four characters long, which is
    // why the replacement length is a fixed 4.
    for (const auto &esc : {std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">")})
        for (size_t n; (n = strSent.find(esc.first)) != std::string::npos;)
            strSent.replace(n, 4, esc.second);
    EXPECT_EQ(strSent, szBuiltIn);

    CDiscovery *pDiscovery = Discovery_Instance();
    // Multiplier 0 would map all halves to one character. The others leave the range at an end:
    // half 0 gives a blank with {1, ' '}, half 15 gives 15 * 6 + 48 = 138 with {6, '0'}, and {16,
    // 0} turns half 0 into a zero byte.
    const ScrambleKey aRefused[] = {{0, 0, 'A'}, {0, 1, ' '}, {0, 6, '0'}, {0, 16, 0}};
    for (const ScrambleKey &k : aRefused)
        EXPECT_EQ(pDiscovery->SetScrambleKey(k), -1) << int(k.ucMultiplier) << " " << int(k.ucAddend);
    // The key belongs to the engine object, so the Uninit in TearDown discards it and later tests
    // start with the default again.
    ASSERT_EQ(pDiscovery->SetScrambleKey({0x00, 1, 'A'}), 0);
    ASSERT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), 0);
    EXPECT_EQ(ElementText(m_peer.WaitFor(2).at(1), "tns:AuthCode"), "EBLO");
}

TEST_F(DiscoveryAddrChange, NoInterfaceOrNoRelatedAnswerFails)
{
    // An empty list, unlike a null pointer, means a machine without interfaces: the change fails
    // at once and nothing is sent.
    const std::vector<std::string> vecNone;
    Discovery_SetRoutesForTest(&vecNone, m_peer.address().c_str(), nullptr);
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(m_peer.WaitFor(1, 100).size(), 0u);

    // An answer relating to another request does not count, even after an earlier change
    // left success behind; the one interface waits its nine seconds out.
    const std::vector<std::string> vecOne = {PeerAddress(31)};
    Discovery_SetRoutesForTest(&vecOne, m_peer.address().c_str(), nullptr);
    AnswerWith({Rsp("<d:result>256</d:result>")});
    ASSERT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), 0);
    AnswerWith({Rsp("<d:result>256</d:result>")}, false);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(Discovery_ModifyDeviceAddr(&m_stRecord), QUELMAR_ERR_GENERAL);
    // Set a little under nine seconds to allow for timer tolerance, yet high enough to show that
    // the unrelated answer didn't end the wait early.
    EXPECT_GT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(8500));
}

} // namespace
