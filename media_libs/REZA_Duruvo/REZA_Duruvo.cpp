// Our stand-in for the REZA_Duruvo streaming library: session numbers, running streams with
// their data callbacks, the payload types and audio information it hands out, and its control.
#include "REZA_Duruvo_control.h"

#include "stub_core.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using media_stub::CCallbackThread;
using media_stub::Text;
using media_stub::Texts;

struct Stream {
    ZOLT_RM_DataCB pfData = nullptr;
};

const std::vector<StreamPayloadType> kDefaultPayloads = {{96, 1, 90000}, {97, 4, 8000}};
const StreamAudioInfo kDefaultAudio = {4, 1, 1, 0};
const size_t kMaxPayloads = 8;
const intptr_t kSocketBase = 10000;  // send sockets are made-up values: base plus session

struct Rm {
    std::mutex mutex;  // everything below but the log and the callback thread
    std::set<int32_t> spare;  // handed out by ZOLT_RM_GetSpareSessionNo, not started yet
    std::map<int32_t, Stream> streams;
    int32_t nNextSession = 1;  // numbers are never handed out twice
    ZOLT_RM_ErrorCB pfError = nullptr;
    ZOLT_RM_DataCB pfVideo = nullptr;
    ZOLT_RM_DataCB pfAudio = nullptr;
    ZOLT_RM_LogCB pfLog = nullptr;
    std::vector<StreamPayloadType> payloads = kDefaultPayloads;
    StreamAudioInfo audio = kDefaultAudio;
    media_stub::CCallLog log;
    CCallbackThread callbacks;  // declared last: stops before the state it reads goes
};

// Never destroyed: at process exit Windows ends the callback thread before the library's
// destructors run, and joining it then would wait for ever.
Rm &g = *new Rm;

// Runs f under the lock unless a failure is queued for the call; 0 or the error code.
template <class F>
int32_t Call(const char *pszName, F &&f)
{
    int32_t nError = 0;
    if (g.log.TakeFailure(pszName, nError))
        return nError ? nError : -1;
    std::lock_guard<std::mutex> lock(g.mutex);
    return f();
}

// Call on a running stream with an out-pointer that must be given.
template <class F>
int32_t OnStream(const char *pszName, int32_t nSessionNo, const void *pOut, F &&f)
{
    return Call(pszName, [&] {
        if (!g.streams.count(nSessionNo))
            return REZA_DURUVO_CTL_ERR_BAD_SESSION;
        return pOut ? f() : REZA_DURUVO_CTL_ERR_BAD_ARG;
    });
}

int32_t Finish(const char *pszName, int32_t nError, std::vector<std::string> args)
{
    g.log.Add(pszName, std::move(args), nError);
    return nError;
}

std::string Out(int32_t nError, const int32_t *pn)
{
    if (!pn)
        return "null";
    return nError ? "-" : Text(*pn);
}

// Registers a started stream and fills what the start call hands back.
int32_t Open(int32_t nSessionNo, ZOLT_RM_DataCB pfData, int32_t *pnSessionNo, uint8_t *pbyStreamInfo)
{
    g.streams[nSessionNo].pfData = pfData;
    *pnSessionNo = nSessionNo;
    if (pbyStreamInfo)
        std::memset(pbyStreamInfo, 0, ZOLT_RM_STREAM_INFO_SIZE);
    return 0;
}

void CallLogCB(ZOLT_RM_LogCB pf, int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    pf(nLevel, pszFile, nLine, pszFormat, args);
    va_end(args);
}

} // namespace

extern "C" {

REZA_DURUVO_API int32_t ZOLT_RM_Init(int32_t nMaxSessions, ZOLT_RM_ErrorCB pfError, ZOLT_RM_DataCB pfVideoData,
                                     ZOLT_RM_DataCB pfAudioData, ZOLT_RM_LogCB pfLog)
{
    int32_t nError = Call(__func__, [&] {
        g.pfError = pfError;
        g.pfVideo = pfVideoData;
        g.pfAudio = pfAudioData;
        g.pfLog = pfLog;
        return 0;
    });
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, false);
    return Finish(__func__, nError, Texts(nMaxSessions, pfError, pfVideoData, pfAudioData, pfLog));
}

