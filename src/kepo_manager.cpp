// The REST manager's record and cache distribution to its areas.
#include "src/kepo_manager.h"

namespace ns_Marobi {

void CKepoManager::setLoginInfo(const KepoLoginInfo &stLogin)
{
    CKepoBase::setLoginInfo(stLogin);
    CKepoArea *areas[] = {&m_io, &m_system, &m_security, &m_park, &m_network, &m_media};
    for (CKepoArea *pArea : areas)
        pArea->setLoginInfo(stLogin);
}

void CKepoManager::setAuthCache(KepoAuthCache *pCache)
{
    CKepoArea *areas[] = {&m_io, &m_system, &m_security, &m_park, &m_network, &m_media};
    for (CKepoArea *pArea : areas)
        pArea->setAuthCache(pCache);
}

} // namespace ns_Marobi
