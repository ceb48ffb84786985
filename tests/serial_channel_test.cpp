// The serial channel against the simulated device with real UDP peers on 127.0.0.1: the
// list requests, what a start writes into the entry, send, stop, and their mends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_session.h"
#include "devsim/serial.h"
#include "serial_fixture.h"
#include "src/TransChanel_thread.h"
#include "src/sdk_codes.h"
#include "src/serial_channel.h"
#include "udp_peer.h"

using namespace ns_Marobi;
using namespace session;
using devsim::Override;
namespace dserial = devsim::serial;

namespace {

using serialfix::FromRecord;
using serialfix::kPath;
using serialfix::kWaitMs;
using serialfix::MakeEntry;

class SerialChannelTest : public DeviceSession {
protected:
    explicit SerialChannelTest(bool bHoldsRange = false) : m_lock(bHoldsRange) {}
    // The thread QUELMAR_Init started bound its port outside the range lock; each test
    // starts its own under it.
    void SetUp() override
    {
        g_pSigleObject->stopTransChanelThread();
        DeviceSession::SetUp();
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
    }
    void TearDown() override
    {
        CSigleObject *pGlobal = g_pSigleObject;
        pGlobal->stopTransChanelThread();
        for (CNetTransChanel *pChannel : pGlobal->m_transChanels.takeAll())
            pChannel->Release();
        DeviceSession::TearDown();
    }
    void StartThread()
    {
        ASSERT_EQ(g_pSigleObject->startTransChanelThread(), 0);
        ASSERT_NE(getBoundTransChanelPort(), 0u);
    }
    CNetKEPO &Device() { return DeviceOf(m_lpUserID); }
    int32_t Start(int32_t nChannelID, udp::Sink *pSink, void *&lpHandle)
    {
        SerialStart st{0xdeadbeef, nChannelID};
        return StartSerialChannel(*g_pSigleObject, Device(), st, udp::Sink::Callback, pSink, lpHandle);
    }
    bool IsChannel(void *lpHandle)
    {
        CNetTransChanel *p = g_pSigleObject->findTransChanel(lpHandle);
        if (p != nullptr)
            p->Release();
        return p != nullptr;
    }
    size_t Puts() const { return m_dev.Count("PUT", kPath); }

