// The serial channel exports as a host uses them, against the simulated device with real
// UDP peers on 127.0.0.1: delivery, the list exports, stop, logout, bad input and mends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device_session.h"
#include "devsim/serial.h"
#include "serial_fixture.h"
#include "src/TransChanel_thread.h"
#include "udp_peer.h"

using namespace session;
using devsim::Override;
namespace dserial = devsim::serial;

namespace {

using serialfix::kPath;
using serialfix::kWaitMs;
using serialfix::MakeEntry;

// The library started afresh for each test under the port-range lock, so its receive
// thread binds while no test holds the range; the channels a test opened are stopped at
// its end, as a host must before it logs out and cleans up.
class SerialExportTest : public DeviceSession {
protected:
    explicit SerialExportTest(bool bHoldsRange = false) : m_lock(bHoldsRange), m_bHoldsRange(bHoldsRange) {}
    void SetUp() override
    {
        QUELMAR_Cleanup();
        if (!m_bHoldsRange) {
            ASSERT_EQ(QUELMAR_Init(), 1);
        }
        DeviceSession::SetUp();
        if (!m_bHoldsRange)
            Begin();
    }
    void TearDown() override
    {
        for (void *lpHandle : m_channels)
            QUELMAR_SerialStop(lpHandle);
        DeviceSession::TearDown();
    }
    void Begin()
    {
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
    }
    void *Start(int32_t nChannelID, udp::Sink *pSink, void *lpUserID = nullptr)
    {
        SerialStart st{0xdeadbeef, nChannelID};
        void *lpHandle = QUELMAR_SerialStart(lpUserID != nullptr ? lpUserID : m_lpUserID, &st,
                                             pSink != nullptr ? udp::Sink::Callback : nullptr, pSink);
        if (lpHandle != nullptr)
            m_channels.push_back(lpHandle);
        return lpHandle;
    }
    // The receive port the last start wrote into the device's entry.
    uint32_t WrittenPort() const
    {
        const std::vector<dserial::Write> writes = dserial::Writes(m_dev);
        for (const dserial::Entry &e : writes.back().entries)
            if (e.enabled == 1)
                return static_cast<uint32_t>(e.local.port);
        return 0;
    }
    size_t Puts() const { return m_dev.Count("PUT", kPath); }
    // A code no step of these exports stores, to see that one leaves the last error alone.
    void MarkLastError()
    {
        ASSERT_EQ(QUELMAR_GetSDKVersion(nullptr), 0);
        ASSERT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
        ASSERT_EQ(QUELMAR_SerialSend(reinterpret_cast<void *>(8), 0, "x", 1), 0);
        ASSERT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
    }

    udp::RangeLock m_lock;
    bool m_bHoldsRange;
    void *m_lpUserID = nullptr;
    std::vector<void *> m_channels;
};

class SerialExportRangeHeldTest : public SerialExportTest {
protected:
    SerialExportRangeHeldTest() : SerialExportTest(true) {}
};

// Every channel naming the sender gets each datagram once; a channel naming another port
// of the same address gets only that port's; a sender no channel names reaches nobody.
TEST_F(SerialExportTest, DeliversToEveryChannelNamingThePeerOnceAndToNoOther)
{
    udp::Peer peer, otherPort, stranger;
    udp::Sink sinkA, sinkB, sinkOther;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port()), MakeEntry(2, 2, peer.Port())});
    void *lpA = Start(1, &sinkA);
    void *lpB = Start(2, &sinkB);
    ASSERT_NE(lpA, nullptr);
    ASSERT_NE(lpB, nullptr);
    EXPECT_NE(lpA, lpB);
    const uint32_t dwPort = WrittenPort();
    EXPECT_GE(dwPort, 57000u);
    EXPECT_LE(dwPort, 57998u);
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, otherPort.Port())});
    void *lpOther = Start(1, &sinkOther);   // a second channel on the entry, now naming another port
    ASSERT_NE(lpOther, nullptr);

    ASSERT_TRUE(stranger.SendTo(dwPort, "from nobody's peer"));
    ASSERT_TRUE(otherPort.SendTo(dwPort, "from the other port"));
    ASSERT_TRUE(peer.SendTo(dwPort, "hello"));
    ASSERT_TRUE(peer.SendTo(dwPort, "marker"));   // one socket, in order: nothing is behind it
    ASSERT_TRUE(sinkA.WaitFor(2, kWaitMs));
    ASSERT_TRUE(sinkB.WaitFor(2, kWaitMs));
    ASSERT_TRUE(sinkOther.WaitFor(1, kWaitMs));

    const struct {
        udp::Sink *pSink;
        void *lpHandle;
        uint32_t dwChannelID;
        std::vector<std::string> bytes;
    } rows[] = {
        {&sinkA, lpA, 1, {"hello", "marker"}},
        {&sinkB, lpB, 2, {"hello", "marker"}},
        {&sinkOther, lpOther, 1, {"from the other port"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.dwChannelID);
        const std::vector<udp::Delivery> got = row.pSink->Deliveries();
        ASSERT_EQ(got.size(), row.bytes.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].lpSerialHandle, row.lpHandle);
            EXPECT_EQ(got[i].dwChannelID, row.dwChannelID);
            EXPECT_EQ(got[i].pUser, row.pSink);
            EXPECT_EQ(got[i].bytes, row.bytes[i]);
        }
    }
}

