// The export frame's out-of-line pieces: the record checks, the failure report, the
// release of the looked-up device.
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

int32_t ExportStatus::report(const void *lpUserID, const FailFormat &exportFail) const
{
    if (m_enKind == REFUSED)
        return 0;
    const FailFormat &fail = m_fail.empty() ? exportFail : m_fail;
    if (m_enKind == FAIL && !fail.empty())
        WRITE_LOG(4, fail, m_nCode, lpUserID);
    StoreLastError(m_nCode);
    return 0;
}

int32_t ExportStatus::report(const LogFormat<'d'> &exportFail) const
{
    if (m_enKind == REFUSED)
        return 0;
    if (m_enKind == FAIL && !m_fail.empty())
        WRITE_LOG(4, m_fail, m_nCode, static_cast<const void *>(nullptr));
    else if (m_enKind == FAIL && !exportFail.empty())
        WRITE_LOG(4, exportFail, m_nCode);
    StoreLastError(m_nCode);
    return 0;
}

namespace frame {

bool Present(const void *p, const LogFormat<'p'> &pszNull)
{
    if (p != nullptr)
        return true;
    WRITE_LOG(4, pszNull, p);
    StoreLastError(QUELMAR_ERR_INVALID_PARAM);
    return false;
}

bool RecordsPresent(const LogFormat<'p'> *apszNullRecord, const void *const *apRecords, size_t nRecords)
{
    for (size_t i = 0; i < nRecords; ++i) {
        if (!Present(apRecords[i], apszNullRecord[i]))
            return false;
    }
    return true;
}

} // namespace frame

} // namespace ns_Marobi
