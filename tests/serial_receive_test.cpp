// The serial channel's receive thread with real UDP peers on 127.0.0.1: which channels a
// datagram reaches, datagrams too long for the buffer, the port range, stopping.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "log_tail.h"
#include "src/TransChanel_thread.h"
#include "src/sigleObject.h"
#include "udp_peer.h"

using namespace ns_Marobi;

namespace {

constexpr int kWaitMs = 3000;

// A global object of the test's own with its receive thread, and channels registered on
// it directly, each naming a peer.
class ReceiveTest : public ::testing::Test {
protected:
    explicit ReceiveTest(bool bHoldsRange = false) : m_lock(bHoldsRange) {}
    void SetUp() override { m_global.reset(new CSigleObject()); }
    void TearDown() override
    {
        m_global->stopTransChanelThread();
        for (CNetTransChanel *pChannel : m_global->m_transChanels.takeAll())
            pChannel->Release();
    }
    void StartThread()
    {
        ASSERT_EQ(m_global->startTransChanelThread(), 0);
        ASSERT_NE(getBoundTransChanelPort(), 0u);
    }
    // A registered channel whose peer is 127.0.0.1:dwPeerPort; the registry holds it.
    CNetTransChanel *AddChannel(int32_t nChannelID, uint32_t dwPeerPort, udp::Sink *pSink)
    {
        auto *pChannel = new CNetTransChanel(this, nChannelID, pSink != nullptr ? udp::Sink::Callback : nullptr, pSink);
        SerialTransInfo stInfo{};
        stInfo.ChannelID = nChannelID;
        snprintf(stInfo.TransPortCfg.PeerAddress.IPAddress, sizeof(stInfo.TransPortCfg.PeerAddress.IPAddress),
                 "127.0.0.1");
        stInfo.TransPortCfg.PeerAddress.Port = dwPeerPort;
        pChannel->setSerialTransInfo(stInfo);
        m_global->addTransChanel(pChannel);
        return pChannel;
    }

    udp::RangeLock m_lock;
    std::unique_ptr<CSigleObject> m_global;
};

class RangeHeldTest : public ReceiveTest {
protected:
    RangeHeldTest() : ReceiveTest(true) {}
};

TEST_F(ReceiveTest, DeliversToEveryChannelNamingThePeerAndToNoOther)
{
    StartThread();
    udp::Peer peer;
    udp::Peer otherPort;   // same address, another port
    udp::Sink sinkA, sinkB, sinkOther;
    CNetTransChanel *pA = AddChannel(1, peer.Port(), &sinkA);
    CNetTransChanel *pB = AddChannel(2, peer.Port(), &sinkB);
    CNetTransChanel *pOther = AddChannel(3, otherPort.Port(), &sinkOther);
    AddChannel(4, peer.Port(), nullptr);   // no callback: skipped, the others still served

    ASSERT_TRUE(otherPort.SendTo(getBoundTransChanelPort(), "from the other port"));
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "hello"));
    ASSERT_TRUE(sinkA.WaitFor(1, kWaitMs));
    ASSERT_TRUE(sinkB.WaitFor(1, kWaitMs));
    ASSERT_TRUE(sinkOther.WaitFor(1, kWaitMs));
    // One socket, in order: once "hello" is through, nothing more is on its way.
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "marker"));
    ASSERT_TRUE(sinkA.WaitFor(2, kWaitMs));
    ASSERT_TRUE(sinkB.WaitFor(2, kWaitMs));

    const struct {
        udp::Sink *pSink;
        CNetTransChanel *pChannel;
        uint32_t dwChannelID;
        std::vector<std::string> bytes;
    } rows[] = {
        {&sinkA, pA, 1, {"hello", "marker"}},
        {&sinkB, pB, 2, {"hello", "marker"}},
        {&sinkOther, pOther, 3, {"from the other port"}},
    };
    for (const auto &row : rows) {
        std::vector<udp::Delivery> got = row.pSink->Deliveries();
        ASSERT_EQ(got.size(), row.bytes.size()) << row.dwChannelID;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].lpSerialHandle, row.pChannel);
            EXPECT_EQ(got[i].dwChannelID, row.dwChannelID);
            EXPECT_EQ(got[i].pUser, row.pSink);
            EXPECT_EQ(got[i].bytes, row.bytes[i]);
        }
    }
}

