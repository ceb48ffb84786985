// Winsock 2 behind net.h: the counted WSAStartup and WSACleanup, socket options and the
// local address toward a peer (the IPv4 text conversions are in inet.cpp).
#include "platform/net.h"

#include "platform/sys_win.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <vector>

namespace plat {

namespace {

std::atomic<int> g_nNetStarts{0};

bool WouldBlock(int nError)
{
    return nError == WSAEWOULDBLOCK || nError == WSAEINTR || nError == WSAEINPROGRESS;
}

// An accepted socket: the peer's address, and not inheritable (Winsock has no close-on-exec).
int Accepted(SOCKET s, const struct sockaddr_in &peer, std::string &strPeer)
{
    (void)SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    strPeer = peer.sin_family == AF_INET ? InetNtoa(peer.sin_addr.s_addr) : std::string();
    return FromSocket(s);
}

bool AcceptRetryable(int nError)
{
    return WouldBlock(nError) || nError == WSAECONNABORTED || nError == WSAECONNRESET;
}

// Winsock has no close-on-exec; a socket a host's child process inherited would keep our
// port open, so none is inheritable.
int NewSocket(int nType)
{
    return OpenSocket(AF_INET, nType, 0);
}

int WaitOnce(SOCKET s, short nEvents, int nTimeoutMs)
{
    fd_set stRead, stWrite, stExcept;
    FD_ZERO(&stRead);
    FD_ZERO(&stWrite);
    FD_ZERO(&stExcept);
    if (nEvents & POLLIN)
        FD_SET(s, &stRead);
    // A connection that failed is reported only in the except set.
    if (nEvents & POLLOUT) {
        FD_SET(s, &stWrite);
        FD_SET(s, &stExcept);
    }
    struct timeval tv;
    tv.tv_sec = nTimeoutMs / 1000;
    tv.tv_usec = (nTimeoutMs % 1000) * 1000;
    return select(0, &stRead, &stWrite, &stExcept, &tv);
}

} // namespace

// select rather than WSAPoll: WSAPoll does not report a failed connect on older Windows.
int WaitReady(int fd, short nEvents, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count());
        if (nLeft < 0)
            nLeft = 0;
        int rc = WaitOnce(ToSocket(fd), nEvents, nLeft);
        if (rc != SOCKET_ERROR)
            return rc > 0 ? 1 : 0;
        if (WSAGetLastError() != WSAEINTR)
            return -1;
    }
}

// Winsock counts its own starts; ours mirrors the ones that succeeded, so that every
// cleanup matches one start.
int NetStartup()
{
    WSADATA stData;
    if (WSAStartup(MAKEWORD(2, 2), &stData) != 0)
        return -1;
    g_nNetStarts.fetch_add(1);
    return 0;
}

int NetCleanup()
{
    int n = g_nNetStarts.load();
    while (n > 0 && !g_nNetStarts.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0)
        return -1;
    return WSACleanup() == 0 ? 0 : -1;
}

int NetStartCount()
{
    return g_nNetStarts.load();
}

void CloseSocket(int fd)
{
    if (fd >= 0)
        closesocket(ToSocket(fd));
}

int OpenSocket(int nFamily, int nType, int nProtocol)
{
    SOCKET s = WSASocketW(nFamily, nType, nProtocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return FromSocket(s);
}

int ShutdownBoth(int fd)
{
    return shutdown(ToSocket(fd), SD_BOTH) == 0 ? 0 : -1;
}

int SetNonBlocking(int fd, bool bOn)
{
    u_long ulOn = bOn ? 1 : 0;
    return ioctlsocket(ToSocket(fd), FIONBIO, &ulOn) == 0 ? 0 : -1;
}

// On Windows SO_REUSEADDR lets a second socket take a port that is in active use, and a
// port whose connections wait in TIME_WAIT can be bound again without it: nothing to set.
int SetReuseAddr(int fd)
{
    return fd >= 0 ? 0 : -1;
}

int SetReceiveBuffer(int fd, int nBytes)
{
    return setsockopt(ToSocket(fd), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&nBytes), sizeof(nBytes)) == 0
               ? 0
               : -1;
}

int LocalAddressToward(const char *pszIp, uint16_t wPort, int nTimeoutMs, std::string &strLocal)
{
    if (pszIp == nullptr)
        return -1;
    int fd = NewSocket(SOCK_STREAM);
    if (fd < 0)
        return -1;
    // Non-blocking so that a silent peer costs the time-out, not the system's SYN retries.
    if (SetNonBlocking(fd, true) != 0) {
        CloseSocket(fd);
        return -1;
    }
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(wPort);
    peer.sin_addr.s_addr = InetAddr(pszIp);
    // The route, and so the local address, is fixed once the connection is started: the
    // end of the wait is no failure, and neither is a refused connection.
    if (connect(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0 &&
        WouldBlock(WSAGetLastError()) && WaitReady(fd, POLLOUT, nTimeoutMs) < 0) {
        CloseSocket(fd);
        return -1;
    }
    struct sockaddr_in local = {};
    int nLen = sizeof(local);
    int rc = getsockname(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&local), &nLen);
    CloseSocket(fd);
    if (rc != 0)
        return -1;
    strLocal = InetNtoa(local.sin_addr.s_addr);
    return 0;
}

