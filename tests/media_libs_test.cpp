// Tests of our stand-ins for the media libraries: what the library's media code will lean on
// (results, numbers handed out, queued failures, the call log, callbacks, releases, files).
#include "REZA_Duruvo_control.h"
#include "VEZeru_control.h"
#include "ZODuvavi_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "test_sys.h"

namespace {

using Clock = std::chrono::steady_clock;

// One library's call log read back whole.
struct Call {
    std::string name;
    std::vector<std::string> args;
    int32_t result;
    uint64_t stamp;
};

struct LogApi {
    int32_t (*count)();
    const char *(*name)(int32_t);
    int32_t (*argCount)(int32_t);
    const char *(*arg)(int32_t, int32_t);
    int32_t (*result)(int32_t);
    uint64_t (*stamp)(int32_t);
};

const LogApi kPlayerLog = {ZODuvaviCtl_CallCount, ZODuvaviCtl_CallName,   ZODuvaviCtl_CallArgCount,
                           ZODuvaviCtl_CallArg,   ZODuvaviCtl_CallResult, ZODuvaviCtl_CallStamp};
const LogApi kRmLog = {REZA_DuruvoCtl_CallCount, REZA_DuruvoCtl_CallName,   REZA_DuruvoCtl_CallArgCount,
                       REZA_DuruvoCtl_CallArg,   REZA_DuruvoCtl_CallResult, REZA_DuruvoCtl_CallStamp};
const LogApi kRtmpLog = {VEZeruCtl_CallCount, VEZeruCtl_CallName,   VEZeruCtl_CallArgCount,
                         VEZeruCtl_CallArg,   VEZeruCtl_CallResult, VEZeruCtl_CallStamp};

std::vector<Call> Calls(const LogApi &api)
{
    std::vector<Call> out;
    for (int32_t i = 0; i < api.count(); ++i) {
        Call c{api.name(i), {}, api.result(i), api.stamp(i)};
        for (int32_t a = 0; a < api.argCount(i); ++a)
            c.args.push_back(api.arg(i, a));
        out.push_back(c);
    }
    return out;
}

// The last call of that name, or an empty record.
Call Last(const LogApi &api, const std::string &strName)
{
    Call found{"", {}, 0, 0};
    for (const Call &c : Calls(api))
        if (c.name == strName)
            found = c;
    return found;
}

bool WaitUntil(const std::function<bool()> &done, int nMs = 3000)
{
    auto until = Clock::now() + std::chrono::milliseconds(nMs);
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string &strPath)
{
    return std::ifstream(strPath).good();
}

// Everything the test's callbacks saw, with the thread they ran on.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> events;
    std::set<std::thread::id> threads;

    void Add(const std::string &str)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(str);
        threads.insert(std::this_thread::get_id());
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};

Seen *g_pSeen = nullptr;

std::string UserText(void *pUser)
{
    return pUser ? static_cast<const char *>(pUser) : "null";
}

void OnSource(int32_t nPort, const uint8_t *pData, uint32_t dwLen, uint32_t dwType, void *pUser)
{
    g_pSeen->Add("source " + std::to_string(nPort) + " " + std::string(reinterpret_cast<const char *>(pData), dwLen) +
                 " " + std::to_string(dwType) + " " + UserText(pUser));
}
void OnParseVideo(int32_t nPort, const PlayerParseVideoFrame *p, void *pUser)
{
    g_pSeen->Add("parse " + std::to_string(nPort) + " " + std::to_string(p->nFrameType) + " " +
                 std::to_string(p->u64FrameNo) + " " + UserText(pUser));
}
void OnDecodeVideo(int32_t nPort, const PlayerDecodeVideoFrame *p, void *pUser)
{
    g_pSeen->Add("decode " + std::to_string(nPort) + " " + std::to_string(p->nWidth) + "x" +
                 std::to_string(p->nHeight) + " " + std::to_string(p->u64FrameNo) + " " + UserText(pUser));
}
void OnDraw(int32_t nPort, void *hDC, void *pUser)
{
    g_pSeen->Add("draw " + std::to_string(nPort) + " " + std::to_string(reinterpret_cast<uintptr_t>(hDC)) + " " +
                 UserText(pUser));
}
void OnDecodeAudio(int32_t nPort, const PlayerAudioFrame *p, void *pUser)
{
    g_pSeen->Add("audio " + std::to_string(nPort) + " " + std::to_string(p->nSampleRate) + " " + UserText(pUser));
}
void OnParseVoice(int32_t nPort, const PlayerAudioFrame *p, void *pUser, int32_t nValue)
{
    g_pSeen->Add("voice " + std::to_string(nPort) + " " + std::to_string(p->u64TimeStamp) + " " + UserText(pUser) +
                 " " + std::to_string(nValue));
}
void OnRunMsg(int32_t nPort, const PlayerRunMsg *p)
{
    g_pSeen->Add("runmsg " + std::to_string(nPort) + " " + std::to_string(p->nPort) + " " +
                 std::to_string(p->nErrorType) + " " + std::to_string(p->nReserved));
}
void OnGlobalRunMsg(int32_t nPort, const PlayerRunMsg *p)
{
    g_pSeen->Add("global runmsg " + std::to_string(nPort) + " " + std::to_string(p->nErrorType));
}
void OnPlayerLog(int32_t nLevel, int32_t nModule, int32_t nReserved, const char *pszFile, int32_t nLine,
                 const char *pszText)
{
    g_pSeen->Add("log " + std::to_string(nLevel) + " " + std::to_string(nModule) + " " + std::to_string(nReserved) +
                 " " + pszFile + ":" + std::to_string(nLine) + " " + pszText);
}

