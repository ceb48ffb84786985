// POSIX behind udp.h. The receive reports a datagram's whole length (MSG_TRUNC); the
// per-datagram source uses IP_PKTINFO, so multicast and limited broadcast leave through
// the interface that owns the source address.
#include "platform/udp.h"

#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

int UdpSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd >= 0 ? fd : -1;
}

int UdpBindExclusive(uint16_t wPort)
{
    int fd = UdpSocket();
    if (fd < 0)
        return -1;
    struct sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(wPort);
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void UdpTune(int fd, int nBufferBytes, int nMulticastTtl)
{
    const int nOn = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &nBufferBytes, sizeof(nBufferBytes));
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBufferBytes, sizeof(nBufferBytes));
    (void)setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &nOn, sizeof(nOn));
    const unsigned char ucTtl = static_cast<unsigned char>(nMulticastTtl);
    (void)setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ucTtl, sizeof(ucTtl));
}

int UdpRecvFrom(int fd, char *pBuf, size_t nSize, int nTimeoutMs, uint32_t &dwPeerAddr, uint16_t &wPeerPort)
{
    const int rc = WaitReady(fd, POLLIN, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? -2 : -1;
    struct sockaddr_in peer;
    socklen_t nPeerLen = sizeof(peer);
    memset(&peer, 0, sizeof(peer));
    // MSG_TRUNC makes the call return the datagram's real length even when it was cut.
    ssize_t n = recvfrom(fd, pBuf, nSize, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<struct sockaddr *>(&peer),
                         &nPeerLen);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    dwPeerAddr = peer.sin_addr.s_addr;
    wPeerPort = ntohs(peer.sin_port);
    return static_cast<int>(n);
}

int UdpSendFrom(int fd, const char *pData, size_t nSize, uint32_t dwDstAddr, uint16_t wDstPort, uint32_t dwSrcAddr)
{
    struct sockaddr_in dst;
    memset(&dst, 0, sizeof(dst));
    dst.sin_family = AF_INET;
    dst.sin_addr.s_addr = dwDstAddr;
    dst.sin_port = htons(wDstPort);
    struct iovec iov = {const_cast<char *>(pData), nSize};
    struct msghdr msg;
    memset(&msg, 0, sizeof(msg));
    msg.msg_name = &dst;
    msg.msg_namelen = sizeof(dst);
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(struct cmsghdr) char aControl[CMSG_SPACE(sizeof(struct in_pktinfo))];
    if (dwSrcAddr != 0) {
        memset(aControl, 0, sizeof(aControl));
        msg.msg_control = aControl;
        msg.msg_controllen = sizeof(aControl);
        struct cmsghdr *pCmsg = CMSG_FIRSTHDR(&msg);
        pCmsg->cmsg_level = IPPROTO_IP;
        pCmsg->cmsg_type = IP_PKTINFO;
        pCmsg->cmsg_len = CMSG_LEN(sizeof(struct in_pktinfo));
        struct in_pktinfo stInfo;
        memset(&stInfo, 0, sizeof(stInfo));
        stInfo.ipi_spec_dst.s_addr = dwSrcAddr;
        memcpy(CMSG_DATA(pCmsg), &stInfo, sizeof(stInfo));
    }
    for (;;) {
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<size_t>(n) == nSize ? 0 : -1;
        if (errno != EINTR)
            return -1;
    }
}

int UdpSendTo(int fd, const char *pData, size_t nSize, uint32_t dwAddrNetOrder, uint16_t wPort)
{
    return UdpSendFrom(fd, pData, nSize, dwAddrNetOrder, wPort, 0) == 0 ? static_cast<int>(nSize) : -1;
}

} // namespace plat
