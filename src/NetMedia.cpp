// The media session: live view (player port, stream start, payload types, close), the
// session's recording, snapshot and picture size, and the host's callbacks with their trampolines.
#include "src/NetMedia.h"

#include <new>

#include "common/bp/bp_log.h"
#include "media_libs/REZA_Duruvo/REZA_Duruvo.h"
#include "media_libs/ZODuvavi/ZODuvavi.h"
#include "src/log_slot_check.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

constexpr int32_t STREAM_PAYLOAD_ROOM = 2;
constexpr int32_t LINK_MODE_NORMAL = 1;

// Codec number of the stream -> media class and codec index of the player.
struct PayloadMapping {
    int32_t nCodec;
    int32_t nMediaClass;
    int32_t nCodecIndex;
};
constexpr PayloadMapping PAYLOAD_MAP[] = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 0, 2},
                                          {5, 0, 3}, {6, 1, 3}, {8, 1, 4}, {9, 0, 4}};

PlayerPayloadType ToPlayerPayload(const StreamPayloadType &stStream)
{
    PlayerPayloadType stPlayer = {};
    stPlayer.byPayloadType = stStream.byPayloadType;
    stPlayer.nValue = stStream.nValue;
    for (const PayloadMapping &map : PAYLOAD_MAP) {
        if (map.nCodec == stStream.nCodec) {
            stPlayer.nMediaClass = map.nMediaClass;
            stPlayer.nCodecIndex = map.nCodecIndex;
        }
    }
    return stPlayer;
}

// ---- Trampolines: on the player's thread; no allocation, lock or log line. ----

template <class PF>
PF HostCallBack(const void *pUser, const MediaCallBackPair *&pPair)
{
    pPair = static_cast<const MediaCallBackPair *>(pUser);
    return pPair != nullptr ? reinterpret_cast<PF>(pPair->pfCallBack) : nullptr;
}

void onPlayData(int32_t, const uint8_t *pData, uint32_t dwLen, uint32_t dwDataType, void *pUser)
{
    const MediaCallBackPair *pPair;
    if (PlayDataCallBack_PF pf = HostCallBack<PlayDataCallBack_PF>(pUser, pPair))
        pf(pPair->lpUserID, pData, dwLen, dwDataType, pPair->pUser);
}

void onParseVideo(int32_t, const PlayerParseVideoFrame *pFrame, void *pUser)
{
    const MediaCallBackPair *pPair;
    PlayParseCallBack_PF pf = HostCallBack<PlayParseCallBack_PF>(pUser, pPair);
    if (pf == nullptr || pFrame == nullptr)
        return;
    ParseVideoFrameInfo st = {};
    st.u64TimeStamp = pFrame->u64TimeStamp;
    st.nWidth = pFrame->nWidth;
    st.nHeight = pFrame->nHeight;
    st.nFrameType = toFrameType(pFrame->nFrameType);
    st.nFrameRate = pFrame->nFrameRate;
    st.nFrameLen = pFrame->nFrameLen;
    st.u64FrameNo = pFrame->u64FrameNo;
    pf(pPair->lpUserID, &st, pPair->pUser);
}

void onDecodeVideo(int32_t, const PlayerDecodeVideoFrame *pFrame, void *pUser)
{
    const MediaCallBackPair *pPair;
    PlayDecodeVideoCallBack_PF pf = HostCallBack<PlayDecodeVideoCallBack_PF>(pUser, pPair);
    if (pf == nullptr || pFrame == nullptr)
        return;
    DecodeVideoFrameInfo st = {};
    st.u64TimeStamp = pFrame->u64TimeStamp;
    st.u64PlaneY = pFrame->u64PlaneY;
    st.u64PlaneU = pFrame->u64PlaneU;
    st.u64PlaneV = pFrame->u64PlaneV;
    st.nWidth = pFrame->nWidth;
    st.nHeight = pFrame->nHeight;
    st.nStrideY = pFrame->nStrideY;
    st.nStrideU = pFrame->nStrideU;
    st.nStrideV = pFrame->nStrideV;
    st.nPixelFormat = pFrame->nPixelFormat;
    st.u64FrameNo = pFrame->u64FrameNo;
    pf(pPair->lpUserID, &st, pPair->pUser);
}

