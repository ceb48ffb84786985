// POSIX datagram sockets behind udp.h: a poll-bounded receive that reports a datagram's
// whole length (MSG_TRUNC), so a caller can tell a cut datagram from a complete one.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace plat {

int UdpSocket()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    return fd >= 0 ? fd : -1;
}

int ParseIPv4(const char *pszIp, uint32_t &dwAddrNetOrder)
{
    struct in_addr addr = {};
    if (pszIp == nullptr || inet_pton(AF_INET, pszIp, &addr) != 1)
        return -1;
    dwAddrNetOrder = addr.s_addr;
    return 0;
}

int UdpRecvFromTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs, std::string &strPeer,
                       uint16_t &wPeerPort)
{
    struct pollfd pfd = {fd, POLLIN, 0};
    int rc = poll(&pfd, 1, nTimeoutMs);
    if (rc == 0 || (rc < 0 && errno == EINTR))
        return -2;
    if (rc < 0)
        return -1;
    struct sockaddr_in addr = {};
    socklen_t nAddrLen = sizeof(addr);
    // MSG_TRUNC: the result is the datagram's real length even when it was cut.
    ssize_t n = recvfrom(fd, pBuf, nSize, MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<struct sockaddr *>(&addr),
                         &nAddrLen);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    char szPeer[INET_ADDRSTRLEN] = {0};
    strPeer = inet_ntop(AF_INET, &addr.sin_addr, szPeer, sizeof(szPeer)) != nullptr ? szPeer : "";
    wPeerPort = ntohs(addr.sin_port);
    return static_cast<int>(n);
}

int UdpSendTo(int fd, const char *pData, size_t nSize, uint32_t dwAddrNetOrder, uint16_t wPort)
{
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = dwAddrNetOrder;
    ssize_t n = sendto(fd, pData, nSize, 0, reinterpret_cast<const struct sockaddr *>(&addr), sizeof(addr));
    return n >= 0 ? static_cast<int>(n) : -1;
}

} // namespace plat
