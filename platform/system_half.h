// What each system's file gives the portable halves of net, udp and os: one system call
// each, so that the logic around them is written once. Only platform/ includes this.
#ifndef QUELMAR_PLATFORM_SYSTEM_HALF_H
#define QUELMAR_PLATFORM_SYSTEM_HALF_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/net.h"

namespace plat {

// One wait of the system's for fd: 1 ready, 0 time up, -1 error, WAIT_CUT when a signal
// cut it short (WaitReady then waits again for the time that is left).
constexpr int WAIT_CUT = -3;
int WaitOnce(int fd, NetWait enWait, int nTimeoutMs);

// The socket library's own start and end, which NetStartup and NetCleanup count: 0, or -1.
int SystemNetStartup();
int SystemNetCleanup();

// Starts a connection of the non-blocking TCP socket fd toward the address and waits at
// most nTimeoutMs for it: 0 once the route is fixed (connected, refused or still under
// way), -1 on an error of the wait.
int ConnectWithin(int fd, uint32_t dwAddrNetOrder, uint16_t wPort, int nTimeoutMs);
// The local IPv4 address (network order) of fd; 0, or -1.
int LocalAddressOf(int fd, uint32_t &dwAddrNetOrder);

// Reads one datagram that the wait found ready, as UdpRecvFrom promises: its whole length,
// NET_NOTHING_CAME when it went again, -1 on an error.
int UdpRecvReady(int fd, char *pBuf, size_t nSize, uint32_t &dwPeerAddr, uint16_t &wPeerPort);
// Keeps a socket that sets the address-reuse option off a port fd is about to bind.
void ForbidPortSharing(int fd);

// The characters that end a folder in a path of this system.
extern const char PATH_SEPARATORS[];
// The full path of the host executable; empty when it cannot be read.
std::string ExePath();
// The broken-down local time of t; false when the system refuses it.
bool LocalCalendar(time_t t, struct tm &tmLocal);

} // namespace plat

#endif
