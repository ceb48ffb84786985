// The media libraries' callbacks and the library's life around the sessions: set-up once,
// error routes to exception events, log lines, logout and cleanup with sessions open,
// callbacks racing a close, and bad handles through the public header.
#include <atomic>
#include <functional>

#include "media_fixture.h"

using namespace media;

namespace {

using Events = std::vector<std::pair<void *, uint32_t>>;

// Takes a session the exports can no longer reach (its device logged out) and closes it.
void CloseLeftOver(void *lpUserID, int32_t nKind)
{
    while (ns_Marobi::CNetMedia *p = ns_Marobi::g_pSigleObject->takeMedia(lpUserID, nKind)) {
        p->stopPlay();
        p->Release();
    }
}

} // namespace

TEST_F(MediaSession, ASecondInitLeavesTheLibrariesAsTheyAre)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    EXPECT_EQ(REZA_DuruvoCtl_CountCalls("ZOLT_RM_Init"), 0);
    EXPECT_EQ(VEZeruCtl_CountCalls("VEZeru_Init"), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_Init"), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_SetMaxDecChlNum"), 0);
}

TEST_F(MediaSession, StreamErrorsBecomeEventsOfTheSessionsDevice)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    const int nPayloadReads = REZA_DuruvoCtl_CountCalls("ZOLT_RM_GetPayloadType");
    const std::vector<std::pair<int32_t, uint32_t>> table = {{0, 401}, {1, 402}, {2, 403}, {3, 404},
                                                             {4, 405}, {5, 406}, {6, 0},   {9, 0xFFFF}};
    Events expected;
    for (const auto &row : table) {
        REZA_DuruvoCtl_FireError(live.nSessionNo, row.first);
        if (row.second != 0)
            expected.emplace_back(m_lpUserID, row.second);
    }
    FlushLibraries();
    EXPECT_EQ(m_events.WaitFor(expected.size()), expected);
    // type 6 only hands the payload types over again
    EXPECT_EQ(REZA_DuruvoCtl_CountCalls("ZOLT_RM_GetPayloadType"), nPayloadReads + 1);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_SetPayloadType"), 2);

    // the player's run messages, to the port's own callback and to the library-wide one
    m_events.Clear();
    ZODuvaviCtl_FireRunMsg(live.nPort, 5, 0);
    FlushLibraries();
    EXPECT_EQ(m_events.WaitFor(1), (Events{{m_lpUserID, 1005}}));
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    m_events.Clear();
    ZODuvaviCtl_FireRunMsg(live.nPort, 5, 0);   // freed: the library-wide callback finds no session
    REZA_DuruvoCtl_FireError(live.nSessionNo, 3);
    FlushLibraries();
    EXPECT_TRUE(m_events.WaitFor(1, 200).empty());
}

TEST_F(MediaSession, ReportsForALoggedOutDevicePostNothing)
{
    // a session whose device has gone: the logout closes the device's own, so one is
    // opened here under the handle of a device that logged out
    void *lpGone = Login();
    ASSERT_NE(lpGone, nullptr);
    ASSERT_EQ(QUELMAR_Logout(lpGone), 1);
    auto *pSession = new ns_Marobi::CNetMedia();
    pSession->setUserID(lpGone);
    pSession->setMediaKind(ns_Marobi::MEDIA_KIND_VOICE_INPUT);
    ns_Marobi::g_pSigleObject->addMedia(pSession);
    ASSERT_EQ(pSession->openUrlForVoiceCom(devsim::media::DefaultTalkUrl(1), ns_Marobi::VOICE_MODE_INPUT), 0);
    const SessionInfo input = Session(lpGone, ns_Marobi::MEDIA_KIND_VOICE_INPUT);
    ASSERT_TRUE(input.bFound);
    EXPECT_EQ(QUELMAR_StopInputVoiceSrv(lpGone), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND);

    const std::streamoff mark = LogTail::Instance().Mark();
    ZODuvaviCtl_FireRunMsg(input.nPort, 5, 0);
    REZA_DuruvoCtl_FireError(input.nSessionNo, 3);
    FlushLibraries();
    EXPECT_TRUE(m_events.WaitFor(1, 300).empty());
    EXPECT_EQ(LogTail::Instance().Count(mark, "ZODuvavi error report. Not find the device"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "RM error report. Not find the device"), 1);
    CloseLeftOver(lpGone, ns_Marobi::MEDIA_KIND_VOICE_INPUT);
}

