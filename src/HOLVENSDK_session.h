// The session road's internal steps that are named like exports but not exported.
#ifndef QUELMAR_SRC_HOLVENSDK_SESSION_H
#define QUELMAR_SRC_HOLVENSDK_SESSION_H

#include <cstdint>

namespace ns_Marobi {

// The login's subscription step and the logout's cancellation; 1 or 0 like an export. The
// subscription's own code also comes back through pnCode, so the login reports it even
// when another host thread stores a last error meanwhile.
int32_t QUELMAR_Subscribe(void *lpUserID, int32_t nIgnored, int32_t *pnCode = nullptr);
int32_t QUELMAR_Unsubscribe(void *lpUserID);

} // namespace ns_Marobi

#endif
