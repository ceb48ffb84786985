// The notification handlers the listener calls: each finds the device that posted by its
// address, parses the request and queues the record with that device's callback.
#ifndef QUELMAR_SRC_EVENT_HANDLERS_H
#define QUELMAR_SRC_EVENT_HANDLERS_H

#include <cstddef>
#include <cstdint>

#include "QUELMARSDK.h"
#include "src/lent_request.h"

namespace ns_Marobi {

class CNetKEPO;

// Each gets the request the listener lends it (src/lent_request.h) and passes it on to
// its parser as lent.
void reportAlarmMsg(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash);
void vehicleInfoReport(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash);
void gateAlarmReport(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen, bool bNoBackslash);
void dispatchAlarmEvent(CNetKEPO *pDevice, const char *pszBuf, const LentRequest *pLent);

// The library's own general alarm callback behind QUELMAR_SetIOInputAlarmCallBack: it
// passes IO-input alarms on to the device's IO-input callback and drops the rest.
void QUELMAR_CALL IOInAlarmMessCallBack(void *lpUserID, KepoReportInfo *pstReportInfo, void *pReserved,
                                        int32_t nReserved, void *pUser);

} // namespace ns_Marobi

#endif