void OnRmError(int32_t nSessionNo, int32_t nType)
{
    g_pSeen->Add("rm error " + std::to_string(nSessionNo) + " " + std::to_string(nType));
}
void OnRmVideo(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen)
{
    g_pSeen->Add("rm video " + std::to_string(nSessionNo) + " " +
                 std::string(reinterpret_cast<const char *>(pData), dwLen));
}
void OnRmAudio(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen)
{
    g_pSeen->Add("rm audio " + std::to_string(nSessionNo) + " " +
                 std::string(reinterpret_cast<const char *>(pData), dwLen));
}
void OnRmStream(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen)
{
    g_pSeen->Add("rm stream " + std::to_string(nSessionNo) + " " +
                 std::string(reinterpret_cast<const char *>(pData), dwLen));
}
void OnRmLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszFormat, va_list args)
{
    char sz[128];
    std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    g_pSeen->Add("rm log " + std::to_string(nLevel) + " " + pszFile + ":" + std::to_string(nLine) + " " + sz);
}
void OnRtmpError(int32_t nSessionNo, int32_t nType)
{
    g_pSeen->Add("rtmp error " + std::to_string(nSessionNo) + " " + std::to_string(nType));
}
void OnRtmpData(int32_t nSessionNo, const uint8_t *, uint32_t dwLen)
{
    g_pSeen->Add("rtmp data " + std::to_string(nSessionNo) + " " + std::to_string(dwLen));
}
void OnRtmpLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszText)
{
    g_pSeen->Add("rtmp log " + std::to_string(nLevel) + " " + pszFile + ":" + std::to_string(nLine) + " " + pszText);
}

const uint8_t *Bytes(const char *psz)
{
    return reinterpret_cast<const uint8_t *>(psz);
}

char g_szUserA[] = "A";
char g_szUserB[] = "B";

// Each test starts from empty logs, with the test's callbacks set up the way the library
// sets up its own, and frees the ports and streams it opened.
class MediaLibsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pSeen = &seen;
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        VEZeruCtl_Reset();
        ASSERT_EQ(ZOLT_RM_Init(128, OnRmError, OnRmVideo, OnRmAudio, OnRmLog), 0);
        ASSERT_EQ(VEZeru_Init(128, OnRtmpError, OnRtmpData, OnRtmpLog), 0);
        ASSERT_EQ(ZODuvavi_SetWriteLogCB(OnPlayerLog), 1);
        ASSERT_EQ(ZODuvavi_SetPlayerRunMsgCB(OnGlobalRunMsg), 1);
        nBasePorts = ZODuvaviCtl_OpenPortCount();
        nBaseStreams = REZA_DuruvoCtl_OpenStreamCount();
    }
    void TearDown() override
    {
        for (int32_t n : ports)
            if (ZODuvaviCtl_IsPortOpen(n))
                ZODuvavi_FreePort(n);
        for (int32_t n : sessions)
            if (REZA_DuruvoCtl_IsStreamOpen(n))
                ZOLT_RM_StopStream(n);
        ZODuvaviCtl_Flush();
        REZA_DuruvoCtl_Flush();
        VEZeruCtl_Flush();
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), nBasePorts);
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), nBaseStreams);
        g_pSeen = nullptr;
    }

    int32_t Port()
    {
        int32_t nPort = 0;
        EXPECT_EQ(ZODuvavi_AllocPort(&nPort), 1);
        ports.push_back(nPort);
        return nPort;
    }
    int32_t LiveStream(const char *pszUrl = "rtsp://127.0.0.1:554/live", ZOLT_RM_DataCB pfData = nullptr)
    {
        int32_t nSpare = 0, nSession = 0;
        uint8_t byInfo[ZOLT_RM_STREAM_INFO_SIZE];
        EXPECT_EQ(ZOLT_RM_GetSpareSessionNo(&nSpare), 0);
        EXPECT_EQ(ZOLT_RM_StartStreamV2(nSpare, pszUrl, 0, "", 0, 0, 1, 9, 0, 0, nullptr, pfData, 1, &nSession,
                                        byInfo),
                  0);
        EXPECT_EQ(nSession, nSpare);
        sessions.push_back(nSession);
        return nSession;
    }
    int32_t TalkStream(uint16_t wLocalPort, ZOLT_RM_DataCB pfData = nullptr)
    {
        int32_t nSession = 0;
        uint8_t byInfo[ZOLT_RM_STREAM_INFO_SIZE];
        EXPECT_EQ(ZOLT_RM_StartStreamEx2("rtsp://127.0.0.1:554/talk", 10, "", wLocalPort, 1, 1.0f, 0, 0, nullptr,
                                         pfData, 1, &nSession, byInfo),
                  0);
        sessions.push_back(nSession);
        return nSession;
    }

    Seen seen;
    std::vector<int32_t> ports;
    std::vector<int32_t> sessions;
    int32_t nBasePorts = 0;
    int32_t nBaseStreams = 0;
};

// ---- Defaults ----