void onDraw(int32_t, void *hDC, void *pUser)
{
    const MediaCallBackPair *pPair;
    if (PlayDisplayCallBack_PF pf = HostCallBack<PlayDisplayCallBack_PF>(pUser, pPair))
        pf(pPair->lpUserID, hDC, pPair->pUser);
}

AudioFrameInfo ToAudioFrame(const PlayerAudioFrame &stFrame)
{
    AudioFrameInfo st = {};
    st.u64TimeStamp = stFrame.u64TimeStamp;
    st.nSampleRate = stFrame.nSampleRate;
    st.nChannels = stFrame.nChannels;
    return st;
}

void onDecodeAudio(int32_t, const PlayerAudioFrame *pFrame, void *pUser)
{
    const MediaCallBackPair *pPair;
    DecodeAudioCallBack_PF pf = HostCallBack<DecodeAudioCallBack_PF>(pUser, pPair);
    if (pf == nullptr || pFrame == nullptr)
        return;
    const AudioFrameInfo st = ToAudioFrame(*pFrame);
    pf(pPair->lpUserID, &st, pPair->pUser);
}

void onParseVoice(int32_t, const PlayerAudioFrame *pFrame, void *pUser, int32_t nValue)
{
    const MediaCallBackPair *pPair;
    ParseVoiceCallBack_PF pf = HostCallBack<ParseVoiceCallBack_PF>(pUser, pPair);
    if (pf == nullptr || pFrame == nullptr)
        return;
    const AudioFrameInfo st = ToAudioFrame(*pFrame);
    pf(pPair->lpUserID, &st, pPair->pUser, nValue);
}

// ---- Registrations: the trampoline with the pair, or null. ----

void *UserOf(const MediaCallBackPair *pPair)
{
    return const_cast<MediaCallBackPair *>(pPair);
}

int32_t RegisterPlayData(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag)
{
    return ZODuvavi_SetSourceMediaDataCB(nPort, pPair ? onPlayData : nullptr, nFlag, UserOf(pPair));
}

int32_t RegisterParseVideo(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag)
{
    return ZODuvavi_SetParseVideoDataCB(nPort, pPair ? onParseVideo : nullptr, nFlag, UserOf(pPair));
}

int32_t RegisterDecodeVideo(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag)
{
    return ZODuvavi_SetDecodeVideoMediaDataCB(nPort, pPair ? onDecodeVideo : nullptr, nFlag, UserOf(pPair));
}

int32_t RegisterDraw(int32_t nPort, const MediaCallBackPair *pPair, int32_t)
{
    return ZODuvavi_SetDrawMediaDataCB(nPort, pPair ? onDraw : nullptr, UserOf(pPair));
}

int32_t RegisterDecodeAudio(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag)
{
    return ZODuvavi_SetDecodeAudioMediaDataCB(nPort, pPair ? onDecodeAudio : nullptr, nFlag, UserOf(pPair));
}

int32_t RegisterParseVoice(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag)
{
    return ZODuvavi_SetParseVoiceDataCB(nPort, pPair ? onParseVoice : nullptr, nFlag, UserOf(pPair));
}

template <class PF>
MediaCallBackPair::GenericFn Generic(PF pf)
{
    return reinterpret_cast<MediaCallBackPair::GenericFn>(pf);
}

} // namespace

int32_t PlayerStep(int32_t nResult, const PlayerFail &fail, int32_t nPort, const void *pSession)
{
    if (nResult == PLAYER_OK)
        return CODE_OK;
    const int32_t nRet = playerError();
    WRITE_LOG(4, fail, nRet, nPort, pSession);
    return nRet;
}

struct CNetMedia::SetterTexts {
    PlayerFail pszOpenFail;
    PlayerFail pszCloseFail;
    LogFormat<'d', 'p'> pszOpenOk;
    LogFormat<'d', 'p'> pszCloseOk;
    LogFormat<'p'> pszStored;
};

int32_t toPlayerError(int32_t nCode)
{
    return QUELMAR_ERR_PLAYER_BASE + nCode;
}

int32_t playerError()
{
    return toPlayerError(ZODuvavi_GetLastError());
}

int32_t toStreamError(int32_t nCode)
{
    if (nCode == CODE_RM_START_BUSY)
        return QUELMAR_ERR_MEDIA_STREAM_BUSY;
    if (nCode == CODE_RM_START_REFUSED)
        return QUELMAR_ERR_MEDIA_STREAM_REFUSED;
    return QUELMAR_ERR_MEDIA_STREAM_START;
}

