// The library's internal status codes, in one place. Codes the host can see through
// QUELMAR_GetLastError are spelled only by the public header's QUELMAR_ERR_* names.
#ifndef QUELMAR_SRC_SDK_CODES_H
#define QUELMAR_SRC_SDK_CODES_H

#include <cstdint>

#include "QUELMARSDK.h"

namespace ns_Marobi {

constexpr int32_t CODE_OK = 0;

// A worker thread the request needs does not exist (the record is then dropped).
constexpr int32_t CODE_NO_THREAD = QUELMAR_ERR_NO_THREAD;
// A notification's event list is empty.
constexpr int32_t CODE_EMPTY_EVENT_LIST = 205;
// The device's video channel list holds no channel. Never seen by the host (the refresh
// answers -1), so it has no public name; an empty list of serial ports or transparent
// channels, which the host does see, is QUELMAR_ERR_NO_SERIAL_PORT.
constexpr int32_t CODE_CHANNEL_LIST_EMPTY = 11;

// Envelope codes of the device that still hand out the reply's "Data".
constexpr int32_t CODE_REPLY_NO_USER = QUELMAR_ERR_SESSION_REFUSED;   // also a refused keep-alive
constexpr int32_t CODE_REPLY_LOGIN_LOCKED = 11211;   // with the lock counts in "Data"
constexpr int32_t CODE_REPLY_PARTIAL = 3;

// Keep-alive results that end the session.
constexpr int32_t CODE_KEEPALIVE_INVALID_PERIOD = 11209;
constexpr int32_t CODE_KEEPALIVE_INVALID_TIME = 11213;

// Serial channel: a step failed in a way the export reports with 0 but without a code, so
// the host's last error stays as it was (no such entry, a socket that failed).
constexpr int32_t CODE_FAILED_KEEP_ERROR = INT32_MIN;

// Media: the streaming library's start codes that the host sees under codes of its own.
constexpr int32_t CODE_RM_START_BUSY = 313;
constexpr int32_t CODE_RM_START_REFUSED = 318;

} // namespace ns_Marobi

#endif
