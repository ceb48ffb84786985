// The per-device login record: what a login was given and what it learned, copied by every
// call so that the Authorization lines and the URL are built from one consistent view.
#ifndef QUELMAR_SRC_KEPO_LOGIN_H
#define QUELMAR_SRC_KEPO_LOGIN_H

#include <cstdint>
#include <string>

namespace ns_Marobi {

struct KepoLoginInfo {
    std::string strDevIp;
    std::string strUserName;
    std::string strPassword;
    std::string strRealm;
    std::string strLocalIp;
    std::string strAuthLine;       // the probe's header line; after login the cached nonce
    std::string strRSAPublicKeyE;
    std::string strRSAPublicKeyN;
    int32_t m_enAuthMode = 0;
    int32_t nDeviceType = 0;
    int32_t nLoginType = 0;
    int32_t nHttpPort = 82;
    int32_t nRtspPort = 554;
    int32_t nAddrType = 0;
    int32_t dwNetWorkMode = 0;
};

} // namespace ns_Marobi

#endif