TEST_F(MediaSession, NumbersNeverHandedOutReachNoSession)
{
    // registered, never opened: its port and stream number are both 0
    auto *pSession = new ns_Marobi::CNetMedia();
    pSession->setUserID(m_lpUserID);
    pSession->setMediaKind(ns_Marobi::MEDIA_KIND_LIVE);
    ns_Marobi::g_pSigleObject->addMedia(pSession);
    const std::streamoff mark = LogTail::Instance().Mark();
    REZA_DuruvoCtl_FireError(0, 3);
    ZODuvaviCtl_FireRunMsg(0, 5, 0);
    const uint8_t block[] = {1};
    REZA_DuruvoCtl_PushData(0, block, 1, 0);
    FlushLibraries();
    EXPECT_TRUE(m_events.WaitFor(1, 300).empty());
    EXPECT_EQ(LogTail::Instance().Count(mark, "Not find the session"), 2);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_InputMediaData"), 0);
    ns_Marobi::g_pSigleObject->eraseMediaHandle(pSession);

    // stream data of a number no session has is dropped without a line
    const std::streamoff mark2 = LogTail::Instance().Mark();
    REZA_DuruvoCtl_PushData(4242, block, 1, 0);
    FlushLibraries();
    EXPECT_EQ(LogTail::Instance().Count(mark2, "4242"), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_InputMediaData"), 0);
}

TEST_F(MediaSession, LibraryLogLinesAreWrittenAsTheyCame)
{
    const std::streamoff mark = LogTail::Instance().Mark();
    ZODuvaviCtl_FireLog(2, 77, "player.c", 12, "player rate 100%d %s");
    REZA_DuruvoCtl_FireLog(2, "rm.c", 3, "rm url %s n=%d", "x%dy", 5);
    VEZeruCtl_FireLog(2, "rtmp.c", 4, "rtmp text %s");
    const std::string strLong(600, 'L');
    ZODuvaviCtl_FireLog(2, 1, "player.c", 13, strLong.c_str());
    FlushLibraries();
    EXPECT_EQ(LogTail::Instance().Count(mark, "player rate 100%d %s"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "rm url x%dy n=5"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "rtmp text %s"), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, std::string(511, 'L')), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, std::string(512, 'L')), 0);
}

TEST_F(MediaSession, LogoutStopsEveryMediaSessionAndKeepsTheLastError)
{
    // without sessions the stops leave the last error alone
    QUELMAR_RealPlay(nullptr, 0, nullptr);
    ASSERT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    void *lpBare = Login();
    ASSERT_NE(lpBare, nullptr);
    ASSERT_EQ(QUELMAR_Logout(lpBare), 1);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);

    // every kind open, two live views and two voice inputs among them
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 1, nullptr), 1);
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 1);
    ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
    ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
    const SessionInfo input = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_VOICE_INPUT);
    // the device object outlives its logout here, so that it can come back at its old
    // address, as the next login's object may
    ns_Marobi::CNetKEPO *pDevice = ns_Marobi::g_pSigleObject->findDevice(m_lpUserID);
    ASSERT_NE(pDevice, nullptr);
    QUELMAR_RealPlay(nullptr, 0, nullptr);
    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(MediaCount(), 0u);
    EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0);
    EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_CloseVoiceSvc"), 3);
    EXPECT_EQ(REZA_DuruvoCtl_CountCalls("ZOLT_RM_StopStream"), 5);

    // a device registered at the old address finds no session of the old one
    ns_Marobi::g_pSigleObject->addDevice(pDevice);
    const uint8_t block[4] = {1, 2, 3, 4};
    ZODuvaviCtl_Reset();
    EXPECT_EQ(QUELMAR_InputVoiceData(m_lpUserID, block, 4, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
    EXPECT_EQ(QUELMAR_StopInputVoiceSrv(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_VOICE_SESSION);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_VoiceInputData"), 0);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(input.nPort), 0);
    ns_Marobi::g_pSigleObject->releaseObject(ns_Marobi::g_pSigleObject->takeDevice(m_lpUserID));
}

TEST_F(MediaSession, CleanupClosesEverySessionAndUnhooksTheLibraries)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, nullptr, nullptr), 1);
    ASSERT_EQ(QUELMAR_StartInputVoiceSrv(m_lpUserID), 1);
    const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    // the device stays logged in through the cleanup; the test drops its object afterwards
    ns_Marobi::CNetKEPO *pDevice = ns_Marobi::g_pSigleObject->findDevice(m_lpUserID);
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    VEZeruCtl_Reset();

    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0);
    EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_FreePort"), 3);
    for (int nArg = 1; nArg <= 4; ++nArg)
        EXPECT_EQ(StreamArg("ZOLT_RM_Init", nArg), "null") << nArg;
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPlayerRunMsgCB", 0), "null");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetWriteLogCB", 0), "null");
    EXPECT_EQ(VEZeruCtl_CountCalls("VEZeru_Init"), 1);

    // what the libraries report now reaches nothing of ours
    const uint8_t block[] = {1};
    REZA_DuruvoCtl_FireError(live.nSessionNo, 3);
    REZA_DuruvoCtl_PushData(live.nSessionNo, block, 1, 0);
    REZA_DuruvoCtl_FireLog(2, "rm.c", 1, "after %s", "cleanup", 0);
    ZODuvaviCtl_FireRunMsg(live.nPort, 5, 0);
    ZODuvaviCtl_FireLog(2, 1, "p.c", 1, "after cleanup");
    VEZeruCtl_FireError(1, 1);
    FlushLibraries();

    // the next start hooks the callbacks in again, without a second set-up
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    ASSERT_EQ(QUELMAR_Init(), 1);
    EXPECT_NE(StreamArg("ZOLT_RM_Init", 1), "null");
    EXPECT_NE(PlayerArg("ZODuvavi_SetPlayerRunMsgCB", 0), "null");
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_Init"), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_SetMaxDecChlNum"), 0);
    pDevice->Release();
    pDevice->Release();   // the old registry's reference, which a cleanup does not drop
}

