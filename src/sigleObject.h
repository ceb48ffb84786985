// CSigleObject: the one global object of the library, with the device, media-session and
// serial-channel registries, the last error and the worker-thread pointers.
#ifndef QUELMAR_SRC_SIGLEOBJECT_H
#define QUELMAR_SRC_SIGLEOBJECT_H

#include <atomic>
#include <cstdint>
#include <map>

#include "base/lock.h"

namespace ns_Marobi {

class CNetKEPO;
class CNetMedia;
class CNetTransChanel;

class CSigleObject {
public:
    CSigleObject();
    ~CSigleObject();
    CSigleObject(const CSigleObject &) = delete;
    CSigleObject &operator=(const CSigleObject &) = delete;

    // The device for a host handle with a reference added, or null; never reads through
    // a handle that is not a registry key.
    CNetKEPO *findDevice(const void *lpUserID);
    void releaseObject(CRefObject *pObject);

    void setLastError(int32_t nCode) { m_nLastError.store(nCode, std::memory_order_relaxed); }
    int32_t getLastError() const { return m_nLastError.load(std::memory_order_relaxed); }

    // Registries: key the object's address, value the object; each under its own lock.
    CRWLock m_rwTransChanel;
    std::map<const void *, CNetTransChanel *> m_mapTransChanel;

    CRWLock m_rwDevice;
    std::map<const void *, CNetKEPO *> m_mapDevice;

    // Held exclusively while a Digest client nonce is made.
    CRWLock m_rwNonce;

    CRWLock m_rwMedia;
    std::map<const void *, CNetMedia *> m_mapMedia;

private:
    std::atomic<int32_t> m_nLastError;
};

// The process-wide pointer: set by QUELMAR_Init, emptied by QUELMAR_Cleanup.
extern CSigleObject *g_pSigleObject;

} // namespace ns_Marobi

#endif
