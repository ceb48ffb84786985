// Media exports: live view, recording, snapshot, picture size, the media callbacks, voice
// talk with its sound and microphone controls, and voice input; each on the export frame.
#include "QUELMARSDK.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/NetMedia.h"
#include "src/export_frame.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

constexpr int32_t MEDIA_CHANNEL = 1;   // every start asks for channel 1
constexpr size_t STRAIGHT_SEARCH_LEN = 511;

// The export frame's texts with the media exports' own not-found code. A null failure line
// is an export that logs its failures itself.
template <size_t N = 0>
constexpr ExportTexts<N> MediaTexts(const char *pszNullHandle, std::array<LogFormat<'p'>, N> apszNullRecord,
                                    const char *pszNotFound, const char *pszFail)
{
    return {pszNullHandle, apszNullRecord, nullptr, pszNotFound, pszFail, nullptr, QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND};
}

// Which session an export acts on, and what it answers when the device has none.
struct MediaUse {
    int32_t nKind;
    int32_t nNoSession;
    LogFormat<'p'> pszNoSession;
};
constexpr MediaUse LIVE = {MEDIA_KIND_LIVE, QUELMAR_ERR_MEDIA_NO_SESSION,
                           "Not find the live view of the device, lpUserID : %p"};
constexpr MediaUse TALK = {MEDIA_KIND_VOICE_TALK, QUELMAR_ERR_MEDIA_NO_SESSION,
                           "Not find the voice talk of the device, lpUserID : %p"};
constexpr MediaUse TALK_STOP = {MEDIA_KIND_VOICE_TALK, QUELMAR_ERR_MEDIA_NO_VOICE_SESSION,
                                "Not find the voice talk of the device, lpUserID : %p"};
constexpr MediaUse INPUT = {MEDIA_KIND_VOICE_INPUT, QUELMAR_ERR_MEDIA_NO_VOICE_SESSION,
                            "Not find the voice input of the device, lpUserID : %p"};

// The frame, then the device's first session of the kind with a reference held for the
// operation; fnOpen checks argument values before the lookup.
template <size_t N, class Open, class Op>
int32_t UseSession(void *lpUserID, const ExportTexts<N> &texts, const MediaUse &use, const void *const *apRecords,
                   Open &&fnOpen, Op &&fnOp)
{
    return frame::RunDevice(lpUserID, texts, apRecords, fnOpen, [&](CNetKEPO &) -> ExportStatus {
        CSigleObject *pGlobal = g_pSigleObject;
        CNetMedia *pSession = pGlobal->findMedia(lpUserID, use.nKind);
        if (pSession == nullptr) {
            WRITE_LOG(4, use.pszNoSession, lpUserID);
            return ExportStatus::Logged(use.nNoSession);
        }
        const ExportStatus stStatus = fnOp(*pSession);
        pGlobal->releaseObject(pSession);
        return stStatus;
    });
}

template <class Op>
int32_t UseSession(void *lpUserID, const ExportTexts<0> &texts, const MediaUse &use, Op &&fnOp)
{
    return UseSession(lpUserID, texts, use, nullptr, frame::NoOpening(), fnOp);
}

template <size_t N, class Op>
int32_t UseSession(void *lpUserID, const ExportTexts<N> &texts, const MediaUse &use,
                   const void *const (&apRecords)[N], Op &&fnOp)
{
    return UseSession(lpUserID, texts, use, apRecords, frame::NoOpening(), fnOp);
}

// Takes the device's first session of the kind out of the registry and closes it.
bool StopFirstSession(const void *lpUserID, int32_t nKind, const LogFormat<'p'> &pszSucceed)
{
    CSigleObject *pGlobal = g_pSigleObject;
    CNetMedia *pSession = pGlobal->takeMedia(lpUserID, nKind);
    if (pSession == nullptr)
        return false;
    pSession->stopPlay();
    WRITE_LOG(2, pszSucceed, lpUserID);
    pGlobal->releaseObject(pSession);
    return true;
}

