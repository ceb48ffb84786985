// UDP over IPv4: the datagram calls of the serial channel, with the result convention of
// net.h (0 or a descriptor on success, -1 on failure).
#ifndef QUELMAR_PLATFORM_UDP_H
#define QUELMAR_PLATFORM_UDP_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

int UdpSocket();
// Strict dotted IPv4 text to an address in network order; -1 for anything else.
int ParseIPv4(const char *pszIp, uint32_t &dwAddrNetOrder);
// Waits at most nTimeoutMs for one datagram and reads it into pBuf. The result is the
// datagram's whole length, which is above nSize when the datagram did not fit (its bytes
// beyond nSize are lost); -2 when none came, -1 on an error. strPeer and wPeerPort get
// the sender's dotted address and port.
int UdpRecvFromTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs, std::string &strPeer,
                       uint16_t &wPeerPort);
// One datagram to the address and port: the bytes sent, or -1.
int UdpSendTo(int fd, const char *pData, size_t nSize, uint32_t dwAddrNetOrder, uint16_t wPort);

} // namespace plat

#endif
