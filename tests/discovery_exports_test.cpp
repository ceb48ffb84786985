// The discovery exports as the host calls them: their checks and codes, answers reaching
// the host's callback, and the address change with the device's results.
#include <gtest/gtest.h>

#include "test_sys.h"

#include <chrono>
#include <thread>

#include "QUELMARSDK.h"
#include "discovery/DiscoveryO.h"   // only to aim broadcasts at loopback peers
#include "discovery_peer.h"
#include "log_tail.h"
#include "src/test_hooks.h"

namespace {

// Calls the exported discovery functions as a host would, with peers on loopback addresses
// standing in for devices. A search or address change leaves through substituted routes, a peer
// answers through its responder, and the outcome is read from the return value, the last error,
// the log and the host's callback. The fixtures initialise the library before each test and clean
// it up afterwards; tests that clean up themselves have to initialise it again. Before many calls
// the last error is set to a known code, so that an untouched one can be told from a newly stored
// one.
const std::string kRoot = "onvif://www.onvif.org/";

// A probe match naming the device, in answer to the probe it relates to.
std::vector<std::string> AnswerProbe(const std::string &strRequest, const std::string &strName)
{
    // Counts across all tests, so each answer carries a message ID of its own. It is atomic
    // because responders needn't run on the thread of the test.
    static std::atomic<int> s_nAnswer{0};
    return {AnswerEnvelope(MessageIDOf(strRequest), "urn:uuid:x" + std::to_string(++s_nAnswer),
                           ProbeMatches(ProbeMatch("http://10.1.1.1:8080/onvif/device_service",
                                                   kRoot + "name/" + strName + " " + kRoot + "type/IPC")))};
}

// Uses no fixture, because the fixture's SetUp would initialise the library. The exports fail here
// with 0, and the last error stays 0 as well.
TEST(DiscoveryExportsBeforeInit, FailWithoutStoringACode)
{
    ModifyDeviceAddrInfo stInfo = {};
    EXPECT_EQ(QUELMAR_SetDiscoveryCallBack(nullptr, nullptr), 0);
    EXPECT_EQ(QUELMAR_Discovery("0.0.0.0", "0.0.0.0"), 0);
    EXPECT_EQ(QUELMAR_ModifyDeviceAddr(&stInfo), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 0);
}

// Owns a peer at PeerAddress(90) and sends from PeerAddress(91), so whole-network searches stay on
// the loopback network.
class DiscoveryExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogTail::Instance();
        ASSERT_EQ(QUELMAR_Init(), 1);
        ASSERT_TRUE(m_peer.bound());
        // Whole-network searches and address changes leave from one "interface" toward
        // the peer instead of the machine's networks.
        const std::vector<std::string> vecLocal = {PeerAddress(91)};
        // The second address, left null in the engine's own tests, redirects broadcasts; a
        // whole-network search needs both targets.
        Discovery_SetRoutesForTest(&vecLocal, m_peer.address().c_str(), m_peer.address().c_str());
    }
    void TearDown() override
    {
        // Cleanup comes first, so the discovery thread has ended before the routes go back to the
        // machine's own.
        QUELMAR_Cleanup();
        Discovery_SetRoutesForTest(nullptr, nullptr, nullptr);
    }
    // A code no discovery export stores, so that what an export did to the last error shows.
    static void MarkLastError()
    {
        // The handle belongs to no login, so the call fails and stores the "device not found" code
        // without touching a device.
        QUELMAR_Trigger(reinterpret_cast<void *>(0x10));
        ASSERT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
    }

    CDiscoveryPeer m_peer{PeerAddress(90)};
};

