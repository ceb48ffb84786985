// The serial channel's steps behind its exports: open a channel on an entry of a device's
// list, send to the entry's peer, stop it, and the per-entry choice of the configuration.
#ifndef QUELMAR_SRC_SERIAL_CHANNEL_H
#define QUELMAR_SRC_SERIAL_CHANNEL_H

#include <cstdint>

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

class CNetKEPO;
class CSigleObject;

// Zeroed room for the entries one list read fills, with the record pointing at it.
struct SerialTransRoom {
    SerialTransInfo entries[QUELMAR_SERIAL_TRANS_MAX];
    DeviceSerialTransInfo stList;
    SerialTransRoom();
    SerialTransRoom(const SerialTransRoom &) = delete;
    SerialTransRoom &operator=(const SerialTransRoom &) = delete;
};

// 1 with the index of the first of the list's entries (at most its Num, and never beyond
// the room a read fills) whose ChannelID equals nChannelID; else 0 with the index -1.
int32_t findSerialTransIndex(int32_t nChannelID, const DeviceSerialTransInfo &stList, int32_t &nIndex);

// What a start writes into the device's entry: enabled, and the local address block
// pointed at the library (address toward the device, its type, the receive port).
void MarkSerialTransStarted(SerialTransInfo &stEntry, const KepoLoginInfo &stLogin, uint32_t dwPort);

// The statuses below are 0 on success, CODE_FAILED_KEEP_ERROR for a failure that leaves
// the host's last error as it was, else the code for the last error. Each logs its own
// failures past the export's argument checks; the start and end lines are the export's.

// Opens a channel on the device's entry for stStart.ChannelID and registers it;
// lpSerialHandle gets the handle. QUELMAR_ERR_SERIAL_NO_PORT, before anything is sent,
// while no receive port is bound; the list request's status; CODE_FAILED_KEEP_ERROR when
// the device does not list the channel. On failure no channel is registered.
int32_t StartSerialChannel(CSigleObject &global, CNetKEPO &device, const SerialStart &stStart,
                           SerialDataCallBack_PF pfCallBack, void *pUser, void *&lpSerialHandle);
// One datagram of nLen bytes to the channel's peer, from a socket of its own.
// QUELMAR_ERR_INVALID_PARAM for a length below 0 or above QUELMAR_SERIAL_SEND_MAX;
// QUELMAR_ERR_GENERAL for a handle not registered; QUELMAR_ERR_SERIAL_BAD_PEER for a
// peer that is no IPv4 address with a port up to 65535; CODE_FAILED_KEEP_ERROR when the
// socket or the send fails.
int32_t SendSerialData(CSigleObject &global, void *lpSerialHandle, const char *pData, int32_t nLen);
// Takes the channel out of the registry and disables its entry on the device; the channel
// is destroyed on every path past the lookup. QUELMAR_ERR_GENERAL for a handle not
// registered; QUELMAR_ERR_DEVICE_NOT_FOUND when its device is no longer registered (nothing
// sent); QUELMAR_ERR_SERIAL_ENTRY_GONE when the device no longer lists the entry (nothing
// written); else the list requests' status.
int32_t StopSerialChannel(CSigleObject &global, void *lpSerialHandle);

// At a device's logout: its channels stay open, but no longer name it, so their stop sends
// nothing even when a new device object comes to live at the same address.
void DetachSerialChannels(CSigleObject &global, const void *lpUserID);

// The per-entry configuration: an entry is chosen by its SerialID, and the record's
// SerialID member carries the entry's ChannelID. False when no entry has that SerialID.
bool ReadSerialTransCfg(const DeviceSerialTransInfo &stList, int32_t nSerialID, SerialTransCfgInfo &stCfg);
bool WriteSerialTransCfg(DeviceSerialTransInfo &stList, const SerialTransCfgInfo &stCfg);

} // namespace ns_Marobi

#endif