// The start's entry as the device records it, the send to the peer, the stop disabling
// the entry, and the stopped handle refused by both with -1.
TEST_F(SerialExportTest, StartSendStopAndTheStoppedHandleRefused)
{
    udp::Peer peer;
    const dserial::Entry other = MakeEntry(4, 1, 9);
    const dserial::Entry mine = MakeEntry(7, 5, peer.Port());
    dserial::SetEntries(m_dev, {other, mine});
    void *lpHandle = Start(7, nullptr);
    ASSERT_NE(lpHandle, nullptr);
    std::vector<dserial::Write> writes = dserial::Writes(m_dev);
    ASSERT_EQ(writes.size(), 1u);
    dserial::Entry started = mine;
    started.enabled = 1;
    started.local = {0, "127.0.0.1", WrittenPort()};
    EXPECT_EQ(writes[0].entries, (std::vector<dserial::Entry>{other, started}));

    const std::string strOut("to\0the serial port", 18);
    ASSERT_EQ(QUELMAR_SerialSend(lpHandle, 12345, strOut.data(), static_cast<int32_t>(strOut.size())), 1);
    std::string strGot;
    ASSERT_TRUE(peer.Recv(strGot, kWaitMs));
    EXPECT_EQ(strGot, strOut);

    ASSERT_EQ(QUELMAR_SerialStop(lpHandle), 1);
    dserial::Entry stopped = started;
    stopped.enabled = 0;
    EXPECT_EQ(dserial::Entries(m_dev), (std::vector<dserial::Entry>{other, stopped}));
    m_channels.clear();
    EXPECT_EQ(QUELMAR_SerialSend(lpHandle, 0, "x", 1), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
    EXPECT_FALSE(peer.Recv(strGot, 200));
    EXPECT_EQ(QUELMAR_SerialStop(lpHandle), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(Puts(), 2u);
}

// A datagram longer than the 2048-byte buffer is dropped whole; one of 2048 bytes and the
// next one arrive whole.
TEST_F(SerialExportTest, DropsAnOverSizeDatagramAndDeliversTheNextWhole)
{
    udp::Peer peer;
    udp::Sink sink;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port())});
    ASSERT_NE(Start(1, &sink), nullptr);
    const uint32_t dwPort = WrittenPort();
    std::string strFull(2048, '\0');
    for (size_t i = 0; i < strFull.size(); ++i)
        strFull[i] = static_cast<char>(i * 13 + 5);
    ASSERT_TRUE(peer.SendTo(dwPort, std::string(2049, 'L')));
    ASSERT_TRUE(peer.SendTo(dwPort, strFull));
    ASSERT_TRUE(peer.SendTo(dwPort, "after"));
    ASSERT_TRUE(sink.WaitFor(2, kWaitMs));
    const std::vector<udp::Delivery> got = sink.Deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, strFull);
    EXPECT_EQ(got[1].bytes, "after");
}

// The list export's counts; a failed read stores its code.
TEST_F(SerialExportTest, ListReadCountsAreBoundedByTheEntriesSentAndTheRoom)
{
    serialfix::CheckListCounts(m_dev, [&](DeviceSerialTransInfo *pstList) {
        return QUELMAR_GetSerialTrans(m_lpUserID, pstList) == 1 ? 0 : QUELMAR_GetLastError();
    });
}

