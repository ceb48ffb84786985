// CKepoManager: the REST side of one device, owning its six REST areas and forwarding each
// device request to the area that serves it.
#ifndef QUELMAR_SRC_KEPO_MANAGER_H
#define QUELMAR_SRC_KEPO_MANAGER_H

#include "src/io_KEPO.h"
#include "src/kepo_area.h"
#include "src/media_KEPO.h"
#include "src/network_KEPO.h"
#include "src/park_KEPO.h"
#include "src/security_KEPO.h"
#include "src/system_KEPO.h"

namespace ns_Marobi {

class CKepoManager : public CKepoBase {
public:
    void setLoginInfo(const KepoLoginInfo &stLogin);
    void setAuthCache(CRWLock *pLock, char *pszNonce, char *pszQop);

    std::string getSecurityRealm() { return m_security.getRealm(); }
    std::string getSecurityDeviceIP() { return m_security.getDeviceIP(); }
    std::string getSecurityLocalIP() { return m_security.getLocalIP(); }

    // security
    int32_t loginDevice(KepoLoginInfo &stLogin, LoginLockInfo *pstLockInfo, uint32_t &dwSession)
    {
        return m_security.Login(stLogin, pstLockInfo, dwSession);
    }
    int32_t logoutDevice() { return m_security.Logout(); }
    int32_t keepAliveDevice(uint32_t &dwSession) { return m_security.KeepAlive(dwSession); }
    int32_t fetchRSAPublicKeyEx(KepoLoginInfo &stLogin, const std::string &strNonce, const std::string &strQop)
    {
        return m_security.getRSAPublicKeyEx(stLogin, strNonce, strQop);
    }
    int32_t fetchRSAPublicKey(KepoLoginInfo &stLogin, const std::string &strNonce, const std::string &strQop)
    {
        return m_security.getRSAPublicKey(stLogin, strNonce, strQop);
    }

    // system
    int32_t subscribeEvent() { return m_system.Subscribe(); }
    int32_t renewEvent() { return m_system.reNew(); }
    int32_t unsubscribeEvent() { return m_system.UnSubscribe(); }
    int32_t getDeviceBaseInfo(DeviceInfo *pstDeviceInfo) { return m_system.getDeviceInfo(pstDeviceInfo); }

    // network
    int32_t updateChannelList() { return m_network.getChannel(); }
    CKepoNetwork &network() { return m_network; }

    // parking: gate, trigger, capture test, recognition, white list, LED, IO

    // parking: vehicle lists


    CKepoSystem &system() { return m_system; }

private:
    // Members in this order: built park first, destroyed system first.
    CKepoPark m_park;
    CKepoSecurity m_security;
    CKepoNetwork m_network;
    CKepoMedia m_media;
    CKepoIo m_io;
    CKepoSystem m_system;
};

} // namespace ns_Marobi

#endif