TEST_F(DiscoveryExports, SearchAddressChecks)
{
    // Kept as named strings because the table below stores their c_str() pointers, which have to
    // stay valid through the loop.
    const std::string strA = PeerAddress(10);
    const std::string strPast = PeerAddress(11);   // one above the begin
    const std::string strBlank = strA + " ";
    struct Case {
        const char *pszBegin;
        const char *pszEnd;
    };
    const Case aRefused[] = {
        {"0.0.0.0", strA.c_str()},     {strA.c_str(), "0.0.0.0"},   {strPast.c_str(), strA.c_str()},
        {strA.c_str(), "255.255.255.255"}, {"255.255.255.255", "255.255.255.255"},
        {"255.255.0.0", "255.255.0.0"}, {strBlank.c_str(), strA.c_str()}, {"", ""},
        {"device", "device"},           {"0.0.0.0 ", "0.0.0.0"},
    };
    for (const Case &c : aRefused) {
        // Repeated for each case; otherwise the code stored by the previous refusal would satisfy
        // the check for this one.
        MarkLastError();
        const std::streamoff mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_Discovery(c.pszBegin, c.pszEnd), 0) << c.pszBegin << " / " << c.pszEnd;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        EXPECT_EQ(LogTail::Instance().Count(mark, std::string("QUELMAR_Discovery. Invalid param, Begin IP : ") +
                                                      c.pszBegin + ", End IP : " + c.pszEnd),
                  1)
            << LogTail::Instance().Since(mark);
    }
    const std::streamoff mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_Discovery(nullptr, strA.c_str()), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(QUELMAR_Discovery(strA.c_str(), nullptr), 0);
    EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_Discovery. Invalid param, pszBeginIP : "), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_Discovery. Invalid param, pszEndIP : "), 1);
    // One check covers all the refusals above, since the peer keeps everything it has heard.
    EXPECT_EQ(m_peer.WaitFor(1, 200).size(), 0u) << "a refused search sends nothing";
}

// The end may lie 2048 addresses above the begin, not one more; each end is probed. The
// range lies in a loopback block that the other tests' peers never use.
TEST_F(DiscoveryExports, RangeBoundIs2048AboveTheBegin)
{
    const uint32_t dwBegin = ntohl(inet_addr("127.252.0.1"));
    auto Text = [](uint32_t dwHost) {
        struct in_addr addr = {};
        addr.s_addr = htonl(dwHost);
        // inet_ntoa returns a shared static buffer. The copy into a string keeps two calls in one
        // statement, as in the searches below, from overwriting each other.
        return std::string(inet_ntoa(addr));
    };
    CDiscoveryPeer peerFirst(Text(dwBegin));
    CDiscoveryPeer peerLast(Text(dwBegin + 2048));
    ASSERT_TRUE(peerFirst.bound() && peerLast.bound());

    MarkLastError();
    EXPECT_EQ(QUELMAR_Discovery(Text(dwBegin).c_str(), Text(dwBegin + 2049).c_str()), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(peerFirst.WaitFor(1, 200).size(), 0u);

    MarkLastError();
    ASSERT_EQ(QUELMAR_Discovery(Text(dwBegin).c_str(), Text(dwBegin + 2048).c_str()), 1);
    const std::vector<std::string> vecFirst = peerFirst.WaitFor(1);
    const std::vector<std::string> vecLast = peerLast.WaitFor(1);
    ASSERT_EQ(vecFirst.size(), 1u);
    ASSERT_EQ(vecLast.size(), 1u);
    // One search uses a single message ID for all its unicast probes, so an answer from any
    // address in the range relates to the same request.
    EXPECT_EQ(MessageIDOf(vecFirst[0]), MessageIDOf(vecLast[0]));
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND) << "a success leaves the last error";
}

TEST_F(DiscoveryExports, WholeNetworkAndOneAddressAnswersReachTheCallback)
{
    CDiscoveryRecords records;
    ASSERT_EQ(QUELMAR_SetDiscoveryCallBack(CDiscoveryRecords::CallBack, &records), 1);
    // Set before the first search, so that no probe goes unanswered.
    m_peer.SetResponder([](const std::string &strReq) { return AnswerProbe(strReq, "Gate"); });

    // "0.0.0.0" twice: a probe by multicast and one by broadcast, each answered.
    ASSERT_EQ(QUELMAR_Discovery("0.0.0.0", "0.0.0.0"), 1);
    const std::vector<std::string> vecHeard = m_peer.WaitFor(2);
    ASSERT_EQ(vecHeard.size(), 2u);
    // The first probe heard is the standard one, the second the maker's own; the peer answers both
    // alike.
    EXPECT_NE(vecHeard[0].find("<tns:Probe>"), std::string::npos);
    EXPECT_NE(vecHeard[1].find("<tns:VelmoraProbe>"), std::string::npos);
    EXPECT_NE(MessageIDOf(vecHeard[0]).find("-6-d68a-"), std::string::npos) << "request kind 6";
    std::vector<DiscoveryDeviceInfo> vec = records.WaitFor(2);
    ASSERT_EQ(vec.size(), 2u);
    for (const DiscoveryDeviceInfo &st : vec) {
        EXPECT_STREQ(st.IPAddress, m_peer.address().c_str());
        EXPECT_STREQ(st.Name, "Gate");
        EXPECT_EQ(st.DeviceType, 1);
        EXPECT_EQ(st.Port, 8080);
    }

    // One address: one unicast probe, one record more.
    ASSERT_EQ(QUELMAR_Discovery(m_peer.address().c_str(), m_peer.address().c_str()), 1);
    EXPECT_EQ(records.WaitFor(3).size(), 3u);
    EXPECT_NE(MessageIDOf(m_peer.WaitFor(3).at(2)).find("-1-d68a-"), std::string::npos) << "request kind 1";

    // A null callback is taken: answers are read and dropped.
    ASSERT_EQ(QUELMAR_SetDiscoveryCallBack(nullptr, nullptr), 1);
    ASSERT_EQ(QUELMAR_Discovery(m_peer.address().c_str(), m_peer.address().c_str()), 1);
    // Waits until the probe has arrived; only then does the 300 ms pause below show that its
    // answer was dropped and not merely late.
    m_peer.WaitFor(4);
    EXPECT_EQ(records.WaitFor(4, 300).size(), 3u);
}

