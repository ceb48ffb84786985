// CNetMedia: one live view, voice talk or voice input of a device over the player and
// streaming libraries, with the libraries' set-up, their callbacks and the voice port choice.
#ifndef QUELMAR_SRC_NETMEDIA_H
#define QUELMAR_SRC_NETMEDIA_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "base/lock.h"
#include "src/log_slot_check.h"

struct PlayerRunMsg;

namespace ns_Marobi {

enum NetMediaKind : int32_t {
    MEDIA_KIND_LIVE = 1,
    MEDIA_KIND_VOICE_TALK = 4,
    MEDIA_KIND_VOICE_INPUT = 5,
    MEDIA_KIND_CLOSED = 255,
};

constexpr int32_t MEDIA_DECODE_CHANNELS = 128;
constexpr int32_t PLAYER_OK = 1;              // the player's success; its failures read its last error
constexpr int32_t PACKET_BUFFER_SIZE = 2000;  // what every session's port is given
constexpr int32_t VOICE_MODE_TALK = 3;    // sound output and microphone
constexpr int32_t VOICE_MODE_INPUT = 2;   // sound output only

// A host callback with the device handle and user data it was set with. A record never
// changes once made: the player is handed the record itself, so a callback always runs with
// its own user data, whichever setter ran last.
struct MediaCallBackPair {
    using GenericFn = void (*)();
    void *lpUserID;
    GenericFn pfCallBack;
    void *pUser;
};

class CNetMedia : public CRefObject {
public:
    CNetMedia();
    ~CNetMedia() override;

    void setUserID(void *lpUserID) { m_lpUserID = lpUserID; }
    void *getUserID() const { return m_lpUserID; }
    void setChannel(int32_t dwChannel) { m_dwChannel = dwChannel; }
    void setMediaKind(int32_t enKind) { m_enMediaKind.store(enKind); }
    int32_t getMediaKind() const { return m_enMediaKind.load(); }
    int32_t getPort() const { return m_dwPlayerPort.load(); }
    int32_t getSessionNo() const { return m_dwStreamSessionNo.load(); }
    // True only while the number was handed to this session and not given back, so that a
    // report for a number the session never had (0 included) does not reach it.
    bool ownsPort(int32_t nPort) const { return m_bPortOpen.load() && m_dwPlayerPort.load() == nPort; }
    bool ownsSessionNo(int32_t nSessionNo) const
    {
        return m_bStreamOpen.load() && m_dwStreamSessionNo.load() == nSessionNo;
    }

    // A start marks the session before it registers it and settles it once it has made its
    // last use of the port: a stop in between only asks (the start still uses what it
    // opened), and the start then closes the session itself. False from endOpening: a stop
    // asked, and the session is the start's to close.
    void beginOpening() { m_nOpenStage.store(OPEN_RUNNING); }
    bool endOpening();
    // Closes the session by its kind (0, or -1 for a session of no known kind), or, while a
    // start opens it, asks that start to (0).
    int32_t stopPlay();
    // What stopPlay closes by, for the start that owns the close.
    int32_t closeByKind();

    // live view
    int32_t startRealPlay(const std::string &strUrl, int32_t nLinkMode, void *hWnd, int32_t nStreamOption);
    int32_t allocPort();
    int32_t freePort();
    int32_t openUrl(const std::string &strUrl, int32_t nLinkMode, void *hWnd, int32_t nStreamOption);
    int32_t setPayloadType();
    int32_t setAudioInfo();
    int32_t setPictureFluency(int32_t nFluency);
    int32_t closeUrl();
    int32_t closeUrlAndFreePort();

    // voice
    int32_t openUrlForVoiceCom(const std::string &strUrl, int32_t nMode);
    int32_t closeUrlForVoiceCom();
    int32_t inputVoiceData(const uint8_t *pData, int32_t nLen, const VoiceInputInfo *pstInfo);
    int32_t openSound();
    int32_t closeSound();
    int32_t setSoundVolume(int32_t nVolume);
    int32_t getSoundVolume(int32_t *pnVolume);
    int32_t setSoundQuietStatus(int32_t nStatus);
    int32_t getSoundQuietStatus(int32_t *pnStatus);
    int32_t openMic();
    int32_t closeMic();
    int32_t setMicVolume(int32_t nVolume);
    int32_t getMicVolume(int32_t *pnVolume);

    // recording, snapshot, picture size
    int32_t startRecord(const char *pszFile, int32_t nFormat);
    int32_t stopRecord();
    int32_t getResolution(int32_t *pnWidth, int32_t *pnHeight);
    int32_t capturePicture(const char *pszFile, int32_t nMode);