// The whole list written back: entry by entry, with address texts that fill their field
// without a terminator sent cut to the field less one.
TEST_F(SerialExportTest, ListWriteSendsTheEntriesWithFullAddressTextsCut)
{
    SerialTransInfo entries[2] = {};
    entries[0].ChannelID = 3;
    entries[0].TransPortCfg.Enabled = 1;
    entries[0].TransPortCfg.SerialID = 4;
    snprintf(entries[0].TransPortCfg.PeerAddress.IPAddress, 64, "10.1.2.4");
    entries[0].TransPortCfg.PeerAddress.Port = 4000;
    entries[1].ChannelID = 5;
    memset(entries[1].TransPortCfg.LocalAddress.IPAddress, 'x', 64);
    memset(entries[1].TransPortCfg.PeerAddress.IPAddress, 'y', 64);
    DeviceSerialTransInfo stList{};
    stList.Num = 2;
    stList.pstSerialTransInfo = entries;
    ASSERT_EQ(QUELMAR_SetSerialTrans(m_lpUserID, &stList), 1);
    const std::vector<dserial::Write> writes = dserial::Writes(m_dev);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].num, 2);
    ASSERT_EQ(writes[0].entries.size(), 2u);
    EXPECT_EQ(writes[0].entries[0], (dserial::Entry{3, 1, 4, 0, {0, "", 0}, {0, "10.1.2.4", 4000}}));
    EXPECT_EQ(writes[0].entries[1].local.ip, std::string(63, 'x'));
    EXPECT_EQ(writes[0].entries[1].peer.ip, std::string(63, 'y'));

    m_dev.AddOverride("PUT", kPath, Override::Body(devsim::Envelope(9, "{}")));
    EXPECT_EQ(QUELMAR_SetSerialTrans(m_lpUserID, &stList), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 9);
}

// The per-entry pair chooses by SerialID; the record's SerialID member carries the entry's
// ChannelID. No such entry: 0, nothing sent, the last error as it was.
TEST_F(SerialExportTest, PerEntryExportsChooseBySerialID)
{
    dserial::SetEntries(m_dev, {MakeEntry(5, 1, 7001), MakeEntry(6, 2, 7002)});
    SerialTransCfgInfo stCfg;
    memset(&stCfg, 0xa5, sizeof(stCfg));
    ASSERT_EQ(QUELMAR_GetSerialTransCfgInfo(m_lpUserID, 2, &stCfg), 1);
    EXPECT_EQ(stCfg.SerialID, 6);
    EXPECT_EQ(stCfg.Enabled, 0u);
    EXPECT_EQ(stCfg.TransMode, 1);
    EXPECT_STREQ(stCfg.LocalAddress.IPAddress, "10.0.0.9");
    EXPECT_EQ(stCfg.LocalAddress.Port, 4001u);
    EXPECT_EQ(stCfg.LocalAddress.AddressType, 1);
    EXPECT_STREQ(stCfg.PeerAddress.IPAddress, "127.0.0.1");
    EXPECT_EQ(stCfg.PeerAddress.Port, 7002u);
    EXPECT_EQ(stCfg.Reserved[0], 0xa5);   // the reserved bytes are the caller's

    SerialTransCfgInfo stSet = serialfix::EntryRecord();
    ASSERT_EQ(QUELMAR_SetSerialTransCfgInfo(m_lpUserID, &stSet), 1);
    const dserial::Write w = dserial::Writes(m_dev).back();
    ASSERT_EQ(w.entries.size(), 2u);
    EXPECT_EQ(w.entries[0], MakeEntry(5, 1, 7001));
    EXPECT_EQ(w.entries[1], (dserial::Entry{2, 1, 2, 3, {0, "", 0}, {0, std::string(63, 'z'), 8002}}));

    MarkLastError();
    const size_t nPuts = Puts();
    EXPECT_EQ(QUELMAR_GetSerialTransCfgInfo(m_lpUserID, 6, &stCfg), 0);   // a ChannelID, no SerialID
    stSet.SerialID = 9;
    EXPECT_EQ(QUELMAR_SetSerialTransCfgInfo(m_lpUserID, &stSet), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(Puts(), nPuts);
}

TEST_F(SerialExportTest, StopOfAnEntryTheDeviceNoLongerListsWritesNothing)
{
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, 9), MakeEntry(2, 2, 9)});
    void *lpHandle = Start(2, nullptr);
    ASSERT_NE(lpHandle, nullptr);
    const std::vector<dserial::Entry> without = {MakeEntry(1, 1, 9)};
    dserial::SetEntries(m_dev, without);
    EXPECT_EQ(QUELMAR_SerialStop(lpHandle), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_SERIAL_ENTRY_GONE);
    m_channels.clear();
    EXPECT_EQ(Puts(), 1u);   // the start's only
    EXPECT_EQ(dserial::Entries(m_dev), without);
    EXPECT_EQ(QUELMAR_SerialSend(lpHandle, 0, "x", 1), 0);   // the channel is gone all the same
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
}