int32_t toFrameType(int32_t nType)
{
    switch (nType) {
    case 0:
    case 1:
    case 3:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return nType;
    }
}

CNetMedia::CNetMedia() = default;

// Nothing of the media libraries is called here: the session was closed by its kind, and
// its port freed, before its last reference went.
CNetMedia::~CNetMedia() = default;

bool CNetMedia::endOpening()
{
    int32_t nStage = OPEN_RUNNING;
    return m_nOpenStage.compare_exchange_strong(nStage, OPEN_DONE);
}

int32_t CNetMedia::stopPlay()
{
    int32_t nStage = OPEN_RUNNING;
    if (m_nOpenStage.compare_exchange_strong(nStage, OPEN_STOP_ASKED) || nStage == OPEN_STOP_ASKED) {
        WRITE_LOG(2, "Stop asked while the session opens, its start closes it, playHandle : %p",
                  static_cast<void *>(this));
        return CODE_OK;
    }
    return closeByKind();
}

int32_t CNetMedia::closeByKind()
{
    switch (getMediaKind()) {
    case MEDIA_KIND_LIVE:
        return closeUrlAndFreePort();
    case MEDIA_KIND_VOICE_TALK:
    case MEDIA_KIND_VOICE_INPUT:
        return closeUrlForVoiceCom();
    default:
        setMediaKind(MEDIA_KIND_CLOSED);
        return QUELMAR_ERR_GENERAL;
    }
}

// ---- Ports and streams: each given back once, and no longer matched from then on. ----

void CNetMedia::stopStream()
{
    if (m_bStreamOpen.exchange(false))
        ZOLT_RM_StopStream(getSessionNo());
}

void CNetMedia::releasePort()
{
    if (m_bPortOpen.exchange(false))
        ZODuvavi_FreePort(getPort());
}

void CNetMedia::closeInputStream()
{
    if (m_bInputOpen.exchange(false))
        ZODuvavi_CloseInputStream(getPort());
}

void CNetMedia::closeVoiceService()
{
    if (m_bVoiceSvcOpen.exchange(false))
        ZODuvavi_CloseVoiceSvc(getPort());
}

int32_t CNetMedia::allocPort()
{
    int32_t nPort = 0;
    if (ZODuvavi_AllocPort(&nPort) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "ZODuvavi Alloc port fail, retcode : %d, deviceHandle : %p, chl : %d", nRet, m_lpUserID,
                  m_dwChannel);
        return nRet;
    }
    m_dwPlayerPort.store(nPort);
    m_bPortOpen.store(true);
    WRITE_LOG(2, "ZODuvavi Alloc port succeed, deviceHandle : %p, chl : %d, ZODuvavi port : %d", m_lpUserID,
              m_dwChannel, nPort);
    return CODE_OK;
}

int32_t CNetMedia::freePort()
{
    releasePort();
    return CODE_OK;
}

// ---- Live view ----

int32_t CNetMedia::startRealPlay(const std::string &strUrl, int32_t nLinkMode, void *hWnd, int32_t nStreamOption)
{
    int32_t nRet = allocPort();
    if (nRet != CODE_OK)
        return nRet;
    nRet = openUrl(strUrl, nLinkMode, hWnd, nStreamOption);
    if (nRet != CODE_OK) {
        freePort();
        return nRet;
    }
    WRITE_LOG(2, "Open Url succeed, deviceHandle : %p, chl : %d, ZODuvavi port : %d, RM session ID : %d, playHandle : %p",
              m_lpUserID, m_dwChannel, getPort(), getSessionNo(), static_cast<void *>(this));
    return CODE_OK;
}

void CNetMedia::stopPlayOnWindow(void *hWnd)
{
    if (hWnd != nullptr)
        ZODuvavi_StopPlay(getPort(), hWnd);
}

int32_t CNetMedia::failStartStream(int32_t nCode, void *hWnd)
{
    WRITE_LOG(4, "RM Start Stream fail, retcode : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d", nCode,
              m_lpUserID, m_dwChannel, getPort());
    closeInputStream();
    stopPlayOnWindow(hWnd);
    return toStreamError(nCode);
}