int TcpSocket()
{
    return NewSocket(SOCK_STREAM);
}

int BindAny(int fd, uint16_t wPort)
{
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    return bind(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0 ? 0 : -1;
}

int Listen(int fd, int nBacklog)
{
    return listen(ToSocket(fd), nBacklog) == 0 ? 0 : -1;
}

int AcceptTimeout(int fd, int nTimeoutMs, std::string &strPeer)
{
    const int rc = WaitReady(fd, POLLIN, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? -2 : -1;
    struct sockaddr_in peer = {};
    int nLen = sizeof(peer);
    SOCKET s = accept(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&peer), &nLen);
    if (s == INVALID_SOCKET)
        return AcceptRetryable(WSAGetLastError()) ? -2 : -1;
    return Accepted(s, peer, strPeer);
}

int RecvTimeout(int fd, char *pBuf, size_t nSize, int nTimeoutMs)
{
    const int rc = WaitReady(fd, POLLIN, nTimeoutMs);
    if (rc <= 0)
        return rc == 0 ? -2 : -1;
    const int nWant = nSize > INT_MAX ? INT_MAX : static_cast<int>(nSize);
    int n = recv(ToSocket(fd), pBuf, nWant, 0);
    if (n == SOCKET_ERROR)
        return WouldBlock(WSAGetLastError()) ? -2 : -1;
    return n;
}

// Winsock raises no signal for a closed peer.
int SendOnce(int fd, const char *pData, size_t nSize)
{
    const int nWant = nSize > INT_MAX ? INT_MAX : static_cast<int>(nSize);
    int n = send(ToSocket(fd), pData, nWant, 0);
    return n == SOCKET_ERROR ? -1 : n;
}

// WSAPoll rather than select: a listener may watch more sockets than an fd_set holds. Only
// the watched sockets go to WSAPoll, which would report the others as invalid.
int PollReadable(PollItem *pItems, size_t nCount, int nTimeoutMs)
{
    static thread_local std::vector<WSAPOLLFD> s_fds;   // reused: the loop calls this often
    static thread_local std::vector<size_t> s_index;
    s_fds.clear();
    s_index.clear();
    for (size_t i = 0; i < nCount; ++i) {
        pItems[i].bReady = false;
        if (pItems[i].fd < 0)
            continue;
        WSAPOLLFD stFd = {};
        stFd.fd = ToSocket(pItems[i].fd);
        stFd.events = POLLRDNORM;
        s_fds.push_back(stFd);
        s_index.push_back(i);
    }
    // WSAPoll refuses an empty set: nothing to watch is a plain wait.
    if (s_fds.empty()) {
        Sleep(nTimeoutMs < 0 ? INFINITE : static_cast<DWORD>(nTimeoutMs));
        return 0;
    }
    int rc = WSAPoll(s_fds.data(), static_cast<ULONG>(s_fds.size()), nTimeoutMs);
    if (rc == SOCKET_ERROR)
        return WSAGetLastError() == WSAEINTR ? 0 : -1;
    int nReady = 0;
    for (size_t k = 0; k < s_fds.size(); ++k) {
        const bool bReady = (s_fds[k].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
        pItems[s_index[k]].bReady = bReady;
        nReady += bReady ? 1 : 0;
    }
    return nReady;
}

int AcceptNow(int fd, std::string &strPeer)
{
    struct sockaddr_in peer = {};
    int nLen = sizeof(peer);
    SOCKET s = accept(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&peer), &nLen);
    if (s == INVALID_SOCKET)
        return AcceptRetryable(WSAGetLastError()) ? -2 : -1;
    u_long ulOn = 1;
    if (ioctlsocket(s, FIONBIO, &ulOn) != 0) {
        closesocket(s);
        return -1;
    }
    return Accepted(s, peer, strPeer);
}

int RecvNow(int fd, char *pBuf, size_t nSize)
{
    const int nWant = nSize > INT_MAX ? INT_MAX : static_cast<int>(nSize);
    int n = recv(ToSocket(fd), pBuf, nWant, 0);
    if (n == SOCKET_ERROR)
        return WouldBlock(WSAGetLastError()) ? -2 : -1;
    return n;
}

int ShutdownWrite(int fd)
{
    return shutdown(ToSocket(fd), SD_SEND) == 0 ? 0 : -1;
}

} // namespace plat