    // the host's callbacks; each 0 or 1000 plus the player's error
    int32_t setPlayDataCallBack(PlayDataCallBack_PF pfCallBack, int32_t nFlag, void *pUser);
    int32_t setPlayParseCB(PlayParseCallBack_PF pfCallBack, int32_t nFlag, void *pUser);
    int32_t setPlayDecodeVideoCB(PlayDecodeVideoCallBack_PF pfCallBack, int32_t nFlag, void *pUser);
    int32_t setPlayDisplayCB(PlayDisplayCallBack_PF pfCallBack, void *pUser);
    int32_t setPlayDecodeAudioCB(DecodeAudioCallBack_PF pfCallBack, int32_t nFlag, void *pUser);
    int32_t setParseVoiceDataCB(ParseVoiceCallBack_PF pfCallBack, int32_t nFlag, void *pUser);

    enum CallBackSlot { PLAY_DATA, PLAY_PARSE, DECODE_VIDEO, DISPLAY, DECODE_AUDIO, PARSE_VOICE, CALLBACK_SLOTS };
    // The pair a slot holds now (null when cleared); for tests.
    const MediaCallBackPair *callBackPair(CallBackSlot enSlot) const { return m_apCallBack[enSlot].load(); }

    // What a setter hands the player: 1 or the player's failure.
    using RegisterFn = int32_t (*)(int32_t nPort, const MediaCallBackPair *pPair, int32_t nFlag);
    struct SetterTexts;

private:
    int32_t setCallBack(CallBackSlot enSlot, MediaCallBackPair::GenericFn pfCallBack, int32_t nFlag, void *pUser,
                        RegisterFn fnRegister, const SetterTexts &texts);
    int32_t failStartStream(int32_t nCode, void *hWnd);
    int32_t openVoiceService(int32_t nMode, uint16_t usPort);
    void stopPlayOnWindow(void *hWnd);
    // Each gives back what its flag says is open, once.
    void stopStream();
    void releasePort();
    void closeInputStream();
    void closeVoiceService();

    enum OpenStage : int32_t { OPEN_DONE, OPEN_RUNNING, OPEN_STOP_ASKED };

    void *m_lpUserID = nullptr;
    int32_t m_dwChannel = 0;
    std::atomic<int32_t> m_enMediaKind{MEDIA_KIND_CLOSED};
    std::atomic<int32_t> m_dwPlayerPort{0};
    std::atomic<int32_t> m_dwStreamSessionNo{0};
    std::atomic<bool> m_bPortOpen{false};
    std::atomic<bool> m_bStreamOpen{false};
    std::atomic<bool> m_bInputOpen{false};
    std::atomic<bool> m_bVoiceSvcOpen{false};
    std::atomic<int32_t> m_nOpenStage{OPEN_DONE};
    uint8_t m_byStreamInfo[64] = {0};
    // The pair each slot holds, and every pair ever handed to the player: the player may
    // still be calling with a replaced one while a setter returns, so they all live until
    // the session goes, after its port has been freed.
    std::atomic<const MediaCallBackPair *> m_apCallBack[CALLBACK_SLOTS] = {};
    std::mutex m_mxPairs;
    std::vector<std::unique_ptr<MediaCallBackPair>> m_vecPairs;
};

// 1000 plus a player error code; playerError reads the player's last error.
int32_t toPlayerError(int32_t nCode);
int32_t playerError();
// A player call's result: 0 for success (1), else its failure logged with the code, the
// port and the session, and answered as 1000 plus the player's error.
using PlayerFail = LogFormat<'d', 'd', 'p'>;
int32_t PlayerStep(int32_t nResult, const PlayerFail &fail, int32_t nPort, const void *pSession);
// A stream start's code as the host sees it.
int32_t toStreamError(int32_t nCode);
// A player frame type as the host sees it.
int32_t toFrameType(int32_t nType);
// The exception event of a stream error type; 0 for the type that only asks for the
// payload types again.
uint32_t streamErrorEvent(int32_t nErrorType);

// The media libraries: set up once per process with their callbacks (a later call after
// shutMediaModules hooks the callbacks in again); shutMediaModules closes the sessions left
// open and unhooks every callback, so that none reaches the global object after it.
void initMediaModules(int32_t nChannels);
void shutMediaModules();

// QUELMAR_Logout's stops: every media session of the device, leaving the last error as it
// is (in src/HOLVENSDK_media.cpp).
void stopMediaForLogout(const void *lpUserID);

// Local UDP ports for voice streams: the next even candidate, and a candidate found free
// (0, or -1 when three candidates could not be bound).
uint16_t getNextLocalPort();
int32_t checkLocalPort(uint16_t &usPort);

// The library's callbacks handed to the media libraries (also driven by tests).
void onRmMediaData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen);
void rmErrorReport(int32_t nSessionNo, int32_t nErrorType);
void playerErrorReport(int32_t nPort, uint32_t dwCode, int32_t nReserved);
void onPlayerRunMsg(int32_t nIgnored, const PlayerRunMsg *pMsg);

} // namespace ns_Marobi

#endif
