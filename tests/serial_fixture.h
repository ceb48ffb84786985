// Serial channel test data shared by the internal and the export-level suites: device
// entries naming a peer, and the table of list counts a read must take.
#ifndef QUELMAR_TESTS_SERIAL_FIXTURE_H
#define QUELMAR_TESTS_SERIAL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "devsim/serial.h"

namespace serialfix {

constexpr int kWaitMs = 3000;
constexpr const char *kPath = devsim::serial::kSerialTransPath;

inline devsim::serial::Entry MakeEntry(int nChannelID, int nSerialID, int64_t llPeerPort,
                                       const std::string &strPeerIp = "127.0.0.1")
{
    devsim::serial::Entry e;
    e.channelId = nChannelID;
    e.serialId = nSerialID;
    e.transMode = 1;
    e.local = {1, "10.0.0.9", 4001};
    e.peer = {0, strPeerIp, llPeerPort};
    return e;
}

// The host record's entry as the device would hold it.
inline devsim::serial::Entry FromRecord(const SerialTransInfo &st)
{
    const SerialTransCfgInfo &c = st.TransPortCfg;
    return {st.ChannelID,
            static_cast<int>(c.Enabled),
            c.SerialID,
            c.TransMode,
            {c.LocalAddress.AddressType, c.LocalAddress.IPAddress, c.LocalAddress.Port},
            {c.PeerAddress.AddressType, c.PeerAddress.IPAddress, c.PeerAddress.Port}};
}

// Entries the device sends, the "Num" it states, and what fnRead (a list read answering 0
// or the failure code) takes: never more than the room (two), than the entries sent, or
// than "Num" when that is a count; no "Num", or a negative one, leaves the entries sent
// to decide. An entry beyond those taken is never written.
template <class Read>
void CheckListCounts(const devsim::Device &dev, Read &&fnRead)
{
    const struct {
        int nSent;
        int nStated;
        int32_t nStatus;
        uint32_t dwNum;
    } rows[] = {
        {3, 2, 0, 2},
        {3, 3, 0, 2},
        {5, 5, 0, 2},
        {3, 1, 0, 1},
        {1, 3, 0, 1},   // a count above the entries sent becomes the number sent
        {1, 5, 0, 1},
        {3, -1, 0, 2},
        {3, -4, 0, 2},
        {1, devsim::serial::kNumMissing, 0, 1},
        {3, devsim::serial::kNumMissing, 0, 2},
        {2, 0, QUELMAR_ERR_NO_SERIAL_PORT, 0},
        {0, 2, QUELMAR_ERR_NO_SERIAL_PORT, 0},   // an empty list
        {0, devsim::serial::kNumMissing, QUELMAR_ERR_NO_SERIAL_PORT, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "sent " << row.nSent << ", Num " << row.nStated);
        std::vector<devsim::serial::Entry> entries;
        for (int i = 0; i < row.nSent; ++i)
            entries.push_back(MakeEntry(10 + i, 20 + i, 7000 + i, "192.168.0." + std::to_string(i)));
        devsim::serial::SetEntries(dev, entries);
        devsim::serial::SetStatedNum(dev, row.nStated);
        SerialTransInfo room[QUELMAR_SERIAL_TRANS_MAX + 1];
        memset(room, 0xa5, sizeof(room));
        DeviceSerialTransInfo stList{};
        stList.Num = 77;
        stList.pstSerialTransInfo = room;
        EXPECT_EQ(fnRead(&stList), row.nStatus);
        EXPECT_EQ(stList.Num, row.dwNum);
        for (uint32_t i = 0; i < row.dwNum; ++i)
            EXPECT_EQ(FromRecord(room[i]), entries[i]) << i;
        for (size_t i = row.dwNum; i < QUELMAR_SERIAL_TRANS_MAX + 1; ++i)
            EXPECT_EQ(reinterpret_cast<const uint8_t *>(&room[i])[0], 0xa5) << i;
    }
}

// A per-entry record for serial port 2: enabled, mode 3, a peer whose text fills its whole
// field (so it goes out cut) and port 8002.
inline SerialTransCfgInfo EntryRecord()
{
    SerialTransCfgInfo stSet{};
    stSet.SerialID = 2;
    stSet.Enabled = 1;
    stSet.TransMode = 3;
    memset(stSet.PeerAddress.IPAddress, 'z', sizeof(stSet.PeerAddress.IPAddress));
    stSet.PeerAddress.Port = 8002;
    return stSet;
}

} // namespace serialfix

#endif