    udp::RangeLock m_lock;
    void *m_lpUserID = nullptr;
};

class SerialRangeHeldTest : public SerialChannelTest {
protected:
    SerialRangeHeldTest() : SerialChannelTest(true) {}
};

TEST_F(SerialChannelTest, ReadTakesNoMoreEntriesThanSentAndRoomAllows)
{
    serialfix::CheckListCounts(m_dev, [&](DeviceSerialTransInfo *pstList) { return Device().getSerialTrans(pstList); });
}

TEST_F(SerialChannelTest, ReadWithoutTheListFailsAndARecordWithoutArrayIsRefused)
{
    m_dev.AddOverride("GET", kPath, Override::Body(devsim::Envelope(0, "{\"Num\":2}")));
    SerialTransRoom room;
    EXPECT_EQ(Device().getSerialTrans(&room.stList), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(room.stList.Num, 0u);
    DeviceSerialTransInfo stNoArray{};
    EXPECT_EQ(Device().getSerialTrans(&stNoArray), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(Device().getSerialTrans(nullptr), QUELMAR_ERR_INVALID_PARAM);
}

TEST_F(SerialChannelTest, WriteSendsTheListByteForByteWithFullAddressTextsCut)
{
    SerialTransRoom room;
    SerialTransInfo &a = room.entries[0];
    a.ChannelID = 3;
    a.TransPortCfg = {1, 4, 2, {1, "10.1.2.3", 4000, {}}, {0, "10.1.2.4", 4294967295u, {}}, {}};
    SerialTransInfo &b = room.entries[1];
    b.ChannelID = -1;
    memset(b.TransPortCfg.LocalAddress.IPAddress, 'x', sizeof(b.TransPortCfg.LocalAddress.IPAddress));
    memset(b.TransPortCfg.PeerAddress.IPAddress, 'y', sizeof(b.TransPortCfg.PeerAddress.IPAddress));
    room.stList.Num = 2;
    ASSERT_EQ(Device().setSerialTrans(&room.stList), 0);
    std::vector<dserial::Write> writes = dserial::Writes(m_dev);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].body,
              "{\"Num\":2,\"SerialTransList\":["
              "{\"ChannelID\":3,\"TransPortCfg\":{\"Enabled\":1,\"SerialID\":4,\"TransMode\":2,"
              "\"LocalAddress\":{\"AddressType\":1,\"Port\":4000,\"IPAddress\":\"10.1.2.3\"},"
              "\"PeerAddress\":{\"AddressType\":0,\"Port\":4294967295,\"IPAddress\":\"10.1.2.4\"}}},"
              "{\"ChannelID\":-1,\"TransPortCfg\":{\"Enabled\":0,\"SerialID\":0,\"TransMode\":0,"
              "\"LocalAddress\":{\"AddressType\":0,\"Port\":0,\"IPAddress\":\"" + std::string(63, 'x') + "\"},"
              "\"PeerAddress\":{\"AddressType\":0,\"Port\":0,\"IPAddress\":\"" + std::string(63, 'y') + "\"}}}]}");
}

// The start's whole road: the entry enabled and pointed at the library, datagrams both
// ways, the stop disabling the entry, and the stopped handle refused.
TEST_F(SerialChannelTest, StartSendReceiveStop)
{
    StartThread();
    udp::Peer peer;
    dserial::Entry other = MakeEntry(1, 1, 9);
    dserial::Entry mine = MakeEntry(2, 5, peer.Port());
    dserial::SetEntries(m_dev, {other, mine});
    udp::Sink sink;
    void *lpHandle = nullptr;
    ASSERT_EQ(Start(2, &sink, lpHandle), 0);
    ASSERT_NE(lpHandle, nullptr);
    EXPECT_TRUE(IsChannel(lpHandle));

    std::vector<dserial::Write> writes = dserial::Writes(m_dev);
    ASSERT_EQ(writes.size(), 1u);
    dserial::Entry started = mine;
    started.enabled = 1;
    started.local = {0, "127.0.0.1", getBoundTransChanelPort()};
    ASSERT_EQ(writes[0].entries.size(), 2u);
    EXPECT_EQ(writes[0].num, 2);
    EXPECT_EQ(writes[0].entries[0], other);   // as the device sent it
    EXPECT_EQ(writes[0].entries[1], started);
    CNetTransChanel *pChannel = g_pSigleObject->findTransChanel(lpHandle);
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(FromRecord(pChannel->getSerialTransInfo()), started);
    EXPECT_EQ(pChannel->getUserID(), m_lpUserID);
    pChannel->Release();

    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "from the serial port"));
    ASSERT_TRUE(sink.WaitFor(1, kWaitMs));
    EXPECT_EQ(sink.Deliveries()[0].lpSerialHandle, lpHandle);
    EXPECT_EQ(sink.Deliveries()[0].dwChannelID, 2u);
    EXPECT_EQ(sink.Deliveries()[0].bytes, "from the serial port");
    const std::string strOut("to\0the serial port", 18);
    ASSERT_EQ(SendSerialData(*g_pSigleObject, lpHandle, strOut.data(), static_cast<int32_t>(strOut.size())), 0);
    std::string strGot;
    ASSERT_TRUE(peer.Recv(strGot, kWaitMs));
    EXPECT_EQ(strGot, strOut);

    ASSERT_EQ(StopSerialChannel(*g_pSigleObject, lpHandle), 0);
    writes = dserial::Writes(m_dev);
    ASSERT_EQ(writes.size(), 2u);
    dserial::Entry stopped = started;
    stopped.enabled = 0;
    EXPECT_EQ(writes[1].entries[0], other);
    EXPECT_EQ(writes[1].entries[1], stopped);
    EXPECT_FALSE(IsChannel(lpHandle));
    EXPECT_EQ(SendSerialData(*g_pSigleObject, lpHandle, "x", 1), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(StopSerialChannel(*g_pSigleObject, lpHandle), QUELMAR_ERR_GENERAL);
    EXPECT_FALSE(peer.Recv(strGot, 200));
}

