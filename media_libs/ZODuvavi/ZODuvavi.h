/* ZODuvavi, the player library: decoding ports, input stream, display, recording, snapshot,
   picture size, sound, microphone, voice service and the data and draw callbacks. */
#ifndef ZODUVAVI_H
#define ZODUVAVI_H

#include <stdint.h>

#if defined(_WIN32)
#if defined(ZODUVAVI_EXPORTS)
#define ZODUVAVI_API __declspec(dllexport)
#else
#define ZODUVAVI_API __declspec(dllimport)
#endif
#else
#define ZODUVAVI_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every function returns 1 on success; on any other result ZODuvavi_GetLastError gives
   the reason (the error of the calling thread's last failed call). */

typedef struct PlayerRunMsg {
    int32_t nPort;
    int32_t nErrorType;
    int32_t nReserved;
} PlayerRunMsg;

typedef struct PlayerPayloadType {
    uint8_t byPayloadType;
    int32_t nMediaClass; /* 0 audio, 1 video */
    int32_t nCodecIndex;
    int32_t nValue;
} PlayerPayloadType;

typedef struct PlayerAudioInfo {
    uint8_t byAudioCodec;
    uint8_t bySampleRate;
    uint8_t byChannels;
    uint8_t byReserved;
} PlayerAudioInfo;

typedef struct PlayerVoiceInfo {
    int32_t nEncodeType;
    int32_t nSampleRate;
    int32_t nChannels;
} PlayerVoiceInfo;

typedef struct PlayerParseVideoFrame {
    uint64_t u64TimeStamp;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nFrameType;
    int32_t nFrameRate;
    int32_t nFrameLen;
    uint64_t u64FrameNo;
    uint8_t byReserved[8];
} PlayerParseVideoFrame;

typedef struct PlayerDecodeVideoFrame {
    uint64_t u64TimeStamp;
    uint64_t u64PlaneY;
    uint64_t u64PlaneU;
    uint64_t u64PlaneV;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStrideY;
    int32_t nStrideU;
    int32_t nStrideV;
    int32_t nPixelFormat;
    uint8_t byReserved[8];
    uint64_t u64FrameNo;
} PlayerDecodeVideoFrame;

typedef struct PlayerAudioFrame {
    uint64_t u64TimeStamp;
    int32_t nSampleRate;
    int32_t nChannels;
} PlayerAudioFrame;

/* Callbacks run on a thread of the player. Once a call that frees a port or replaces one
   of its callbacks has returned, no callback of that port (or the replaced one) runs. */
typedef void (*ZODuvavi_LogCB)(int32_t nLevel, int32_t nModule, int32_t nReserved, const char *pszFile,
                               int32_t nLine, const char *pszText);
typedef void (*ZODuvavi_RunMsgCB)(int32_t nPort, const PlayerRunMsg *pMsg);
typedef void (*ZODuvavi_SourceDataCB)(int32_t nPort, const uint8_t *pData, uint32_t dwLen, uint32_t dwDataType,
                                      void *pUser);
typedef void (*ZODuvavi_ParseVideoCB)(int32_t nPort, const PlayerParseVideoFrame *pFrame, void *pUser);
typedef void (*ZODuvavi_DecodeVideoCB)(int32_t nPort, const PlayerDecodeVideoFrame *pFrame, void *pUser);
typedef void (*ZODuvavi_DrawCB)(int32_t nPort, void *hDC, void *pUser);
typedef void (*ZODuvavi_DecodeAudioCB)(int32_t nPort, const PlayerAudioFrame *pFrame, void *pUser);
typedef void (*ZODuvavi_ParseVoiceCB)(int32_t nPort, const PlayerAudioFrame *pFrame, void *pUser, int32_t nValue);

ZODUVAVI_API int32_t ZODuvavi_GetLastError(void);

ZODUVAVI_API int32_t ZODuvavi_SetMaxDecChlNum(int32_t nCount);
ZODUVAVI_API int32_t ZODuvavi_SetWriteLogCB(ZODuvavi_LogCB pfLog);
ZODUVAVI_API int32_t ZODuvavi_Init(void);
ZODUVAVI_API int32_t ZODuvavi_SetPlayerRunMsgCB(ZODuvavi_RunMsgCB pfRunMsg);

ZODUVAVI_API int32_t ZODuvavi_AllocPort(int32_t *pnPort);
ZODUVAVI_API int32_t ZODuvavi_FreePort(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_SetRunMsgCB(int32_t nPort, ZODuvavi_RunMsgCB pfRunMsg);
ZODUVAVI_API int32_t ZODuvavi_SetPacketBuffer(int32_t nPort, int32_t nSize, int32_t nMode);
ZODUVAVI_API int32_t ZODuvavi_StartPlay(int32_t nPort, void *hWnd);
ZODUVAVI_API int32_t ZODuvavi_StopPlay(int32_t nPort, void *hWnd);
ZODUVAVI_API int32_t ZODuvavi_OpenInputStream(int32_t nPort, int32_t nStreamMode, int32_t nBufferSize,
                                              int32_t nReserved);
ZODUVAVI_API int32_t ZODuvavi_CloseInputStream(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_InputMediaData(int32_t nPort, const uint8_t *pData, uint32_t dwLen);
ZODUVAVI_API int32_t ZODuvavi_SetPayloadType(int32_t nPort, int32_t nCount, const PlayerPayloadType *pTypes);
ZODUVAVI_API int32_t ZODuvavi_SetAudioInfo(int32_t nPort, const PlayerAudioInfo *pInfo);
ZODUVAVI_API int32_t ZODuvavi_SetPictureFluency(int32_t nPort, int32_t nFluency);

ZODUVAVI_API int32_t ZODuvavi_StartRecord(int32_t nPort, const char *pszFile, int32_t nFormat, int32_t nReserved);
ZODUVAVI_API int32_t ZODuvavi_StopRecord(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_SnatchOnce(int32_t nPort, const char *pszFile, int32_t nMode, int32_t nReserved);
ZODUVAVI_API int32_t ZODuvavi_GetPictureSize(int32_t nPort, int32_t *pnWidth, int32_t *pnHeight);

ZODUVAVI_API int32_t ZODuvavi_OpenSound(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_CloseSound(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_SetSoundVolume(int32_t nPort, int32_t nVolume);
ZODUVAVI_API int32_t ZODuvavi_GetSoundVolume(int32_t nPort, int32_t *pnVolume);
ZODUVAVI_API int32_t ZODuvavi_SetSoundQuietStatus(int32_t nPort, int32_t nStatus);
ZODUVAVI_API int32_t ZODuvavi_GetSoundQuietStatus(int32_t nPort, int32_t *pnStatus);
ZODUVAVI_API int32_t ZODuvavi_SetMicQuietStatus(int32_t nPort, int32_t nStatus);
ZODUVAVI_API int32_t ZODuvavi_SetMicVolume(int32_t nPort, int32_t nVolume);
ZODUVAVI_API int32_t ZODuvavi_GetMicVolume(int32_t nPort, int32_t *pnVolume);

ZODUVAVI_API int32_t ZODuvavi_SetVoiceEncodeType(int32_t nPort, int32_t nEncodeType, int32_t nSampleRate,
                                                 int32_t nChannels);
ZODUVAVI_API int32_t ZODuvavi_OpenVoiceSvc(int32_t nPort, int32_t nMode, intptr_t hSocket, int32_t nReserved,
                                           uint16_t wLocalPort, const char *pszPeerAddr, int32_t nPeerPort,
                                           int32_t nTransport);
ZODUVAVI_API int32_t ZODuvavi_CloseVoiceSvc(int32_t nPort);
ZODUVAVI_API int32_t ZODuvavi_VoiceInputData(int32_t nPort, const uint8_t *pData, int32_t nLen,
                                             const PlayerVoiceInfo *pInfo);

/* A null callback removes the registration. */
ZODUVAVI_API int32_t ZODuvavi_SetSourceMediaDataCB(int32_t nPort, ZODuvavi_SourceDataCB pfData, int32_t nFlag,
                                                   void *pUser);
ZODUVAVI_API int32_t ZODuvavi_SetParseVideoDataCB(int32_t nPort, ZODuvavi_ParseVideoCB pfParse, int32_t nFlag,
                                                  void *pUser);
ZODUVAVI_API int32_t ZODuvavi_SetDecodeVideoMediaDataCB(int32_t nPort, ZODuvavi_DecodeVideoCB pfDecode,
                                                        int32_t nFlag, void *pUser);
ZODUVAVI_API int32_t ZODuvavi_SetDrawMediaDataCB(int32_t nPort, ZODuvavi_DrawCB pfDraw, void *pUser);
ZODUVAVI_API int32_t ZODuvavi_SetDecodeAudioMediaDataCB(int32_t nPort, ZODuvavi_DecodeAudioCB pfDecode,
                                                        int32_t nFlag, void *pUser);
ZODUVAVI_API int32_t ZODuvavi_SetParseVoiceDataCB(int32_t nPort, ZODuvavi_ParseVoiceCB pfParse, int32_t nFlag,
                                                  void *pUser);

#ifdef __cplusplus
}
#endif

#endif