TEST_F(MediaLibsTest, EveryPlayerCallOnAnOpenPortSucceeds)
{
    const int32_t nPort = Port();
    int32_t nA = -1, nB = -1;
    PlayerPayloadType types[2] = {{96, 1, 0, 90000}, {97, 0, 2, 8000}};
    PlayerAudioInfo audio = {1, 2, 3, 0};
    PlayerVoiceInfo voice = {0, 0, 0};
    const uint8_t byData[4] = {1, 2, 3, 4};
    const struct {
        const char *name;
        std::function<int32_t()> call;
    } kCases[] = {
        {"SetMaxDecChlNum", [] { return ZODuvavi_SetMaxDecChlNum(128); }},
        {"Init", [] { return ZODuvavi_Init(); }},
        {"SetRunMsgCB", [&] { return ZODuvavi_SetRunMsgCB(nPort, OnRunMsg); }},
        {"SetPacketBuffer", [&] { return ZODuvavi_SetPacketBuffer(nPort, 2000, 0); }},
        {"StartPlay", [&] { return ZODuvavi_StartPlay(nPort, &nA); }},
        {"OpenInputStream", [&] { return ZODuvavi_OpenInputStream(nPort, 0, 0, 0); }},
        {"InputMediaData", [&] { return ZODuvavi_InputMediaData(nPort, byData, 4); }},
        {"SetPayloadType", [&] { return ZODuvavi_SetPayloadType(nPort, 2, types); }},
        {"SetAudioInfo", [&] { return ZODuvavi_SetAudioInfo(nPort, &audio); }},
        {"SetPictureFluency", [&] { return ZODuvavi_SetPictureFluency(nPort, 0); }},
        {"GetPictureSize", [&] { return ZODuvavi_GetPictureSize(nPort, &nA, &nB); }},
        {"StopRecord without a recording", [&] { return ZODuvavi_StopRecord(nPort); }},
        {"OpenSound", [&] { return ZODuvavi_OpenSound(nPort); }},
        {"SetSoundVolume", [&] { return ZODuvavi_SetSoundVolume(nPort, 255); }},
        {"SetSoundQuietStatus", [&] { return ZODuvavi_SetSoundQuietStatus(nPort, 1); }},
        {"SetMicQuietStatus", [&] { return ZODuvavi_SetMicQuietStatus(nPort, 0); }},
        {"SetMicVolume", [&] { return ZODuvavi_SetMicVolume(nPort, 200); }},
        {"SetVoiceEncodeType", [&] { return ZODuvavi_SetVoiceEncodeType(nPort, 0, 0, 1); }},
        {"OpenVoiceSvc", [&] { return ZODuvavi_OpenVoiceSvc(nPort, 3, 10001, 0, 20002, "", 0, 1); }},
        {"VoiceInputData", [&] { return ZODuvavi_VoiceInputData(nPort, byData, 4, &voice); }},
        {"SetSourceMediaDataCB", [&] { return ZODuvavi_SetSourceMediaDataCB(nPort, OnSource, 1, nullptr); }},
        {"SetParseVideoDataCB", [&] { return ZODuvavi_SetParseVideoDataCB(nPort, OnParseVideo, 1, nullptr); }},
        {"SetDecodeVideoMediaDataCB",
         [&] { return ZODuvavi_SetDecodeVideoMediaDataCB(nPort, OnDecodeVideo, 1, nullptr); }},
        {"SetDrawMediaDataCB", [&] { return ZODuvavi_SetDrawMediaDataCB(nPort, OnDraw, nullptr); }},
        {"SetDecodeAudioMediaDataCB",
         [&] { return ZODuvavi_SetDecodeAudioMediaDataCB(nPort, OnDecodeAudio, 1, nullptr); }},
        {"SetParseVoiceDataCB", [&] { return ZODuvavi_SetParseVoiceDataCB(nPort, OnParseVoice, 1, nullptr); }},
        {"CloseVoiceSvc", [&] { return ZODuvavi_CloseVoiceSvc(nPort); }},
        {"CloseSound", [&] { return ZODuvavi_CloseSound(nPort); }},
        {"CloseInputStream", [&] { return ZODuvavi_CloseInputStream(nPort); }},
        {"StopPlay", [&] { return ZODuvavi_StopPlay(nPort, &nA); }},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(c.call(), 1) << c.name;
    EXPECT_EQ(nA, 1920);
    EXPECT_EQ(nB, 1080);
    EXPECT_EQ(ZODuvavi_FreePort(nPort), 1);
}

TEST_F(MediaLibsTest, PlayerKeepsWhatWasSetAndRefusesWhatIsNotOpen)
{
    const int32_t nPort = Port();
    int32_t nValue = -1;
    ASSERT_EQ(ZODuvavi_SetSoundVolume(nPort, 77), 1);
    ASSERT_EQ(ZODuvavi_GetSoundVolume(nPort, &nValue), 1);
    EXPECT_EQ(nValue, 77);
    ASSERT_EQ(ZODuvavi_SetMicVolume(nPort, 55), 1);
    ASSERT_EQ(ZODuvavi_GetMicVolume(nPort, &nValue), 1);
    EXPECT_EQ(nValue, 55);
    ASSERT_EQ(ZODuvavi_SetSoundQuietStatus(nPort, 1), 1);
    ASSERT_EQ(ZODuvavi_GetSoundQuietStatus(nPort, &nValue), 1);
    EXPECT_EQ(nValue, 1);
    ZODuvaviCtl_SetPictureSize(640, 360);
    int32_t nWidth = 0, nHeight = 0;
    ASSERT_EQ(ZODuvavi_GetPictureSize(nPort, &nWidth, &nHeight), 1);
    EXPECT_EQ(nWidth, 640);
    EXPECT_EQ(nHeight, 360);

    // What a real player would refuse, the stand-in refuses too, so that faults show.
    const uint8_t byData[1] = {0};
    PlayerVoiceInfo voice = {0, 0, 0};
    const struct {
        const char *name;
        std::function<int32_t()> call;
        int32_t error;
    } kRefusals[] = {
        {"null out-pointer", [&] { return ZODuvavi_GetSoundVolume(nPort, nullptr); }, ZODUVAVI_CTL_ERR_BAD_ARG},
        {"null height", [&] { return ZODuvavi_GetPictureSize(nPort, &nWidth, nullptr); }, ZODUVAVI_CTL_ERR_BAD_ARG},
        {"voice data before the service", [&] { return ZODuvavi_VoiceInputData(nPort, byData, 1, &voice); },
         ZODUVAVI_CTL_ERR_STATE},
        {"closing a service never opened", [&] { return ZODuvavi_CloseVoiceSvc(nPort); }, ZODUVAVI_CTL_ERR_STATE},
        {"empty record name", [&] { return ZODuvavi_StartRecord(nPort, "", 0, 0); }, ZODUVAVI_CTL_ERR_BAD_ARG},
        {"null snapshot name", [&] { return ZODuvavi_SnatchOnce(nPort, nullptr, 0, 0); }, ZODUVAVI_CTL_ERR_BAD_ARG},
        {"port never allocated", [] { return ZODuvavi_OpenSound(0); }, ZODUVAVI_CTL_ERR_BAD_PORT},
    };
    for (const auto &c : kRefusals) {
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(ZODuvavi_GetLastError(), c.error) << c.name;
    }
    ASSERT_EQ(ZODuvavi_OpenVoiceSvc(nPort, 2, 10001, 0, 20002, "", 0, 1), 1);
    EXPECT_EQ(ZODuvavi_VoiceInputData(nPort, nullptr, 1, &voice), 0);
    EXPECT_EQ(ZODuvavi_VoiceInputData(nPort, byData, -1, &voice), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), ZODUVAVI_CTL_ERR_BAD_ARG);

    ASSERT_EQ(ZODuvavi_FreePort(nPort), 1);
    EXPECT_EQ(ZODuvavi_FreePort(nPort), 0) << "a port freed twice";
    EXPECT_EQ(ZODuvavi_GetLastError(), ZODUVAVI_CTL_ERR_BAD_PORT);
    EXPECT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnSource, 1, nullptr), 0);
}

