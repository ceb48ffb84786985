/* The test side of our REZA_Duruvo stand-in: queued failures, the call log, payload types
   and audio information to hand out, pushed stream data, errors and log lines. */
#ifndef REZA_DURUVO_CONTROL_H
#define REZA_DURUVO_CONTROL_H

#include "REZA_Duruvo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The stand-in's own refusals. */
#define REZA_DURUVO_CTL_ERR_BAD_SESSION 1 /* number not handed out, already started, or not running */
#define REZA_DURUVO_CTL_ERR_BAD_ARG 2     /* null URL or out-pointer, negative room */

/* The next call of the named function ("ZOLT_RM_StartStreamV2") fails with nCode (0 gives
   -1) and no effect; each call queues one more failure. */
REZA_DURUVO_API void REZA_DuruvoCtl_FailNext(const char *pszFunction, int32_t nCode);

/* Queued delays, as in ZODuvavi_control.h. */
REZA_DURUVO_API void REZA_DuruvoCtl_DelayNext(const char *pszFunction, int32_t nMs);
REZA_DURUVO_API void REZA_DuruvoCtl_EndDelays(void);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_WaitDelayed(int32_t nMs);

/* Clears the call log, queued failures and queued deliveries, and sets the payload types
   and audio information back to the defaults. Streams stay running and the callbacks of
   ZOLT_RM_Init stay registered. */
REZA_DURUVO_API void REZA_DuruvoCtl_Reset(void);

/* The call log, as in ZODuvavi_control.h: texts valid until the next reset; the URL as it
   was passed; out-pointers give the value written
   ("null", or "-" when the call failed); payload types "{type,codec,value}" joined by ";";
   audio information "{codec,rate,channels,reserved}"; floats as "%g". */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_CallCount(void);
REZA_DURUVO_API const char *REZA_DuruvoCtl_CallName(int32_t nIndex);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_CallArgCount(int32_t nIndex);
REZA_DURUVO_API const char *REZA_DuruvoCtl_CallArg(int32_t nIndex, int32_t nArg);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_CallResult(int32_t nIndex);
REZA_DURUVO_API uint64_t REZA_DuruvoCtl_CallStamp(int32_t nIndex);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_FindCall(const char *pszFunction, int32_t nFrom);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_CountCalls(const char *pszFunction);

/* Running streams. */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_OpenStreamCount(void);
REZA_DURUVO_API int32_t REZA_DuruvoCtl_IsStreamOpen(int32_t nSessionNo); /* 1 or 0 */

/* What ZOLT_RM_GetPayloadType answers (at most 8 types; it reports nCount even when the
   caller's room is smaller, and writes no more than the room). Default: two types,
   {96, 1, 90000} and {97, 4, 8000}. */
REZA_DURUVO_API void REZA_DuruvoCtl_SetPayloadTypes(int32_t nCount, const StreamPayloadType *pTypes);
/* What ZOLT_RM_GetAudioInfo answers. Default {4, 1, 1, 0}. */
REZA_DURUVO_API void REZA_DuruvoCtl_SetAudioInfo(const StreamAudioInfo *pInfo);

/* Stream data for any session number, queued to the library's callback thread: a running
   stream that gave its own data callback gets it there, any other number goes to the video
   (bAudio 0) or audio (bAudio 1) callback of ZOLT_RM_Init. Copied; 0 queued. */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_PushData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen,
                                                int32_t bAudio);
/* An error report for any session number, to the error callback of ZOLT_RM_Init. 0 queued. */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_FireError(int32_t nSessionNo, int32_t nErrorType);
/* A log line for the log callback: pszFormat with the arguments pszText and nNumber, in
   this order (a format may use "%s" and then "%d", or fewer). Copied; 0 queued. */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_FireLog(int32_t nLevel, const char *pszFile, int32_t nLine,
                                               const char *pszFormat, const char *pszText, int32_t nNumber);

/* Waits until every queued delivery has run; -1 when called on the callback thread. */
REZA_DURUVO_API int32_t REZA_DuruvoCtl_Flush(void);

#ifdef __cplusplus
}
#endif

#endif
