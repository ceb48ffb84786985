// The frame every export follows: argument checks with 102, the device lookup with its
// reference released on every path, a failure code into the last error, the 1/0 result.
#ifndef QUELMAR_SRC_EXPORT_FRAME_H
#define QUELMAR_SRC_EXPORT_FRAME_H

#include <cstdint>

#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"

namespace ns_Marobi {

constexpr int32_t ERR_INVALID_PARAM = 102;
constexpr int32_t ERR_DEVICE_NOT_FOUND = 101200;

// Stores a code as the last error; without the global object nothing is stored.
void StoreLastError(int32_t nCode);

// An argument check: a null pointer is logged with its format ("%p"), stores 102 and
// answers true.
bool InvalidPointer(const void *p, const char *pszFormat);

// Holds one reference to a looked-up device and releases it when it ends.
class CDeviceRef {
public:
    explicit CDeviceRef(CNetKEPO *pDevice) : m_pDevice(pDevice) {}
    ~CDeviceRef();
    CDeviceRef(const CDeviceRef &) = delete;
    CDeviceRef &operator=(const CDeviceRef &) = delete;
    CNetKEPO *get() const { return m_pDevice; }
    CNetKEPO *operator->() const { return m_pDevice; }
    explicit operator bool() const { return m_pDevice != nullptr; }
private:
    CNetKEPO *m_pDevice;
};

// The log texts of one export; each is a format of ours, never a device's or host's text.
struct ExportTexts {
    const char *pszNullHandle;   // "%p": the null handle (102); null: no such check
    const char *pszNotFound;     // "%p": handle not registered
    const char *pszFail;         // "%d" code, "%p" handle
    const char *pszStart;        // "%p", level 2, or null
    const char *pszEnd;          // "%p", level 2, or null
    int32_t nNotFoundCode;       // 101200, or the media exports' own code
};

// Runs fn(CNetKEPO&) -> int32 status for the device behind lpUserID inside the frame.
template <class Fn>
int32_t RunDeviceExport(const void *lpUserID, const ExportTexts &texts, Fn &&fn)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal == nullptr)
        return 0;
    if (texts.pszNullHandle != nullptr && lpUserID == nullptr) {
        WRITE_LOG(4, texts.pszNullHandle, lpUserID);
        pGlobal->setLastError(ERR_INVALID_PARAM);
        return 0;
    }
    if (texts.pszStart != nullptr)
        WRITE_LOG(2, texts.pszStart, lpUserID);
    CDeviceRef device(pGlobal->findDevice(lpUserID));
    if (!device) {
        WRITE_LOG(4, texts.pszNotFound, lpUserID);
        pGlobal->setLastError(texts.nNotFoundCode);
        return 0;
    }
    int32_t nRet = fn(*device.get());
    if (nRet != 0) {
        WRITE_LOG(4, texts.pszFail, nRet, lpUserID);
        pGlobal->setLastError(nRet);
        return 0;
    }
    if (texts.pszEnd != nullptr)
        WRITE_LOG(2, texts.pszEnd, lpUserID);
    return 1;
}

} // namespace ns_Marobi

#endif
