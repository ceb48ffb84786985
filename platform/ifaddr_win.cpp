// IP Helper behind ifaddr.h: GetAdaptersAddresses' IPv4 unicast addresses of the
// adapters that are up. Loopback is kept here, as on the other systems.
#include "platform/ifaddr.h"

#include "platform/sys_win.h"

#include <iphlpapi.h>
#include <vector>

namespace plat {

int LocalIPv4Addresses(std::vector<uint32_t> &vecAddrs)
{
    vecAddrs.clear();
    const ULONG ulFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The table can grow between the call that sizes it and the one that fills it.
    ULONG ulSize = 16 * 1024;
    std::vector<unsigned char> vecTable;
    ULONG ulResult = ERROR_BUFFER_OVERFLOW;
    for (int nTry = 0; nTry < 4 && ulResult == ERROR_BUFFER_OVERFLOW; ++nTry) {
        vecTable.resize(ulSize);
        ulResult = GetAdaptersAddresses(AF_INET, ulFlags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES *>(vecTable.data()), &ulSize);
    }
    if (ulResult == ERROR_NO_DATA)
        return 0;
    if (ulResult != NO_ERROR)
        return -1;
    for (const IP_ADAPTER_ADDRESSES *p = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(vecTable.data());
         p != nullptr; p = p->Next) {
        if (p->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS *u = p->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const SOCKADDR *pAddr = u->Address.lpSockaddr;
            if (pAddr != nullptr && pAddr->sa_family == AF_INET)
                vecAddrs.push_back(reinterpret_cast<const sockaddr_in *>(pAddr)->sin_addr.s_addr);
        }
    }
    return 0;
}

} // namespace plat