// A logout leaves the channel open: it still sends and receives. Its stop then sends
// nothing, also to a device logged in after it, whose object may live at the old address.
TEST_F(SerialExportTest, LogoutWithAChannelOpen)
{
    udp::Peer peer;
    udp::Sink sink;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port())});
    void *lpHandle = Start(1, &sink);
    ASSERT_NE(lpHandle, nullptr);
    const uint32_t dwPort = WrittenPort();
    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    void *lpAgain = Login();
    ASSERT_NE(lpAgain, nullptr);
    m_dev.ClearRequests();

    ASSERT_EQ(QUELMAR_SerialSend(lpHandle, 0, "still here", 10), 1);
    std::string strGot;
    ASSERT_TRUE(peer.Recv(strGot, kWaitMs));
    EXPECT_EQ(strGot, "still here");
    ASSERT_TRUE(peer.SendTo(dwPort, "back"));
    ASSERT_TRUE(sink.WaitFor(1, kWaitMs));
    EXPECT_EQ(sink.Deliveries()[0].bytes, "back");

    EXPECT_EQ(QUELMAR_SerialStop(lpHandle), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);
    m_channels.clear();
    EXPECT_EQ(m_dev.Count("", kPath), 0u);
    EXPECT_EQ(dserial::Entries(m_dev)[0].enabled, 1);   // the device's entry as the start left it
    EXPECT_EQ(QUELMAR_SerialSend(lpHandle, 0, "x", 1), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
}

// Lengths beyond a UDP datagram and peers that are no IPv4 address and port are refused
// with nothing sent; a port above 65535 is not cut to its low 16 bits.
TEST_F(SerialExportTest, SendRefusesBadLengthsAndPeers)
{
    udp::Peer peer;
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, peer.Port()), MakeEntry(2, 2, 65536 + peer.Port())});
    void *lpHandle = Start(1, nullptr);
    void *lpWide = Start(2, nullptr);
    ASSERT_NE(lpHandle, nullptr);
    ASSERT_NE(lpWide, nullptr);
    const std::string strBig(QUELMAR_SERIAL_SEND_MAX + 1, 'b');
    const struct {
        void *lpHandle;
        int32_t nLen;
        int32_t nCode;   // 0: sent
    } rows[] = {
        {lpHandle, -1, QUELMAR_ERR_INVALID_PARAM},
        {lpHandle, INT32_MIN, QUELMAR_ERR_INVALID_PARAM},
        {lpHandle, QUELMAR_SERIAL_SEND_MAX + 1, QUELMAR_ERR_INVALID_PARAM},
        {lpWide, 1, QUELMAR_ERR_SERIAL_BAD_PEER},
        {lpHandle, 0, 0},
        {lpHandle, QUELMAR_SERIAL_SEND_MAX, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.nLen);
        EXPECT_EQ(QUELMAR_SerialSend(row.lpHandle, 0, strBig.data(), row.nLen), row.nCode == 0 ? 1 : 0);
        if (row.nCode != 0) {
            EXPECT_EQ(QUELMAR_GetLastError(), row.nCode);
        }
        std::string strGot;
        ASSERT_EQ(peer.Recv(strGot, row.nCode == 0 ? kWaitMs : 200), row.nCode == 0);
        if (row.nCode == 0) {
            EXPECT_EQ(strGot, strBig.substr(0, static_cast<size_t>(row.nLen)));
        }
    }
}

