// POSIX behind udp.h (its portable half is udp_portable.cpp). The receive reports a
// datagram's whole length (MSG_TRUNC); the per-datagram source uses IP_PKTINFO, so
// multicast and limited broadcast leave through the interface that owns the source address.
#include "platform/udp.h"

#include "platform/system_half.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace plat {

int UdpSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd >= 0 ? fd : -1;
}

// A POSIX socket shares its port only with sockets that all set the address-reuse option.
void ForbidPortSharing(int)
{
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

int UdpRecvReady(int fd, char *pBuf, size_t nSize, uint32_t &dwPeerAddr, uint16_t &wPeerPort)
{
    struct sockaddr_in peer;
    socklen_t nPeerLen = sizeof(peer);
    memset(&peer, 0, sizeof(peer));
    // MSG_TRUNC makes the call return the datagram's real length even when it was cut.
    ssize_t n = recvfrom(fd, pBuf, nSize, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<struct sockaddr *>(&peer),
                         &nPeerLen);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? NET_NOTHING_CAME : -1;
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

} // namespace plat
