// getifaddrs behind ifaddr.h: the IPv4 addresses of the interfaces that are up.
// Loopback is kept here; which addresses a caller skips is its own business.
#include "platform/ifaddr.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace plat {

int LocalIPv4Addresses(std::vector<uint32_t> &vecAddrs)
{
    vecAddrs.clear();
    struct ifaddrs *pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return -1;
    for (const struct ifaddrs *p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET || (p->ifa_flags & IFF_UP) == 0)
            continue;
        vecAddrs.push_back(reinterpret_cast<const struct sockaddr_in *>(p->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(pList);
    return 0;
}

} // namespace plat
