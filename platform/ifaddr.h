// The table of local IPv4 interface addresses, in the order the system lists them, from
// which discovery messages leave.
#ifndef QUELMAR_PLATFORM_IFADDR_H
#define QUELMAR_PLATFORM_IFADDR_H

#include <cstdint>
#include <vector>

namespace plat {

// Every IPv4 address of an interface that is up, in network byte order; 0, or -1 when the
// table cannot be read (the list is then empty).
int LocalIPv4Addresses(std::vector<uint32_t> &vecAddrs);

} // namespace plat

#endif
