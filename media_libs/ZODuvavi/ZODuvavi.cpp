// Our stand-in for the ZODuvavi player: ports with their callbacks and sound state, real
// files for recording and snapshot, and the control interface that tests drive it with.
#include "ZODuvavi_control.h"

#include "stub_core.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using media_stub::CCallbackThread;
using media_stub::Text;
using media_stub::Texts;

template <class F>
struct Slot {
    F pf = nullptr;
    void *pUser = nullptr;
    int32_t nFlag = 0;
};

struct Port {
    ZODuvavi_RunMsgCB pfRunMsg = nullptr;
    Slot<ZODuvavi_SourceDataCB> source;
    Slot<ZODuvavi_ParseVideoCB> parseVideo;
    Slot<ZODuvavi_DecodeVideoCB> decodeVideo;
    Slot<ZODuvavi_DrawCB> draw;
    Slot<ZODuvavi_DecodeAudioCB> decodeAudio;
    Slot<ZODuvavi_ParseVoiceCB> parseVoice;
    std::FILE *pRecord = nullptr;
    bool bVoiceSvc = false;
    int32_t nSoundVolume = 0;
    int32_t nSoundQuiet = 0;
    int32_t nMicVolume = 0;
    int32_t nMicQuiet = 0;
};

const int32_t kDefaultWidth = 1920;
const int32_t kDefaultHeight = 1080;

struct Player {
    std::mutex mutex;  // everything below but the log and the callback thread
    std::map<int32_t, Port> ports;
    int32_t nNextPort = 1;  // ports are never handed out twice
    ZODuvavi_LogCB pfLog = nullptr;
    ZODuvavi_RunMsgCB pfRunMsg = nullptr;
    int32_t nWidth = kDefaultWidth;
    int32_t nHeight = kDefaultHeight;
    media_stub::CCallLog log;
    CCallbackThread callbacks;  // declared last: stops before the state it reads goes
};

// Never destroyed: at process exit Windows ends the callback thread before the library's
// destructors run, and joining it then would wait for ever.
Player &g = *new Player;
thread_local int32_t t_nLastError = 0;

// Logs the call and turns its error (0 for none) into the player's result convention.
int32_t Finish(const char *pszName, int32_t nError, std::vector<std::string> args)
{
    if (nError)
        t_nLastError = nError;
    g.log.Add(pszName, std::move(args), nError ? 0 : 1);
    return nError ? 0 : 1;
}

// Runs f on the open port under the lock, unless a failure is queued for the call.
template <class F>
int32_t OnPort(const char *pszName, int32_t nPort, F &&f)
{
    int32_t nError = 0;
    if (g.log.TakeFailure(pszName, nError))
        return nError;
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.ports.find(nPort);
    return it == g.ports.end() ? ZODUVAVI_CTL_ERR_BAD_PORT : f(it->second);
}

template <class F>
int32_t Global(const char *pszName, F &&f)
{
    int32_t nError = 0;
    if (g.log.TakeFailure(pszName, nError))
        return nError;
    std::lock_guard<std::mutex> lock(g.mutex);
    return f();
}

int32_t Put(int32_t *pnOut, int32_t nValue)
{
    if (!pnOut)
        return ZODUVAVI_CTL_ERR_BAD_ARG;
    *pnOut = nValue;
    return 0;
}

std::string Out(int32_t nError, const int32_t *pn)
{
    if (!pn)
        return "null";
    return nError ? "-" : Text(*pn);
}

// The sound and microphone settings: a value kept per port, and read back.
int32_t SetValue(const char *pszName, int32_t nPort, int32_t Port::*pValue, int32_t nValue)
{
    int32_t nError = OnPort(pszName, nPort, [&](Port &p) {
        p.*pValue = nValue;
        return 0;
    });
    return Finish(pszName, nError, Texts(nPort, nValue));
}

int32_t GetValue(const char *pszName, int32_t nPort, int32_t Port::*pValue, int32_t *pnOut)
{
    int32_t nError = OnPort(pszName, nPort, [&](Port &p) { return Put(pnOut, p.*pValue); });
    return Finish(pszName, nError, {Text(nPort), Out(nError, pnOut)});
}

