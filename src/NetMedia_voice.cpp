// The media session's voice side: the talk stream with the player's voice service, voice
// input blocks, and the sound and microphone controls.
#include "src/NetMedia.h"

#include "common/bp/bp_log.h"
#include "media_libs/REZA_Duruvo/REZA_Duruvo.h"
#include "media_libs/ZODuvavi/ZODuvavi.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

constexpr int32_t TALK_TIMEOUT_S = 10;
constexpr int32_t FULL_VOLUME = 255;

} // namespace

int32_t CNetMedia::openUrlForVoiceCom(const std::string &strUrl, int32_t nMode)
{
    int32_t nRet = allocPort();
    if (nRet != CODE_OK)
        return nRet;
    const int32_t nPort = getPort();
    if (ZODuvavi_SetPacketBuffer(nPort, PACKET_BUFFER_SIZE, 0) != PLAYER_OK) {
        nRet = playerError();
        WRITE_LOG(4, "ZODuvavi set packet buffer fail, retcode : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d",
                  nRet, m_lpUserID, m_dwChannel, nPort);
        releasePort();
        return nRet;
    }
    WRITE_LOG(2, "ZODuvavi set packet buffer succeed, deviceHandle : %p, chl : %d, ZODuvavi port : %d", m_lpUserID,
              m_dwChannel, nPort);
    uint16_t usPort = 0;
    if (checkLocalPort(usPort) != CODE_OK) {
        WRITE_LOG(4, "Check local port fail, retcode : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d",
                  QUELMAR_ERR_MEDIA_NO_LOCAL_PORT, m_lpUserID, m_dwChannel, nPort);
        releasePort();
        return QUELMAR_ERR_MEDIA_NO_LOCAL_PORT;
    }
    int32_t nSessionNo = 0;
    const int32_t nCode = ZOLT_RM_StartStreamEx2(strUrl.c_str(), TALK_TIMEOUT_S, "", usPort, 1, 1.0f, 0, 0, nullptr,
                                                 onRmMediaData, 1, &nSessionNo, m_byStreamInfo);
    if (nCode != CODE_OK) {
        WRITE_LOG(4, "RM start Stream fail, retcode : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d", nCode,
                  m_lpUserID, m_dwChannel, nPort);
        releasePort();
        return QUELMAR_ERR_MEDIA_STREAM_START;
    }
    m_dwStreamSessionNo.store(nSessionNo);
    m_bStreamOpen.store(true);
    const bool bPayload = setPayloadType() == CODE_OK;
    if (!bPayload || setAudioInfo() != CODE_OK) {
        if (!bPayload)
            WRITE_LOG(4, "openUrlForVoiceCom, Set payload type fail");
        else
            WRITE_LOG(4, "openUrlForVoiceCom, Set audio info fail");
        stopStream();
        releasePort();
        return QUELMAR_ERR_GENERAL;
    }
    WRITE_LOG(2, "RM start stream succeed, usPort : %d, deviceHandle : %p, chl : %d, ZODuvavi port : %d, RM sessionID : %d",
              usPort, m_lpUserID, m_dwChannel, nPort, nSessionNo);
    return openVoiceService(nMode, usPort);
}

// The steps after the stream: send socket, encoder, voice service, sound and microphone.
// Each failure gives back what was opened before it.
int32_t CNetMedia::openVoiceService(int32_t nMode, uint16_t usPort)
{
    const int32_t nPort = getPort();
    const int32_t nSessionNo = getSessionNo();
    intptr_t hSocket = 0;
    const int32_t nCode = ZOLT_RM_GetSendSocket(nSessionNo, &hSocket);
    if (nCode != CODE_OK) {
        WRITE_LOG(4, "RM Get Send Socket fail, retcode : %d, RM sessionID : %d, ZODuvavi port : %d", nCode, nSessionNo,
                  nPort);
        stopStream();
        releasePort();
        return QUELMAR_ERR_MEDIA_STREAM_START;
    }
    WRITE_LOG(2, "RM get Send Socket succeed, usPort : %d, ZODuvavi port : %d, RM sessionID : %d", usPort, nPort,
              nSessionNo);
    if (ZODuvavi_SetVoiceEncodeType(nPort, 0, 0, 1) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "Set voice encode type fail, retcode : %d, RM sessionID : %d, ZODuvavi port : %d", nRet,
                  nSessionNo, nPort);
        stopStream();
        releasePort();
        return nRet;
    }
    WRITE_LOG(2, "Set voice encode type succeed, usPort : %d, ZODuvavi port : %d, RM sessionID : %d", usPort, nPort,
              nSessionNo);
    if (ZODuvavi_OpenVoiceSvc(nPort, nMode, hSocket, 0, usPort, "", 0, 1) != PLAYER_OK) {
        const int32_t nRet = playerError();
        WRITE_LOG(4, "Open Voice Service fail, retcode : %d, RM sessionID : %d, ZODuvavi port : %d", nRet, nSessionNo,
                  nPort);
        stopStream();
        releasePort();
        return nRet;
    }
    m_bVoiceSvcOpen.store(true);
    int32_t nRet = openSound();
    if (nRet != CODE_OK)
        WRITE_LOG(4, "play sound failed, retcode : %d", nRet);
    else if (nMode == VOICE_MODE_TALK && (nRet = openMic()) != CODE_OK)
        WRITE_LOG(4, "Open mic failed, retcode : %d", nRet);
    if (nRet != CODE_OK) {
        stopStream();
        closeVoiceService();
        releasePort();
        return nRet;
    }
    WRITE_LOG(2, "Open Voice Service succeed, usPort : %d, ZODuvavi port : %d, RM sessionID : %d", usPort, nPort,
              nSessionNo);
    return CODE_OK;
}

