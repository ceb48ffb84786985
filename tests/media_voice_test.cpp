// Voice talk and voice input against the simulated device and the stand-ins: the call
// sequence, sound and microphone controls, voice blocks, local ports, talk channel, failures.
#include "media_fixture.h"

#include "platform/net.h"
#include "platform/udp.h"
#include "src/test_hooks.h"

using namespace media;

namespace {

struct Heard {
    std::mutex mutex;
    std::vector<std::string> calls;
};

void QUELMAR_CALL OnAudio(void *lpUserID, const AudioFrameInfo *pInfo, void *pUser)
{
    Heard *p = static_cast<Heard *>(pUser);
    std::lock_guard<std::mutex> lock(p->mutex);
    p->calls.push_back("audio " + std::to_string(reinterpret_cast<uintptr_t>(lpUserID)) + " " +
                       std::to_string(pInfo->nSampleRate) + " " + std::to_string(pInfo->nChannels));
}

void QUELMAR_CALL OnVoice(void *, const AudioFrameInfo *pInfo, void *pUser, int32_t nValue)
{
    Heard *p = static_cast<Heard *>(pUser);
    std::lock_guard<std::mutex> lock(p->mutex);
    p->calls.push_back("voice " + std::to_string(pInfo->u64TimeStamp) + " " + std::to_string(nValue));
}

} // namespace