REZA_DURUVO_API int32_t ZOLT_RM_GetSpareSessionNo(int32_t *pnSessionNo)
{
    int32_t nError = Call(__func__, [&] {
        if (!pnSessionNo)
            return REZA_DURUVO_CTL_ERR_BAD_ARG;
        *pnSessionNo = g.nNextSession++;
        g.spare.insert(*pnSessionNo);
        return 0;
    });
    return Finish(__func__, nError, {Out(nError, pnSessionNo)});
}

REZA_DURUVO_API int32_t ZOLT_RM_StartStreamV2(int32_t nSessionNo, const char *pszUrl, int32_t nStreamOption,
                                              const char *pszLocalAddr, int32_t nLocalPort, int32_t nTimeout,
                                              int32_t nTransport, int32_t nMediaMask, int32_t nReserved1,
                                              int32_t nReserved2, void *pReserved, ZOLT_RM_DataCB pfData,
                                              int32_t nDataMode, int32_t *pnSessionNo, uint8_t *pbyStreamInfo)
{
    int32_t nError = Call(__func__, [&] {
        if (!pszUrl || !pnSessionNo)
            return REZA_DURUVO_CTL_ERR_BAD_ARG;
        if (!g.spare.erase(nSessionNo))
            return REZA_DURUVO_CTL_ERR_BAD_SESSION;
        return Open(nSessionNo, pfData, pnSessionNo, pbyStreamInfo);
    });
    return Finish(__func__, nError,
                  {Text(nSessionNo), Text(pszUrl), Text(nStreamOption), Text(pszLocalAddr), Text(nLocalPort),
                   Text(nTimeout), Text(nTransport), Text(nMediaMask), Text(nReserved1), Text(nReserved2),
                   Text(pReserved), Text(pfData), Text(nDataMode), Out(nError, pnSessionNo),
                   Text(static_cast<const void *>(pbyStreamInfo))});
}

REZA_DURUVO_API int32_t ZOLT_RM_StartStreamEx2(const char *pszUrl, int32_t nTimeoutSec, const char *pszLocalAddr,
                                               uint16_t wLocalPort, int32_t nTransport, float fSpeed,
                                               int32_t nReserved1, int32_t nReserved2, void *pReserved,
                                               ZOLT_RM_DataCB pfData, int32_t nDataMode, int32_t *pnSessionNo,
                                               uint8_t *pbyStreamInfo)
{
    int32_t nError = Call(__func__, [&] {
        if (!pszUrl || !pnSessionNo)
            return REZA_DURUVO_CTL_ERR_BAD_ARG;
        return Open(g.nNextSession++, pfData, pnSessionNo, pbyStreamInfo);
    });
    return Finish(__func__, nError,
                  {Text(pszUrl), Text(nTimeoutSec), Text(pszLocalAddr), Text(int32_t(wLocalPort)), Text(nTransport),
                   Text(double(fSpeed)), Text(nReserved1), Text(nReserved2), Text(pReserved), Text(pfData),
                   Text(nDataMode), Out(nError, pnSessionNo), Text(static_cast<const void *>(pbyStreamInfo))});
}

REZA_DURUVO_API int32_t ZOLT_RM_StopStream(int32_t nSessionNo)
{
    int32_t nError = Call(__func__, [&] { return g.streams.erase(nSessionNo) ? 0 : REZA_DURUVO_CTL_ERR_BAD_SESSION; });
    // What was queued for the session is dropped, and a callback for it running now has
    // ended once this returns.
    if (!nError)
        g.callbacks.Quiesce(nSessionNo, true);
    return Finish(__func__, nError, Texts(nSessionNo));
}

REZA_DURUVO_API int32_t ZOLT_RM_GetPayloadType(int32_t nSessionNo, int32_t *pnCount, StreamPayloadType *pTypes)
{
    int32_t nRoom = pnCount ? *pnCount : 0;
    int32_t nError = OnStream(__func__, nSessionNo, pnCount, [&] {
        if (nRoom < 0 || (nRoom > 0 && !pTypes))
            return REZA_DURUVO_CTL_ERR_BAD_ARG;
        for (size_t i = 0; i < g.payloads.size() && i < static_cast<size_t>(nRoom); ++i)
            pTypes[i] = g.payloads[i];
        *pnCount = static_cast<int32_t>(g.payloads.size());
        return 0;
    });
    std::string strTypes = nError ? "-" : "";
    for (int32_t i = 0; !nError && i < nRoom && i < *pnCount; ++i)
        strTypes += (i ? ";{" : "{") + Text(int32_t(pTypes[i].byPayloadType)) + "," + Text(pTypes[i].nCodec) + "," +
                    Text(pTypes[i].nValue) + "}";
    return Finish(__func__, nError, {Text(nSessionNo), Out(nError, pnCount), strTypes});
}