int32_t CNetMedia::openUrl(const std::string &strUrl, int32_t nLinkMode, void *hWnd, int32_t nStreamOption)
{
    const int32_t nPort = getPort();
    if (ZODuvavi_SetRunMsgCB(nPort, onPlayerRunMsg) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "ZODuvavi set run msg fail, retcode : %d, deviceHandle : %p, chl : %d", nRet, m_lpUserID,
                  m_dwChannel);
        return nRet;
    }
    if (ZODuvavi_SetPacketBuffer(nPort, PACKET_BUFFER_SIZE, 0) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "ZODuvavi set packet buffer fail, retcode : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d",
                  nRet, m_lpUserID, m_dwChannel, nPort);
        return nRet;
    }
    if (hWnd != nullptr && ZODuvavi_StartPlay(nPort, hWnd) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "ZODuvavi Start play fail, retcode : %d, ZODuvavi port : %d, RM session ID : %d", nRet, nPort,
                  getSessionNo());
        return nRet;
    }
    if (nLinkMode != LINK_MODE_NORMAL) {
        WRITE_LOG(4, "Open url fail, proto type not support : %d, deviceHandle : %p, chl : %d", nLinkMode,
                  m_lpUserID, m_dwChannel);
        stopPlayOnWindow(hWnd);
        return QUELMAR_ERR_MEDIA_STREAM_START;
    }
    if (ZODuvavi_OpenInputStream(nPort, 0, 0, 0) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "Open Input Stream fail, retcode : %d, ZODuvavi port : %d", nRet, nPort);
        stopPlayOnWindow(hWnd);
        return nRet;
    }
    m_bInputOpen.store(true);
    int32_t nSessionNo = 0;
    int32_t nCode = ZOLT_RM_GetSpareSessionNo(&nSessionNo);
    if (nCode != CODE_OK)
        return failStartStream(nCode, hWnd);
    // The number is ours from here on, so data and errors of the starting stream find us.
    m_dwStreamSessionNo.store(nSessionNo);
    m_bStreamOpen.store(true);
    int32_t nStarted = nSessionNo;
    nCode = ZOLT_RM_StartStreamV2(nSessionNo, strUrl.c_str(), nStreamOption, "", 0, 0, 1, 9, 0, 0, nullptr,
                                  onRmMediaData, 1, &nStarted, m_byStreamInfo);
    if (nCode != CODE_OK) {
        m_bStreamOpen.store(false);
        return failStartStream(nCode, hWnd);
    }
    m_dwStreamSessionNo.store(nStarted);
    WRITE_LOG(2, "RM Start stream succeed, deviceHandle : %p, chl : %d, ZODuvavi port : %d, RM sessionID : %d",
              m_lpUserID, m_dwChannel, nPort, nStarted);
    if (setPayloadType() != CODE_OK) {
        WRITE_LOG(4, "openUrl, Set payload type fail");
        stopPlayOnWindow(hWnd);
        closeUrl();
        return QUELMAR_ERR_GENERAL;
    }
    if (setAudioInfo() != CODE_OK) {
        WRITE_LOG(4, "openUrl, Set audio info fail");
        stopPlayOnWindow(hWnd);
        closeUrl();
        return QUELMAR_ERR_GENERAL;
    }
    return CODE_OK;
}

int32_t CNetMedia::setPayloadType()
{
    StreamPayloadType astStream[STREAM_PAYLOAD_ROOM] = {};
    int32_t nCount = STREAM_PAYLOAD_ROOM;
    const int32_t nCode = ZOLT_RM_GetPayloadType(getSessionNo(), &nCount, astStream);
    if (nCode != CODE_OK) {
        WRITE_LOG(4, "Get payload type fail, retcode : %d", nCode);
        return QUELMAR_ERR_GENERAL;
    }
    // The library reports every type it has; only the room we gave it was filled.
    nCount = nCount < 0 ? 0 : (nCount > STREAM_PAYLOAD_ROOM ? STREAM_PAYLOAD_ROOM : nCount);
    std::unique_ptr<PlayerPayloadType[]> pTypes;
    if (nCount > 0) {
        pTypes.reset(new (std::nothrow) PlayerPayloadType[nCount]());
        if (!pTypes) {
            WRITE_LOG(4, "setPayloadType, malloc player payload type fail");
            return QUELMAR_ERR_GENERAL;
        }
    }
    for (int32_t i = 0; i < nCount; ++i)
        pTypes[i] = ToPlayerPayload(astStream[i]);
    static constexpr PlayerFail FAIL = "Set payload type fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetPayloadType(getPort(), nCount, pTypes.get()), FAIL, getPort(), this);
}