TEST_F(SerialChannelTest, StopDisablesTheSecondEntryWhateverItsChannelID)
{
    StartThread();
    dserial::SetEntries(m_dev, {MakeEntry(7, 1, 9), MakeEntry(3, 2, 9)});
    void *lpHandle = nullptr;
    ASSERT_EQ(Start(3, nullptr, lpHandle), 0);
    ASSERT_EQ(StopSerialChannel(*g_pSigleObject, lpHandle), 0);
    std::vector<dserial::Entry> now = dserial::Entries(m_dev);
    EXPECT_EQ(now[0], MakeEntry(7, 1, 9));
    EXPECT_EQ(now[1].channelId, 3);
    EXPECT_EQ(now[1].enabled, 0);
}

TEST_F(SerialChannelTest, StartForAChannelTheDeviceDoesNotListWritesNothing)
{
    StartThread();
    void *lpHandle = reinterpret_cast<void *>(1);
    const std::streamoff mark = LogTail::Instance().Mark();
    EXPECT_EQ(Start(9, nullptr, lpHandle), CODE_FAILED_KEEP_ERROR);
    EXPECT_EQ(LogTail::Instance().Count(mark, " QUELMAR_SerialStart TransChanel not exist "), 1);
    EXPECT_EQ(lpHandle, nullptr);
    EXPECT_EQ(Puts(), 0u);
    EXPECT_TRUE(g_pSigleObject->m_transChanels.empty());
}

// A failed step anywhere leaves no channel registered and returns the step's code.
TEST_F(SerialChannelTest, AFailedListRequestLeavesNoChannel)
{
    StartThread();
    const struct {
        const char *pszMethod;
        int nStatus;
        size_t nPuts;
    } rows[] = {{"GET", 7, 0}, {"PUT", 9, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pszMethod);
        m_dev.ClearRequests();
        m_dev.ClearOverrides();
        m_dev.AddOverride(row.pszMethod, kPath, Override::Body(devsim::Envelope(row.nStatus, "{}")));
        void *lpHandle = nullptr;
        EXPECT_EQ(Start(1, nullptr, lpHandle), row.nStatus);
        EXPECT_EQ(Puts(), row.nPuts);
        EXPECT_TRUE(g_pSigleObject->m_transChanels.empty());
    }
}

TEST_F(SerialChannelTest, StartIsRefusedWhileNoReceivePortIsBound)
{
    StartThread();
    g_pSigleObject->stopTransChanelThread();
    void *lpHandle = nullptr;
    EXPECT_EQ(Start(1, nullptr, lpHandle), QUELMAR_ERR_SERIAL_NO_PORT);
    EXPECT_EQ(m_dev.Count("", kPath), 0u);
    EXPECT_TRUE(g_pSigleObject->m_transChanels.empty());
}

TEST_F(SerialRangeHeldTest, StartIsRefusedWhenEveryPortOfTheRangeWasHeld)
{
    udp::RangeHolder holder(TRANS_CHANEL_PORT_FIRST, TRANS_CHANEL_PORT_LAST);
    const uint32_t dwPort = udp::StartWithRangeHeld(
        holder,
        [] {
            EXPECT_EQ(g_pSigleObject->startTransChanelThread(), 0);
            return getBoundTransChanelPort();
        },
        [] { g_pSigleObject->stopTransChanelThread(); });
    ASSERT_EQ(dwPort, 0u);
    void *lpHandle = nullptr;
    EXPECT_EQ(Start(1, nullptr, lpHandle), QUELMAR_ERR_SERIAL_NO_PORT);
    EXPECT_EQ(m_dev.Count("", kPath), 0u);
}

