/* The test side of our ZODuvavi stand-in: queued failures, the call log, pushed frames and
   messages, port state. Only the stand-in has these; the real player does not. */
#ifndef ZODUVAVI_CONTROL_H
#define ZODUVAVI_CONTROL_H

#include "ZODuvavi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The stand-in's own refusals, read through ZODuvavi_GetLastError. */
#define ZODUVAVI_CTL_ERR_BAD_PORT 1  /* port not allocated (or already freed) */
#define ZODUVAVI_CTL_ERR_BAD_ARG 2   /* null out-pointer, null data, negative length, empty name */
#define ZODUVAVI_CTL_ERR_FILE 3      /* the file could not be created */
#define ZODUVAVI_CTL_ERR_STATE 4     /* voice service not open, or already open; recording already running */

/* The data type with which ZODuvavi_InputMediaData hands its block to the source-data callback. */
#define ZODUVAVI_CTL_STREAM_DATA 0

/* The next call of the named function ("ZODuvavi_AllocPort") fails with nError as its last
   error and no effect; each call queues one more failure. */
ZODUVAVI_API void ZODuvaviCtl_FailNext(const char *pszFunction, int32_t nError);

/* The next call of the named function waits nMs milliseconds before it acts (and before
   it takes a queued failure), or until the delays are ended (EndDelays, Reset); each
   call queues one more delay. WaitDelayed waits up to nMs until a call waits in its
   delay: 1 when one does, else 0. */
ZODUVAVI_API void ZODuvaviCtl_DelayNext(const char *pszFunction, int32_t nMs);
ZODUVAVI_API void ZODuvaviCtl_EndDelays(void);
ZODUVAVI_API int32_t ZODuvaviCtl_WaitDelayed(int32_t nMs);

/* Clears the call log, queued failures and the picture size. Ports stay allocated and the
   library-wide callbacks stay registered: they belong to whoever set them. */
ZODUVAVI_API void ZODuvaviCtl_Reset(void);

/* The call log: every call in order, failed ones too. Texts stay valid until the next
   reset. Arguments are texts: numbers in decimal, pointers and callbacks "0x..." or
   "null", file names as they stand, payload types "{type,class,index,value}" joined by
   ";", audio information "{codec,rate,channels,reserved}", voice information
   "{encode,rate,channels}"; an out-pointer gives the value written ("null" for a null
   pointer, "-" when the call failed). The stamp is steady-clock nanoseconds, comparable
   with the other stand-ins' stamps for order across libraries. */
ZODUVAVI_API int32_t ZODuvaviCtl_CallCount(void);
ZODUVAVI_API const char *ZODuvaviCtl_CallName(int32_t nIndex);     /* null past the end */
ZODUVAVI_API int32_t ZODuvaviCtl_CallArgCount(int32_t nIndex);     /* -1 past the end */
ZODUVAVI_API const char *ZODuvaviCtl_CallArg(int32_t nIndex, int32_t nArg);
ZODUVAVI_API int32_t ZODuvaviCtl_CallResult(int32_t nIndex);
ZODUVAVI_API uint64_t ZODuvaviCtl_CallStamp(int32_t nIndex);
ZODUVAVI_API int32_t ZODuvaviCtl_FindCall(const char *pszFunction, int32_t nFrom);  /* index or -1 */
ZODUVAVI_API int32_t ZODuvaviCtl_CountCalls(const char *pszFunction);

/* Port state. */
ZODUVAVI_API int32_t ZODuvaviCtl_OpenPortCount(void);
ZODUVAVI_API int32_t ZODuvaviCtl_IsPortOpen(int32_t nPort);          /* 1 or 0 */
ZODUVAVI_API int32_t ZODuvaviCtl_IsRecording(int32_t nPort);         /* 1 or 0 */
/* What ZODuvavi_GetPictureSize answers (1920 x 1080 until set). */
ZODUVAVI_API void ZODuvaviCtl_SetPictureSize(int32_t nWidth, int32_t nHeight);

/* Deliveries to a port's callbacks, queued to the player's callback thread; each returns
   0 when queued, -1 when the port is not open. A delivery finds the callback registered
   when it runs; none registered, it is dropped. Records and data are copied. */
ZODUVAVI_API int32_t ZODuvaviCtl_PushSourceData(int32_t nPort, const uint8_t *pData, uint32_t dwLen,
                                                uint32_t dwDataType);
ZODUVAVI_API int32_t ZODuvaviCtl_PushParseVideo(int32_t nPort, const PlayerParseVideoFrame *pFrame);
ZODUVAVI_API int32_t ZODuvaviCtl_PushDecodeVideo(int32_t nPort, const PlayerDecodeVideoFrame *pFrame);
ZODUVAVI_API int32_t ZODuvaviCtl_PushDraw(int32_t nPort, void *hDC);
ZODUVAVI_API int32_t ZODuvaviCtl_PushDecodeAudio(int32_t nPort, const PlayerAudioFrame *pFrame);
ZODUVAVI_API int32_t ZODuvaviCtl_PushParseVoice(int32_t nPort, const PlayerAudioFrame *pFrame, int32_t nValue);

/* A run message for any port number, open or not: it goes to the port's own run-message
   callback when the port is open and has one, else to the library-wide one. 0 queued. */
ZODUVAVI_API int32_t ZODuvaviCtl_FireRunMsg(int32_t nPort, int32_t nErrorType, int32_t nReserved);
/* A line for the log callback (the third argument it gets is 0). 0 queued. */
ZODUVAVI_API int32_t ZODuvaviCtl_FireLog(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine,
                                         const char *pszText);

/* Waits until every queued delivery has run; -1 when called on the callback thread. */
ZODUVAVI_API int32_t ZODuvaviCtl_Flush(void);

#ifdef __cplusplus
}
#endif

#endif
