// UDP sockets of device discovery: one bound socket that both sends and receives, a
// receive that reports oversized datagrams, and a send that picks its source per datagram.
#ifndef QUELMAR_PLATFORM_UDP_H
#define QUELMAR_PLATFORM_UDP_H

#include <cstddef>
#include <cstdint>

namespace plat {

// A UDP socket bound to any local address and wPort without address reuse, so that no
// other socket can share the port and take its datagrams; the descriptor, or -1.
int UdpBindExclusive(uint16_t wPort);
// Socket buffers, broadcast permission and multicast TTL; options the system refuses are
// passed over, as they only tune the socket.
void UdpTune(int fd, int nBufferBytes, int nMulticastTtl);
// Waits at most nTimeoutMs for one datagram and copies up to nSize bytes of it: its full
// length (more than nSize when it was cut), -2 when none came, -1 on an error.
// dwPeerAddr (network order) and wPeerPort get the sender.
int UdpRecvFrom(int fd, char *pBuf, size_t nSize, int nTimeoutMs, uint32_t &dwPeerAddr, uint16_t &wPeerPort);
// Sends one datagram to dwDstAddr:wDstPort (network order address, host order port).
// A non-zero dwSrcAddr makes it leave from the interface that owns that address, which is
// how a broadcast or multicast reaches every interface from one socket; 0, or -1.
int UdpSendFrom(int fd, const char *pData, size_t nSize, uint32_t dwDstAddr, uint16_t wDstPort, uint32_t dwSrcAddr);

} // namespace plat

#endif
