// POSIX sockets behind net.h: the socket library's start-up count, socket options and the
// local address toward a peer (the IPv4 text conversions are in inet.cpp).
#include "platform/net.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace plat {

namespace {

std::atomic<int> g_nNetStarts{0};

} // namespace

int WaitReady(int fd, short nEvents, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count());
        if (nLeft < 0)
            nLeft = 0;
        struct pollfd pfd = {fd, nEvents, 0};
        int rc = poll(&pfd, 1, nLeft);
        if (rc >= 0)
            return rc > 0 ? 1 : 0;
        if (errno != EINTR)
            return -1;
    }
}

// POSIX sockets need no start-up; the count mirrors the socket library's own.
int NetStartup()
{
    g_nNetStarts.fetch_add(1);
    return 0;
}

int NetCleanup()
{
    int n = g_nNetStarts.load();
    while (n > 0 && !g_nNetStarts.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? 0 : -1;
}

int NetStartCount()
{
    return g_nNetStarts.load();
}

void CloseSocket(int fd)
{
    if (fd >= 0)
        close(fd);
}

int OpenSocket(int nFamily, int nType, int nProtocol)
{
    return socket(nFamily, nType | SOCK_CLOEXEC, nProtocol);
}

int ShutdownBoth(int fd)
{
    return shutdown(fd, SHUT_RDWR) == 0 ? 0 : -1;
}

int SetNonBlocking(int fd, bool bOn)
{
    int nFlags = fcntl(fd, F_GETFL, 0);
    if (nFlags < 0)
        return -1;
    nFlags = bOn ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, nFlags) == 0 ? 0 : -1;
}

int SetReuseAddr(int fd)
{
    int nOn = 1;
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) == 0 ? 0 : -1;
}

int SetReceiveBuffer(int fd, int nBytes)
{
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBytes, sizeof(nBytes)) == 0 ? 0 : -1;
}

int LocalAddressToward(const char *pszIp, uint16_t wPort, int nTimeoutMs, std::string &strLocal)
{
    if (pszIp == nullptr)
        return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Non-blocking so that a silent peer costs the time-out, not the system's SYN retries.
    if (SetNonBlocking(fd, true) != 0 || SetReuseAddr(fd) != 0) {
        CloseSocket(fd);
        return -1;
    }
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(wPort);
    peer.sin_addr.s_addr = InetAddr(pszIp);
    // The route, and so the local address, is fixed once the connection is started: the
    // end of the wait is no failure, and neither is a refused connection.
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0 && errno == EINPROGRESS &&
        WaitReady(fd, POLLOUT, nTimeoutMs) < 0) {
        CloseSocket(fd);
        return -1;
    }
    struct sockaddr_in local = {};
    socklen_t nLen = sizeof(local);
    int rc = getsockname(fd, reinterpret_cast<struct sockaddr *>(&local), &nLen);
    CloseSocket(fd);
    if (rc != 0)
        return -1;
    strLocal = InetNtoa(local.sin_addr.s_addr);
    return 0;
}

int TcpSocket()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int BindAny(int fd, uint16_t wPort)
{
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0 ? 0 : -1;
}

int Listen(int fd, int nBacklog)
{
    return listen(fd, nBacklog) == 0 ? 0 : -1;
}

int AcceptTimeout(int fd, int nTimeoutMs, std::string &strPeer)
{
    const int rc = WaitReady(fd, POLLIN, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? -2 : -1;
    struct sockaddr_in peer = {};
    socklen_t nLen = sizeof(peer);
    int conn = accept4(fd, reinterpret_cast<struct sockaddr *>(&peer), &nLen, SOCK_CLOEXEC);
    if (conn < 0)
        return errno == EAGAIN || errno == EINTR || errno == ECONNABORTED ? -2 : -1;
    strPeer = peer.sin_family == AF_INET ? InetNtoa(peer.sin_addr.s_addr) : std::string();
    return conn;
}

int RecvTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs)
{
    const int rc = WaitReady(fd, POLLIN, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? -2 : -1;
    ssize_t n = recv(fd, pBuf, nSize, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR ? -2 : -1;
    return static_cast<int>(n);
}

int SendOnce(int fd, const char *pData, size_t nSize)
{
    ssize_t n = send(fd, pData, nSize, MSG_NOSIGNAL);
    return n < 0 ? -1 : static_cast<int>(n);
}

int PollReadable(PollItem *pItems, size_t nCount, int nTimeoutMs)
{
    static thread_local std::vector<struct pollfd> s_fds;   // reused: the loop calls this often
    s_fds.resize(nCount);
    for (size_t i = 0; i < nCount; ++i)
        s_fds[i] = {pItems[i].fd, POLLIN, 0};
    int rc = poll(s_fds.data(), static_cast<nfds_t>(nCount), nTimeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    for (size_t i = 0; i < nCount; ++i)
        pItems[i].bReady = pItems[i].fd >= 0 && (s_fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return rc;
}

int AcceptNow(int fd, std::string &strPeer)
{
    struct sockaddr_in peer = {};
    socklen_t nLen = sizeof(peer);
    int conn = accept4(fd, reinterpret_cast<struct sockaddr *>(&peer), &nLen, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (conn < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ? -2 : -1;
    strPeer = peer.sin_family == AF_INET ? InetNtoa(peer.sin_addr.s_addr) : std::string();
    return conn;
}

int RecvNow(int fd, char *pBuf, size_t nSize)
{
    ssize_t n = recv(fd, pBuf, nSize, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -2 : -1;
    return static_cast<int>(n);
}

int ShutdownWrite(int fd)
{
    return shutdown(fd, SHUT_WR) == 0 ? 0 : -1;
}

} // namespace plat
