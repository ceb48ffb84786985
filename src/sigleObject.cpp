// The global object: registry lookups and the last error.
#include "src/sigleObject.h"

#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"

namespace ns_Marobi {

CSigleObject *g_pSigleObject = nullptr;

CSigleObject::CSigleObject() : m_nLastError(0)
{
}

CSigleObject::~CSigleObject()
{
    // Objects still registered are not released: the host closes them before cleanup.
}

CNetKEPO *CSigleObject::findDevice(const void *lpUserID)
{
    if (lpUserID == nullptr)
        return nullptr;
    CReadGuard guard(m_rwDevice);
    auto it = m_mapDevice.find(lpUserID);
    if (it == m_mapDevice.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

void CSigleObject::releaseObject(CRefObject *pObject)
{
    if (pObject != nullptr)
        pObject->Release();
}

} // namespace ns_Marobi