TEST_F(MediaLibsTest, PortsAndSessionNumbersAreDistinctAndNeverZero)
{
    std::set<int32_t> portSet, sessionSet;
    for (int i = 0; i < 5; ++i) {
        int32_t nPort = Port();
        EXPECT_NE(nPort, 0);
        portSet.insert(nPort);
        ASSERT_EQ(ZODuvavi_FreePort(nPort), 1);  // a freed port is not handed out again
        sessionSet.insert(LiveStream());
        sessionSet.insert(TalkStream(uint16_t(20002 + 2 * i)));
        ASSERT_EQ(ZOLT_RM_StopStream(sessions.back()), 0);
    }
    EXPECT_EQ(portSet.size(), 5u);
    EXPECT_EQ(sessionSet.size(), 10u);
    EXPECT_EQ(sessionSet.count(0), 0u);
    EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), nBaseStreams + 5);
}

TEST_F(MediaLibsTest, StreamLibraryHandsOverItsSessionData)
{
    const int32_t nSession = LiveStream();
    int32_t nCount = 2;
    StreamPayloadType types[2] = {};
    ASSERT_EQ(ZOLT_RM_GetPayloadType(nSession, &nCount, types), 0);
    ASSERT_EQ(nCount, 2);
    EXPECT_EQ(types[0].byPayloadType, 96);
    EXPECT_EQ(types[1].nCodec, 4);
    StreamAudioInfo audio = {9, 9, 9, 9};
    ASSERT_EQ(ZOLT_RM_GetAudioInfo(nSession, &audio), 0);
    EXPECT_EQ(audio.byReserved, 0);
    intptr_t hSocket = 0;
    ASSERT_EQ(ZOLT_RM_GetSendSocket(nSession, &hSocket), 0);
    EXPECT_NE(hSocket, 0);

    // A device with more types than the caller has room for: the count says so, but no
    // more than the room is written.
    StreamPayloadType three[3] = {{96, 1, 1}, {97, 7, 2}, {98, 9, 3}};
    REZA_DuruvoCtl_SetPayloadTypes(3, three);
    StreamPayloadType room[3] = {};
    nCount = 2;
    ASSERT_EQ(ZOLT_RM_GetPayloadType(nSession, &nCount, room), 0);
    EXPECT_EQ(nCount, 3);
    EXPECT_EQ(room[1].nCodec, 7);
    EXPECT_EQ(room[2].nCodec, 0);

    // The live start needs a number the library handed out and has not started yet.
    int32_t nOut = -5;
    EXPECT_EQ(ZOLT_RM_StartStreamV2(nSession, "rtsp://x", 0, "", 0, 0, 1, 9, 0, 0, nullptr, nullptr, 1, &nOut,
                                    nullptr),
              REZA_DURUVO_CTL_ERR_BAD_SESSION);
    EXPECT_EQ(nOut, -5);
    ASSERT_EQ(ZOLT_RM_StopStream(nSession), 0);
    EXPECT_EQ(ZOLT_RM_StopStream(nSession), REZA_DURUVO_CTL_ERR_BAD_SESSION);
    EXPECT_EQ(ZOLT_RM_GetAudioInfo(nSession, &audio), REZA_DURUVO_CTL_ERR_BAD_SESSION);
}

// ---- Queued failures ----

TEST_F(MediaLibsTest, FailNextFailsOnceWithTheCodeAndNoEffect)
{
    ZODuvaviCtl_FailNext("ZODuvavi_AllocPort", 17);
    int32_t nPort = -1;
    EXPECT_EQ(ZODuvavi_AllocPort(&nPort), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), 17);
    EXPECT_EQ(nPort, -1);
    EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), nBasePorts);

    nPort = Port();
    ZODuvaviCtl_FailNext("ZODuvavi_FreePort", 5);
    ZODuvaviCtl_FailNext("ZODuvavi_FreePort", 6);
    EXPECT_EQ(ZODuvavi_FreePort(nPort), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), 5);
    EXPECT_EQ(ZODuvavi_FreePort(nPort), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), 6);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(nPort), 1);
    EXPECT_EQ(ZODuvavi_FreePort(nPort), 1) << "only the queued calls fail";
    EXPECT_EQ(ZODuvavi_GetLastError(), 6) << "a success leaves the last error";

    // The last error belongs to the thread whose call failed.
    int32_t nOther = -1;
    std::thread([&] { nOther = ZODuvavi_GetLastError(); }).join();
    EXPECT_EQ(nOther, 0);

    const struct {
        const char *function;
        int32_t code;
        int32_t result;
    } kStream[] = {{"ZOLT_RM_StartStreamEx2", 313, 313}, {"ZOLT_RM_StartStreamEx2", 0, -1}};
    for (const auto &c : kStream) {
        REZA_DuruvoCtl_FailNext(c.function, c.code);
        int32_t nSession = 0;
        EXPECT_EQ(ZOLT_RM_StartStreamEx2("rtsp://x", 10, "", 20002, 1, 1.0f, 0, 0, nullptr, nullptr, 1, &nSession,
                                         nullptr),
                  c.result);
        EXPECT_EQ(nSession, 0);
    }
    EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), nBaseStreams);
    VEZeruCtl_FailNext("VEZeru_Init", 3);
    EXPECT_EQ(VEZeru_Init(128, OnRtmpError, OnRtmpData, OnRtmpLog), 3);

    ZODuvaviCtl_FailNext("ZODuvavi_OpenSound", 1);
    ZODuvaviCtl_Reset();
    nPort = Port();
    EXPECT_EQ(ZODuvavi_OpenSound(nPort), 1) << "a reset forgets queued failures";
}

// ---- Queued delays ----

