// The simulated device's serial transparent-channel list as tests see it: the entries it
// keeps, the "Num" its reply states, and every list the library wrote, entry by entry.
#ifndef QUELMAR_TESTS_DEVSIM_SERIAL_H
#define QUELMAR_TESTS_DEVSIM_SERIAL_H

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "devsim/devsim.h"

namespace devsim {
namespace serial {

constexpr const char *kSerialTransPath = "/KEPO/V1.0/IO/SerialTrans";
constexpr int kStatusBadBody = 60002;   // a written list that is not a JSON object

// What the list's reply states as "Num": by default the number of entries it sends.
constexpr int kNumIsCount = INT_MIN;
constexpr int kNumMissing = INT_MIN + 1;   // no "Num" at all

struct Address {
    int addressType = 0;
    std::string ip;
    int64_t port = 0;   // wide, so a written value above 65535 shows as it was
    bool operator==(const Address &o) const
    {
        return addressType == o.addressType && ip == o.ip && port == o.port;
    }
};

struct Entry {
    int channelId = 0;
    int enabled = 0;
    int serialId = 0;
    int transMode = 0;
    Address local;
    Address peer;
    bool operator==(const Entry &o) const
    {
        return channelId == o.channelId && enabled == o.enabled && serialId == o.serialId &&
               transMode == o.transMode && local == o.local && peer == o.peer;
    }
};

// One list the library wrote: its exact body, its "Num" and its entries as they came.
struct Write {
    std::string body;
    bool numPresent = false;
    int64_t num = 0;
    std::vector<Entry> entries;
};

// The device's list; by default channels 1 and 2 on serial ports 1 and 2, disabled.
std::vector<Entry> Entries(const Device &dev);
void SetEntries(const Device &dev, const std::vector<Entry> &entries);
void SetStatedNum(const Device &dev, int nNum);
// Every list written, oldest first. A write changes the entries whose ChannelID it names.
std::vector<Write> Writes(const Device &dev);

} // namespace serial
} // namespace devsim

#endif
