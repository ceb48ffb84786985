// IPv4 addresses as dotted text, the same on every system: only the header that declares
// the conversions differs.
#include "platform/net.h"
#include "platform/udp.h"

#if defined(_WIN32)
#include "platform/sys_win.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

namespace plat {

uint32_t InetAddr(const char *pszIp)
{
    return pszIp != nullptr ? inet_addr(pszIp) : INADDR_NONE;
}

std::string InetNtoa(uint32_t dwAddrNetOrder)
{
    struct in_addr addr;
    addr.s_addr = dwAddrNetOrder;
    char szText[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &addr, szText, sizeof(szText)) == nullptr)
        return std::string();
    return szText;
}

int ParseIPv4(const char *pszIp, uint32_t &dwAddrNetOrder)
{
    struct in_addr addr = {};
    if (pszIp == nullptr || inet_pton(AF_INET, pszIp, &addr) != 1)
        return -1;
    dwAddrNetOrder = addr.s_addr;
    return 0;
}

} // namespace plat