// A delayed call is under way and has done nothing until its delay ends; then it acts, a
// failure queued behind the delay included. Each library holds its own delays.
TEST_F(MediaLibsTest, DelayNextHoldsTheCallUntilItsDelayEnds)
{
    int32_t nTalk = 0;
    int32_t nPort = 0;
    const struct {
        const char *function;
        void (*delay)(const char *, int32_t);
        int32_t (*waitDelayed)(int32_t);
        void (*end)(void);
        std::function<int32_t()> call;
        std::function<int32_t()> done;  // what the call's effect shows
    } kCases[] = {
        {"ZOLT_RM_StartStreamEx2", REZA_DuruvoCtl_DelayNext, REZA_DuruvoCtl_WaitDelayed, REZA_DuruvoCtl_EndDelays,
         [&] {
             return ZOLT_RM_StartStreamEx2("rtsp://x", 10, "", 20002, 1, 1.0f, 0, 0, nullptr, nullptr, 1, &nTalk,
                                           nullptr);
         },
         [] { return REZA_DuruvoCtl_OpenStreamCount(); }},
        {"ZODuvavi_AllocPort", ZODuvaviCtl_DelayNext, ZODuvaviCtl_WaitDelayed, ZODuvaviCtl_EndDelays,
         [&] { return ZODuvavi_AllocPort(&nPort); }, [] { return ZODuvaviCtl_OpenPortCount(); }},
        {"VEZeru_Init", VEZeruCtl_DelayNext, VEZeruCtl_WaitDelayed, VEZeruCtl_EndDelays,
         [] { return VEZeru_Init(128, OnRtmpError, OnRtmpData, OnRtmpLog); },
         [] { return VEZeruCtl_CountCalls("VEZeru_Init"); }},
    };
    for (const auto &c : kCases) {
        EXPECT_EQ(c.waitDelayed(0), 0) << c.function;
        c.delay(c.function, 60000);
        const int32_t nBefore = c.done();
        int32_t nResult = -100;
        std::thread caller([&] { nResult = c.call(); });
        EXPECT_EQ(c.waitDelayed(60000), 1) << c.function;
        EXPECT_EQ(c.done(), nBefore) << c.function << ": nothing done while delayed";
        c.end();
        caller.join();
        EXPECT_NE(c.done(), nBefore) << c.function;
        EXPECT_EQ(c.waitDelayed(0), 0) << c.function;
    }
    sessions.push_back(nTalk);
    ports.push_back(nPort);

    // a delay of its own length ends by itself; the failure behind it is the call's result
    REZA_DuruvoCtl_DelayNext("ZOLT_RM_GetSpareSessionNo", 1);
    REZA_DuruvoCtl_FailNext("ZOLT_RM_GetSpareSessionNo", 318);
    int32_t nSpare = 0;
    EXPECT_EQ(ZOLT_RM_GetSpareSessionNo(&nSpare), 318);

    // a reset ends a delay under way and forgets the queued ones
    ZODuvaviCtl_DelayNext("ZODuvavi_OpenSound", 60000);
    ZODuvaviCtl_DelayNext("ZODuvavi_OpenSound", 60000);
    const int32_t nSoundPort = Port();
    int32_t nOpened = -1;
    std::thread opener([&] { nOpened = ZODuvavi_OpenSound(nSoundPort); });
    ASSERT_EQ(ZODuvaviCtl_WaitDelayed(60000), 1);
    ZODuvaviCtl_Reset();
    opener.join();
    EXPECT_EQ(nOpened, 1);
    EXPECT_EQ(ZODuvaviCtl_WaitDelayed(0), 0);
    EXPECT_EQ(ZODuvavi_CloseSound(nSoundPort), 1);
    std::thread again([&] { EXPECT_EQ(ZODuvavi_OpenSound(nSoundPort), 1); });
    EXPECT_EQ(ZODuvaviCtl_WaitDelayed(200), 0) << "the second delay was forgotten";
    ZODuvaviCtl_EndDelays();
    again.join();
}

// ---- Call log ----

TEST_F(MediaLibsTest, CallLogHoldsEveryCallWithItsArguments)
{
    const char kUrl[] = "rtsp://ad%40min:p%3Ass%2Fw@127.0.0.1:554/Channels/1?a=b&c=%25";
    const int32_t nSession = LiveStream(kUrl);
    Call start = Last(kRmLog, "ZOLT_RM_StartStreamV2");
    ASSERT_EQ(start.args.size(), 15u);
    EXPECT_EQ(start.args[0], std::to_string(nSession));
    EXPECT_EQ(start.args[1], kUrl);
    EXPECT_EQ(start.args[3], "");
    EXPECT_EQ(start.args[7], "9");
    EXPECT_EQ(start.args[10], "null");
    EXPECT_EQ(start.args[11], "null");
    EXPECT_EQ(start.args[13], std::to_string(nSession)) << "an out-pointer shows the value written";
    EXPECT_EQ(start.result, 0);

    const int32_t nTalk = TalkStream(20004);
    Call talk = Last(kRmLog, "ZOLT_RM_StartStreamEx2");
    ASSERT_EQ(talk.args.size(), 13u);
    EXPECT_EQ(talk.args[3], "20004");
    EXPECT_EQ(talk.args[5], "1");
    EXPECT_EQ(talk.args[11], std::to_string(nTalk));

    const int32_t nPort = Port();
    PlayerPayloadType types[2] = {{96, 1, 0, 90000}, {8, 0, 2, 8000}};
    ASSERT_EQ(ZODuvavi_SetPayloadType(nPort, 2, types), 1);
    ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, nullptr, 1, nullptr), 1);
    ASSERT_EQ(ZODuvavi_StartRecord(nPort, "/nonexistent-dir/x.mp4", 2, 0), 0);
    EXPECT_EQ(Last(kPlayerLog, "ZODuvavi_SetPayloadType").args,
              (std::vector<std::string>{std::to_string(nPort), "2", "{96,1,0,90000};{8,0,2,8000}"}));
    EXPECT_EQ(Last(kPlayerLog, "ZODuvavi_SetSourceMediaDataCB").args,
              (std::vector<std::string>{std::to_string(nPort), "null", "1", "null"}));
    Call record = Last(kPlayerLog, "ZODuvavi_StartRecord");
    EXPECT_EQ(record.args[1], "/nonexistent-dir/x.mp4");
    EXPECT_EQ(record.result, 0) << "failed calls are logged too";
    EXPECT_EQ(Last(kPlayerLog, "ZODuvavi_AllocPort").args, (std::vector<std::string>{std::to_string(nPort)}));

    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_SetPayloadType"), 1);
    EXPECT_EQ(ZODuvaviCtl_FindCall("ZODuvavi_SetPayloadType", 0) + 1,
              ZODuvaviCtl_FindCall("ZODuvavi_SetSourceMediaDataCB", 0));
    EXPECT_EQ(ZODuvaviCtl_FindCall("ZODuvavi_SetPayloadType", ZODuvaviCtl_CallCount()), -1);
    EXPECT_EQ(ZODuvaviCtl_CallName(ZODuvaviCtl_CallCount()), nullptr);
    EXPECT_EQ(ZODuvaviCtl_CallArg(0, 99), nullptr);

    // Stamps give the order across the three libraries.
    ASSERT_EQ(ZOLT_RM_StopStream(nSession), 0);
    ASSERT_EQ(ZODuvavi_FreePort(nPort), 1);
    EXPECT_LT(Last(kRmLog, "ZOLT_RM_StopStream").stamp, Last(kPlayerLog, "ZODuvavi_FreePort").stamp);
    EXPECT_LT(Last(kPlayerLog, "ZODuvavi_StartRecord").stamp, Last(kRmLog, "ZOLT_RM_StopStream").stamp);
    EXPECT_EQ(Calls(kRtmpLog).size(), 1u);  // the set-up of this test

    ZODuvaviCtl_Reset();
    EXPECT_EQ(ZODuvaviCtl_CallCount(), 0);
}

