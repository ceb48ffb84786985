// POSIX sockets behind net.h: socket options, the calls of a TCP server and the system's
// half of the waits and the local address toward a peer (the rest is in net_portable.cpp).
#include "platform/net.h"

#include "platform/system_half.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace plat {

// Makes a single poll and leaves resuming to WaitReady, which calls again with the time left when
// this returns WAIT_CUT. poll reports errors and hang-ups unasked, so a failed connection also
// gives 1.
int WaitOnce(int fd, NetWait enWait, int nTimeoutMs)
{
    struct pollfd pfd = {fd, static_cast<short>(enWait == NET_WAIT_WRITABLE ? POLLOUT : POLLIN), 0};
    const int rc = poll(&pfd, 1, nTimeoutMs);
    if (rc >= 0)
        return rc > 0 ? 1 : 0;
    return errno == EINTR ? WAIT_CUT : -1;
}

// POSIX sockets need no start-up.
int SystemNetStartup()
{
    return 0;
}

int SystemNetCleanup()
{
    return 0;
}

void CloseSocket(int fd)
{
    if (fd >= 0)
        close(fd);
}

int OpenSocket(int nFamily, int nType, int nProtocol)
{
    // The flag goes in with the creating call, so no other thread can fork and exec between the
    // two and pass the descriptor on.
    return socket(nFamily, nType | SOCK_CLOEXEC, nProtocol);
}

int ShutdownBoth(int fd)
{
    return shutdown(fd, SHUT_RDWR) == 0 ? 0 : -1;
}

int SetNonBlocking(int fd, bool bOn)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK changes.
    int nFlags = fcntl(fd, F_GETFL, 0);
    if (nFlags < 0)
        return -1;
    nFlags = bOn ? (nFlags | O_NONBLOCK) : (nFlags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, nFlags) == 0 ? 0 : -1;
}

int SetReuseAddr(int fd)
{
    int nOn = 1;
    // Counts only for a later bind: a port whose old connections are still in TIME_WAIT can then
    // be bound again.
    return setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) == 0 ? 0 : -1;
}

int SetReceiveBuffer(int fd, int nBytes)
{
    return setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &nBytes, sizeof(nBytes)) == 0 ? 0 : -1;
}

// The route, and so the local address, is fixed once the connection is started: the end
// of the wait is no failure, and neither is a refused connection.
int ConnectWithin(int fd, uint32_t dwAddrNetOrder, uint16_t wPort, int nTimeoutMs)
{
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(wPort);
    peer.sin_addr.s_addr = dwAddrNetOrder;
    // fd must already be non-blocking, or connect itself blocks and nTimeoutMs has no effect.
    // WaitReady's 0 (time up) and 1 both pass; only its -1 fails.
    if (connect(fd, reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0 && errno == EINPROGRESS &&
        WaitReady(fd, NET_WAIT_WRITABLE, nTimeoutMs) < 0)
        return -1;
    return 0;
}

int LocalAddressOf(int fd, uint32_t &dwAddrNetOrder)
{
    struct sockaddr_in local = {};
    socklen_t nLen = sizeof(local);
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&local), &nLen) != 0)
        return -1;
    dwAddrNetOrder = local.sin_addr.s_addr;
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

int SendOnce(int fd, const char *pData, size_t nSize)
{
    // Without MSG_NOSIGNAL, sending to a closed peer could end the whole process. The count can be
    // less than nSize, and the caller then still has the rest to send.
    ssize_t n = send(fd, pData, nSize, MSG_NOSIGNAL);
    return n < 0 ? -1 : static_cast<int>(n);
}

int PollReadable(PollItem *pItems, size_t nCount, int nTimeoutMs)
{
    static thread_local std::vector<struct pollfd> s_fds;   // reused: the loop calls this often
    s_fds.resize(nCount);
    // Negative descriptors are copied too: poll skips them, and s_fds[i] keeps matching pItems[i].
    for (size_t i = 0; i < nCount; ++i)
        s_fds[i] = {pItems[i].fd, POLLIN, 0};
    int rc = poll(s_fds.data(), static_cast<nfds_t>(nCount), nTimeoutMs);
    if (rc < 0)
        return errno == EINTR ? 0 : -1;
    // A hang-up or error counts as ready, so that the caller's next read learns of it.
    for (size_t i = 0; i < nCount; ++i)
        pItems[i].bReady = pItems[i].fd >= 0 && (s_fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return rc;
}

int AcceptNow(int fd, std::string &strPeer)
{
    struct sockaddr_in peer = {};
    socklen_t nLen = sizeof(peer);
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
    // asked for here.
    int conn = accept4(fd, reinterpret_cast<struct sockaddr *>(&peer), &nLen, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // ECONNABORTED means that the peer gave up while queued; the listener itself still works.
    if (conn < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED ? NET_NOTHING_CAME : -1;
    strPeer = peer.sin_family == AF_INET ? InetNtoa(peer.sin_addr.s_addr) : std::string();
    return conn;
}

int RecvNow(int fd, char *pBuf, size_t nSize)
{
    // Does not wait only because the socket is non-blocking; no flag here ensures it.
    ssize_t n = recv(fd, pBuf, nSize, 0);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? NET_NOTHING_CAME : -1;
    return static_cast<int>(n);
}

int ShutdownWrite(int fd)
{
    return shutdown(fd, SHUT_WR) == 0 ? 0 : -1;
}

} // namespace plat
