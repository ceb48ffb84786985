/* QUELMARSDK.h: the public interface of the car-park device library.
 * Plain C (C99 and C++), fixed-width types; every export returns 1/0 or a handle/NULL,
 * and QUELMAR_GetLastError explains a failure. */
#ifndef QUELMARSDK_H
#define QUELMARSDK_H

#include <stdint.h>

#if defined(_WIN32)
#  ifdef QUELMARSDK_EXPORTS
#    define QUELMAR_API __declspec(dllexport)
#  else
#    define QUELMAR_API __declspec(dllimport)
#  endif
#  define QUELMAR_CALL __stdcall
#else
#  define QUELMAR_API __attribute__((visibility("default")))
#  define QUELMAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes common to all exports (QUELMAR_GetLastError). */
#define QUELMAR_ERR_GENERAL            (-1)
#define QUELMAR_ERR_INVALID_PARAM      102
#define QUELMAR_ERR_NO_MEMORY          105
#define QUELMAR_ERR_TIMEOUT            114
#define QUELMAR_ERR_BAD_REPLY          202
#define QUELMAR_ERR_AUTH               11201
#define QUELMAR_ERR_DEVICE_NOT_FOUND   101200

/* The version text is 24 characters; the buffer needs 25 bytes. */
#define QUELMAR_VERSION_LEN 25

/* Lifecycle and log settings. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Init(void);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Cleanup(void);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSDKVersion(char *pszVersion);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLastError(void);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLogPath(const char *pszLogPath);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ConfigLogFile(int32_t dwLogFileSize, int32_t dwLogFileNum);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetWriteLogFlag(int32_t bWriteLog);

#ifdef __cplusplus
}
#endif

#endif /* QUELMARSDK_H */
