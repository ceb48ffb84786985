// The serial transparent-channel records of the public header: every size and offset the
// host's compiler must agree on, checked when the library is built.
#include <cstddef>

#include "QUELMARSDK.h"

namespace {

constexpr size_t kPtr = sizeof(void *);

static_assert(sizeof(SerialTransAddress) == 584, "SerialTransAddress size");
static_assert(offsetof(SerialTransAddress, AddressType) == 0, "SerialTransAddress.AddressType");
static_assert(offsetof(SerialTransAddress, IPAddress) == 4, "SerialTransAddress.IPAddress");
static_assert(offsetof(SerialTransAddress, Port) == 68, "SerialTransAddress.Port");
static_assert(offsetof(SerialTransAddress, Reserved) == 72, "SerialTransAddress.Reserved");

static_assert(sizeof(SerialTransCfgInfo) == 2204, "SerialTransCfgInfo size");
static_assert(offsetof(SerialTransCfgInfo, Enabled) == 0, "SerialTransCfgInfo.Enabled");
static_assert(offsetof(SerialTransCfgInfo, SerialID) == 4, "SerialTransCfgInfo.SerialID");
static_assert(offsetof(SerialTransCfgInfo, TransMode) == 8, "SerialTransCfgInfo.TransMode");
static_assert(offsetof(SerialTransCfgInfo, LocalAddress) == 12, "SerialTransCfgInfo.LocalAddress");
static_assert(offsetof(SerialTransCfgInfo, PeerAddress) == 596, "SerialTransCfgInfo.PeerAddress");
static_assert(offsetof(SerialTransCfgInfo, Reserved) == 1180, "SerialTransCfgInfo.Reserved");

static_assert(sizeof(SerialTransInfo) == 2208, "SerialTransInfo size");
static_assert(offsetof(SerialTransInfo, ChannelID) == 0, "SerialTransInfo.ChannelID");
static_assert(offsetof(SerialTransInfo, TransPortCfg) == 4, "SerialTransInfo.TransPortCfg");

// Num, then the pointer at its natural alignment, then the reserved block.
static_assert(sizeof(DeviceSerialTransInfo) == 2 * kPtr + 512, "DeviceSerialTransInfo size");
static_assert(offsetof(DeviceSerialTransInfo, Num) == 0, "DeviceSerialTransInfo.Num");
static_assert(offsetof(DeviceSerialTransInfo, pstSerialTransInfo) == kPtr, "DeviceSerialTransInfo.pointer");
static_assert(offsetof(DeviceSerialTransInfo, Reserved) == 2 * kPtr, "DeviceSerialTransInfo.Reserved");

static_assert(sizeof(SerialStart) == 8, "SerialStart size");
static_assert(offsetof(SerialStart, dwReserved) == 0, "SerialStart.dwReserved");
static_assert(offsetof(SerialStart, ChannelID) == 4, "SerialStart.ChannelID");

} // namespace
