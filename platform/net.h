// Sockets: the few calls the library makes, each with one result convention
// (0 or a descriptor on success, -1 on failure).
#ifndef QUELMAR_PLATFORM_NET_H
#define QUELMAR_PLATFORM_NET_H

#include <cstdint>
#include <string>

namespace plat {

// Stand-ins for the socket library's start and end, which count their calls.
int NetStartup();
int NetCleanup();
int NetStartCount();

void CloseSocket(int fd);
int SetNonBlocking(int fd, bool bOn);
int SetReuseAddr(int fd);
// The local IPv4 address of a TCP connection started toward ip:port, waiting at most
// nTimeoutMs for it to complete; -1 on a socket error.
int LocalAddressToward(const char *pszIp, uint16_t wPort, int nTimeoutMs, std::string &strLocal);
// Converts dotted text to a 32-bit address in network order the way inet_addr does.
uint32_t InetAddr(const char *pszIp);
std::string InetNtoa(uint32_t dwAddrNetOrder);

} // namespace plat

#endif