template <class F>
int32_t SetSlot(const char *pszName, int32_t nPort, Slot<F> Port::*pSlot, F pf, int32_t nFlag, void *pUser,
                std::vector<std::string> args)
{
    int32_t nError = OnPort(pszName, nPort, [&](Port &p) {
        p.*pSlot = {pf, pUser, nFlag};
        return 0;
    });
    // The replaced callback may be running: it has ended once this returns.
    if (!nError)
        g.callbacks.Quiesce(nPort, false);
    return Finish(pszName, nError, std::move(args));
}

// Queues a delivery to one callback of an open port; it reads the registration when it runs.
template <class F, class Invoke>
int32_t Deliver(int32_t nPort, Slot<F> Port::*pSlot, Invoke invoke)
{
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (!g.ports.count(nPort))
            return -1;
    }
    g.callbacks.Post(nPort, [nPort, pSlot, invoke]() {
        Slot<F> slot;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            auto it = g.ports.find(nPort);
            if (it == g.ports.end())
                return;
            slot = it->second.*pSlot;
        }
        if (slot.pf)
            invoke(slot.pf, slot.pUser);
    });
    return 0;
}

int32_t PushSource(int32_t nPort, const uint8_t *pData, uint32_t dwLen, uint32_t dwType)
{
    std::vector<uint8_t> data(pData, pData + (pData ? dwLen : 0));
    return Deliver(nPort, &Port::source, [nPort, data, dwType](ZODuvavi_SourceDataCB pf, void *pUser) {
        pf(nPort, data.data(), static_cast<uint32_t>(data.size()), dwType, pUser);
    });
}

void CloseRecord(Port &p)
{
    if (p.pRecord)
        std::fclose(p.pRecord);
    p.pRecord = nullptr;
}

std::string PayloadTexts(int32_t nCount, const PlayerPayloadType *pTypes)
{
    if (!pTypes)
        return "null";
    std::string str;
    for (int32_t i = 0; i < nCount; ++i) {
        const PlayerPayloadType &t = pTypes[i];
        str += (i ? ";{" : "{") + Text(int32_t(t.byPayloadType)) + "," + Text(t.nMediaClass) + "," +
               Text(t.nCodecIndex) + "," + Text(t.nValue) + "}";
    }
    return str;
}

} // namespace

extern "C" {

ZODUVAVI_API int32_t ZODuvavi_GetLastError(void)
{
    g.log.Add(__func__, {}, t_nLastError);
    return t_nLastError;
}

ZODUVAVI_API int32_t ZODuvavi_SetMaxDecChlNum(int32_t nCount)
{
    int32_t nError = Global(__func__, [] { return 0; });
    return Finish(__func__, nError, Texts(nCount));
}

ZODUVAVI_API int32_t ZODuvavi_SetWriteLogCB(ZODuvavi_LogCB pfLog)
{
    int32_t nError = Global(__func__, [&] {
        g.pfLog = pfLog;
        return 0;
    });
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, false);
    return Finish(__func__, nError, Texts(pfLog));
}

ZODUVAVI_API int32_t ZODuvavi_Init(void)
{
    return Finish(__func__, Global(__func__, [] { return 0; }), {});
}

ZODUVAVI_API int32_t ZODuvavi_SetPlayerRunMsgCB(ZODuvavi_RunMsgCB pfRunMsg)
{
    int32_t nError = Global(__func__, [&] {
        g.pfRunMsg = pfRunMsg;
        return 0;
    });
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, false);
    return Finish(__func__, nError, Texts(pfRunMsg));
}

ZODUVAVI_API int32_t ZODuvavi_AllocPort(int32_t *pnPort)
{
    int32_t nError = Global(__func__, [&] {
        if (!pnPort)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        *pnPort = g.nNextPort++;
        g.ports[*pnPort];
        return 0;
    });
    return Finish(__func__, nError, {Out(nError, pnPort)});
}