// The start fails with the list requests' codes and leaves no channel; a channel the
// device does not list fails with the last error left alone and nothing written.
TEST_F(SerialExportTest, StartFailuresLeaveNoChannel)
{
    const struct {
        const char *pszMethod;
        Override reply;
        int32_t nCode;
        size_t nPuts;
    } rows[] = {
        {"GET", Override::Body(devsim::Envelope(7, "{}")), 7, 0},
        {"GET", Override::Garbage("<html>"), QUELMAR_ERR_BAD_REPLY, 0},
        {"GET", Override::Body(devsim::Envelope(0, "{\"Num\":0,\"SerialTransList\":[]}")), QUELMAR_ERR_NO_SERIAL_PORT,
         0},
        {"PUT", Override::Body(devsim::Envelope(9, "{}")), 9, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.nCode);
        m_dev.ClearRequests();
        m_dev.ClearOverrides();
        m_dev.AddOverride(row.pszMethod, kPath, row.reply);
        EXPECT_EQ(Start(1, nullptr), nullptr);
        EXPECT_EQ(QUELMAR_GetLastError(), row.nCode);
        EXPECT_EQ(Puts(), row.nPuts);
    }
    m_dev.ClearOverrides();
    MarkLastError();
    m_dev.ClearRequests();
    const std::streamoff mark = LogTail::Instance().Mark();
    EXPECT_EQ(Start(9, nullptr), nullptr);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_GENERAL);
    EXPECT_EQ(LogTail::Instance().Count(mark, " QUELMAR_SerialStart TransChanel not exist "), 1);
    EXPECT_EQ(Puts(), 0u);
}

// A second QUELMAR_Init keeps the receiver (a second one would bind another port while the
// first holds its own); QUELMAR_Cleanup stops it and lets its port go.
TEST_F(SerialExportTest, InitTwiceKeepsOneReceiverAndCleanupLetsItsPortGo)
{
    dserial::SetEntries(m_dev, {MakeEntry(1, 1, 9)});
    void *lpHandle = Start(1, nullptr);
    ASSERT_NE(lpHandle, nullptr);
    const uint32_t dwPort = WrittenPort();
    ASSERT_EQ(QUELMAR_SerialStop(lpHandle), 1);
    m_channels.clear();

    ASSERT_EQ(QUELMAR_Init(), 1);
    lpHandle = Start(1, nullptr);
    ASSERT_NE(lpHandle, nullptr);
    EXPECT_EQ(WrittenPort(), dwPort);
    ASSERT_EQ(QUELMAR_SerialStop(lpHandle), 1);
    m_channels.clear();

    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);   // a host logs out before it cleans up
    const std::streamoff mark = LogTail::Instance().Mark();
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "stopTransChanelThread ReleaseInstance."), 1);
    EXPECT_TRUE(udp::PortLetGo(static_cast<uint16_t>(dwPort)));
    ASSERT_EQ(QUELMAR_Init(), 1);
}

TEST_F(SerialExportRangeHeldTest, StartWithEveryPortOfTheRangeHeldBeforeInit)
{
    udp::RangeHolder holder(ns_Marobi::TRANS_CHANEL_PORT_FIRST, ns_Marobi::TRANS_CHANEL_PORT_LAST);
    const uint32_t dwPort = udp::StartWithRangeHeld(
        holder,
        [] {
            EXPECT_EQ(QUELMAR_Init(), 1);
            return ns_Marobi::getBoundTransChanelPort();
        },
        [] { QUELMAR_Cleanup(); });
    ASSERT_EQ(dwPort, 0u);
    Begin();
    EXPECT_EQ(Start(1, nullptr), nullptr);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_SERIAL_NO_PORT);
    EXPECT_EQ(m_dev.Count("", kPath), 0u);   // the device is never pointed at port 0
}

