// Addresses: the local address toward a device, and the test of an IPv4 text the device
// maker's way (no white space, not 0.0.0.0, 255.255.0.0 or 255.255.255.255).
#include "base/marobi_func.h"

#include <cctype>

#include "common/bp/bp_log.h"
#include "platform/net.h"

namespace ns_Marobi {

int32_t GetLocalIPAddress(const char *pszDevIp, uint16_t wPort, std::string &strLocalIp)
{
    std::string strLocal;
    if (plat::LocalAddressToward(pszDevIp, wPort, 5000, strLocal) != 0)
        return -1;
    if (strLocal == "0.0.0.0") {
        WRITE_LOG(4, "Get local IP address fail, local IP : %s", strLocal.c_str());
        return -1;
    }
    strLocalIp = strLocal;
    return 0;
}

int32_t IsValidIPv4(const char *pszIp)
{
    if (pszIp == nullptr)
        return 0;
    // The system's conversion stops at white space and would accept what precedes it.
    for (const char *p = pszIp; *p != '\0'; ++p)
        if (isspace(static_cast<unsigned char>(*p)))
            return 0;
    uint32_t dwAddr = plat::InetAddr(plat::InetNtoa(plat::InetAddr(pszIp)).c_str());
    static const uint32_t dwRefused[] = {plat::InetAddr("0.0.0.0"), plat::InetAddr("255.255.0.0"),
                                         plat::InetAddr("255.255.255.255")};
    for (uint32_t dw : dwRefused)
        if (dwAddr == dw)
            return 0;
    return 1;
}

} // namespace ns_Marobi