constexpr LogFormat<'p'> STOP_REAL_PLAY_OK = "QUELMAR_StopRealPlay succeed, lpUserID handle :%p";
constexpr LogFormat<'p'> STOP_VOICE_COM_OK = "QUELMAR_StopVoiceCom succeed, lpUserID handle :%p";
constexpr LogFormat<'p'> STOP_INPUT_VOICE_OK = "QUELMAR_StopInputVoiceSrv succeed, lpUserID handle :%p";

int32_t StopSession(void *lpUserID, const ExportTexts<0> &texts, const MediaUse &use,
                    const LogFormat<'p'> &pszSucceed)
{
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &) -> ExportStatus {
        if (StopFirstSession(lpUserID, use.nKind, pszSucceed))
            return 0;
        WRITE_LOG(4, use.pszNoSession, lpUserID);
        return ExportStatus::Logged(use.nNoSession);
    });
}

// A start's own reference to the session it opens, held until the start returns: a stop or
// a logout on another thread may take the session out of the registry meanwhile.
class CSessionHold {
public:
    explicit CSessionHold(CNetMedia *pSession) : m_pSession(pSession) { m_pSession->AddRef(); }
    ~CSessionHold() { m_pSession->Release(); }
    CSessionHold(const CSessionHold &) = delete;
    CSessionHold &operator=(const CSessionHold &) = delete;
private:
    CNetMedia *m_pSession;
};

// The end of a start, after its last use of the port: from here on the session is the
// stops' to close, unless a stop asked meanwhile or the device was logged out. A logout
// sweeps the registry after the device has left it, so a start that still saw the device
// registered has its session found by that sweep; one that did not closes the session
// here, as it does when a stop asked (the stop took the session out of the registry).
ExportStatus SettleStart(void *lpUserID, CNetMedia &session, int32_t nStopped)
{
    CSigleObject *pGlobal = g_pSigleObject;
    int32_t nCode = QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND;
    if (CNetKEPO *pDevice = pGlobal->findDevice(lpUserID)) {
        pGlobal->releaseObject(pDevice);
        if (session.endOpening())
            return 0;
        nCode = nStopped;
    }
    session.closeByKind();
    if (nCode == QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND)
        pGlobal->eraseMediaHandle(&session);
    WRITE_LOG(4, "Media start overtaken, closed what it opened, retcode : %d, lpUserID : %p, play handle : %p", nCode,
              lpUserID, static_cast<void *>(&session));
    return ExportStatus::Logged(nCode);
}

// The credentials into the URL after "rtsp://". A URL without it stays as it is, and is
// logged with anything that looks like credentials blanked.
void PutCredentials(const std::string &strUser, const std::string &strPassword, std::string &strUrl)
{
    if (strUrl.find("rtsp://") == std::string::npos) {
        // The quotation marks are the full-width ones of code page 936.
        WRITE_LOG(4, "Replace2RtspUrl fail, Can not find \xA1\xAE" "rtsp://" "\xA1\xAF, strUrl : %s",
                  RedactCredentials(strUrl).c_str());
        return;
    }
    Replace2RtspUrl(PercentEncode(strUser), PercentEncode(strPassword), strUrl);
}

// A host file name for the player: refused (102) when it is empty, not UTF-8 or does not fit.
ExportStatus ConvertFileName(const char *pszFileName, char (&szAnsi)[QUELMAR_MEDIA_FILE_NAME_LEN],
                             const LogFormat<'s'> &pszRefused)
{
    if (*pszFileName == '\0' || Utf8ToAnsi(pszFileName, sizeof(szAnsi), szAnsi) != 0 || szAnsi[0] == '\0') {
        WRITE_LOG(4, pszRefused, pszFileName);
        return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
    }
    return 0;
}

