/* The test side of our VEZeru stand-in: queued failures, the call log, and data, errors and
   log lines for the callbacks of VEZeru_Init. */
#ifndef VEZERU_CONTROL_H
#define VEZERU_CONTROL_H

#include "VEZeru.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The next call of the named function fails with nCode (0 gives -1) and no effect. */
VEZERU_API void VEZeruCtl_FailNext(const char *pszFunction, int32_t nCode);
/* Queued delays, as in ZODuvavi_control.h. */
VEZERU_API void VEZeruCtl_DelayNext(const char *pszFunction, int32_t nMs);
VEZERU_API void VEZeruCtl_EndDelays(void);
VEZERU_API int32_t VEZeruCtl_WaitDelayed(int32_t nMs);
/* Clears the call log, queued failures and queued deliveries; the callbacks stay registered. */
VEZERU_API void VEZeruCtl_Reset(void);

/* The call log, as in ZODuvavi_control.h. */
VEZERU_API int32_t VEZeruCtl_CallCount(void);
VEZERU_API const char *VEZeruCtl_CallName(int32_t nIndex);
VEZERU_API int32_t VEZeruCtl_CallArgCount(int32_t nIndex);
VEZERU_API const char *VEZeruCtl_CallArg(int32_t nIndex, int32_t nArg);
VEZERU_API int32_t VEZeruCtl_CallResult(int32_t nIndex);
VEZERU_API uint64_t VEZeruCtl_CallStamp(int32_t nIndex);
VEZERU_API int32_t VEZeruCtl_FindCall(const char *pszFunction, int32_t nFrom);
VEZERU_API int32_t VEZeruCtl_CountCalls(const char *pszFunction);

/* Deliveries to the callbacks of VEZeru_Init for any session number, queued to the
   library's callback thread and copied; each returns 0. */
VEZERU_API int32_t VEZeruCtl_PushData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen);
VEZERU_API int32_t VEZeruCtl_FireError(int32_t nSessionNo, int32_t nErrorType);
VEZERU_API int32_t VEZeruCtl_FireLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszText);

/* Waits until every queued delivery has run; -1 when called on the callback thread. */
VEZERU_API int32_t VEZeruCtl_Flush(void);

#ifdef __cplusplus
}
#endif

#endif