TEST_F(ReceiveTest, DropsADatagramTooLongForTheBufferWholeAndDeliversTheNext)
{
    StartThread();
    udp::Peer peer;
    udp::Sink sink;
    AddChannel(1, peer.Port(), &sink);
    std::string strFull(TRANS_CHANEL_RECV_MAX, '\0');
    for (size_t i = 0; i < strFull.size(); ++i)
        strFull[i] = static_cast<char>(i * 7 + 1);
    for (size_t nLong : {static_cast<size_t>(TRANS_CHANEL_RECV_MAX) + 1, static_cast<size_t>(65507)})
        ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), std::string(nLong, 'L')));
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), strFull));
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "after"));
    ASSERT_TRUE(sink.WaitFor(2, kWaitMs));
    std::vector<udp::Delivery> got = sink.Deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, strFull);
    EXPECT_EQ(got[1].bytes, "after");
}

TEST_F(ReceiveTest, AChannelTakenOutGetsNothingAndACallbackMayStopItsOwnChannel)
{
    StartThread();
    udp::Peer peer;
    udp::Sink sinkKept;
    AddChannel(1, peer.Port(), &sinkKept);
    // The callback takes its own channel out of the registry: it runs with no lock held,
    // or this would wait for the lock its own thread holds.
    struct SelfStop {
        CSigleObject *pGlobal;
        int nCalls = 0;
        static void Callback(void *lpSerialHandle, uint32_t, const char *, int32_t, void *pUser)
        {
            auto *p = static_cast<SelfStop *>(pUser);
            ++p->nCalls;
            CNetTransChanel *pChannel = p->pGlobal->takeTransChanel(lpSerialHandle);
            if (pChannel != nullptr)
                pChannel->Release();
        }
    } selfStop{m_global.get()};
    auto *pSelf = new CNetTransChanel(this, 2, SelfStop::Callback, &selfStop);
    SerialTransInfo stInfo{};
    snprintf(stInfo.TransPortCfg.PeerAddress.IPAddress, 64, "127.0.0.1");
    stInfo.TransPortCfg.PeerAddress.Port = peer.Port();
    pSelf->setSerialTransInfo(stInfo);
    m_global->addTransChanel(pSelf);

    for (const char *psz : {"first", "second", "third"})
        ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), psz));
    ASSERT_TRUE(sinkKept.WaitFor(3, kWaitMs));
    EXPECT_EQ(selfStop.nCalls, 1);
    EXPECT_EQ(m_global->m_transChanels.size(), 1u);
}

TEST_F(ReceiveTest, BindsTheFirstFreePortOfTheRangeAndStopsWithinASecond)
{
    // Other test programs bind and let go ports of the range meanwhile: a port below ours
    // that one of them held at our bind may be free by the time it is looked at. A receiver
    // that skips free ports leaves one below it on every try; a race does not recur.
    uint32_t dwPort = 0;
    uint32_t dwFreeBelow = 0;
    for (int nTry = 0; nTry < 5; ++nTry) {
        if (nTry > 0)
            m_global->stopTransChanelThread();
        StartThread();
        dwPort = getBoundTransChanelPort();
        dwFreeBelow = 0;
        for (uint32_t dwBelow = TRANS_CHANEL_PORT_FIRST; dwBelow < dwPort && dwFreeBelow == 0; ++dwBelow)
            if (udp::PortFree(static_cast<uint16_t>(dwBelow)))
                dwFreeBelow = dwBelow;
        if (dwFreeBelow == 0)
            break;
    }
    EXPECT_GE(dwPort, TRANS_CHANEL_PORT_FIRST);
    EXPECT_LE(dwPort, TRANS_CHANEL_PORT_LAST);
    EXPECT_EQ(dwFreeBelow, 0u) << "a free port below the bound port " << dwPort;

    const auto tStart = std::chrono::steady_clock::now();
    m_global->stopTransChanelThread();
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(1500));
    EXPECT_EQ(getBoundTransChanelPort(), 0u);
    EXPECT_EQ(getTransChanelPort(), dwPort);   // the last port stays readable
    EXPECT_TRUE(udp::PortLetGo(static_cast<uint16_t>(dwPort)));

    StartThread();   // a new thread binds again
    udp::Peer peer;
    udp::Sink sink;
    AddChannel(1, peer.Port(), &sink);
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "again"));
    EXPECT_TRUE(sink.WaitFor(1, kWaitMs));
}

TEST_F(RangeHeldTest, BindsNothingWhenEveryPortOfTheRangeIsHeld)
{
    udp::RangeHolder holder(TRANS_CHANEL_PORT_FIRST, TRANS_CHANEL_PORT_LAST);
    std::streamoff mark = 0;
    const uint32_t dwPort = udp::StartWithRangeHeld(
        holder,
        [&] {
            mark = LogTail::Instance().Mark();
            EXPECT_EQ(m_global->startTransChanelThread(), 0);
            return getBoundTransChanelPort();
        },
        [&] { m_global->stopTransChanelThread(); });
    EXPECT_EQ(dwPort, 0u);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Bind port in TransChanelRevThread fail, port invalid : 57999"), 1);
}

} // namespace