ExportStatus StartRealPlay(void *lpUserID, CNetKEPO &dev, int32_t dwStreamType, void *hPlayWnd)
{
    const KepoLoginInfo stLogin = dev.getLoginInfo();
    PreviewInfo stPreview;
    stPreview.dwChannel = MEDIA_CHANNEL;
    stPreview.dwStreamType = dwStreamType;
    stPreview.dwLinkMode = 1;
    stPreview.hPlayWnd = hPlayWnd;
    std::string strUrl, strUser, strPassword;
    int32_t nRet = dev.getLiveStreamURL(stPreview, strUrl, strUser, strPassword);
    if (nRet != 0) {
        WRITE_LOG(4, "QUELMAR_RealPlay. Get stream url fail, retcode : %d, userID : %p, chl : %d, stream type : %d",
                  nRet, lpUserID, MEDIA_CHANNEL, dwStreamType);
        return ExportStatus::Logged(nRet);
    }
    // Looked for in the device's URL, before a password could bring the word in.
    if (strUrl.substr(0, STRAIGHT_SEARCH_LEN).find("straight") != std::string::npos) {
        stPreview.dwLinkMode = 0;
        WRITE_LOG(2, "QUELMAR_RealPlay. Direct connection first, Proto : %d", stPreview.dwLinkMode);
    }
    if (strUser.empty() || strPassword.empty()) {
        strUser = stLogin.strUserName;
        strPassword = stLogin.strPassword;
    }
    PutCredentials(strUser, strPassword, strUrl);
    WRITE_LOG(2, "Start Real play, UserID :%p, IP: %s, chl : %d, streamID:%d, rtsp port : %d, dwNetWorkMode = %d",
              lpUserID, stLogin.strDevIp.c_str(), MEDIA_CHANNEL, dwStreamType, stLogin.nRtspPort, stLogin.dwNetWorkMode);

    CSigleObject *pGlobal = g_pSigleObject;
    CNetMedia *pSession = new (std::nothrow) CNetMedia();
    if (pSession == nullptr)
        return QUELMAR_ERR_NO_MEMORY;
    pSession->setUserID(lpUserID);
    pSession->setChannel(MEDIA_CHANNEL);
    pSession->setMediaKind(MEDIA_KIND_LIVE);
    pSession->beginOpening();
    const CSessionHold hold(pSession);
    pGlobal->addMedia(pSession);   // before the stream starts, so its first data finds it
    nRet = pSession->startRealPlay(strUrl, stPreview.dwLinkMode, hPlayWnd, stPreview.dwStreamOption);
    if (nRet != 0) {
        WRITE_LOG(4, "HOLVEN_RealPlay. Open url fail, retcode : %d", nRet);
        pGlobal->eraseMediaHandle(pSession);
        return ExportStatus::Logged(nRet);
    }
    nRet = pSession->setPictureFluency(stPreview.dwFluency);
    if (nRet != 0) {
        pSession->closeUrlAndFreePort();
        WRITE_LOG(4, "QUELMAR_RealPlay. set picture fluency, retcode : %d, play handle : %p, fluency : %d", nRet,
                  static_cast<void *>(pSession), stPreview.dwFluency);
        pGlobal->eraseMediaHandle(pSession);
        return ExportStatus::Logged(nRet);
    }
    pSession->setPlayDataCallBack(nullptr, 1, nullptr);
    const ExportStatus stSettled = SettleStart(lpUserID, *pSession, LIVE.nNoSession);
    if (!stSettled.ok())
        return stSettled;
    WRITE_LOG(2, "Real play succeed, UserID :%p, chl : %d, stream type :%d, play handle : %p", lpUserID, MEDIA_CHANNEL,
              dwStreamType, static_cast<void *>(pSession));
    return 0;
}

// The two voice starts differ in kind, mode and log texts.
struct VoiceStart {
    int32_t nKind;
    int32_t nMode;
    LogFormat<'d', 'p', 'd'> pszUrlFail;
    LogFormat<'d', 'p'> pszOpenFailHandle;   // one of these two is set
    LogFormat<'d'> pszOpenFail;
    LogFormat<'d', 'p', 'p'> pszSucceedChannel;   // one of these two is set
    LogFormat<'p', 'p'> pszSucceed;
};

