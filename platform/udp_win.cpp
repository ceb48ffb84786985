// Winsock 2 behind udp.h (its portable half is udp_portable.cpp). Winsock has no MSG_TRUNC,
// so a datagram is read whole into a buffer of the largest size and its length reported;
// the per-datagram source goes in an IP_PKTINFO control block of WSASendMsg, multicast also
// by IP_MULTICAST_IF.
#include "platform/udp.h"

#include "platform/sys_win.h"
#include "platform/system_half.h"

#include <cstring>
#include <mswsock.h>
#include <vector>

namespace plat {

namespace {

constexpr size_t UDP_LARGEST_DATAGRAM = 65536;

bool IsMulticast(uint32_t dwAddrNetOrder)
{
    return (ntohl(dwAddrNetOrder) >> 28) == 0xE;
}

int SendPlain(SOCKET s, const char *pData, size_t nSize, const sockaddr_in &dst)
{
    int n = sendto(s, pData, static_cast<int>(nSize), 0, reinterpret_cast<const sockaddr *>(&dst), sizeof(dst));
    return n != SOCKET_ERROR && static_cast<size_t>(n) == nSize ? 0 : -1;
}

} // namespace

int UdpSocket()
{
    SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        return -1;
    // Otherwise an ICMP "port unreachable" for an earlier send fails the next receive.
    BOOL bReport = FALSE;
    DWORD dwBytes = 0;
    (void)WSAIoctl(s, SIO_UDP_CONNRESET, &bReport, sizeof(bReport), nullptr, 0, &dwBytes, nullptr, nullptr);
    return FromSocket(s);
}

// Without it a later socket with SO_REUSEADDR could still share the port.
void ForbidPortSharing(int fd)
{
    BOOL bExclusive = TRUE;
    (void)setsockopt(ToSocket(fd), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&bExclusive),
                     sizeof(bExclusive));
}

void UdpTune(int fd, int nBufferBytes, int nMulticastTtl)
{
    const SOCKET s = ToSocket(fd);
    const BOOL bOn = TRUE;
    const DWORD dwTtl = static_cast<DWORD>(nMulticastTtl);
    (void)setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&nBufferBytes), sizeof(nBufferBytes));
    (void)setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&nBufferBytes), sizeof(nBufferBytes));
    (void)setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&bOn), sizeof(bOn));
    (void)setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char *>(&dwTtl), sizeof(dwTtl));
}

int UdpRecvReady(int fd, char *pBuf, size_t nSize, uint32_t &dwPeerAddr, uint16_t &wPeerPort)
{
    std::vector<char> vecWhole;
    char *pInto = pBuf;
    if (nSize < UDP_LARGEST_DATAGRAM) {
        vecWhole.resize(UDP_LARGEST_DATAGRAM);
        pInto = vecWhole.data();
    }
    struct sockaddr_in peer;
    int nPeerLen = sizeof(peer);
    memset(&peer, 0, sizeof(peer));
    int n = recvfrom(ToSocket(fd), pInto, static_cast<int>(UDP_LARGEST_DATAGRAM), 0,
                     reinterpret_cast<struct sockaddr *>(&peer), &nPeerLen);
    if (n == SOCKET_ERROR) {
        const int nError = WSAGetLastError();
        return nError == WSAEWOULDBLOCK || nError == WSAEINTR || nError == WSAECONNRESET ? NET_NOTHING_CAME : -1;
    }
    if (pInto != pBuf)
        memcpy(pBuf, pInto, static_cast<size_t>(n) < nSize ? static_cast<size_t>(n) : nSize);
    dwPeerAddr = peer.sin_addr.s_addr;
    wPeerPort = ntohs(peer.sin_port);
    return n;
}

int UdpSendFrom(int fd, const char *pData, size_t nSize, uint32_t dwDstAddr, uint16_t wDstPort, uint32_t dwSrcAddr)
{
    if (nSize > UDP_LARGEST_DATAGRAM)
        return -1;
    const SOCKET s = ToSocket(fd);
    struct sockaddr_in dst;
    memset(&dst, 0, sizeof(dst));
    dst.sin_family = AF_INET;
    dst.sin_addr.s_addr = dwDstAddr;
    dst.sin_port = htons(wDstPort);
    if (dwSrcAddr == 0)
        return SendPlain(s, pData, nSize, dst);
    if (IsMulticast(dwDstAddr)) {
        struct in_addr ifAddr;
        ifAddr.s_addr = dwSrcAddr;
        (void)setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char *>(&ifAddr), sizeof(ifAddr));
    }
    WSABUF stBuf;
    stBuf.len = static_cast<ULONG>(nSize);
    stBuf.buf = const_cast<char *>(pData);
    alignas(WSACMSGHDR) char aControl[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))];
    memset(aControl, 0, sizeof(aControl));
    WSAMSG stMsg;
    memset(&stMsg, 0, sizeof(stMsg));
    stMsg.name = reinterpret_cast<LPSOCKADDR>(&dst);
    stMsg.namelen = sizeof(dst);
    stMsg.lpBuffers = &stBuf;
    stMsg.dwBufferCount = 1;
    stMsg.Control.buf = aControl;
    stMsg.Control.len = sizeof(aControl);
    WSACMSGHDR *pCmsg = WSA_CMSG_FIRSTHDR(&stMsg);
    pCmsg->cmsg_level = IPPROTO_IP;
    pCmsg->cmsg_type = IP_PKTINFO;
    pCmsg->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
    IN_PKTINFO stInfo;
    memset(&stInfo, 0, sizeof(stInfo));
    stInfo.ipi_addr.s_addr = dwSrcAddr;
    memcpy(WSA_CMSG_DATA(pCmsg), &stInfo, sizeof(stInfo));
    DWORD dwSent = 0;
    if (WSASendMsg(s, &stMsg, 0, &dwSent, nullptr, nullptr) == 0)
        return dwSent == nSize ? 0 : -1;
    // A stack that takes no source per datagram still sends it, from the routed interface.
    const int nError = WSAGetLastError();
    if (nError == WSAEINVAL || nError == WSAEOPNOTSUPP)
        return SendPlain(s, pData, nSize, dst);
    return -1;
}

} // namespace plat
