// The export frame's out-of-line pieces.
#include "src/export_frame.h"

namespace ns_Marobi {

void StoreLastError(int32_t nCode)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal != nullptr)
        pGlobal->setLastError(nCode);
}

bool InvalidPointer(const void *p, const char *pszFormat)
{
    if (p != nullptr)
        return false;
    WRITE_LOG(4, pszFormat, p);
    StoreLastError(ERR_INVALID_PARAM);
    return true;
}

CDeviceRef::~CDeviceRef()
{
    if (m_pDevice != nullptr)
        m_pDevice->Release();
}

} // namespace ns_Marobi