ZODUVAVI_API int32_t ZODuvavi_FreePort(int32_t nPort)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &p) {
        CloseRecord(p);
        g.ports.erase(nPort);
        return 0;
    });
    // What was queued for the port is dropped, and a callback of it running now has ended
    // once this returns.
    if (!nError)
        g.callbacks.Quiesce(nPort, true);
    return Finish(__func__, nError, Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_SetRunMsgCB(int32_t nPort, ZODuvavi_RunMsgCB pfRunMsg)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &p) {
        p.pfRunMsg = pfRunMsg;
        return 0;
    });
    if (!nError)
        g.callbacks.Quiesce(nPort, false);
    return Finish(__func__, nError, Texts(nPort, pfRunMsg));
}

ZODUVAVI_API int32_t ZODuvavi_SetPacketBuffer(int32_t nPort, int32_t nSize, int32_t nMode)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort, nSize, nMode));
}

ZODUVAVI_API int32_t ZODuvavi_StartPlay(int32_t nPort, void *hWnd)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort, hWnd));
}

ZODUVAVI_API int32_t ZODuvavi_StopPlay(int32_t nPort, void *hWnd)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort, hWnd));
}

ZODUVAVI_API int32_t ZODuvavi_OpenInputStream(int32_t nPort, int32_t nStreamMode, int32_t nBufferSize,
                                              int32_t nReserved)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }),
                  Texts(nPort, nStreamMode, nBufferSize, nReserved));
}

ZODUVAVI_API int32_t ZODuvavi_CloseInputStream(int32_t nPort)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_InputMediaData(int32_t nPort, const uint8_t *pData, uint32_t dwLen)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &p) {
        if (!pData && dwLen)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        if (p.pRecord && dwLen)
            std::fwrite(pData, 1, dwLen, p.pRecord);
        return 0;
    });
    // What a real player would decode reaches the source-data callback as it came in.
    if (!nError)
        PushSource(nPort, pData, dwLen, ZODUVAVI_CTL_STREAM_DATA);
    return Finish(__func__, nError, Texts(nPort, static_cast<const void *>(pData), dwLen));
}

ZODUVAVI_API int32_t ZODuvavi_SetPayloadType(int32_t nPort, int32_t nCount, const PlayerPayloadType *pTypes)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &) {
        return nCount < 0 || (nCount > 0 && !pTypes) ? ZODUVAVI_CTL_ERR_BAD_ARG : 0;
    });
    return Finish(__func__, nError, Texts(nPort, nCount, PayloadTexts(nCount < 0 ? 0 : nCount, pTypes).c_str()));
}

ZODUVAVI_API int32_t ZODuvavi_SetAudioInfo(int32_t nPort, const PlayerAudioInfo *pInfo)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &) { return pInfo ? 0 : ZODUVAVI_CTL_ERR_BAD_ARG; });
    std::string strInfo = "null";
    if (pInfo)
        strInfo = "{" + Text(int32_t(pInfo->byAudioCodec)) + "," + Text(int32_t(pInfo->bySampleRate)) + "," +
                  Text(int32_t(pInfo->byChannels)) + "," + Text(int32_t(pInfo->byReserved)) + "}";
    return Finish(__func__, nError, Texts(nPort, strInfo.c_str()));
}

ZODUVAVI_API int32_t ZODuvavi_SetPictureFluency(int32_t nPort, int32_t nFluency)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort, nFluency));
}

ZODUVAVI_API int32_t ZODuvavi_StartRecord(int32_t nPort, const char *pszFile, int32_t nFormat, int32_t nReserved)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &p) {
        if (!pszFile || !*pszFile)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        if (p.pRecord)
            return ZODUVAVI_CTL_ERR_STATE;
        p.pRecord = std::fopen(pszFile, "wb");
        if (!p.pRecord)
            return ZODUVAVI_CTL_ERR_FILE;
        std::fprintf(p.pRecord, "ZODuvavi stand-in recording, port %d, format %d\n", nPort, nFormat);
        return 0;
    });
    return Finish(__func__, nError, Texts(nPort, pszFile, nFormat, nReserved));
}