ExportStatus StartVoice(void *lpUserID, CNetKEPO &dev, const VoiceStart &start, DecodeAudioCallBack_PF pfCallBack,
                        void *pUser)
{
    std::string strUrl;
    int32_t nRet = dev.getAudioComUrl(MEDIA_CHANNEL, strUrl);
    const KepoLoginInfo stLogin = dev.getLoginInfo();
    if (nRet != 0) {
        WRITE_LOG(4, start.pszUrlFail, nRet, lpUserID, MEDIA_CHANNEL);
        return ExportStatus::Logged(nRet);
    }
    PutCredentials(stLogin.strUserName, stLogin.strPassword, strUrl);

    CSigleObject *pGlobal = g_pSigleObject;
    CNetMedia *pSession = new (std::nothrow) CNetMedia();
    if (pSession == nullptr)
        return QUELMAR_ERR_NO_MEMORY;
    pSession->setUserID(lpUserID);
    pSession->setChannel(MEDIA_CHANNEL);
    pSession->setMediaKind(start.nKind);
    pSession->beginOpening();
    const CSessionHold hold(pSession);
    pGlobal->addMedia(pSession);
    nRet = pSession->openUrlForVoiceCom(strUrl, start.nMode);
    if (nRet != 0) {
        if (!start.pszOpenFailHandle.empty())
            WRITE_LOG(4, start.pszOpenFailHandle, nRet, lpUserID);
        else
            WRITE_LOG(4, start.pszOpenFail, nRet);
        pGlobal->eraseMediaHandle(pSession);
        return ExportStatus::Logged(nRet);
    }
    if (start.nKind == MEDIA_KIND_VOICE_TALK)
        pSession->setPlayDecodeAudioCB(pfCallBack, 1, pUser);
    const ExportStatus stSettled = SettleStart(lpUserID, *pSession, QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
    if (!stSettled.ok())
        return stSettled;
    if (!start.pszSucceedChannel.empty())
        WRITE_LOG(2, start.pszSucceedChannel, MEDIA_CHANNEL, static_cast<void *>(pSession), lpUserID);
    else
        WRITE_LOG(2, start.pszSucceed, lpUserID, static_cast<void *>(pSession));
    return 0;
}

// A setter or getter of the voice talk with one int32 value, whose failure line names it.
template <class Op>
int32_t TalkValue(void *lpUserID, const ExportTexts<0> &texts, const LogFormat<'d', 'p', 'd'> &pszFail,
                  int32_t dwValue, Op &&fnOp)
{
    return UseSession(lpUserID, texts, TALK, [&](CNetMedia &session) -> ExportStatus {
        const int32_t nRet = fnOp(session);
        if (nRet == 0)
            return 0;
        WRITE_LOG(4, pszFail, nRet, lpUserID, dwValue);
        return ExportStatus::Logged(nRet);
    });
}

} // namespace

namespace ns_Marobi {

// The logout's stops: every media session of the device, voice input included (a session
// left behind would be found through the next device that gets the same address), and the
// last error as it was when it has none.
void stopMediaForLogout(const void *lpUserID)
{
    static constexpr struct {
        int32_t nKind;
        LogFormat<'p'> pszSucceed;
    } STOPS[] = {{MEDIA_KIND_LIVE, STOP_REAL_PLAY_OK},
                 {MEDIA_KIND_VOICE_TALK, STOP_VOICE_COM_OK},
                 {MEDIA_KIND_VOICE_INPUT, STOP_INPUT_VOICE_OK}};
    for (const auto &stop : STOPS)
        while (StopFirstSession(lpUserID, stop.nKind, stop.pszSucceed)) {
        }
}

} // namespace ns_Marobi

