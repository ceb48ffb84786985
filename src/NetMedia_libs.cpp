// The media libraries' set-up and shut-down, the callbacks handed to them (stream data to
// the session's port, stream and player errors to exception events, their log lines), and
// the choice of a local UDP port for voice streams.
#include "src/NetMedia.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/bp/bp_log.h"
#include "media_libs/REZA_Duruvo/REZA_Duruvo.h"
#include "media_libs/VEZeru/VEZeru.h"
#include "media_libs/ZODuvavi/ZODuvavi.h"
#include "platform/net.h"
#include "platform/udp.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

namespace ns_Marobi {

namespace {

constexpr size_t MEDIA_LOG_TEXT = 512;
constexpr int32_t RM_ERROR_PAYLOAD_CHANGED = 6;   // the stream's payload types changed
constexpr int32_t RM_ERROR_TYPES_WITH_EVENT = 6;  // types 0 to 5 have events of their own
constexpr uint16_t LOCAL_PORT_FIRST = 20000;
constexpr uint16_t LOCAL_PORT_END = 40000;
constexpr int32_t LOCAL_PORT_TRIES = 3;

// Its initialised state marks the libraries as set up; it also guards the port counter.
// Made when the library is loaded and kept to its unloading.
CCriticalSection g_csMedia;
uint16_t g_usLocalPort = LOCAL_PORT_FIRST;
// The callbacks are hooked in from set-up (or the next QUELMAR_Init) to QUELMAR_Cleanup.
bool g_bHooked = false;
int32_t g_nChannels = MEDIA_DECODE_CHANNELS;

const char *FileText(const char *pszFile)
{
    return pszFile != nullptr ? pszFile : "";
}

void onRmLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszFormat, va_list args)
{
    char szText[MEDIA_LOG_TEXT] = {0};
    if (pszFormat != nullptr)
        vsnprintf(szText, sizeof(szText), pszFormat, args);
    WriteLog(nLevel, FileText(pszFile), nLine, 0, "%s", szText);
}

void onRtmpLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszText)
{
    char szText[MEDIA_LOG_TEXT] = {0};
    if (pszText != nullptr)
        strncpy(szText, pszText, sizeof(szText) - 1);
    WriteLog(nLevel, FileText(pszFile), nLine, 0, "%s", szText);
}

void onPlayerLog(int32_t nLevel, int32_t nModule, int32_t, const char *pszFile, int32_t nLine, const char *pszText)
{
    char szText[MEDIA_LOG_TEXT] = {0};
    if (pszText != nullptr)
        strncpy(szText, pszText, sizeof(szText) - 1);
    WriteLog(nLevel, FileText(pszFile), nLine, nModule, "%s", szText);
}

// No session streams over RTMP: its data and errors find none.
void onRtmpMediaData(int32_t, const uint8_t *, uint32_t) {}

void rtmpErrorReport(int32_t nSessionNo, int32_t nErrorType)
{
    WRITE_LOG(4, "RM error report, RM sessionID : %d, RM error type : %d", nSessionNo, nErrorType);
    WRITE_LOG(4, "RM error report. Not find the session, RM sessionID : %d", nSessionNo);
}

// An event for a session's device, posted only while that device is still logged in: its
// handle may be gone (and its address reused) by the time a library reports.
bool PostForDevice(CSigleObject &global, void *lpUserID, uint32_t dwCode)
{
    CNetKEPO *pDevice = global.findDevice(lpUserID);
    if (pDevice == nullptr)
        return false;
    const ExceptionInfo stInfo = {};
    global.postExceptionReport(lpUserID, dwCode, stInfo);
    global.releaseObject(pDevice);
    return true;
}

void HookCallbacks(bool bOn)
{
    ZOLT_RM_Init(g_nChannels, bOn ? rmErrorReport : nullptr, bOn ? onRmMediaData : nullptr,
                 bOn ? onRmMediaData : nullptr, bOn ? onRmLog : nullptr);
    VEZeru_Init(g_nChannels, bOn ? rtmpErrorReport : nullptr, bOn ? onRtmpMediaData : nullptr,
                bOn ? onRtmpLog : nullptr);
    ZODuvavi_SetWriteLogCB(bOn ? onPlayerLog : nullptr);
    ZODuvavi_SetPlayerRunMsgCB(bOn ? onPlayerRunMsg : nullptr);
    g_bHooked = bOn;
}

} // namespace

uint32_t streamErrorEvent(int32_t nErrorType)
{
    if (nErrorType >= 0 && nErrorType < RM_ERROR_TYPES_WITH_EVENT)
        return static_cast<uint32_t>(QUELMAR_EXCEPTION_STREAM_BASE + nErrorType);
    return nErrorType == RM_ERROR_PAYLOAD_CHANGED ? 0 : QUELMAR_EXCEPTION_STREAM_OTHER;
}