// ---- Callbacks ----

TEST_F(MediaLibsTest, PlayerCallbacksRunOnTheStandInsThreadWithTheirUserData)
{
    const int32_t nPort = Port();
    ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnSource, 1, g_szUserA), 1);
    ASSERT_EQ(ZODuvavi_SetParseVideoDataCB(nPort, OnParseVideo, 1, g_szUserB), 1);
    ASSERT_EQ(ZODuvavi_SetDecodeVideoMediaDataCB(nPort, OnDecodeVideo, 1, g_szUserA), 1);
    ASSERT_EQ(ZODuvavi_SetDrawMediaDataCB(nPort, OnDraw, g_szUserB), 1);
    ASSERT_EQ(ZODuvavi_SetDecodeAudioMediaDataCB(nPort, OnDecodeAudio, 1, g_szUserA), 1);
    ASSERT_EQ(ZODuvavi_SetParseVoiceDataCB(nPort, OnParseVoice, 1, g_szUserB), 1);

    PlayerParseVideoFrame parse = {};
    parse.nFrameType = 2;
    parse.u64FrameNo = 7;
    PlayerDecodeVideoFrame decode = {};
    decode.nWidth = 352;
    decode.nHeight = 288;
    decode.u64FrameNo = 8;
    PlayerAudioFrame audio = {123, 8000, 1};
    ASSERT_EQ(ZODuvavi_InputMediaData(nPort, Bytes("abc"), 3), 1);
    ASSERT_EQ(ZODuvaviCtl_PushSourceData(nPort, Bytes("xy"), 2, 5), 0);
    ASSERT_EQ(ZODuvaviCtl_PushParseVideo(nPort, &parse), 0);
    ASSERT_EQ(ZODuvaviCtl_PushDecodeVideo(nPort, &decode), 0);
    ASSERT_EQ(ZODuvaviCtl_PushDraw(nPort, reinterpret_cast<void *>(uintptr_t(42))), 0);
    ASSERT_EQ(ZODuvaviCtl_PushDecodeAudio(nPort, &audio), 0);
    ASSERT_EQ(ZODuvaviCtl_PushParseVoice(nPort, &audio, -3), 0);
    ASSERT_EQ(ZODuvaviCtl_FireRunMsg(nPort, 5, 9), 0);
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);  // a delivery finds the registration of when it runs
    ASSERT_EQ(ZODuvavi_SetRunMsgCB(nPort, OnRunMsg), 1);
    ASSERT_EQ(ZODuvaviCtl_FireRunMsg(nPort, 6, 0), 0);
    ASSERT_EQ(ZODuvaviCtl_FireRunMsg(0, 1, 0), 0);  // no port 0 is open: the library-wide callback
    ASSERT_EQ(ZODuvaviCtl_FireLog(3, 12, "player.c", 40, "rate %d%%"), 0);
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);

    const std::string p = std::to_string(nPort);
    EXPECT_EQ(seen.Events(), (std::vector<std::string>{
                                 "source " + p + " abc 0 A",
                                 "source " + p + " xy 5 A",
                                 "parse " + p + " 2 7 B",
                                 "decode " + p + " 352x288 8 A",
                                 "draw " + p + " 42 B",
                                 "audio " + p + " 8000 A",
                                 "voice " + p + " 123 B -3",
                                 "global runmsg " + p + " 5",
                                 "runmsg " + p + " " + p + " 6 0",
                                 "global runmsg 0 1",
                                 "log 3 12 0 player.c:40 rate %d%%",
                             }));
    EXPECT_EQ(seen.threads.size(), 1u);
    EXPECT_EQ(seen.threads.count(std::this_thread::get_id()), 0u);

    // A cleared registration: deliveries find no callback and are dropped.
    ASSERT_EQ(ZODuvavi_SetParseVideoDataCB(nPort, nullptr, 1, nullptr), 1);
    ASSERT_EQ(ZODuvaviCtl_PushParseVideo(nPort, &parse), 0);
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);
    EXPECT_EQ(seen.Events().size(), 11u);
    EXPECT_EQ(ZODuvaviCtl_PushDraw(nPort + 1000, nullptr), -1) << "a port not open";
}

