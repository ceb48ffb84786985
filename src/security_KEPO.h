// The security area of a device: login, logout, keep-alive and the RSA key requests.
#ifndef QUELMAR_SRC_SECURITY_KEPO_H
#define QUELMAR_SRC_SECURITY_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoSecurity : public CKepoArea {
public:
    // Probe, challenge, then the login body; fills realm, local address and the stored
    // Authorization line of stLogin and the device's nonce cache.
    int32_t Login(KepoLoginInfo &stLogin, LoginLockInfo *pstLockInfo, uint32_t &dwSession);
    int32_t Logout();
    int32_t KeepAlive(uint32_t &dwSession);

    // The RSA key requests of the login road; nothing is stored in the nonce cache.
    int32_t getRSAPublicKeyEx(KepoLoginInfo &stLogin, const KepoDigestValues &digest);
    int32_t getRSAPublicKey(KepoLoginInfo &stLogin, const KepoDigestValues &digest);

    std::string getRealm();
    std::string getDeviceIP();
    std::string getLocalIP();

private:
    int32_t fetchRsaKey(KepoLoginInfo &stLogin, const KepoRequest &req, bool bPreemptive,
                        const KepoDigestValues &digest, int32_t nAuthMode, KepoCall &call);
};

} // namespace ns_Marobi

#endif