int32_t CNetMedia::setAudioInfo()
{
    StreamAudioInfo stStream = {};
    const int32_t nCode = ZOLT_RM_GetAudioInfo(getSessionNo(), &stStream);
    if (nCode != CODE_OK) {
        WRITE_LOG(4, "Get audio info failed, retcode: %d", nCode);
        return QUELMAR_ERR_GENERAL;
    }
    PlayerAudioInfo stPlayer = {};
    stPlayer.byAudioCodec = stStream.byAudioCodec;
    stPlayer.bySampleRate = stStream.bySampleRate;
    stPlayer.byChannels = stStream.byChannels;
    static constexpr PlayerFail FAIL = "Set audio info fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetAudioInfo(getPort(), &stPlayer), FAIL, getPort(), this);
}

int32_t CNetMedia::setPictureFluency(int32_t nFluency)
{
    if (ZODuvavi_SetPictureFluency(getPort(), nFluency) == PLAYER_OK)
        return CODE_OK;
    const int32_t nRet = playerError();
    WRITE_LOG(4, "Set Picture Fluency fail, retcode : %d, ZODuvavi port : %d, RM session ID : %d, play handle : %p",
              nRet, getPort(), getSessionNo(), static_cast<void *>(this));
    return nRet;
}

// What is open says what there is to close, not the kind: a start's undo runs this too.
int32_t CNetMedia::closeUrl()
{
    if (m_bStreamOpen.load() || m_bInputOpen.load()) {
        WRITE_LOG(2, "Close Url succeed, ZODuvavi port : %d, RM session ID : %d, playHandle : %p", getPort(),
                  getSessionNo(), static_cast<void *>(this));
        stopStream();
        if (m_bPortOpen.load())
            ZODuvavi_StopRecord(getPort());
        closeInputStream();
    }
    setMediaKind(MEDIA_KIND_CLOSED);
    return CODE_OK;
}

int32_t CNetMedia::closeUrlAndFreePort()
{
    const int32_t nRet = closeUrl();
    if (nRet != CODE_OK)
        WRITE_LOG(4, "closeUrl Fail, Port : %d", getPort());
    freePort();
    return nRet;
}

// ---- Recording, snapshot, picture size ----

int32_t CNetMedia::startRecord(const char *pszFile, int32_t nFormat)
{
    static constexpr PlayerFail FAIL = "Start record fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    const int32_t nRet = PlayerStep(ZODuvavi_StartRecord(getPort(), pszFile, nFormat, 0), FAIL, getPort(), this);
    if (nRet == CODE_OK)
        WRITE_LOG(2, "Start record succeed, ZODuvavi port : %d, playHandle : %p", getPort(), static_cast<void *>(this));
    return nRet;
}

int32_t CNetMedia::stopRecord()
{
    static constexpr PlayerFail FAIL = "Stop record fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    const int32_t nRet = PlayerStep(ZODuvavi_StopRecord(getPort()), FAIL, getPort(), this);
    if (nRet == CODE_OK)
        WRITE_LOG(2, "Stop record succeed, ZODuvavi port : %d, playHandle : %p", getPort(), static_cast<void *>(this));
    return nRet;
}

int32_t CNetMedia::getResolution(int32_t *pnWidth, int32_t *pnHeight)
{
    static constexpr PlayerFail FAIL = "Get resolution fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_GetPictureSize(getPort(), pnWidth, pnHeight), FAIL, getPort(), this);
}

int32_t CNetMedia::capturePicture(const char *pszFile, int32_t nMode)
{
    static constexpr PlayerFail FAIL = "SnatchOnce fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SnatchOnce(getPort(), pszFile, nMode, 0), FAIL, getPort(), this);
}

// ---- The host's callbacks ----