TEST_F(MediaLibsTest, StreamAndRtmpCallbacksReachWhatWasRegistered)
{
    const int32_t nShared = LiveStream();
    const int32_t nOwn = TalkStream(20006, OnRmStream);
    ASSERT_EQ(REZA_DuruvoCtl_PushData(nShared, Bytes("v1"), 2, 0), 0);
    ASSERT_EQ(REZA_DuruvoCtl_PushData(nOwn, Bytes("t1"), 2, 0), 0);
    ASSERT_EQ(REZA_DuruvoCtl_PushData(nOwn, Bytes("a1"), 2, 1), 0);
    ASSERT_EQ(REZA_DuruvoCtl_PushData(0, Bytes("z"), 1, 0), 0);  // any number, open or not
    ASSERT_EQ(REZA_DuruvoCtl_FireError(nShared, 3), 0);
    ASSERT_EQ(REZA_DuruvoCtl_FireLog(2, "rm.c", 7, "%s and %d", "100%d", 5), 0);
    ASSERT_EQ(REZA_DuruvoCtl_Flush(), 0);
    ASSERT_EQ(VEZeruCtl_PushData(4, Bytes("rtmp"), 4), 0);
    ASSERT_EQ(VEZeruCtl_FireError(4, 2), 0);
    ASSERT_EQ(VEZeruCtl_FireLog(1, "rtmp.c", 9, "50% %s"), 0);
    ASSERT_EQ(VEZeruCtl_Flush(), 0);

    const std::string s = std::to_string(nShared), o = std::to_string(nOwn);
    EXPECT_EQ(seen.Events(), (std::vector<std::string>{
                                 "rm video " + s + " v1",
                                 "rm stream " + o + " t1",
                                 "rm audio " + o + " a1",
                                 "rm video 0 z",
                                 "rm error " + s + " 3",
                                 "rm log 2 rm.c:7 100%d and 5",
                                 "rtmp data 4 4",
                                 "rtmp error 4 2",
                                 "rtmp log 1 rtmp.c:9 50% %s",
                             }));
    EXPECT_EQ(seen.threads.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(seen.threads.size(), 2u) << "one callback thread per library";
}

// ---- Releases ----

// A callback that dwells in a heap object the test frees right after the release: under
// the sanitizer build, a callback running after its release is a use after free.
struct Victim {
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
    char buffer[64] = {};
};

void OnVictimSource(int32_t, const uint8_t *pData, uint32_t dwLen, uint32_t, void *pUser)
{
    Victim *p = static_cast<Victim *>(pUser);
    if (p->released)
        ++p->late;
    std::memcpy(p->buffer, pData, dwLen < sizeof(p->buffer) ? dwLen : sizeof(p->buffer));
    // A slow callback keeps work queued; a millisecond, as sleeps below one end at once on Windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p->buffer[0] ^= 1;
    ++p->calls;
}

Victim *g_pStreamVictim = nullptr;

void OnVictimStream(int32_t, const uint8_t *pData, uint32_t dwLen)
{
    Victim *p = g_pStreamVictim;
    if (p->released)
        ++p->late;
    std::memcpy(p->buffer, pData, dwLen < sizeof(p->buffer) ? dwLen : sizeof(p->buffer));
    // A slow callback keeps work queued; a millisecond, as sleeps below one end at once on Windows.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++p->calls;
}

TEST_F(MediaLibsTest, NoPlayerCallbackRunsAfterItsPortIsFreed)
{
    for (int nRound = 0; nRound < 20; ++nRound) {
        auto victim = std::make_unique<Victim>();
        const int32_t nPort = Port();
        ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnVictimSource, 1, victim.get()), 1);
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            while (!stop)
                ZODuvavi_InputMediaData(nPort, Bytes("block"), 5);
        });
        ASSERT_TRUE(WaitUntil([&] { return victim->calls > 2; }));
        ASSERT_EQ(ZODuvavi_FreePort(nPort), 1);
        victim->released = true;
        const int nCalls = victim->calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(victim->calls, nCalls);
        EXPECT_EQ(victim->late, 0);
        stop = true;
        feeder.join();
        victim.reset();  // a late callback would now touch freed memory
    }
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);
}

TEST_F(MediaLibsTest, ReplacedCallbackHasEndedWhenTheSetterReturns)
{
    auto victim = std::make_unique<Victim>();
    const int32_t nPort = Port();
    ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnVictimSource, 1, victim.get()), 1);
    for (int i = 0; i < 50; ++i)
        ZODuvaviCtl_PushSourceData(nPort, Bytes("x"), 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return victim->calls > 0; }));
    ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnSource, 1, g_szUserA), 1);
    victim->released = true;
    victim.reset();
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);
    const auto events = seen.Events();
    ASSERT_FALSE(events.empty()) << "what was still queued goes to the new callback";
    EXPECT_EQ(events.back(), "source " + std::to_string(nPort) + " x 0 A");
}

// Callbacks that post the next block of their own stream before they end: the callback
// thread never runs out of work for that key while they feed. A release must still return
// once the callback running at its call has ended, rather than wait for the thread to idle.
std::atomic<bool> g_bFeeding{false};
std::atomic<int> g_nFed{0};

void OnFeedingSource(int32_t nPort, const uint8_t *, uint32_t, uint32_t, void *)
{
    ++g_nFed;
    if (g_bFeeding)
        ZODuvaviCtl_PushSourceData(nPort, Bytes("more"), 4, 0);
}

void OnFeedingStream(int32_t nSessionNo, const uint8_t *, uint32_t)
{
    ++g_nFed;
    if (g_bFeeding)
        REZA_DuruvoCtl_PushData(nSessionNo, Bytes("more"), 4, 0);
}

TEST_F(MediaLibsTest, ReleasesReturnWhileACallbackKeepsFeedingItsOwnStream)
{
    // A stopped session's data falls back to the library-wide callback: it feeds too.
    ASSERT_EQ(ZOLT_RM_Init(128, OnRmError, OnFeedingStream, OnRmAudio, OnRmLog), 0);
    struct Case {
        const char *pszName;
        std::function<void(int32_t &)> start;   // starts feeding on a key
        std::function<bool(int32_t)> release;
    };
    const std::vector<Case> cases = {
        {"player callback replaced",
         [this](int32_t &nKey) {
             nKey = Port();
             ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nKey, OnFeedingSource, 1, g_szUserA), 1);
             ZODuvaviCtl_PushSourceData(nKey, Bytes("x"), 1, 0);
         },
         [](int32_t nKey) { return ZODuvavi_SetSourceMediaDataCB(nKey, OnFeedingSource, 1, g_szUserB) == 1; }},
        {"stream stopped",
         [this](int32_t &nKey) {
             nKey = TalkStream(20010, OnFeedingStream);
             REZA_DuruvoCtl_PushData(nKey, Bytes("x"), 1, 0);
         },
         [](int32_t nKey) { return ZOLT_RM_StopStream(nKey) == 0; }},
        {"stream library's callbacks replaced",
         [this](int32_t &nKey) {
             nKey = TalkStream(20012, OnFeedingStream);
             REZA_DuruvoCtl_PushData(nKey, Bytes("x"), 1, 0);
         },
         [](int32_t) { return ZOLT_RM_Init(128, OnRmError, OnFeedingStream, OnRmAudio, OnRmLog) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        g_bFeeding = true;
        g_nFed = 0;
        int32_t nKey = 0;
        c.start(nKey);
        ASSERT_TRUE(WaitUntil([] { return g_nFed > 20; }));
        std::atomic<bool> bReturned{false};
        bool bOk = false;
        std::thread releaser([&] {
            bOk = c.release(nKey);
            bReturned = true;
        });
        EXPECT_TRUE(WaitUntil([&] { return bReturned.load(); })) << "the release waited for the feeding to end";
        g_bFeeding = false;
        releaser.join();
        EXPECT_TRUE(bOk);
        ASSERT_EQ(ZODuvaviCtl_Flush(), 0);
        ASSERT_EQ(REZA_DuruvoCtl_Flush(), 0);
    }
}