// Every null or unknown argument, in the order the exports check them: the one line, the
// code, nothing sent; and before QUELMAR_Init the exports fail without touching anything.
TEST_F(SerialExportTest, BadInput)
{
    SerialStart stStart{0, 1};
    SerialTransInfo entries[2] = {};
    DeviceSerialTransInfo stList{2, entries, {}};
    DeviceSerialTransInfo stNoArray{2, nullptr, {}};
    SerialTransCfgInfo stCfg{};
    stCfg.SerialID = 1;
    void *const lpDevice = m_lpUserID;
    void *const lpUnknown = &stStart;
    const struct {
        const char *pszLine;
        int32_t nCode;
        std::function<bool()> fnFails;
    } rows[] = {
        {"QUELMAR_SerialStart. Invalid param, lpUserID : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SerialStart(nullptr, &stStart, nullptr, nullptr) == nullptr; }},
        {"QUELMAR_SerialStart. Invalid param, pstuSerialStart : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SerialStart(lpDevice, nullptr, nullptr, nullptr) == nullptr; }},
        {"QUELMAR_SerialStart. Not find the device userID : ", QUELMAR_ERR_DEVICE_NOT_FOUND,
         [&] { return QUELMAR_SerialStart(lpUnknown, &stStart, nullptr, nullptr) == nullptr; }},
        {"QUELMAR_SerialSend. Invalid param, lpSerialHandle : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SerialSend(nullptr, 0, "x", 1) == 0; }},
        {"QUELMAR_SerialSend. Invalid param, pSendBuf : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SerialSend(lpUnknown, 0, nullptr, 1) == 0; }},
        {"QUELMAR_SerialSend. Not find the Serial handle : ", QUELMAR_ERR_GENERAL,
         [&] { return QUELMAR_SerialSend(lpUnknown, 0, "x", 1) == 0; }},
        {"QUELMAR_SerialStop. Invalid param, lpSerialHandle : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SerialStop(nullptr) == 0; }},
        {"QUELMAR_SerialStop. Not find the Serial handle : ", QUELMAR_ERR_GENERAL,
         [&] { return QUELMAR_SerialStop(lpUnknown) == 0; }},
        {"QUELMAR_GetSerialTrans. Invalid param, lpUserID : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_GetSerialTrans(nullptr, &stList) == 0; }},
        {"QUELMAR_GetSerialTrans. Invalid param, pstDeviceSerialTransInfo : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_GetSerialTrans(lpDevice, nullptr) == 0; }},
        {"QUELMAR_GetSerialTrans. Invalid param, pstDeviceSerialTransInfo : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_GetSerialTrans(lpDevice, &stNoArray) == 0; }},
        {"QUELMAR_GetSerialTrans. Not find the device userID : ", QUELMAR_ERR_DEVICE_NOT_FOUND,
         [&] { return QUELMAR_GetSerialTrans(lpUnknown, &stList) == 0; }},
        {"QUELMAR_SetSerialTrans. Invalid param, lpUserID : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SetSerialTrans(nullptr, &stList) == 0; }},
        {"QUELMAR_SetSerialTrans. Invalid param, pstSerialTrans : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SetSerialTrans(lpDevice, nullptr) == 0; }},
        {"QUELMAR_SetSerialTrans. Invalid param, pstSerialTrans : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SetSerialTrans(lpDevice, &stNoArray) == 0; }},
        {"QUELMAR_SetSerialTrans. Not find the device userID : ", QUELMAR_ERR_DEVICE_NOT_FOUND,
         [&] { return QUELMAR_SetSerialTrans(lpUnknown, &stList) == 0; }},
        {"QUELMAR_GetSerialTransCfgInfo. Invalid param, pstSerialTransCfgInfo : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_GetSerialTransCfgInfo(lpDevice, 1, nullptr) == 0; }},
        {"QUELMAR_GetSerialTrans. Invalid param, lpUserID : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_GetSerialTransCfgInfo(nullptr, 1, &stCfg) == 0; }},
        {"QUELMAR_GetSerialTrans. Not find the device userID : ", QUELMAR_ERR_DEVICE_NOT_FOUND,
         [&] { return QUELMAR_GetSerialTransCfgInfo(lpUnknown, 1, &stCfg) == 0; }},
        {"QUELMAR_SetSerialTransCfgInfo. Invalid param, pstSerialTransCfgInfo : (nil)", QUELMAR_ERR_INVALID_PARAM,
         [&] { return QUELMAR_SetSerialTransCfgInfo(lpDevice, nullptr) == 0; }},
        {"QUELMAR_GetSerialTrans. Not find the device userID : ", QUELMAR_ERR_DEVICE_NOT_FOUND,
         [&] { return QUELMAR_SetSerialTransCfgInfo(lpUnknown, &stCfg) == 0; }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pszLine);
        MarkLastError();
        const std::streamoff mark = LogTail::Instance().Mark();
        EXPECT_TRUE(row.fnFails());
        EXPECT_EQ(QUELMAR_GetLastError(), row.nCode);
        EXPECT_EQ(LogTail::Instance().Count(mark, row.pszLine), 1);
    }
    EXPECT_EQ(m_dev.Count("", kPath), 0u);

    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    QUELMAR_Cleanup();
    for (const auto &row : rows)
        EXPECT_TRUE(row.fnFails()) << row.pszLine;
    EXPECT_EQ(QUELMAR_GetLastError(), 0);
    ASSERT_EQ(QUELMAR_Init(), 1);
}

} // namespace