TEST_F(MediaSession, VoiceTalkOpensUsesAndCloses)
{
    Heard heard;
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, OnAudio, &heard), 1);
    EXPECT_EQ(m_dev.Count("GET", devsim::media::TalkPath(1)), 1u);   // type 0 before the device information
    const SessionInfo talk = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_VOICE_TALK);
    ASSERT_TRUE(talk.bFound);
    EXPECT_EQ(PlayerCalls(),
              (std::vector<std::string>{"ZODuvavi_AllocPort", "ZODuvavi_SetPacketBuffer", "ZODuvavi_SetPayloadType",
                                        "ZODuvavi_SetAudioInfo", "ZODuvavi_SetVoiceEncodeType", "ZODuvavi_OpenVoiceSvc",
                                        "ZODuvavi_OpenSound", "ZODuvavi_SetSoundVolume", "ZODuvavi_SetMicQuietStatus",
                                        "ZODuvavi_SetMicVolume", "ZODuvavi_SetDecodeAudioMediaDataCB"}));
    EXPECT_EQ(StreamCalls(), (std::vector<std::string>{"ZOLT_RM_StartStreamEx2", "ZOLT_RM_GetPayloadType",
                                                        "ZOLT_RM_GetAudioInfo", "ZOLT_RM_GetSendSocket"}));
    EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamEx2", 0),
              "rtsp://admin:admin123@" + devsim::media::DefaultTalkUrl(1).substr(7));
    const std::string strLocalPort = StreamArg("ZOLT_RM_StartStreamEx2", 3);
    EXPECT_EQ(std::stoi(strLocalPort) % 2, 0);
    EXPECT_GE(std::stoi(strLocalPort), 20002);
    for (auto [nArg, strWant] : std::vector<std::pair<int, std::string>>{
             {1, "10"}, {2, ""}, {4, "1"}, {5, "1"}, {6, "0"}, {7, "0"}, {8, "null"}, {10, "1"}})
        EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamEx2", nArg), strWant) << "argument " << nArg;
    EXPECT_EQ(PlayerArg("ZODuvavi_SetVoiceEncodeType", 1) + PlayerArg("ZODuvavi_SetVoiceEncodeType", 2) +
                  PlayerArg("ZODuvavi_SetVoiceEncodeType", 3),
              "001");
    EXPECT_EQ(PlayerArg("ZODuvavi_OpenVoiceSvc", 1), "3");
    EXPECT_EQ(PlayerArg("ZODuvavi_OpenVoiceSvc", 2), StreamArg("ZOLT_RM_GetSendSocket", 1));
    EXPECT_EQ(PlayerArg("ZODuvavi_OpenVoiceSvc", 4), strLocalPort);
    EXPECT_EQ(PlayerArg("ZODuvavi_OpenVoiceSvc", 5), "");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetSoundVolume", 1), "255");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetMicVolume", 1), "255");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetDecodeAudioMediaDataCB", 2), "1");

    // decoded audio reaches the host's callback with the device handle and its user data
    PlayerAudioFrame frame = {7, 8000, 1};
    ZODuvaviCtl_PushDecodeAudio(talk.nPort, &frame);
    FlushLibraries();
    {
        std::lock_guard<std::mutex> lock(heard.mutex);
        EXPECT_EQ(heard.calls,
                  std::vector<std::string>{"audio " + std::to_string(reinterpret_cast<uintptr_t>(m_lpUserID)) + " 8000 1"});
    }

    // the sound and microphone controls
    int32_t nValue = -1;
    EXPECT_EQ(QUELMAR_SoundVolumeControl(m_lpUserID, 90), 1);
    EXPECT_EQ(QUELMAR_GetSoundVolume(m_lpUserID, &nValue), 1);
    EXPECT_EQ(nValue, 90);
    EXPECT_EQ(QUELMAR_MicVolumeControl(m_lpUserID, 40), 1);
    EXPECT_EQ(QUELMAR_GetMicVolume(m_lpUserID, &nValue), 1);
    EXPECT_EQ(nValue, 40);
    EXPECT_EQ(QUELMAR_SetMuteStatus(m_lpUserID, 1), 1);
    EXPECT_EQ(QUELMAR_GetMuteStatus(m_lpUserID, &nValue), 1);
    EXPECT_EQ(nValue, 1);
    ZODuvaviCtl_Reset();
    EXPECT_EQ(QUELMAR_CloseMic(m_lpUserID), 1);
    EXPECT_EQ(QUELMAR_OpenMic(m_lpUserID), 1);
    EXPECT_EQ(QUELMAR_CloseSound(m_lpUserID), 1);
    EXPECT_EQ(QUELMAR_OpenSound(m_lpUserID), 1);
    EXPECT_EQ(PlayerCalls(), (std::vector<std::string>{"ZODuvavi_SetMicQuietStatus", "ZODuvavi_SetMicQuietStatus",
                                                        "ZODuvavi_SetMicVolume", "ZODuvavi_CloseSound",
                                                        "ZODuvavi_OpenSound", "ZODuvavi_SetSoundVolume"}));
    EXPECT_EQ(PlayerArg("ZODuvavi_SetMicQuietStatus", 1, 0), "1");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetMicQuietStatus", 1, 1), "0");

    // the getters refuse null out-pointers before anything else
    for (auto fn : {QUELMAR_GetSoundVolume, QUELMAR_GetMicVolume, QUELMAR_GetMuteStatus}) {
        EXPECT_EQ(fn(m_lpUserID, nullptr), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    }
    // a player failure is 1000 plus its code
    ZODuvaviCtl_FailNext("ZODuvavi_SetSoundVolume", 17);
    EXPECT_EQ(QUELMAR_SoundVolumeControl(m_lpUserID, 3), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 17);

    // close, then every use is refused
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    ASSERT_EQ(QUELMAR_StopVoiceCom(m_lpUserID), 1);
    EXPECT_EQ(PlayerCalls(), (std::vector<std::string>{"ZODuvavi_CloseSound", "ZODuvavi_CloseVoiceSvc",
                                                        "ZODuvavi_FreePort"}));
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"ZOLT_RM_StopStream"});
    EXPECT_EQ(QUELMAR_StopVoiceCom(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
    const std::vector<std::pair<const char *, std::function<int32_t()>>> uses = {
        {"OpenMic", [&] { return QUELMAR_OpenMic(m_lpUserID); }},
        {"CloseMic", [&] { return QUELMAR_CloseMic(m_lpUserID); }},
        {"MicVolumeControl", [&] { return QUELMAR_MicVolumeControl(m_lpUserID, 1); }},
        {"GetMicVolume", [&] { return QUELMAR_GetMicVolume(m_lpUserID, &nValue); }},
        {"GetMuteStatus", [&] { return QUELMAR_GetMuteStatus(m_lpUserID, &nValue); }},
        {"SetMuteStatus", [&] { return QUELMAR_SetMuteStatus(m_lpUserID, 0); }},
        {"OpenSound", [&] { return QUELMAR_OpenSound(m_lpUserID); }},
        {"SoundVolumeControl", [&] { return QUELMAR_SoundVolumeControl(m_lpUserID, 1); }},
        {"GetSoundVolume", [&] { return QUELMAR_GetSoundVolume(m_lpUserID, &nValue); }},
        {"CloseSound", [&] { return QUELMAR_CloseSound(m_lpUserID); }},
    };
    for (const auto &use : uses) {
        EXPECT_EQ(use.second(), 0) << use.first;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_SESSION) << use.first;
    }
}