// Cleanup stops the discovery thread after libcurl's end; the next Init starts a new one,
// without the callback of the old.
TEST_F(DiscoveryExports, CallbackIsGoneAfterCleanupAndInit)
{
    CDiscoveryRecords records;
    ASSERT_EQ(QUELMAR_SetDiscoveryCallBack(CDiscoveryRecords::CallBack, &records), 1);
    const std::streamoff mark = LogTail::Instance().Mark();
    QUELMAR_Cleanup();
    const std::string strLog = LogTail::Instance().Since(mark);
    const size_t nCurl = strLog.find("curl_global_cleanup ReleaseInstance.");
    const size_t nDiscovery = strLog.find("Discovery_Uninit ReleaseInstance.");
    // Asserted before the comparisons because npos is the largest size_t. A missing libcurl line
    // would make nCurl npos and fail the next check.
    ASSERT_NE(nDiscovery, std::string::npos) << strLog;
    EXPECT_LT(nCurl, nDiscovery);
    EXPECT_LT(nDiscovery, strLog.find("Discovery thread quit normally"));
    EXPECT_LT(strLog.find("Discovery thread quit normally"), strLog.find("QUELMARSDK clean up succeed."));
    // Needed for the search below, and also so that the Cleanup in TearDown has a library to clean
    // up.
    ASSERT_EQ(QUELMAR_Init(), 1);
    m_peer.SetResponder([](const std::string &strReq) { return AnswerProbe(strReq, "Later"); });
    ASSERT_EQ(QUELMAR_Discovery(m_peer.address().c_str(), m_peer.address().c_str()), 1);
    m_peer.WaitFor(1);
    // The records object is still alive, so a callback kept from the first session would show up
    // here as a record.
    EXPECT_EQ(records.WaitFor(1, 300).size(), 0u);
}

// Adds a complete, valid address change to the fixture; each test then spoils or varies only the
// part it is about.
class DiscoveryAddrExport : public DiscoveryExports {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it initialises the library and redirects the routes to
        // the peer.
        DiscoveryExports::SetUp();
        snprintf(m_stInfo.UserName, sizeof(m_stInfo.UserName), "admin");
        snprintf(m_stInfo.Password, sizeof(m_stInfo.Password), "secret");
        snprintf(m_stInfo.IPAddress, sizeof(m_stInfo.IPAddress), "192.168.7.20");
        snprintf(m_stInfo.Gateway, sizeof(m_stInfo.Gateway), "192.168.7.1");
        snprintf(m_stInfo.Netmask, sizeof(m_stInfo.Netmask), "255.255.255.0");
        snprintf(m_stInfo.SerialNumber, sizeof(m_stInfo.SerialNumber), "SN-77");
        snprintf(m_stInfo.DeviceID, sizeof(m_stInfo.DeviceID), "ID-77");
    }
    void AnswerResult(int nResult)
    {
        m_peer.SetResponder([nResult](const std::string &strReq) {
            // The answer's own ID is derived from the request's, so answers to different requests
            // differ as well.
            return std::vector<std::string>{
                AnswerEnvelope(MessageIDOf(strReq), "urn:uuid:rsp-" + MessageIDOf(strReq),
                               "<d:SetDeviceAddrRsp><d:result>" + std::to_string(nResult) + "</d:result>"
                               "</d:SetDeviceAddrRsp>")};
        });
    }

    ModifyDeviceAddrInfo m_stInfo = {};
};