int32_t CNetMedia::setCallBack(CallBackSlot enSlot, MediaCallBackPair::GenericFn pfCallBack, int32_t nFlag,
                               void *pUser, RegisterFn fnRegister, const SetterTexts &texts)
{
    std::unique_ptr<MediaCallBackPair> pPair;
    if (pfCallBack != nullptr) {
        pPair.reset(new (std::nothrow) MediaCallBackPair{m_lpUserID, pfCallBack, pUser});
        if (!pPair)
            return QUELMAR_ERR_NO_MEMORY;
    }
    const int32_t nPort = getPort();
    if (fnRegister(nPort, pPair.get(), nFlag) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, pPair ? texts.pszOpenFail : texts.pszCloseFail, nRet, nPort, static_cast<void *>(this));
        return nRet;
    }
    WRITE_LOG(2, pPair ? texts.pszOpenOk : texts.pszCloseOk, nPort, static_cast<void *>(this));
    {
        std::lock_guard<std::mutex> guard(m_mxPairs);
        m_apCallBack[enSlot].store(pPair.get());
        if (pPair)
            m_vecPairs.push_back(std::move(pPair));
    }
    WRITE_LOG(2, texts.pszStored, static_cast<void *>(this));
    return CODE_OK;
}

int32_t CNetMedia::setPlayDataCallBack(PlayDataCallBack_PF pfCallBack, int32_t nFlag, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "setPlayDataCallBack open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDataCallBack close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDataCallBack open succeed, ZODuvavi port : %d, playHandle : %p",
        "setPlayDataCallBack close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set play data call back succeed, playHandle : %p"};
    return setCallBack(PLAY_DATA, Generic(pfCallBack), nFlag, pUser, RegisterPlayData, TEXTS);
}

int32_t CNetMedia::setPlayParseCB(PlayParseCallBack_PF pfCallBack, int32_t nFlag, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "setPlayParseCB open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayParseCB close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayParseCB open succeed, ZODuvavi port : %d, playHandle : %p",
        "setPlayParseCB close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set play parse call back succeed, playHandle : %p"};
    return setCallBack(PLAY_PARSE, Generic(pfCallBack), nFlag, pUser, RegisterParseVideo, TEXTS);
}

int32_t CNetMedia::setPlayDecodeVideoCB(PlayDecodeVideoCallBack_PF pfCallBack, int32_t nFlag, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "setPlayDecodeVideoCB open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeVideoCB close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeVideoCB open succeed, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeVideoCB close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set play decode video call back succeed, playHandle : %p"};
    return setCallBack(DECODE_VIDEO, Generic(pfCallBack), nFlag, pUser, RegisterDecodeVideo, TEXTS);
}

int32_t CNetMedia::setPlayDisplayCB(PlayDisplayCallBack_PF pfCallBack, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "SetDrawMediaDataCB open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "SetDrawMediaDataCB close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "SetDrawMediaDataCB open succeed, ZODuvavi port : %d, playHandle : %p",
        "SetDrawMediaDataCB close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set draw media data call back succeed, playHandle : %p"};
    return setCallBack(DISPLAY, Generic(pfCallBack), 0, pUser, RegisterDraw, TEXTS);
}

int32_t CNetMedia::setPlayDecodeAudioCB(DecodeAudioCallBack_PF pfCallBack, int32_t nFlag, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "setPlayDecodeAudioCB open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeAudioCB close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeAudioCB open succeed, ZODuvavi port : %d, playHandle : %p",
        "setPlayDecodeAudioCB close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set decode audio call back succeed, playHandle : %p"};
    return setCallBack(DECODE_AUDIO, Generic(pfCallBack), nFlag, pUser, RegisterDecodeAudio, TEXTS);
}

int32_t CNetMedia::setParseVoiceDataCB(ParseVoiceCallBack_PF pfCallBack, int32_t nFlag, void *pUser)
{
    static constexpr SetterTexts TEXTS = {
        "SetParseVoiceDataCB open fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "SetParseVoiceDataCB close fail, retcode : %d, ZODuvavi port : %d, playHandle : %p",
        "SetParseVoiceDataCB open succeed, ZODuvavi port : %d, playHandle : %p",
        "SetParseVoiceDataCB close succeed, ZODuvavi port : %d, playHandle : %p",
        "Set parse voice data call back succeed, playHandle : %p"};
    return setCallBack(PARSE_VOICE, Generic(pfCallBack), nFlag, pUser, RegisterParseVoice, TEXTS);
}

} // namespace ns_Marobi
