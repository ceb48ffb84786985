// UDP over IPv4 for the serial channel and device discovery: sockets, a receive that
// reports oversized datagrams, and sends with an optional source per datagram. Result
// convention of net.h: 0, a descriptor or a count on success, -1 on failure,
// NET_NOTHING_CAME from a receive that ended with no datagram.
#ifndef QUELMAR_PLATFORM_UDP_H
#define QUELMAR_PLATFORM_UDP_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace plat {

int UdpSocket();
// A UDP socket bound to any local address and wPort without address reuse, so that no
// other socket can share the port and take its datagrams; the descriptor, or -1.
int UdpBindExclusive(uint16_t wPort);
// Socket buffers, broadcast permission and multicast TTL; options the system refuses are
// passed over, as they only tune the socket.
void UdpTune(int fd, int nBufferBytes, int nMulticastTtl);
// Strict dotted IPv4 text to an address in network order; -1 for anything else.
int ParseIPv4(const char *pszIp, uint32_t &dwAddrNetOrder);

// Waits at most nTimeoutMs for one datagram and copies up to nSize bytes of it. The
// result is the datagram's whole length, above nSize when it did not fit (its bytes beyond
// nSize are lost); NET_NOTHING_CAME when none came, -1 on an error. dwPeerAddr (network
// order) and wPeerPort get the sender.
int UdpRecvFrom(int fd, char *pBuf, size_t nSize, int nTimeoutMs, uint32_t &dwPeerAddr, uint16_t &wPeerPort);
// The same with the sender's address as dotted text.
int UdpRecvFromTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs, std::string &strPeer,
                       uint16_t &wPeerPort);

// Sends one datagram to dwDstAddr:wDstPort (network order address, host order port).
// A non-zero dwSrcAddr makes it leave from the interface that owns that address, which is
// how a broadcast or multicast reaches every interface from one socket; 0, or -1.
int UdpSendFrom(int fd, const char *pData, size_t nSize, uint32_t dwDstAddr, uint16_t wDstPort, uint32_t dwSrcAddr);
// One datagram to the address and port from any source: the bytes sent, or -1.
int UdpSendTo(int fd, const char *pData, size_t nSize, uint32_t dwAddrNetOrder, uint16_t wPort);

} // namespace plat

#endif