TEST_F(DiscoveryAddrExport, DeviceResultsBecomeResultAndLastError)
{
    // The export returns only 1 or 0, and the reason for a failure lies in the last error. 300 is
    // a number without a meaning of its own and falls back to the general error.
    const struct {
        int nResult;
        int32_t nExport;
        int32_t nLastError;   // 0: left as it was
    } aCases[] = {
        {256, 1, 0}, {261, 0, QUELMAR_ERR_AUTH}, {262, 0, QUELMAR_ERR_DISCOVERY_REFUSED}, {257, 0, QUELMAR_ERR_GENERAL},
        {300, 0, QUELMAR_ERR_GENERAL},
    };
    for (const auto &c : aCases) {
        MarkLastError();
        AnswerResult(c.nResult);
        const std::streamoff mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_ModifyDeviceAddr(&m_stInfo), c.nExport) << c.nResult;
        EXPECT_EQ(QUELMAR_GetLastError(), c.nLastError != 0 ? c.nLastError : QUELMAR_ERR_DEVICE_NOT_FOUND)
            << c.nResult;
        // The log keeps the device's own number: 261 is logged as 261 although the host reads
        // QUELMAR_ERR_AUTH. A success logs no such line.
        EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_ModifyDeviceAddr. Discovery fail, retcode : " +
                                                      std::to_string(c.nResult)),
                  c.nExport == 1 ? 0 : 1)
            << c.nResult;
    }
}

// Each text reaches its own element whole; gateway and netmask trade places between the
// host's record and the message.
TEST_F(DiscoveryAddrExport, FieldsReachTheirElementsWhole)
{
    // The longest text that still ends: 31 characters and the terminator for the address, 63 and
    // the terminator for the serial number. One character more would be refused.
    memset(m_stInfo.IPAddress, '1', sizeof(m_stInfo.IPAddress) - 1);
    m_stInfo.IPAddress[sizeof(m_stInfo.IPAddress) - 1] = '\0';
    memset(m_stInfo.SerialNumber, 'S', sizeof(m_stInfo.SerialNumber) - 1);
    m_stInfo.SerialNumber[sizeof(m_stInfo.SerialNumber) - 1] = '\0';
    AnswerResult(256);
    ASSERT_EQ(QUELMAR_ModifyDeviceAddr(&m_stInfo), 1);
    const std::vector<std::string> vecReq = m_peer.WaitFor(1);
    ASSERT_EQ(vecReq.size(), 1u);
    EXPECT_EQ(ElementText(vecReq[0], "tns:UserName"), "admin");
    EXPECT_EQ(ElementText(vecReq[0], "tns:DeviceIpaddr"), std::string(31, '1'));
    EXPECT_EQ(ElementText(vecReq[0], "tns:DefaultGW"), "192.168.7.1");
    EXPECT_EQ(ElementText(vecReq[0], "tns:DeviceIpMask"), "255.255.255.0");
    EXPECT_EQ(ElementText(vecReq[0], "tns:DeviceSerialNo"), std::string(63, 'S'));
    EXPECT_EQ(ElementText(vecReq[0], "tns:DeviceId"), "ID-77");
    EXPECT_EQ(vecReq[0].find("secret"), std::string::npos) << "the password never goes in clear";
}

