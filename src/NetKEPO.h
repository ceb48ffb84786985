// The device object: CQUELMARice is the device interface, CNetKEPO its one implementation
// over the REST interface. The host's device handle is the object's address.
#ifndef QUELMAR_SRC_NETKEPO_H
#define QUELMAR_SRC_NETKEPO_H

#include "base/lock.h"

namespace ns_Marobi {

class CQUELMARice : public CRefObject {
public:
    ~CQUELMARice() override = default;
};

class CNetKEPO : public CQUELMARice {
public:
    CNetKEPO() = default;
    ~CNetKEPO() override = default;
};

} // namespace ns_Marobi

#endif