TEST_F(MediaLibsTest, NoStreamCallbackRunsAfterItsSessionIsStopped)
{
    for (int nRound = 0; nRound < 20; ++nRound) {
        auto victim = std::make_unique<Victim>();
        g_pStreamVictim = victim.get();
        const int32_t nSession = TalkStream(20008, OnVictimStream);
        for (int i = 0; i < 200; ++i)
            REZA_DuruvoCtl_PushData(nSession, Bytes("block"), 5, 0);
        ASSERT_TRUE(WaitUntil([&] { return victim->calls > 2; }));
        ASSERT_EQ(ZOLT_RM_StopStream(nSession), 0);
        victim->released = true;
        EXPECT_LT(victim->calls, 200) << "what was queued is dropped";
        const int nCalls = victim->calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(victim->calls, nCalls);
        EXPECT_EQ(victim->late, 0);
        victim.reset();
    }
    ASSERT_EQ(REZA_DuruvoCtl_Flush(), 0);
}

// Callbacks that call back into their library: a release from inside a callback must
// neither wait for itself nor let another callback of the port run afterwards.
std::atomic<int> g_nSelfFreed{0};

void OnSourceFreesItsPort(int32_t nPort, const uint8_t *, uint32_t, uint32_t, void *)
{
    int32_t nVolume = 0;
    ZODuvavi_SetSoundVolume(nPort, 3);
    ZODuvavi_GetSoundVolume(nPort, &nVolume);
    if (ZODuvavi_FreePort(nPort) == 1)
        ++g_nSelfFreed;
    ZODuvaviCtl_PushSourceData(nPort, Bytes("again"), 5, 0);  // refused: the port is gone
}

void OnErrorStopsItsStream(int32_t nSessionNo, int32_t)
{
    ZOLT_RM_StopStream(nSessionNo);
    if (REZA_DuruvoCtl_Flush() == -1)  // would wait for itself: refused instead
        g_pSeen->Add("stopped " + std::to_string(nSessionNo));
}

TEST_F(MediaLibsTest, ReleasesFromInsideACallbackDoNotDeadlock)
{
    g_nSelfFreed = 0;
    const int32_t nPort = Port();
    ASSERT_EQ(ZODuvavi_SetSourceMediaDataCB(nPort, OnSourceFreesItsPort, 1, nullptr), 1);
    // The first delivery is held in its first call until all three are queued: it would
    // otherwise free the port before the others are pushed, whenever its thread runs first.
    ZODuvaviCtl_DelayNext("ZODuvavi_SetSoundVolume", 60000);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ZODuvaviCtl_PushSourceData(nPort, Bytes("x"), 1, 0), 0);
    ZODuvaviCtl_EndDelays();
    ASSERT_EQ(ZODuvaviCtl_Flush(), 0);
    EXPECT_EQ(g_nSelfFreed, 1) << "the other two deliveries were dropped with the port";
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(nPort), 0);

    const int32_t nSession = LiveStream();
    ASSERT_EQ(ZOLT_RM_Init(128, OnErrorStopsItsStream, OnRmVideo, OnRmAudio, OnRmLog), 0);
    ASSERT_EQ(REZA_DuruvoCtl_FireError(nSession, 1), 0);
    ASSERT_EQ(REZA_DuruvoCtl_Flush(), 0);
    EXPECT_EQ(REZA_DuruvoCtl_IsStreamOpen(nSession), 0);
    EXPECT_EQ(seen.Events(), (std::vector<std::string>{"stopped " + std::to_string(nSession)}));
}

// ---- Files ----

class MediaFilesTest : public MediaLibsTest {
protected:
    void SetUp() override
    {
        MediaLibsTest::SetUp();
        dir = testsys::MakeTempDir("media_libs_test.");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        for (const std::string &f : files)
            std::remove(f.c_str());
        std::error_code ec;
        std::filesystem::remove(dir, ec);
        MediaLibsTest::TearDown();
    }
    std::string File(const std::string &strName)
    {
        files.push_back(dir + "/" + strName);
        return files.back();
    }
    std::string dir;
    std::vector<std::string> files;
};

TEST_F(MediaFilesTest, RecordingAndSnapshotWriteFilesOfTheNamesPassed)
{
    const int32_t nPort = Port();
    const std::string strRecord = File("record ü.mp4");
    ASSERT_EQ(ZODuvavi_StartRecord(nPort, strRecord.c_str(), 1, 0), 1);
    EXPECT_TRUE(Exists(strRecord));
    EXPECT_EQ(ZODuvaviCtl_IsRecording(nPort), 1);
    EXPECT_EQ(ZODuvavi_StartRecord(nPort, File("second.mp4").c_str(), 1, 0), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), ZODUVAVI_CTL_ERR_STATE);
    ASSERT_EQ(ZODuvavi_InputMediaData(nPort, Bytes("STREAM-BYTES"), 12), 1);
    ASSERT_EQ(ZODuvavi_StopRecord(nPort), 1);
    ASSERT_EQ(ZODuvavi_InputMediaData(nPort, Bytes("AFTER"), 5), 1);
    const std::string strContent = ReadFile(strRecord);
    EXPECT_NE(strContent.find("STREAM-BYTES"), std::string::npos);
    EXPECT_EQ(strContent.find("AFTER"), std::string::npos);

    const std::string strSnap = File("snap.jpg");
    ASSERT_EQ(ZODuvavi_SnatchOnce(nPort, strSnap.c_str(), 0, 0), 1);
    EXPECT_FALSE(ReadFile(strSnap).empty());

    // A recording still running when the port is freed is closed with it.
    const std::string strOpen = File("open.mp4");
    ASSERT_EQ(ZODuvavi_StartRecord(nPort, strOpen.c_str(), 1, 0), 1);
    ASSERT_EQ(ZODuvavi_FreePort(nPort), 1);
    EXPECT_FALSE(ReadFile(strOpen).empty());

    const int32_t nOther = Port();
    EXPECT_EQ(ZODuvavi_SnatchOnce(nOther, (dir + "/missing/snap.jpg").c_str(), 0, 0), 0);
    EXPECT_EQ(ZODuvavi_GetLastError(), ZODUVAVI_CTL_ERR_FILE);
}

} // namespace