// QUELMAR_Init and QUELMAR_Cleanup run on one host thread while no other export runs.
void initMediaModules(int32_t nChannels)
{
    if (g_csMedia.IsInitialized()) {
        // Set up already: only the callbacks a QUELMAR_Cleanup unhooked come back.
        if (!g_bHooked)
            HookCallbacks(true);
        return;
    }
    g_csMedia.Init();
    g_nChannels = nChannels;
    ZOLT_RM_Init(nChannels, rmErrorReport, onRmMediaData, onRmMediaData, onRmLog);
    VEZeru_Init(nChannels, rtmpErrorReport, onRtmpMediaData, onRtmpLog);
    ZODuvavi_SetMaxDecChlNum(nChannels);
    ZODuvavi_SetWriteLogCB(onPlayerLog);
    ZODuvavi_Init();
    ZODuvavi_SetPlayerRunMsgCB(onPlayerRunMsg);
    g_bHooked = true;
}

// Each release call returns only once no callback of what it released runs any more, so
// after this no callback reaches a session, a device or the global object.
void shutMediaModules()
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal != nullptr) {
        for (CNetMedia *pSession : pGlobal->takeAllMedia()) {
            WRITE_LOG(4, "Media session left open closed at clean up, kind : %d, lpUserID : %p, playHandle : %p",
                      pSession->getMediaKind(), pSession->getUserID(), static_cast<void *>(pSession));
            pSession->stopPlay();
            pSession->Release();
        }
    }
    if (g_bHooked)
        HookCallbacks(false);
}

void onRmMediaData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen)
{
    CSigleObject *pGlobal = g_pSigleObject;
    int32_t nPort = 0;
    if (pGlobal != nullptr && pGlobal->findMediaPortBySessionNo(nSessionNo, nPort))
        ZODuvavi_InputMediaData(nPort, pData, dwLen);
}

void rmErrorReport(int32_t nSessionNo, int32_t nErrorType)
{
    WRITE_LOG(4, "RM error report, RM sessionID : %d, RM error type : %d", nSessionNo, nErrorType);
    CSigleObject *pGlobal = g_pSigleObject;
    CNetMedia *pSession = pGlobal != nullptr ? pGlobal->findMediaBySessionNo(nSessionNo) : nullptr;
    if (pSession == nullptr) {
        WRITE_LOG(4, "RM error report. Not find the session, RM sessionID : %d", nSessionNo);
        return;
    }
    WRITE_LOG(4, "RM error report. Found play handle, RM sessionID : %d, RM error type : %d, play handle : %p",
              nSessionNo, nErrorType, static_cast<void *>(pSession));
    if (nErrorType == RM_ERROR_PAYLOAD_CHANGED)
        pSession->setPayloadType();
    else if (!PostForDevice(*pGlobal, pSession->getUserID(), streamErrorEvent(nErrorType)))
        WRITE_LOG(4, "RM error report. Not find the device, userID : %p, play Handle : %p", pSession->getUserID(),
                  static_cast<void *>(pSession));
    pSession->Release();
}

void onPlayerRunMsg(int32_t, const PlayerRunMsg *pMsg)
{
    if (pMsg != nullptr)
        playerErrorReport(pMsg->nPort, static_cast<uint32_t>(QUELMAR_EXCEPTION_PLAYER_BASE + pMsg->nErrorType),
                          pMsg->nReserved);
}

void playerErrorReport(int32_t nPort, uint32_t dwCode, int32_t nReserved)
{
    WRITE_LOG(4, "ZODuvavi error report, ZODuvavi port : %d, error type : %d, dwReserved : %d", nPort,
              static_cast<int>(dwCode), nReserved);
    CSigleObject *pGlobal = g_pSigleObject;
    CNetMedia *pSession = pGlobal != nullptr ? pGlobal->findMediaByPort(nPort) : nullptr;
    if (pSession == nullptr) {
        WRITE_LOG(4, "ZODuvavi error report. Not find the session, ZODuvavi port : %d", nPort);
        return;
    }
    WRITE_LOG(4, "ZODuvavi error report. Find play handle, ZODuvavi port : %d, error type : %d, play handle : %p",
              nPort, static_cast<int>(dwCode), static_cast<void *>(pSession));
    if (!PostForDevice(*pGlobal, pSession->getUserID(), dwCode))
        WRITE_LOG(4, "ZODuvavi error report. Not find the device, userID : %p, play Handle : %p",
                  pSession->getUserID(), static_cast<void *>(pSession));
    pSession->Release();
}

uint16_t getNextLocalPort()
{
    CCriticalSectionGuard guard(g_csMedia);
    g_usLocalPort = static_cast<uint16_t>(g_usLocalPort + 2);
    if (g_usLocalPort >= LOCAL_PORT_END)
        g_usLocalPort = LOCAL_PORT_FIRST;
    return g_usLocalPort;
}

void setLocalPortCounterForTest(uint16_t usValue)
{
    CCriticalSectionGuard guard(g_csMedia);
    g_usLocalPort = usValue;
}

// The socket is closed again before the stream uses the port: it was free at that moment.
int32_t checkLocalPort(uint16_t &usPort)
{
    const int fd = plat::UdpSocket();
    if (fd < 0)
        return QUELMAR_ERR_GENERAL;
    for (int32_t i = 0; i < LOCAL_PORT_TRIES; ++i) {
        usPort = getNextLocalPort();
        if (plat::BindAny(fd, usPort) == 0) {
            plat::CloseSocket(fd);
            return 0;
        }
    }
    plat::CloseSocket(fd);
    return QUELMAR_ERR_GENERAL;
}

} // namespace ns_Marobi