TEST_F(SerialChannelTest, StopOfAnEntryTheDeviceNoLongerListsWritesNothing)
{
    StartThread();
    void *lpHandle = nullptr;
    ASSERT_EQ(Start(2, nullptr, lpHandle), 0);
    const std::vector<dserial::Entry> without = {MakeEntry(1, 1, 9)};
    dserial::SetEntries(m_dev, without);
    EXPECT_EQ(StopSerialChannel(*g_pSigleObject, lpHandle), QUELMAR_ERR_SERIAL_ENTRY_GONE);
    EXPECT_EQ(Puts(), 1u);   // the start's only
    EXPECT_EQ(dserial::Entries(m_dev), without);
    EXPECT_FALSE(IsChannel(lpHandle));
}

// After a logout the channel still sends and receives; its stop destroys it and sends
// nothing to the device that is gone.
TEST_F(SerialChannelTest, AChannelOutlivesItsDeviceUntilItsStop)
{
    StartThread();
    udp::Peer peer;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port())});
    udp::Sink sink;
    void *lpHandle = nullptr;
    ASSERT_EQ(Start(1, &sink, lpHandle), 0);
    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    m_dev.ClearRequests();

    ASSERT_EQ(SendSerialData(*g_pSigleObject, lpHandle, "still here", 10), 0);
    std::string strGot;
    ASSERT_TRUE(peer.Recv(strGot, kWaitMs));
    EXPECT_EQ(strGot, "still here");
    ASSERT_TRUE(peer.SendTo(getBoundTransChanelPort(), "back"));
    EXPECT_TRUE(sink.WaitFor(1, kWaitMs));

    EXPECT_EQ(StopSerialChannel(*g_pSigleObject, lpHandle), QUELMAR_ERR_DEVICE_NOT_FOUND);
    EXPECT_FALSE(IsChannel(lpHandle));
    EXPECT_EQ(m_dev.Requests().size(), 0u);
}

// A start that finishes after its device's logout (which could not see the channel yet)
// leaves the channel naming no device, as the logout would have.
TEST_F(SerialChannelTest, AStartThatOutlivesItsDevicesLogoutNamesNoDevice)
{
    StartThread();
    CNetKEPO &device = Device();
    device.AddRef();   // the start's own reference, as the export holds it
    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    void *lpHandle = nullptr;
    const SerialStart st{0, 1};
    ASSERT_EQ(StartSerialChannel(*g_pSigleObject, device, st, nullptr, nullptr, lpHandle), 0);
    CNetTransChanel *pChannel = g_pSigleObject->findTransChanel(lpHandle);
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(pChannel->getUserID(), nullptr);
    pChannel->Release();
    device.Release();
}