TEST_F(DiscoveryAddrExport, FullFieldsAndNullRecordAreRefusedWith102)
{
    struct Field {
        const char *pszName;
        char *pField;
        size_t nSize;
    };
    // The pointers refer to m_stInfo itself, so restoring the record by assignment in the loop
    // leaves them valid.
    const Field aFields[] = {
        {"UserName", m_stInfo.UserName, sizeof(m_stInfo.UserName)},
        {"Password", m_stInfo.Password, sizeof(m_stInfo.Password)},
        {"IPAddress", m_stInfo.IPAddress, sizeof(m_stInfo.IPAddress)},
        {"Gateway", m_stInfo.Gateway, sizeof(m_stInfo.Gateway)},
        {"Netmask", m_stInfo.Netmask, sizeof(m_stInfo.Netmask)},
        {"SerialNumber", m_stInfo.SerialNumber, sizeof(m_stInfo.SerialNumber)},
        {"DeviceID", m_stInfo.DeviceID, sizeof(m_stInfo.DeviceID)},
    };
    // The peer would answer success, so a change that slipped past the check would return 1 and be
    // noticed.
    AnswerResult(256);
    const ModifyDeviceAddrInfo stGood = m_stInfo;
    for (const Field &f : aFields) {
        // Starts each round from the good record; otherwise the field filled in the round before
        // would be the one reported.
        m_stInfo = stGood;
        memset(f.pField, 'x', f.nSize);
        MarkLastError();
        const std::streamoff mark = LogTail::Instance().Mark();
        EXPECT_EQ(QUELMAR_ModifyDeviceAddr(&m_stInfo), 0) << f.pszName;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM) << f.pszName;
        // The log has to name the field, since the last error is the same for all seven.
        EXPECT_EQ(LogTail::Instance().Count(mark, std::string("Invalid param, ") + f.pszName + " does not end"), 1)
            << LogTail::Instance().Since(mark);
    }
    MarkLastError();
    const std::streamoff mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_ModifyDeviceAddr(nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(LogTail::Instance().Count(mark, "QUELMAR_ModifyDeviceAddr. Invalid param, pstModifyDeviceAddrInfo : "),
              1);
    // Checked once at the end, because the peer would have kept a request from any of the rounds.
    EXPECT_EQ(m_peer.WaitFor(1, 200).size(), 0u) << "a refused change sends nothing";
}

// Cleanup ends an address change that waits for a silent device, as it ends transfers in
// flight: the change fails at once, sends on no further interface, a change queued behind
// it sends nothing, and Cleanup does not wait out the nine seconds of each interface.
TEST_F(DiscoveryAddrExport, CleanupEndsAnUnansweredChange)
{
    const struct {
        const char *pszCase;
        std::vector<std::string> vecLocal;
        size_t nChanges;
    } aCases[] = {
        {"one interface", {PeerAddress(91)}, 1},
        {"two interfaces", {PeerAddress(91), PeerAddress(92)}, 1},
        {"a second change queued", {PeerAddress(91)}, 2},
    };
    for (const auto &c : aCases) {
        Discovery_SetRoutesForTest(&c.vecLocal, m_peer.address().c_str(), m_peer.address().c_str());
        // Waiting for zero messages returns what was heard so far. The peer lives through all
        // three cases, so each one counts from here.
        const size_t nHeard = m_peer.WaitFor(0).size();
        const std::streamoff mark = LogTail::Instance().Mark();
        // Starts at -7, a value no export returns, so a change that never stored its result can't
        // pass for a failed one.
        std::vector<int32_t> vecResults(c.nChanges, -7);
        std::vector<std::thread> vecChanges;
        // The index is captured by value because the loop changes it while the threads run. Each
        // thread writes only its own element, so the results need no lock.
        for (size_t i = 0; i < c.nChanges; ++i)
            vecChanges.emplace_back([&, i] { vecResults[i] = QUELMAR_ModifyDeviceAddr(&m_stInfo); });
        // Makes sure that a change is really in flight before Cleanup is called. No responder is
        // set, so the peer stays silent and the change keeps waiting.
        EXPECT_EQ(m_peer.WaitFor(nHeard + 1).size(), nHeard + 1) << c.pszCase << ": the change is waiting";
        const auto tStart = std::chrono::steady_clock::now();
        QUELMAR_Cleanup();
        const auto nCleanupMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        for (std::thread &t : vecChanges)
            t.join();
        // Well below the nine seconds a single interface would wait, let alone the eighteen of
        // two.
        EXPECT_LT(nCleanupMs, 4000) << c.pszCase;
        for (int32_t nResult : vecResults)
            EXPECT_EQ(nResult, 0) << c.pszCase;
        // At least one line rather than exactly one, since with two changes both may log the
        // failure.
        EXPECT_GE(LogTail::Instance().Count(mark, "QUELMAR_ModifyDeviceAddr. Discovery fail, retcode : -1"), 1)
            << c.pszCase << "\n" << LogTail::Instance().Since(mark);
        // Asks for one message more than expected and gives it 200 ms. A second interface tried or
        // a queued change sent would raise the count to nHeard + 2.
        EXPECT_EQ(m_peer.WaitFor(nHeard + 2, 200).size(), nHeard + 1) << c.pszCase << ": nothing more was sent";
        // Each round ends with the library cleaned up, so the next round and the Cleanup in
        // TearDown need it initialised again.
        ASSERT_EQ(QUELMAR_Init(), 1);
    }
}

} // namespace
