// The export frame's out-of-line pieces.
#include "src/export_frame.h"

namespace ns_Marobi {

void StoreLastError(int32_t nCode)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal != nullptr)
        pGlobal->setLastError(nCode);
}

CDeviceRef::~CDeviceRef()
{
    if (m_pDevice != nullptr)
        m_pDevice->Release();
}

} // namespace ns_Marobi