// As closeUrl: what is open says what there is to close.
int32_t CNetMedia::closeUrlForVoiceCom()
{
    if (m_bPortOpen.load()) {
        WRITE_LOG(2, "Close Url for voice communication succeed, ZODuvavi port : %d, RM session ID : %d, playHandle : %p",
                  getPort(), getSessionNo(), static_cast<void *>(this));
        closeSound();   // a failure is logged there and changes nothing here
        stopStream();
        closeVoiceService();
        freePort();
    }
    setMediaKind(MEDIA_KIND_CLOSED);
    return CODE_OK;
}

int32_t CNetMedia::inputVoiceData(const uint8_t *pData, int32_t nLen, const VoiceInputInfo *pstInfo)
{
    PlayerVoiceInfo stInfo = {};
    if (pstInfo != nullptr) {
        stInfo.nEncodeType = pstInfo->nEncodeType;
        stInfo.nSampleRate = pstInfo->nSampleRate;
        stInfo.nChannels = pstInfo->nChannels;
    }
    static constexpr PlayerFail FAIL = "Input voice data fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    const int32_t nRet = PlayerStep(ZODuvavi_VoiceInputData(getPort(), pData, nLen, &stInfo), FAIL, getPort(), this);
    if (nRet == CODE_OK)
        WRITE_LOG(2, "Input voice data succeed, ZODuvavi port : %d, playHandle : %p", getPort(),
                  static_cast<void *>(this));
    return nRet;
}

// ---- Sound and microphone: each a player call or two on the session's port ----

int32_t CNetMedia::openSound()
{
    static constexpr PlayerFail OPEN_FAIL = "Open sound fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    static constexpr PlayerFail VOLUME_FAIL =
        "Open sound set sound volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    const int32_t nRet = PlayerStep(ZODuvavi_OpenSound(getPort()), OPEN_FAIL, getPort(), this);
    if (nRet != CODE_OK)
        return nRet;
    return PlayerStep(ZODuvavi_SetSoundVolume(getPort(), FULL_VOLUME), VOLUME_FAIL, getPort(), this);
}

int32_t CNetMedia::closeSound()
{
    static constexpr PlayerFail FAIL = "Close sound fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_CloseSound(getPort()), FAIL, getPort(), this);
}

int32_t CNetMedia::setSoundVolume(int32_t nVolume)
{
    static constexpr PlayerFail FAIL = "Set sound volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetSoundVolume(getPort(), nVolume), FAIL, getPort(), this);
}

int32_t CNetMedia::getSoundVolume(int32_t *pnVolume)
{
    static constexpr PlayerFail FAIL = "Get sound volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_GetSoundVolume(getPort(), pnVolume), FAIL, getPort(), this);
}

int32_t CNetMedia::setSoundQuietStatus(int32_t nStatus)
{
    static constexpr PlayerFail FAIL = "Set sound quiet status fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetSoundQuietStatus(getPort(), nStatus), FAIL, getPort(), this);
}

int32_t CNetMedia::getSoundQuietStatus(int32_t *pnStatus)
{
    static constexpr PlayerFail FAIL = "Get sound quiet status fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_GetSoundQuietStatus(getPort(), pnStatus), FAIL, getPort(), this);
}

int32_t CNetMedia::openMic()
{
    static constexpr PlayerFail OPEN_FAIL = "Open mic fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    static constexpr PlayerFail VOLUME_FAIL = "Set mic Volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    const int32_t nRet = PlayerStep(ZODuvavi_SetMicQuietStatus(getPort(), 0), OPEN_FAIL, getPort(), this);
    if (nRet != CODE_OK)
        return nRet;
    return PlayerStep(ZODuvavi_SetMicVolume(getPort(), FULL_VOLUME), VOLUME_FAIL, getPort(), this);
}

int32_t CNetMedia::closeMic()
{
    static constexpr PlayerFail FAIL = "Close mic fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetMicQuietStatus(getPort(), 1), FAIL, getPort(), this);
}

int32_t CNetMedia::setMicVolume(int32_t nVolume)
{
    static constexpr PlayerFail FAIL = "Set Mic volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_SetMicVolume(getPort(), nVolume), FAIL, getPort(), this);
}

int32_t CNetMedia::getMicVolume(int32_t *pnVolume)
{
    static constexpr PlayerFail FAIL = "Get mic volume fail, retcode : %d, ZODuvavi port : %d, playHandle : %p";
    return PlayerStep(ZODuvavi_GetMicVolume(getPort(), pnVolume), FAIL, getPort(), this);
}

} // namespace ns_Marobi
