// The halves of udp.h that are the same on every system: the bounded wait before a
// receive, the exclusive bind and the plain send; each system's file does the calls.
#include "platform/udp.h"

#include "platform/system_half.h"

namespace plat {

int UdpBindExclusive(uint16_t wPort)
{
    int fd = UdpSocket();
    if (fd < 0)
        return -1;
    ForbidPortSharing(fd);
    if (BindAny(fd, wPort) != 0) {
        CloseSocket(fd);
        return -1;
    }
    return fd;
}

int UdpRecvFrom(int fd, char *pBuf, size_t nSize, int nTimeoutMs, uint32_t &dwPeerAddr, uint16_t &wPeerPort)
{
    const int rc = WaitReady(fd, NET_WAIT_READABLE, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? NET_NOTHING_CAME : -1;
    return UdpRecvReady(fd, pBuf, nSize, dwPeerAddr, wPeerPort);
}

int UdpRecvFromTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs, std::string &strPeer,
                       uint16_t &wPeerPort)
{
    uint32_t dwPeer = 0;
    const int n = UdpRecvFrom(fd, pBuf, nSize, nTimeoutMs, dwPeer, wPeerPort);
    if (n < 0)
        return n;
    strPeer = InetNtoa(dwPeer);
    return n;
}

int UdpSendTo(int fd, const char *pData, size_t nSize, uint32_t dwAddrNetOrder, uint16_t wPort)
{
    return UdpSendFrom(fd, pData, nSize, dwAddrNetOrder, wPort, 0) == 0 ? static_cast<int>(nSize) : -1;
}

} // namespace plat