extern "C" {

// ---- Live view and its callbacks ----

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDataCallBack(void *lpUserID, PlayDataCallBack_PF pfCallBack,
                                                             int32_t dwFlag, void *pUser)
{
    static constexpr ExportTexts<> TEXTS =
        MediaTexts("QUELMAR_SetPlayDataCallBack. Invalid param, lpUserID : %p", {},
                   "QUELMAR_SetPlayDataCallBack. Not find the device userID : %p",
                   "QUELMAR_SetPlayDataCallBack fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE,
                      [&](CNetMedia &session) { return session.setPlayDataCallBack(pfCallBack, dwFlag, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayParseCB(void *lpUserID, PlayParseCallBack_PF pfCallBack,
                                                        int32_t dwFlag, void *pUser)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_SetPlayParseCB. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_SetPlayParseCB. Not find the device userID : %p",
                                                      "QUELMAR_SetPlayParseCB fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE,
                      [&](CNetMedia &session) { return session.setPlayParseCB(pfCallBack, dwFlag, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDecodeVideoCB(void *lpUserID, PlayDecodeVideoCallBack_PF pfCallBack,
                                                              int32_t dwFlag, void *pUser)
{
    static constexpr ExportTexts<> TEXTS =
        MediaTexts("QUELMAR_SetPlayDecodeVideoCB. Invalid param, lpUserID : %p", {},
                   "QUELMAR_SetPlayDecodeVideoCB. Not find the device userID : %p",
                   "QUELMAR_SetPlayDecodeVideoCB fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE,
                      [&](CNetMedia &session) { return session.setPlayDecodeVideoCB(pfCallBack, dwFlag, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDisplayCB(void *lpUserID, PlayDisplayCallBack_PF pfCallBack,
                                                          void *pUser)
{
    static constexpr ExportTexts<> TEXTS =
        MediaTexts("QUELMAR_SetPlayDisplayCB. Invalid param, lpUserID : %p", {},
                   "QUELMAR_SetPlayDisplayCB. Not find the device userID : %p",
                   "QUELMAR_SetPlayDisplayCB fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE,
                      [&](CNetMedia &session) { return session.setPlayDisplayCB(pfCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_RealPlay(void *lpUserID, int32_t dwStreamType, void *hPlayWnd)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_RealPlay. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_RealPlay. Not find the device userID : %p", nullptr);
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return StartRealPlay(lpUserID, dev, dwStreamType, hPlayWnd); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopRealPlay(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_StopRealPlay. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_StopRealPlay. Not find the device userID : %p", nullptr);
    return StopSession(lpUserID, TEXTS, LIVE, STOP_REAL_PLAY_OK);
}

// ---- Recording, snapshot, picture size ----

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SaveRealData(void *lpUserID, const char *pszFileName, int32_t dwFormat)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_SaveRealData. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_SaveRealData. Invalid param, pszFileName : %p"},
                                                          "QUELMAR_SaveRealData. Not find the device userID : %p", nullptr);
    static constexpr LogFormat<'s'> REFUSED = "QUELMAR_SaveRealData. Invalid param, file name : %s";
    char szFile[QUELMAR_MEDIA_FILE_NAME_LEN] = {0};
    const void *const apRecords[] = {pszFileName};
    return UseSession(
        lpUserID, TEXTS, LIVE, apRecords,
        [&] { return ConvertFileName(pszFileName, szFile, REFUSED); },
        [&](CNetMedia &session) -> ExportStatus {
            const int32_t nRet = session.startRecord(szFile, dwFormat);
            if (nRet == 0)
                return 0;
            WRITE_LOG(4, "Save real data fail, retcode : %d, lpUserID handle : %p, file name : %s, format : %d", nRet,
                      lpUserID, pszFileName, dwFormat);
            return ExportStatus::Logged(nRet);
        });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopSaveRealData(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS =
        MediaTexts("QUELMAR_StopSaveRealData. Invalid param, lpUserID : %p", {},
                   "QUELMAR_StopSaveRealData. Not find the device userID : %p",
                   "QUELMAR_StopSaveRealData fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE, [](CNetMedia &session) { return session.stopRecord(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetResolution(void *lpUserID, int32_t *pdwWidth, int32_t *pdwHeight)
{
    static constexpr ExportTexts<2> TEXTS = MediaTexts<2>(
        "QUELMAR_GetResolution. Invalid param, lpUserID : %p",
        {"QUELMAR_GetResolution. Invalid param, pdwWidth : %p", "QUELMAR_GetResolution. Invalid param, pdwHeight : %p"},
        "QUELMAR_GetResolution. Not find the device userID : %p",
        "HOLVEN_GetResolution fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, LIVE, {pdwWidth, pdwHeight},
                      [&](CNetMedia &session) { return session.getResolution(pdwWidth, pdwHeight); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CapturePicture(void *lpUserID, const char *pszFileName,
                                                        int32_t dwCaptureMode)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_CapturePicture. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_CapturePicture. Invalid param, pszFileName : %p"},
                                                          "QUELMAR_CapturePicture. Not find the device userID : %p",
                                                          nullptr);
    static constexpr LogFormat<'s'> REFUSED = "QUELMAR_CapturePicture. Invalid param, file name : %s";
    char szFile[QUELMAR_MEDIA_FILE_NAME_LEN] = {0};
    const void *const apRecords[] = {pszFileName};
    return UseSession(
        lpUserID, TEXTS, LIVE, apRecords,
        [&] { return ConvertFileName(pszFileName, szFile, REFUSED); },
        [&](CNetMedia &session) -> ExportStatus {
            const int32_t nRet = session.capturePicture(szFile, dwCaptureMode);
            if (nRet == 0)
                return 0;
            WRITE_LOG(4, "QUELMAR_CapturePicture fail, retcode : %d, lpUserID handle : %p, filename : %s, capture mode : %d",
                      nRet, lpUserID, pszFileName, dwCaptureMode);
            return ExportStatus::Logged(nRet);
        });
}

// ---- Voice talk ----

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StartVoiceCom(void *lpUserID, DecodeAudioCallBack_PF pfCallBack,
                                                       void *pUser)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_StartVoiceCom. Invalid param, lpPlayHandle : %p", {},
                                                      "QUELMAR_StartVoiceCom. Not find the device userID : %p",
                                                      nullptr);
    static constexpr VoiceStart START = {
        MEDIA_KIND_VOICE_TALK, VOICE_MODE_TALK,
        "QUELMAR_StartVoiceCom. Get stream url fail, retcode :%d, userID : %p, chl : %d",
        "QUELMAR_StartVoiceCom. Open url fail, retcode : %d, userID : %p", nullptr,
        "QUELMAR_StartVoiceCom succeed, chl : %d, lpUserID handle : %p, userID : %p", nullptr};
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return StartVoice(lpUserID, dev, START, pfCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopVoiceCom(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_StopVoiceCom. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_StopVoiceCom. Not find the device userID : %p", nullptr);
    return StopSession(lpUserID, TEXTS, TALK_STOP, STOP_VOICE_COM_OK);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_OpenMic(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_OpenMic. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_OpenMic. Not find the device userID : %p",
                                                      "QUELMAR_OpenMic Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, [](CNetMedia &session) { return session.openMic(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CloseMic(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_CloseMic. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_CloseMic. Not find the device userID : %p",
                                                      "Close Mic fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, [](CNetMedia &session) { return session.closeMic(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_MicVolumeControl(void *lpUserID, int32_t dwVolume)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_MicVolumeControl. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_MicVolumeControl. Not find the device userID : %p",
                                                      nullptr);
    static constexpr LogFormat<'d', 'p', 'd'> FAIL =
        "QUELMAR_MicVolumeControl Fail, retcode : %d, user handle : %p, volume : %d";
    return TalkValue(lpUserID, TEXTS, FAIL, dwVolume,
                     [&](CNetMedia &session) { return session.setMicVolume(dwVolume); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetMicVolume(void *lpUserID, int32_t *pdwVolume)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_GetMicVolume. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_GetMicVolume. Invalid param, pdwVolume : %p"},
                                                          "QUELMAR_GetMicVolume. Not find the device userID : %p",
                                                          "QUELMAR_GetMicVolume Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, {pdwVolume},
                      [&](CNetMedia &session) { return session.getMicVolume(pdwVolume); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetMuteStatus(void *lpUserID, int32_t *pdwStatus)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_GetMuteStatus. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_GetMuteStatus. Invalid param, pdwStatus : %p"},
                                                          "QUELMAR_GetMuteStatus. Not find the device userID : %p",
                                                          "QUELMAR_GetMuteStatus Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, {pdwStatus},
                      [&](CNetMedia &session) { return session.getSoundQuietStatus(pdwStatus); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetMuteStatus(void *lpUserID, int32_t dwStatus)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_SetMuteStatus. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_SetMuteStatus. Not find the device userID : %p",
                                                      "QUELMAR_SetMuteStatus Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK,
                      [&](CNetMedia &session) { return session.setSoundQuietStatus(dwStatus); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_OpenSound(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_OpenSound. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_OpenSound. Not find the device userID : %p",
                                                      "QUELMAR_OpenSound Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, [](CNetMedia &session) { return session.openSound(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SoundVolumeControl(void *lpUserID, int32_t dwVolume)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_SoundVolumeControl. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_SoundVolumeControl. Not find the device userID : %p",
                                                      nullptr);
    static constexpr LogFormat<'d', 'p', 'd'> FAIL =
        "QUELMAR_SoundVolumeControl Fail, retcode : %d, user handle : %p, volume : %d";
    return TalkValue(lpUserID, TEXTS, FAIL, dwVolume,
                     [&](CNetMedia &session) { return session.setSoundVolume(dwVolume); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSoundVolume(void *lpUserID, int32_t *pdwVolume)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_GetSoundVolume. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_GetSoundVolume. Invalid param, pdwVolume : %p"},
                                                          "QUELMAR_GetSoundVolume. Not find the device userID : %p",
                                                          "Get Sound Volume fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, {pdwVolume},
                      [&](CNetMedia &session) { return session.getSoundVolume(pdwVolume); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CloseSound(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_CloseSound. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_CloseSound. Not find the device userID : %p",
                                                      "QUELMAR_CloseSound Fail, retcode : %d, user handle : %p");
    return UseSession(lpUserID, TEXTS, TALK, [](CNetMedia &session) { return session.closeSound(); });
}

// ---- Voice input ----

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StartInputVoiceSrv(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_StartInputVoiceSrv. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_StartInputVoiceSrv. Not find the device userID : %p",
                                                      nullptr);
    static constexpr VoiceStart START = {
        MEDIA_KIND_VOICE_INPUT, VOICE_MODE_INPUT,
        "QUELMAR_StartInputVoiceSrv. Get stream url fail,retcode:%d, userID : %p, chl : %d", nullptr,
        "QUELMAR_StartInputVoiceSrv. Open url fail, retcode : %d", nullptr,
        "QUELMAR_StartInputVoiceSrv succeed, UserID :%p, play handle : %p"};
    return RunDeviceExport(lpUserID, TEXTS,
                           [&](CNetKEPO &dev) { return StartVoice(lpUserID, dev, START, nullptr, nullptr); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopInputVoiceSrv(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = MediaTexts("QUELMAR_StopInputVoiceSrv. Invalid param, lpUserID : %p", {},
                                                      "QUELMAR_StopInputVoiceSrv. Not find the device userID : %p",
                                                      nullptr);
    return StopSession(lpUserID, TEXTS, INPUT, STOP_INPUT_VOICE_OK);
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_InputVoiceData(void *lpUserID, const uint8_t *pData, int32_t dwDataLen,
                                                        const VoiceInputInfo *pstVoiceInfo)
{
    static constexpr ExportTexts<1> TEXTS = MediaTexts<1>("QUELMAR_InputVoiceData. Invalid param, lpUserID : %p",
                                                          {"QUELMAR_InputVoiceData. Invalid param, pData : %p"},
                                                          "QUELMAR_InputVoiceData. Not find the device userID : %p",
                                                          "QUELMAR_InputVoiceData fail, retcode : %d, lpUserID handle : %p");
    const void *const apRecords[] = {pData};
    return UseSession(
        lpUserID, TEXTS, INPUT, apRecords,
        [&]() -> ExportStatus {
            if (dwDataLen >= 0)
                return 0;
            WRITE_LOG(4, "QUELMAR_InputVoiceData. Invalid param, dwDataLen : %d", dwDataLen);
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        },
        [&](CNetMedia &session) { return session.inputVoiceData(pData, dwDataLen, pstVoiceInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetParseVoiceDataCB(void *lpUserID, ParseVoiceCallBack_PF pfCallBack,
                                                             int32_t dwFlag, void *pUser)
{
    static constexpr ExportTexts<> TEXTS =
        MediaTexts("QUELMAR_SetParseVoiceDataCB. Invalid param, lpUserID : %p", {},
                   "QUELMAR_SetParseVoiceDataCB. Not find the device userID : %p",
                   "QUELMAR_SetParseVoiceDataCB fail, retcode : %d, lpUserID handle : %p");
    return UseSession(lpUserID, TEXTS, INPUT,
                      [&](CNetMedia &session) { return session.setParseVoiceDataCB(pfCallBack, dwFlag, pUser); });
}

} // extern "C"