REZA_DURUVO_API int32_t ZOLT_RM_GetAudioInfo(int32_t nSessionNo, StreamAudioInfo *pInfo)
{
    int32_t nError = OnStream(__func__, nSessionNo, pInfo, [&] {
        *pInfo = g.audio;
        return 0;
    });
    std::string strInfo = !pInfo ? "null" : nError ? "-" : "{" + Text(int32_t(pInfo->byAudioCodec)) + "," +
                                                           Text(int32_t(pInfo->bySampleRate)) + "," +
                                                           Text(int32_t(pInfo->byChannels)) + "," +
                                                           Text(int32_t(pInfo->byReserved)) + "}";
    return Finish(__func__, nError, {Text(nSessionNo), strInfo});
}

REZA_DURUVO_API int32_t ZOLT_RM_GetSendSocket(int32_t nSessionNo, intptr_t *phSocket)
{
    int32_t nError = OnStream(__func__, nSessionNo, phSocket, [&] {
        *phSocket = kSocketBase + nSessionNo;
        return 0;
    });
    std::string strSocket = !phSocket ? "null" : nError ? "-" : Text(static_cast<int64_t>(*phSocket));
    return Finish(__func__, nError, {Text(nSessionNo), strSocket});
}

// ---- Control ----

MEDIA_STUB_CALL_LOG_EXPORTS(REZA_DuruvoCtl_, g.log, REZA_DURUVO_API)

REZA_DURUVO_API void REZA_DuruvoCtl_Reset(void)
{
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, true);
    g.log.Clear();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.payloads = kDefaultPayloads;
    g.audio = kDefaultAudio;
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_OpenStreamCount(void)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    return static_cast<int32_t>(g.streams.size());
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_IsStreamOpen(int32_t nSessionNo)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.streams.count(nSessionNo) ? 1 : 0;
}

REZA_DURUVO_API void REZA_DuruvoCtl_SetPayloadTypes(int32_t nCount, const StreamPayloadType *pTypes)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    g.payloads.clear();
    for (int32_t i = 0; pTypes && i < nCount && static_cast<size_t>(i) < kMaxPayloads; ++i)
        g.payloads.push_back(pTypes[i]);
}

REZA_DURUVO_API void REZA_DuruvoCtl_SetAudioInfo(const StreamAudioInfo *pInfo)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    g.audio = pInfo ? *pInfo : kDefaultAudio;
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_PushData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen,
                                                int32_t bAudio)
{
    std::vector<uint8_t> data(pData, pData + (pData ? dwLen : 0));
    g.callbacks.Post(nSessionNo, [nSessionNo, data, bAudio]() {
        ZOLT_RM_DataCB pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            auto it = g.streams.find(nSessionNo);
            pf = bAudio ? g.pfAudio : it != g.streams.end() && it->second.pfData ? it->second.pfData : g.pfVideo;
        }
        if (pf)
            pf(nSessionNo, data.data(), static_cast<uint32_t>(data.size()));
    });
    return 0;
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_FireError(int32_t nSessionNo, int32_t nErrorType)
{
    g.callbacks.Post(nSessionNo, [nSessionNo, nErrorType]() {
        ZOLT_RM_ErrorCB pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            pf = g.pfError;
        }
        if (pf)
            pf(nSessionNo, nErrorType);
    });
    return 0;
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_FireLog(int32_t nLevel, const char *pszFile, int32_t nLine,
                                               const char *pszFormat, const char *pszText, int32_t nNumber)
{
    std::string strFile = pszFile ? pszFile : "", strFormat = pszFormat ? pszFormat : "",
                strText = pszText ? pszText : "";
    g.callbacks.Post(0, [=]() {
        ZOLT_RM_LogCB pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            pf = g.pfLog;
        }
        if (pf)
            CallLogCB(pf, nLevel, strFile.c_str(), nLine, strFormat.c_str(), strText.c_str(), nNumber);
    });
    return 0;
}

REZA_DURUVO_API int32_t REZA_DuruvoCtl_Flush(void)
{
    return g.callbacks.Flush() ? 0 : -1;
}

} // extern "C"