ZODUVAVI_API int32_t ZODuvavi_StopRecord(int32_t nPort)
{
    int32_t nError = OnPort(__func__, nPort, [](Port &p) {
        CloseRecord(p);
        return 0;
    });
    return Finish(__func__, nError, Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_SnatchOnce(int32_t nPort, const char *pszFile, int32_t nMode, int32_t nReserved)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &) {
        if (!pszFile || !*pszFile)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        std::FILE *pFile = std::fopen(pszFile, "wb");
        if (!pFile)
            return ZODUVAVI_CTL_ERR_FILE;
        std::fprintf(pFile, "ZODuvavi stand-in snapshot, port %d, mode %d, %dx%d\n", nPort, nMode, g.nWidth,
                     g.nHeight);
        return std::fclose(pFile) == 0 ? 0 : ZODUVAVI_CTL_ERR_FILE;
    });
    return Finish(__func__, nError, Texts(nPort, pszFile, nMode, nReserved));
}

ZODUVAVI_API int32_t ZODuvavi_GetPictureSize(int32_t nPort, int32_t *pnWidth, int32_t *pnHeight)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &) {
        if (!pnWidth || !pnHeight)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        *pnWidth = g.nWidth;
        *pnHeight = g.nHeight;
        return 0;
    });
    return Finish(__func__, nError, {Text(nPort), Out(nError, pnWidth), Out(nError, pnHeight)});
}

ZODUVAVI_API int32_t ZODuvavi_OpenSound(int32_t nPort)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_CloseSound(int32_t nPort)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }), Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_SetSoundVolume(int32_t nPort, int32_t nVolume)
{
    return SetValue(__func__, nPort, &Port::nSoundVolume, nVolume);
}

ZODUVAVI_API int32_t ZODuvavi_GetSoundVolume(int32_t nPort, int32_t *pnVolume)
{
    return GetValue(__func__, nPort, &Port::nSoundVolume, pnVolume);
}

ZODUVAVI_API int32_t ZODuvavi_SetSoundQuietStatus(int32_t nPort, int32_t nStatus)
{
    return SetValue(__func__, nPort, &Port::nSoundQuiet, nStatus);
}

ZODUVAVI_API int32_t ZODuvavi_GetSoundQuietStatus(int32_t nPort, int32_t *pnStatus)
{
    return GetValue(__func__, nPort, &Port::nSoundQuiet, pnStatus);
}

ZODUVAVI_API int32_t ZODuvavi_SetMicQuietStatus(int32_t nPort, int32_t nStatus)
{
    return SetValue(__func__, nPort, &Port::nMicQuiet, nStatus);
}

ZODUVAVI_API int32_t ZODuvavi_SetMicVolume(int32_t nPort, int32_t nVolume)
{
    return SetValue(__func__, nPort, &Port::nMicVolume, nVolume);
}

ZODUVAVI_API int32_t ZODuvavi_GetMicVolume(int32_t nPort, int32_t *pnVolume)
{
    return GetValue(__func__, nPort, &Port::nMicVolume, pnVolume);
}

ZODUVAVI_API int32_t ZODuvavi_SetVoiceEncodeType(int32_t nPort, int32_t nEncodeType, int32_t nSampleRate,
                                                 int32_t nChannels)
{
    return Finish(__func__, OnPort(__func__, nPort, [](Port &) { return 0; }),
                  Texts(nPort, nEncodeType, nSampleRate, nChannels));
}

ZODUVAVI_API int32_t ZODuvavi_OpenVoiceSvc(int32_t nPort, int32_t nMode, intptr_t hSocket, int32_t nReserved,
                                           uint16_t wLocalPort, const char *pszPeerAddr, int32_t nPeerPort,
                                           int32_t nTransport)
{
    int32_t nError = OnPort(__func__, nPort, [](Port &p) {
        if (p.bVoiceSvc)
            return ZODUVAVI_CTL_ERR_STATE;
        p.bVoiceSvc = true;
        return 0;
    });
    return Finish(__func__, nError,
                  Texts(nPort, nMode, static_cast<int64_t>(hSocket), nReserved, int32_t(wLocalPort), pszPeerAddr,
                        nPeerPort, nTransport));
}

