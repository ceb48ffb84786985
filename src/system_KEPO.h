// The system area of a device: event subscription and device information (and later the
// configuration requests).
#ifndef QUELMAR_SRC_SYSTEM_KEPO_H
#define QUELMAR_SRC_SYSTEM_KEPO_H

#include <atomic>

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoSystem : public CKepoArea {
public:
    // The subscription names the listener's port, which the caller hands in.
    int32_t Subscribe(uint32_t dwListenerPort);
    int32_t reNew();
    int32_t UnSubscribe();
    int32_t getDeviceInfo(DeviceInfo *pstDeviceInfo);

    uint32_t getSubscriptionId() const { return m_dwSubscriptionId.load(); }
private:
    std::atomic<uint32_t> m_dwSubscriptionId{0};
};

} // namespace ns_Marobi

#endif
