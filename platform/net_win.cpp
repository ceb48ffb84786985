// Winsock 2 behind net.h: WSAStartup and WSACleanup, socket options, the calls of a TCP
// server and the system's half of the waits and the local address toward a peer (the rest
// is in net_portable.cpp).
#include "platform/net.h"

#include "platform/sys_win.h"
#include "platform/system_half.h"

#include <climits>
#include <vector>

namespace plat {

namespace {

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

} // namespace

// select rather than WSAPoll: WSAPoll does not report a failed connect on older Windows.
int WaitOnce(int fd, NetWait enWait, int nTimeoutMs)
{
    const SOCKET s = ToSocket(fd);
    fd_set stRead, stWrite, stExcept;
    FD_ZERO(&stRead);
    FD_ZERO(&stWrite);
    FD_ZERO(&stExcept);
    if (enWait == NET_WAIT_READABLE)
        FD_SET(s, &stRead);
    // A connection that failed is reported only in the except set.
    if (enWait == NET_WAIT_WRITABLE) {
        FD_SET(s, &stWrite);
        FD_SET(s, &stExcept);
    }
    struct timeval tv;
    tv.tv_sec = nTimeoutMs / 1000;
    tv.tv_usec = (nTimeoutMs % 1000) * 1000;
    const int rc = select(0, &stRead, &stWrite, &stExcept, &tv);
    if (rc != SOCKET_ERROR)
        return rc > 0 ? 1 : 0;
    return WSAGetLastError() == WSAEINTR ? WAIT_CUT : -1;
}

// Winsock counts its own starts.
int SystemNetStartup()
{
    WSADATA stData;
    return WSAStartup(MAKEWORD(2, 2), &stData) == 0 ? 0 : -1;
}

int SystemNetCleanup()
{
    return WSACleanup() == 0 ? 0 : -1;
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

// The route, and so the local address, is fixed once the connection is started: the end
// of the wait is no failure, and neither is a refused connection.
int ConnectWithin(int fd, uint32_t dwAddrNetOrder, uint16_t wPort, int nTimeoutMs)
{
    struct sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(wPort);
    peer.sin_addr.s_addr = dwAddrNetOrder;
    if (connect(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&peer), sizeof(peer)) != 0 &&
        WouldBlock(WSAGetLastError()) && WaitReady(fd, NET_WAIT_WRITABLE, nTimeoutMs) < 0)
        return -1;
    return 0;
}

int LocalAddressOf(int fd, uint32_t &dwAddrNetOrder)
{
    struct sockaddr_in local = {};
    int nLen = sizeof(local);
    if (getsockname(ToSocket(fd), reinterpret_cast<struct sockaddr *>(&local), &nLen) != 0)
        return -1;
    dwAddrNetOrder = local.sin_addr.s_addr;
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
        return AcceptRetryable(WSAGetLastError()) ? NET_NOTHING_CAME : -1;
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
        return WouldBlock(WSAGetLastError()) ? NET_NOTHING_CAME : -1;
    return n;
}

int ShutdownWrite(int fd)
{
    return shutdown(ToSocket(fd), SD_SEND) == 0 ? 0 : -1;
}

} // namespace plat
