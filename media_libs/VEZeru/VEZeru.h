/* VEZeru, the RTMP streaming library: only its set-up is called; its error, data and log
   callbacks run on a thread of the library. */
#ifndef VEZERU_H
#define VEZERU_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(VEZERU_EXPORTS)
#define VEZERU_API __declspec(dllexport)
#else
#define VEZERU_API __declspec(dllimport)
#endif
#else
#define VEZERU_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VEZeru_ErrorCB)(int32_t nSessionNo, int32_t nErrorType);
typedef void (*VEZeru_DataCB)(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen);
typedef void (*VEZeru_LogCB)(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszText);

/* 0 on success, else the error code. */
VEZERU_API int32_t VEZeru_Init(int32_t nMaxSessions, VEZeru_ErrorCB pfError, VEZeru_DataCB pfData,
                               VEZeru_LogCB pfLog);

#ifdef __cplusplus
}
#endif

#endif