TEST_F(SerialChannelTest, SendRefusesBadLengthsAndPeersAndSendsEveryOtherLength)
{
    StartThread();
    udp::Peer peer;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port()), MakeEntry(2, 2, 65536u + peer.Port())});
    void *lpHandle = nullptr;
    ASSERT_EQ(Start(1, nullptr, lpHandle), 0);
    const std::string strBig(QUELMAR_SERIAL_SEND_MAX + 1, 'b');
    const struct {
        int32_t nLen;
        int32_t nStatus;
    } rows[] = {
        {-1, QUELMAR_ERR_INVALID_PARAM},
        {QUELMAR_SERIAL_SEND_MAX + 1, QUELMAR_ERR_INVALID_PARAM},
        {0, 0},
        {QUELMAR_SERIAL_SEND_MAX, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.nLen);
        EXPECT_EQ(SendSerialData(*g_pSigleObject, lpHandle, strBig.data(), row.nLen), row.nStatus);
        std::string strGot;
        EXPECT_EQ(peer.Recv(strGot, row.nStatus == 0 ? kWaitMs : 200), row.nStatus == 0);
        if (row.nStatus == 0) {
            EXPECT_EQ(strGot, strBig.substr(0, static_cast<size_t>(row.nLen)));
        }
    }

    // A port above 65535 would reach the peer if cut to its low 16 bits.
    void *lpWide = nullptr;
    ASSERT_EQ(Start(2, nullptr, lpWide), 0);
    EXPECT_EQ(SendSerialData(*g_pSigleObject, lpWide, "x", 1), QUELMAR_ERR_SERIAL_BAD_PEER);
    std::string strGot;
    EXPECT_FALSE(peer.Recv(strGot, 200));

    // A peer text that is no address is refused; nothing listening at the peer is no
    // failure of the send.
    uint16_t wGone = 0;
    {
        udp::Peer gone;
        wGone = gone.Port();
    }
    dserial::SetEntries(m_dev, {MakeEntry(3, 3, peer.Port(), "not an address"), MakeEntry(4, 4, wGone)});
    void *lpBadText = nullptr;
    void *lpNobody = nullptr;
    ASSERT_EQ(Start(3, nullptr, lpBadText), 0);
    ASSERT_EQ(Start(4, nullptr, lpNobody), 0);
    EXPECT_EQ(SendSerialData(*g_pSigleObject, lpBadText, "x", 1), QUELMAR_ERR_SERIAL_BAD_PEER);
    EXPECT_EQ(SendSerialData(*g_pSigleObject, lpNobody, "x", 1), 0);
}

// The per-entry configuration chooses by SerialID; the record's SerialID member carries
// the entry's ChannelID, so the two agree on a device whose entries have them equal.
TEST_F(SerialChannelTest, PerEntryConfigurationChoosesBySerialID)
{
    dserial::SetEntries(m_dev, {MakeEntry(5, 1, 7001), MakeEntry(6, 2, 7002)});
    SerialTransRoom room;
    ASSERT_EQ(Device().getSerialTrans(&room.stList), 0);
    SerialTransCfgInfo stCfg;
    memset(&stCfg, 0xa5, sizeof(stCfg));
    EXPECT_FALSE(ReadSerialTransCfg(room.stList, 6, stCfg));
    ASSERT_TRUE(ReadSerialTransCfg(room.stList, 2, stCfg));
    EXPECT_EQ(stCfg.SerialID, 6);
    EXPECT_EQ(stCfg.TransMode, 1);
    EXPECT_EQ(stCfg.Enabled, 0u);
    EXPECT_STREQ(stCfg.PeerAddress.IPAddress, "127.0.0.1");
    EXPECT_EQ(stCfg.PeerAddress.Port, 7002u);
    EXPECT_EQ(stCfg.Reserved[0], 0xa5);

    SerialTransCfgInfo stSet = serialfix::EntryRecord();
    EXPECT_FALSE(WriteSerialTransCfg(room.stList, SerialTransCfgInfo{0, 9, 0, {}, {}, {}}));
    ASSERT_TRUE(WriteSerialTransCfg(room.stList, stSet));
    ASSERT_EQ(Device().setSerialTrans(&room.stList), 0);
    std::vector<dserial::Entry> now = dserial::Entries(m_dev);
    EXPECT_EQ(now[0], MakeEntry(5, 1, 7001));
    // The device keeps entries by ChannelID: the write names channel 2 now.
    const dserial::Write w = dserial::Writes(m_dev).back();
    EXPECT_EQ(w.entries[1].channelId, 2);
    EXPECT_EQ(w.entries[1].serialId, 2);
    EXPECT_EQ(w.entries[1].enabled, 1);
    EXPECT_EQ(w.entries[1].transMode, 3);
    EXPECT_EQ(w.entries[1].peer.ip, std::string(63, 'z'));
    EXPECT_EQ(w.entries[1].peer.port, 8002);
}

} // namespace