ZODUVAVI_API int32_t ZODuvavi_CloseVoiceSvc(int32_t nPort)
{
    int32_t nError = OnPort(__func__, nPort, [](Port &p) {
        if (!p.bVoiceSvc)
            return ZODUVAVI_CTL_ERR_STATE;
        p.bVoiceSvc = false;
        return 0;
    });
    return Finish(__func__, nError, Texts(nPort));
}

ZODUVAVI_API int32_t ZODuvavi_VoiceInputData(int32_t nPort, const uint8_t *pData, int32_t nLen,
                                             const PlayerVoiceInfo *pInfo)
{
    int32_t nError = OnPort(__func__, nPort, [&](Port &p) {
        if (!pData || nLen < 0 || !pInfo)
            return ZODUVAVI_CTL_ERR_BAD_ARG;
        return p.bVoiceSvc ? 0 : ZODUVAVI_CTL_ERR_STATE;
    });
    std::string strInfo = "null";
    if (pInfo)
        strInfo = "{" + Text(pInfo->nEncodeType) + "," + Text(pInfo->nSampleRate) + "," + Text(pInfo->nChannels) + "}";
    return Finish(__func__, nError, Texts(nPort, static_cast<const void *>(pData), nLen, strInfo.c_str()));
}

ZODUVAVI_API int32_t ZODuvavi_SetSourceMediaDataCB(int32_t nPort, ZODuvavi_SourceDataCB pfData, int32_t nFlag,
                                                   void *pUser)
{
    return SetSlot(__func__, nPort, &Port::source, pfData, nFlag, pUser, Texts(nPort, pfData, nFlag, pUser));
}

ZODUVAVI_API int32_t ZODuvavi_SetParseVideoDataCB(int32_t nPort, ZODuvavi_ParseVideoCB pfParse, int32_t nFlag,
                                                  void *pUser)
{
    return SetSlot(__func__, nPort, &Port::parseVideo, pfParse, nFlag, pUser, Texts(nPort, pfParse, nFlag, pUser));
}

ZODUVAVI_API int32_t ZODuvavi_SetDecodeVideoMediaDataCB(int32_t nPort, ZODuvavi_DecodeVideoCB pfDecode,
                                                        int32_t nFlag, void *pUser)
{
    return SetSlot(__func__, nPort, &Port::decodeVideo, pfDecode, nFlag, pUser,
                   Texts(nPort, pfDecode, nFlag, pUser));
}

ZODUVAVI_API int32_t ZODuvavi_SetDrawMediaDataCB(int32_t nPort, ZODuvavi_DrawCB pfDraw, void *pUser)
{
    return SetSlot(__func__, nPort, &Port::draw, pfDraw, 0, pUser, Texts(nPort, pfDraw, pUser));
}

ZODUVAVI_API int32_t ZODuvavi_SetDecodeAudioMediaDataCB(int32_t nPort, ZODuvavi_DecodeAudioCB pfDecode,
                                                        int32_t nFlag, void *pUser)
{
    return SetSlot(__func__, nPort, &Port::decodeAudio, pfDecode, nFlag, pUser,
                   Texts(nPort, pfDecode, nFlag, pUser));
}

ZODUVAVI_API int32_t ZODuvavi_SetParseVoiceDataCB(int32_t nPort, ZODuvavi_ParseVoiceCB pfParse, int32_t nFlag,
                                                  void *pUser)
{
    return SetSlot(__func__, nPort, &Port::parseVoice, pfParse, nFlag, pUser, Texts(nPort, pfParse, nFlag, pUser));
}

// ---- Control ----

MEDIA_STUB_CALL_LOG_EXPORTS(ZODuvaviCtl_, g.log, ZODUVAVI_API)

ZODUVAVI_API void ZODuvaviCtl_Reset(void)
{
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, true);
    g.log.Clear();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.nWidth = kDefaultWidth;
    g.nHeight = kDefaultHeight;
}

ZODUVAVI_API int32_t ZODuvaviCtl_OpenPortCount(void)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    return static_cast<int32_t>(g.ports.size());
}

