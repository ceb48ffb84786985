/* REZA_Duruvo, the RTSP streaming library (functions ZOLT_RM_*): session numbers, live and
   talk streams, send socket, payload types, audio information; error, data and log callbacks. */
#ifndef REZA_DURUVO_H
#define REZA_DURUVO_H

#include <stdarg.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(REZA_DURUVO_EXPORTS)
#define REZA_DURUVO_API __declspec(dllexport)
#else
#define REZA_DURUVO_API __declspec(dllimport)
#endif
#else
#define REZA_DURUVO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every function returns 0 on success and its error code otherwise. */

#define ZOLT_RM_STREAM_INFO_SIZE 64 /* the block a stream start fills */

typedef struct StreamPayloadType {
    uint8_t byPayloadType;
    int32_t nCodec;
    int32_t nValue;
} StreamPayloadType;

typedef struct StreamAudioInfo {
    uint8_t byAudioCodec;
    uint8_t bySampleRate;
    uint8_t byChannels;
    uint8_t byReserved; /* always 0 */
} StreamAudioInfo;

/* Callbacks run on a thread of the library. Once ZOLT_RM_StopStream has returned, no
   callback for that session runs. */
typedef void (*ZOLT_RM_ErrorCB)(int32_t nSessionNo, int32_t nErrorType);
typedef void (*ZOLT_RM_DataCB)(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen);
typedef void (*ZOLT_RM_LogCB)(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszFormat,
                              va_list args);

/* The data callbacks receive the streams that gave no data callback of their own. */
REZA_DURUVO_API int32_t ZOLT_RM_Init(int32_t nMaxSessions, ZOLT_RM_ErrorCB pfError, ZOLT_RM_DataCB pfVideoData,
                                     ZOLT_RM_DataCB pfAudioData, ZOLT_RM_LogCB pfLog);

/* A free session number for ZOLT_RM_StartStreamV2. */
REZA_DURUVO_API int32_t ZOLT_RM_GetSpareSessionNo(int32_t *pnSessionNo);

/* Starts the stream of pszUrl on a number from ZOLT_RM_GetSpareSessionNo; the number is
   written to *pnSessionNo and ZOLT_RM_STREAM_INFO_SIZE bytes to pbyStreamInfo. */
REZA_DURUVO_API int32_t ZOLT_RM_StartStreamV2(int32_t nSessionNo, const char *pszUrl, int32_t nStreamOption,
                                              const char *pszLocalAddr, int32_t nLocalPort, int32_t nTimeout,
                                              int32_t nTransport, int32_t nMediaMask, int32_t nReserved1,
                                              int32_t nReserved2, void *pReserved, ZOLT_RM_DataCB pfData,
                                              int32_t nDataMode, int32_t *pnSessionNo, uint8_t *pbyStreamInfo);

/* Starts a two-way (talk) stream from the local UDP port wLocalPort on a new session number. */
REZA_DURUVO_API int32_t ZOLT_RM_StartStreamEx2(const char *pszUrl, int32_t nTimeoutSec, const char *pszLocalAddr,
                                               uint16_t wLocalPort, int32_t nTransport, float fSpeed,
                                               int32_t nReserved1, int32_t nReserved2, void *pReserved,
                                               ZOLT_RM_DataCB pfData, int32_t nDataMode, int32_t *pnSessionNo,
                                               uint8_t *pbyStreamInfo);

REZA_DURUVO_API int32_t ZOLT_RM_StopStream(int32_t nSessionNo);

/* *pnCount holds the room in pTypes on entry and the number of types on return. */
REZA_DURUVO_API int32_t ZOLT_RM_GetPayloadType(int32_t nSessionNo, int32_t *pnCount, StreamPayloadType *pTypes);
REZA_DURUVO_API int32_t ZOLT_RM_GetAudioInfo(int32_t nSessionNo, StreamAudioInfo *pInfo);
REZA_DURUVO_API int32_t ZOLT_RM_GetSendSocket(int32_t nSessionNo, intptr_t *phSocket);

#ifdef __cplusplus
}
#endif

#endif