// ---- Callbacks while sessions close and while setters replace them ----

namespace {

struct Race {
    std::atomic<bool> bClosed{false};
    std::atomic<int> nAfterClose{0};
    std::atomic<int> nCalls{0};
    std::atomic<int> nWrongUser{0};
    void *lpUserID = nullptr;
};

void QUELMAR_CALL OnRaceData(void *lpUserID, const uint8_t *, uint32_t, uint32_t, void *pUser)
{
    Race *p = static_cast<Race *>(pUser);
    p->nCalls++;
    if (p->bClosed)
        p->nAfterClose++;
    int32_t nWidth = 0, nHeight = 0;
    QUELMAR_GetResolution(lpUserID, &nWidth, &nHeight);   // a media export from inside the callback
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void QUELMAR_CALL OnRaceAudio(void *, const AudioFrameInfo *, void *pUser)
{
    Race *p = static_cast<Race *>(pUser);
    p->nCalls++;
    if (p->bClosed)
        p->nAfterClose++;
}

Race g_userA, g_userB;

void QUELMAR_CALL OnParseA(void *, const ParseVideoFrameInfo *, void *pUser)
{
    g_userA.nCalls++;
    if (pUser != &g_userA)
        g_userA.nWrongUser++;
}

void QUELMAR_CALL OnParseB(void *, const ParseVideoFrameInfo *, void *pUser)
{
    g_userB.nCalls++;
    if (pUser != &g_userB)
        g_userB.nWrongUser++;
}

} // namespace

TEST_F(MediaSession, NoCallbackRunsOnceASessionHasClosed)
{
    for (int nRound = 0; nRound < 10; ++nRound) {
        Race race;
        ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
        ASSERT_EQ(QUELMAR_SetPlayDataCallBack(m_lpUserID, OnRaceData, 1, &race), 1);
        const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
        std::atomic<bool> bStop{false};
        std::thread pusher([&] {
            const uint8_t block[64] = {0};
            while (!bStop) {
                REZA_DuruvoCtl_PushData(live.nSessionNo, block, sizeof(block), 0);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        while (race.nCalls < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
        race.bClosed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bStop = true;
        pusher.join();
        FlushLibraries();
        EXPECT_EQ(race.nAfterClose, 0) << "round " << nRound;
    }

    // the same for the decoded audio of a voice talk
    Race race;
    ASSERT_EQ(QUELMAR_StartVoiceCom(m_lpUserID, OnRaceAudio, &race), 1);
    const SessionInfo talk = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_VOICE_TALK);
    std::atomic<bool> bStop{false};
    std::thread pusher([&] {
        PlayerAudioFrame frame = {1, 8000, 1};
        while (!bStop)
            ZODuvaviCtl_PushDecodeAudio(talk.nPort, &frame);
    });
    while (race.nCalls < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(QUELMAR_StopVoiceCom(m_lpUserID), 1);
    race.bClosed = true;
    bStop = true;
    pusher.join();
    FlushLibraries();
    EXPECT_EQ(race.nAfterClose, 0);
}

TEST_F(MediaSession, ACallbackAlwaysRunsWithItsOwnUserData)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    std::atomic<bool> bStop{false};
    std::thread pusher([&] {
        PlayerParseVideoFrame frame = {};
        while (!bStop)
            ZODuvaviCtl_PushParseVideo(live.nPort, &frame);
    });
    // The setters race on until frames have come through meanwhile: on a busy machine the
    // pusher may not have run at all during the first rounds.
    std::atomic<bool> bRaced{false};
    std::thread setter([&] {
        for (int i = 0; i < 300 || !bRaced; ++i) {
            QUELMAR_SetPlayParseCB(m_lpUserID, OnParseA, 1, &g_userA);
            QUELMAR_SetPlayParseCB(m_lpUserID, OnParseB, 1, &g_userB);
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 300 || (g_userA.nCalls + g_userB.nCalls < 20 && std::chrono::steady_clock::now() < until); ++i) {
        QUELMAR_SetPlayParseCB(m_lpUserID, OnParseB, 1, &g_userB);
        QUELMAR_SetPlayParseCB(m_lpUserID, OnParseA, 1, &g_userA);
    }
    bRaced = true;
    setter.join();
    bStop = true;
    pusher.join();
    FlushLibraries();
    EXPECT_GT(g_userA.nCalls + g_userB.nCalls, 0);
    EXPECT_EQ(g_userA.nWrongUser, 0);
    EXPECT_EQ(g_userB.nWrongUser, 0);
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
}

// ---- Bad handles through the public header ----

TEST_F(MediaSession, EveryMediaExportRefusesANullOrUnknownHandle)
{
    int32_t n = 0;
    const uint8_t block[4] = {0};
    const std::vector<std::pair<const char *, std::function<int32_t(void *)>>> exports = {
        {"SetPlayDataCallBack", [](void *h) { return QUELMAR_SetPlayDataCallBack(h, nullptr, 0, nullptr); }},
        {"SetPlayParseCB", [](void *h) { return QUELMAR_SetPlayParseCB(h, nullptr, 0, nullptr); }},
        {"SetPlayDecodeVideoCB", [](void *h) { return QUELMAR_SetPlayDecodeVideoCB(h, nullptr, 0, nullptr); }},
        {"SetPlayDisplayCB", [](void *h) { return QUELMAR_SetPlayDisplayCB(h, nullptr, nullptr); }},
        {"RealPlay", [](void *h) { return QUELMAR_RealPlay(h, 0, nullptr); }},
        {"StopRealPlay", [](void *h) { return QUELMAR_StopRealPlay(h); }},
        {"SaveRealData", [](void *h) { return QUELMAR_SaveRealData(h, "/tmp/x.bin", 0); }},
        {"StopSaveRealData", [](void *h) { return QUELMAR_StopSaveRealData(h); }},
        {"GetResolution", [&](void *h) { return QUELMAR_GetResolution(h, &n, &n); }},
        {"CapturePicture", [](void *h) { return QUELMAR_CapturePicture(h, "/tmp/x.jpg", 0); }},
        {"StartVoiceCom", [](void *h) { return QUELMAR_StartVoiceCom(h, nullptr, nullptr); }},
        {"StopVoiceCom", [](void *h) { return QUELMAR_StopVoiceCom(h); }},
        {"OpenMic", [](void *h) { return QUELMAR_OpenMic(h); }},
        {"CloseMic", [](void *h) { return QUELMAR_CloseMic(h); }},
        {"MicVolumeControl", [](void *h) { return QUELMAR_MicVolumeControl(h, 1); }},
        {"GetMicVolume", [&](void *h) { return QUELMAR_GetMicVolume(h, &n); }},
        {"GetMuteStatus", [&](void *h) { return QUELMAR_GetMuteStatus(h, &n); }},
        {"SetMuteStatus", [](void *h) { return QUELMAR_SetMuteStatus(h, 1); }},
        {"OpenSound", [](void *h) { return QUELMAR_OpenSound(h); }},
        {"SoundVolumeControl", [](void *h) { return QUELMAR_SoundVolumeControl(h, 1); }},
        {"GetSoundVolume", [&](void *h) { return QUELMAR_GetSoundVolume(h, &n); }},
        {"CloseSound", [](void *h) { return QUELMAR_CloseSound(h); }},
        {"StartInputVoiceSrv", [](void *h) { return QUELMAR_StartInputVoiceSrv(h); }},
        {"StopInputVoiceSrv", [](void *h) { return QUELMAR_StopInputVoiceSrv(h); }},
        {"InputVoiceData", [&](void *h) { return QUELMAR_InputVoiceData(h, block, 4, nullptr); }},
        {"SetParseVoiceDataCB", [](void *h) { return QUELMAR_SetParseVoiceDataCB(h, nullptr, 0, nullptr); }},
    };
    ASSERT_EQ(exports.size(), 26u);
    int nNever = 0;   // an address that was never a handle
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    m_dev.ClearRequests();
    for (const auto &e : exports) {
        EXPECT_EQ(e.second(nullptr), 0) << e.first;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM) << e.first;
        EXPECT_EQ(e.second(&nNever), 0) << e.first;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND) << e.first;
    }
    EXPECT_EQ(ZODuvaviCtl_CallCount() + REZA_DuruvoCtl_CallCount(), 0);
    EXPECT_TRUE(m_dev.Requests().empty());
}
