// Sockets: the few calls the library makes, each with one result convention: 0, a
// descriptor or a count on success, -1 on failure, and NET_NOTHING_CAME from a wait or
// read that ended with nothing to hand over, which is no failure: the caller goes on.
#ifndef QUELMAR_PLATFORM_NET_H
#define QUELMAR_PLATFORM_NET_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

constexpr int NET_NOTHING_CAME = -2;

// What WaitReady waits for.
enum NetWait { NET_WAIT_READABLE, NET_WAIT_WRITABLE };

// Stand-ins for the socket library's start and end, which count their calls.
int NetStartup();
int NetCleanup();
int NetStartCount();

void CloseSocket(int fd);
// A socket of the given family, type and protocol, not inherited by child processes.
int OpenSocket(int nFamily, int nType, int nProtocol);
// Ends both directions: a transfer blocked on fd wakes and fails.
int ShutdownBoth(int fd);
// Waits until fd is ready for enWait, an interrupted wait going on for the time that is
// left: 1 ready (or failed: the caller's next call reads the outcome), 0 time up, -1 error
// of the wait.
int WaitReady(int fd, NetWait enWait, int nTimeoutMs);
int SetNonBlocking(int fd, bool bOn);
int SetReuseAddr(int fd);
// Asks for a receive buffer of nBytes (the system may round it); -1 when refused.
int SetReceiveBuffer(int fd, int nBytes);
// The local IPv4 address of a TCP connection started toward ip:port, waiting at most
// nTimeoutMs for it to complete; -1 on a socket error.
int LocalAddressToward(const char *pszIp, uint16_t wPort, int nTimeoutMs, std::string &strLocal);
// Converts dotted text to a 32-bit address in network order the way inet_addr does.
uint32_t InetAddr(const char *pszIp);
std::string InetNtoa(uint32_t dwAddrNetOrder);
// A 32-bit address between network and host byte order (ntohl, htonl), without the
// system's socket header.
inline uint32_t NetToHost32(uint32_t dwNetOrder)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&dwNetOrder);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}
inline uint32_t HostToNet32(uint32_t dwHostOrder)
{
    uint32_t dwNet = 0;
    unsigned char *p = reinterpret_cast<unsigned char *>(&dwNet);
    p[0] = static_cast<unsigned char>(dwHostOrder >> 24);
    p[1] = static_cast<unsigned char>(dwHostOrder >> 16);
    p[2] = static_cast<unsigned char>(dwHostOrder >> 8);
    p[3] = static_cast<unsigned char>(dwHostOrder);
    return dwNet;
}

// TCP server side: an IPv4 listener and the connections it accepts.
int TcpSocket();
// Binds to all local addresses on wPort.
int BindAny(int fd, uint16_t wPort);
int Listen(int fd, int nBacklog);
// One send that never raises SIGPIPE: the bytes sent, or -1.
int SendOnce(int fd, const char *pData, size_t nSize);

// Many connections on one thread: non-blocking sockets and one wait over all of them.
struct PollItem {
    int fd;       // negative: not watched this time
    bool bReady;  // set by PollReadable: data, end of stream or an error to read
};
// Waits at most nTimeoutMs until one of the items is readable: the number ready, 0 when
// none became ready (or a signal cut the wait), -1 on an error of the wait.
int PollReadable(PollItem *pItems, size_t nCount, int nTimeoutMs);
// Accepts one pending connection as a non-blocking socket: its descriptor, NET_NOTHING_CAME
// when none is pending, -1 on a failed accept. strPeer gets the peer's dotted address
// (empty when it has none).
int AcceptNow(int fd, std::string &strPeer);
// Reads what has arrived, up to nSize bytes: the count, 0 when the peer closed,
// NET_NOTHING_CAME when nothing is there yet, -1 on an error.
int RecvNow(int fd, char *pBuf, size_t nSize);
// Ends our side of the stream while the peer's bytes can still be read.
int ShutdownWrite(int fd);

} // namespace plat

#endif