ZODUVAVI_API int32_t ZODuvaviCtl_IsPortOpen(int32_t nPort)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.ports.count(nPort) ? 1 : 0;
}

ZODUVAVI_API int32_t ZODuvaviCtl_IsRecording(int32_t nPort)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    auto it = g.ports.find(nPort);
    return it != g.ports.end() && it->second.pRecord ? 1 : 0;
}

ZODUVAVI_API void ZODuvaviCtl_SetPictureSize(int32_t nWidth, int32_t nHeight)
{
    std::lock_guard<std::mutex> lock(g.mutex);
    g.nWidth = nWidth;
    g.nHeight = nHeight;
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushSourceData(int32_t nPort, const uint8_t *pData, uint32_t dwLen,
                                                uint32_t dwDataType)
{
    return PushSource(nPort, pData, dwLen, dwDataType);
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushParseVideo(int32_t nPort, const PlayerParseVideoFrame *pFrame)
{
    if (!pFrame)
        return -1;
    PlayerParseVideoFrame frame = *pFrame;
    return Deliver(nPort, &Port::parseVideo,
                   [nPort, frame](ZODuvavi_ParseVideoCB pf, void *pUser) { pf(nPort, &frame, pUser); });
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushDecodeVideo(int32_t nPort, const PlayerDecodeVideoFrame *pFrame)
{
    if (!pFrame)
        return -1;
    PlayerDecodeVideoFrame frame = *pFrame;
    return Deliver(nPort, &Port::decodeVideo,
                   [nPort, frame](ZODuvavi_DecodeVideoCB pf, void *pUser) { pf(nPort, &frame, pUser); });
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushDraw(int32_t nPort, void *hDC)
{
    return Deliver(nPort, &Port::draw, [nPort, hDC](ZODuvavi_DrawCB pf, void *pUser) { pf(nPort, hDC, pUser); });
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushDecodeAudio(int32_t nPort, const PlayerAudioFrame *pFrame)
{
    if (!pFrame)
        return -1;
    PlayerAudioFrame frame = *pFrame;
    return Deliver(nPort, &Port::decodeAudio,
                   [nPort, frame](ZODuvavi_DecodeAudioCB pf, void *pUser) { pf(nPort, &frame, pUser); });
}

ZODUVAVI_API int32_t ZODuvaviCtl_PushParseVoice(int32_t nPort, const PlayerAudioFrame *pFrame, int32_t nValue)
{
    if (!pFrame)
        return -1;
    PlayerAudioFrame frame = *pFrame;
    return Deliver(nPort, &Port::parseVoice, [nPort, frame, nValue](ZODuvavi_ParseVoiceCB pf, void *pUser) {
        pf(nPort, &frame, pUser, nValue);
    });
}

ZODUVAVI_API int32_t ZODuvaviCtl_FireRunMsg(int32_t nPort, int32_t nErrorType, int32_t nReserved)
{
    g.callbacks.Post(nPort, [nPort, nErrorType, nReserved]() {
        ZODuvavi_RunMsgCB pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            auto it = g.ports.find(nPort);
            pf = it != g.ports.end() && it->second.pfRunMsg ? it->second.pfRunMsg : g.pfRunMsg;
        }
        PlayerRunMsg msg = {nPort, nErrorType, nReserved};
        if (pf)
            pf(nPort, &msg);
    });
    return 0;
}

ZODUVAVI_API int32_t ZODuvaviCtl_FireLog(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine,
                                         const char *pszText)
{
    std::string strFile = pszFile ? pszFile : "", strText = pszText ? pszText : "";
    g.callbacks.Post(0, [=]() {
        ZODuvavi_LogCB pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            pf = g.pfLog;
        }
        if (pf)
            pf(nLevel, nModule, 0, strFile.c_str(), nLine, strText.c_str());
    });
    return 0;
}

ZODUVAVI_API int32_t ZODuvaviCtl_Flush(void)
{
    return g.callbacks.Flush() ? 0 : -1;
}

} // extern "C"