TEST_F(MediaSession, VoiceInputCarriesTheHostsBlocks)
{
    ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_OpenVoiceSvc", 1), "2");
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_OpenSound"), 1);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_SetMicQuietStatus"), 0);   // no microphone
    // the voice-input session is no voice talk
    EXPECT_EQ(QUELMAR_OpenMic(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_SESSION);

    const uint8_t block[16] = {1, 2, 3};
    const VoiceInputInfo info = {1, 2, 3};
    ASSERT_EQ(QUELMAR_InputVoiceData(m_lpUserID, block, sizeof(block), &info), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_VoiceInputData", 2), "16");
    EXPECT_EQ(PlayerArg("ZODuvavi_VoiceInputData", 3), "{1,2,3}");
    ASSERT_EQ(QUELMAR_InputVoiceData(m_lpUserID, block, 0, nullptr), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_VoiceInputData", 3), "{0,0,0}");

    const int nCalls = ZODuvaviCtl_CountCalls("ZODuvavi_VoiceInputData");
    EXPECT_EQ(QUELMAR_InputVoiceData(m_lpUserID, nullptr, 16, &info), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(QUELMAR_InputVoiceData(m_lpUserID, block, -1, &info), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_VoiceInputData"), nCalls);
    ZODuvaviCtl_FailNext("ZODuvavi_VoiceInputData", 5);
    EXPECT_EQ(QUELMAR_InputVoiceData(m_lpUserID, block, 16, &info), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 5);

    // the parse-voice callback gets its own user data and the player's value
    Heard heard;
    ASSERT_EQ(QUELMAR_SetParseVoiceDataCB(m_lpUserID, OnVoice, 1, &heard), 1);
    const SessionInfo input = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_VOICE_INPUT);
    PlayerAudioFrame frame = {99, 8000, 1};
    ZODuvaviCtl_PushParseVoice(input.nPort, &frame, -4);
    FlushLibraries();
    {
        std::lock_guard<std::mutex> lock(heard.mutex);
        EXPECT_EQ(heard.calls, std::vector<std::string>{"voice 99 -4"});
    }

    ASSERT_EQ(QUELMAR_StopInputVoiceSrv(m_lpUserID), 1);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(input.nPort), 0);
    for (int i = 0; i < 2; ++i) {
        const int32_t nResult = i == 0 ? QUELMAR_StopInputVoiceSrv(m_lpUserID)
                                       : QUELMAR_InputVoiceData(m_lpUserID, block, 16, &info);
        EXPECT_EQ(nResult, 0);
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
    }
    EXPECT_EQ(QUELMAR_SetParseVoiceDataCB(m_lpUserID, nullptr, 0, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
}

TEST_F(MediaSession, TalkChannelFollowsTheDeviceType)
{
    struct Case {
        const char *pszInfo;   // the device's DeviceType code; none: before the device information
        int nChannel;
    };
    const std::vector<Case> cases = {{nullptr, 1}, {R"({"DeviceType":0})", 0}, {R"({"DeviceType":1})", 1}};
    for (const Case &c : cases) {
        if (c.pszInfo != nullptr) {
            ASSERT_TRUE(m_dev.SetDeviceInfo(c.pszInfo));
            DeviceInfo stInfo{};
            ASSERT_EQ(QUELMAR_GetDeviceBaseInfo(m_lpUserID, &stInfo), 1);
        }
        m_dev.ClearRequests();
        ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
        EXPECT_EQ(m_dev.Count("GET", devsim::media::TalkPath(c.nChannel)), 1u) << (c.pszInfo ? c.pszInfo : "none");
        ASSERT_EQ(QUELMAR_StopInputVoiceSrv(m_lpUserID), 1);
    }
}

TEST_F(MediaSession, VoiceSessionsTakeTheirOwnLocalPorts)
{
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 1);
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 1);
    const int nFirst = REZA_DuruvoCtl_FindCall("ZOLT_RM_StartStreamEx2", 0);
    const int nSecond = REZA_DuruvoCtl_FindCall("ZOLT_RM_StartStreamEx2", nFirst + 1);
    ASSERT_GE(nSecond, 0);
    EXPECT_NE(std::string(REZA_DuruvoCtl_CallArg(nFirst, 3)), std::string(REZA_DuruvoCtl_CallArg(nSecond, 3)));
    ASSERT_EQ(QUELMAR_StopVoiceCom(m_lpUserID), 1);
    ASSERT_EQ(QUELMAR_StopVoiceCom(m_lpUserID), 1);

    // three candidates taken by others: 316, and the player port is freed again
    ns_Marobi::setLocalPortCounterForTest(30000);
    int fds[3];
    for (int i = 0; i < 3; ++i) {
        fds[i] = plat::UdpBindExclusive(static_cast<uint16_t>(30002 + 2 * i));
        ASSERT_GE(fds[i], 0);
    }
    ZODuvaviCtl_Reset();
    EXPECT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_LOCAL_PORT);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_FreePort"), 1);
    for (int fd : fds)
        plat::CloseSocket(fd);
    // the next candidate is free again
    ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
    EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamEx2", 3), "30008");
    ASSERT_EQ(QUELMAR_StopInputVoiceSrv(m_lpUserID), 1);
}

TEST(MediaLocalPort, CounterIsEvenAndWrapsBelow40000)
{
    ns_Marobi::setLocalPortCounterForTest(20000);
    EXPECT_EQ(ns_Marobi::getNextLocalPort(), 20002);
    EXPECT_EQ(ns_Marobi::getNextLocalPort(), 20004);
    ns_Marobi::setLocalPortCounterForTest(20000);
    uint16_t usLast = 0;
    for (int i = 0; i < 9999; ++i)
        usLast = ns_Marobi::getNextLocalPort();
    EXPECT_EQ(usLast, 39998);
    EXPECT_EQ(ns_Marobi::getNextLocalPort(), 20000);
    EXPECT_EQ(ns_Marobi::getNextLocalPort(), 20002);
}

TEST_F(MediaSession, VoiceStartFailuresLeaveNothingOpen)
{
    using devsim::media::UrlAnswer;
    struct Case {
        const char *pszName;
        std::function<void()> fnFail;
        int32_t nCode;
    };
    const std::vector<Case> cases = {
        {"refusal", [&] { devsim::media::SetTalkAnswer(m_dev, UrlAnswer::Refusal(11001)); }, 11001},
        {"no URL", [&] { devsim::media::SetTalkAnswer(m_dev, UrlAnswer::NoUrl()); }, QUELMAR_ERR_MEDIA_NO_URL},
        {"numeric URL", [&] { devsim::media::SetTalkAnswer(m_dev, UrlAnswer::NumericUrl(7)); },
         QUELMAR_ERR_MEDIA_NO_URL},
        {"no port", [] { ZODuvaviCtl_FailNext("ZODuvavi_AllocPort", 2); }, QUELMAR_ERR_PLAYER_BASE + 2},
        {"packet buffer", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetPacketBuffer", 3); }, QUELMAR_ERR_PLAYER_BASE + 3},
        {"stream start", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_StartStreamEx2", 313); },
         QUELMAR_ERR_MEDIA_STREAM_START},
        {"payload types", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_GetPayloadType", 1); }, QUELMAR_ERR_GENERAL},
        {"audio info", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetAudioInfo", 1); }, QUELMAR_ERR_GENERAL},
        {"send socket", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_GetSendSocket", 4); }, QUELMAR_ERR_MEDIA_STREAM_START},
        {"encoder", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetVoiceEncodeType", 6); }, QUELMAR_ERR_PLAYER_BASE + 6},
        {"voice service", [] { ZODuvaviCtl_FailNext("ZODuvavi_OpenVoiceSvc", 7); }, QUELMAR_ERR_PLAYER_BASE + 7},
        {"sound", [] { ZODuvaviCtl_FailNext("ZODuvavi_OpenSound", 8); }, QUELMAR_ERR_PLAYER_BASE + 8},
        {"microphone", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetMicVolume", 9); }, QUELMAR_ERR_PLAYER_BASE + 9},
    };
    for (const Case &c : cases) {
        devsim::media::SetTalkAnswer(m_dev, UrlAnswer::Url(""));
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        c.fnFail();
        EXPECT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 0) << c.pszName;
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode) << c.pszName;
        EXPECT_EQ(MediaCount(), 0u) << c.pszName;
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0) << c.pszName;
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0) << c.pszName;
    }
}
