// Live view against the simulated device and the stand-ins: the call sequence, two views of
// one device, use after close, URL failures, credentials in the URL, recording, snapshot,
// picture size and the four video callbacks.
#include <atomic>
#include <filesystem>
#include <fstream>

#include "media_fixture.h"

using namespace media;

namespace {

std::string TempFile(const std::string &strName)
{
    return (std::filesystem::temp_directory_path() / ("quelmar-media-" + std::to_string(getpid()) + "-" + strName))
        .string();
}

} // namespace

TEST_F(MediaSession, LiveViewOpensUsesAndCloses)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 2, &m_nWindow), 1);
    ASSERT_EQ(m_dev.Count("GET", devsim::media::LiveStreamPath(1, 2)), 1u);
    const devsim::Request req = m_dev.Requests("GET", devsim::media::LiveStreamPath(1, 2)).back();
    EXPECT_EQ(req.Query("TransType"), "0");
    EXPECT_EQ(req.Query("TransProtocol"), "0");

    const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    ASSERT_TRUE(live.bFound);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(live.nPort), 1);
    EXPECT_EQ(REZA_DuruvoCtl_IsStreamOpen(live.nSessionNo), 1);
    const std::vector<std::string> expected = {
        "ZODuvavi_AllocPort", "ZODuvavi_SetRunMsgCB", "ZODuvavi_SetPacketBuffer", "ZODuvavi_StartPlay",
        "ZODuvavi_OpenInputStream", "ZODuvavi_SetPayloadType", "ZODuvavi_SetAudioInfo", "ZODuvavi_SetPictureFluency",
        "ZODuvavi_SetSourceMediaDataCB"};
    EXPECT_EQ(PlayerCalls(), expected);
    EXPECT_EQ(StreamCalls(), (std::vector<std::string>{"ZOLT_RM_GetSpareSessionNo", "ZOLT_RM_StartStreamV2",
                                                        "ZOLT_RM_GetPayloadType", "ZOLT_RM_GetAudioInfo"}));
    EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamV2", 1), LiveUrlWith("admin:admin123", 2));
    // option, local address, port, time-out, transport, mask, two reserved, reserved pointer
    for (auto [nArg, strWant] : std::vector<std::pair<int, std::string>>{
             {2, "0"}, {3, ""}, {4, "0"}, {5, "0"}, {6, "1"}, {7, "9"}, {8, "0"}, {9, "0"}, {10, "null"}, {12, "1"}})
        EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamV2", nArg), strWant) << "argument " << nArg;
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPacketBuffer", 1), "2000");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPayloadType", 2), "{96,1,0,90000};{97,0,2,8000}");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetAudioInfo", 1), "{4,1,1,0}");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPictureFluency", 1), "0");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetSourceMediaDataCB", 1), "null");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetSourceMediaDataCB", 2), "1");

    // use: record, picture size, snapshot
    const std::string strRecord = TempFile("record.bin"), strSnap = TempFile("snap.jpg");
    ASSERT_EQ(QUELMAR_SaveRealData(m_lpUserID, strRecord.c_str(), 3), 1);
    EXPECT_EQ(ZODuvaviCtl_IsRecording(live.nPort), 1);
    int32_t nWidth = 0, nHeight = 0;
    ZODuvaviCtl_SetPictureSize(1280, 720);
    ASSERT_EQ(QUELMAR_GetResolution(m_lpUserID, &nWidth, &nHeight), 1);
    EXPECT_EQ(nWidth, 1280);
    EXPECT_EQ(nHeight, 720);
    ASSERT_EQ(QUELMAR_CapturePicture(m_lpUserID, strSnap.c_str(), 1), 1);
    EXPECT_TRUE(std::filesystem::exists(strSnap));
    ASSERT_EQ(QUELMAR_StopSaveRealData(m_lpUserID), 1);
    EXPECT_EQ(ZODuvaviCtl_IsRecording(live.nPort), 0);
    EXPECT_GT(std::filesystem::file_size(strRecord), 0u);

    // close: a running recording stops with it
    ASSERT_EQ(QUELMAR_SaveRealData(m_lpUserID, strRecord.c_str(), 3), 1);
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    EXPECT_EQ(PlayerCalls(), (std::vector<std::string>{"ZODuvavi_StopRecord", "ZODuvavi_CloseInputStream",
                                                        "ZODuvavi_FreePort"}));
    EXPECT_EQ(StreamCalls(), std::vector<std::string>{"ZOLT_RM_StopStream"});
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(live.nPort), 0);
    EXPECT_EQ(REZA_DuruvoCtl_IsStreamOpen(live.nSessionNo), 0);
    EXPECT_EQ(MediaCount(), 0u);
    std::filesystem::remove(strRecord);
    std::filesystem::remove(strSnap);
}

TEST_F(MediaSession, EveryLiveViewExportRefusesUseAfterClose)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    int32_t n = 0;
    const std::string strFile = TempFile("never.bin");
    const std::vector<std::pair<const char *, std::function<int32_t()>>> uses = {
        {"StopRealPlay", [&] { return QUELMAR_StopRealPlay(m_lpUserID); }},
        {"SaveRealData", [&] { return QUELMAR_SaveRealData(m_lpUserID, strFile.c_str(), 0); }},
        {"StopSaveRealData", [&] { return QUELMAR_StopSaveRealData(m_lpUserID); }},
        {"GetResolution", [&] { return QUELMAR_GetResolution(m_lpUserID, &n, &n); }},
        {"CapturePicture", [&] { return QUELMAR_CapturePicture(m_lpUserID, strFile.c_str(), 0); }},
        {"SetPlayDataCallBack", [&] { return QUELMAR_SetPlayDataCallBack(m_lpUserID, nullptr, 0, nullptr); }},
        {"SetPlayParseCB", [&] { return QUELMAR_SetPlayParseCB(m_lpUserID, nullptr, 0, nullptr); }},
        {"SetPlayDecodeVideoCB", [&] { return QUELMAR_SetPlayDecodeVideoCB(m_lpUserID, nullptr, 0, nullptr); }},
        {"SetPlayDisplayCB", [&] { return QUELMAR_SetPlayDisplayCB(m_lpUserID, nullptr, nullptr); }},
    };
    ZODuvaviCtl_Reset();
    for (const auto &use : uses) {
        QUELMAR_RealPlay(nullptr, 0, nullptr);   // 102, so that the code below is the export's own
        EXPECT_EQ(use.second(), 0) << use.first;
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_SESSION) << use.first;
    }
    EXPECT_EQ(ZODuvaviCtl_CallCount(), 0);
    EXPECT_EQ(session::DeviceOf(m_lpUserID).RefCount(), 1);   // every lookup released the device
}

TEST_F(MediaSession, TwoLiveViewsOfOneDeviceStopInRegistryOrder)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 1, nullptr), 1);
    ASSERT_EQ(MediaCount(), 2u);
    std::vector<int32_t> ports;
    ns_Marobi::g_pSigleObject->m_media.visit([&](ns_Marobi::CNetMedia &session) { ports.push_back(session.getPort()); });
    ASSERT_NE(ports[0], ports[1]);
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(ports[0]), 0);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(ports[1]), 1);
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    EXPECT_EQ(ZODuvaviCtl_IsPortOpen(ports[1]), 0);
    EXPECT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_MEDIA_NO_SESSION);
}

TEST_F(MediaSession, StreamUrlFailuresLeaveNothingOpen)
{
    using devsim::media::UrlAnswer;
    struct Case {
        const char *pszName;
        UrlAnswer answer;
        int32_t nCode;   // 0: the view opens
    };
    const std::vector<Case> cases = {
        {"refusal", UrlAnswer::Refusal(11001), 11001},
        {"no URL", UrlAnswer::NoUrl(), QUELMAR_ERR_MEDIA_NO_URL},
        {"numeric URL", UrlAnswer::NumericUrl(554), QUELMAR_ERR_MEDIA_NO_URL},
        {"direct connection", UrlAnswer::Url("rtsp://127.0.0.1:554/straight/1"), QUELMAR_ERR_MEDIA_STREAM_START},
        {"without rtsp://", UrlAnswer::Url("http://127.0.0.1:8554/live"), 0},
    };
    for (const Case &c : cases) {
        devsim::media::SetLiveAnswer(m_dev, c.answer);
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        const int32_t nResult = QUELMAR_RealPlay(m_lpUserID, 0, &m_nWindow);
        EXPECT_EQ(nResult, c.nCode == 0 ? 1 : 0) << c.pszName;
        if (c.nCode != 0) {
            EXPECT_EQ(QUELMAR_GetLastError(), c.nCode) << c.pszName;
        } else {
            // used as it came, without credentials
            EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamV2", 1), c.answer.url) << c.pszName;
            QUELMAR_StopRealPlay(m_lpUserID);
        }
        EXPECT_EQ(MediaCount(), 0u) << c.pszName;
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0) << c.pszName;
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0) << c.pszName;
    }
    // the direct connection allocated a port and freed it, and started no stream
    devsim::media::SetLiveAnswer(m_dev, UrlAnswer::Url("rtsp://127.0.0.1:554/straight/1"));
    ZODuvaviCtl_Reset();
    REZA_DuruvoCtl_Reset();
    EXPECT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, &m_nWindow), 0);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_AllocPort"), 1);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_StopPlay"), 1);
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_FreePort"), 1);
    EXPECT_EQ(REZA_DuruvoCtl_CallCount(), 0);
}

TEST_F(MediaSession, StreamStartAndPlayerFailuresGiveTheirCodes)
{
    struct Case {
        const char *pszName;
        std::function<void()> fnFail;
        int32_t nCode;
    };
    const std::vector<Case> cases = {
        {"start code 313", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_StartStreamV2", 313); }, QUELMAR_ERR_MEDIA_STREAM_BUSY},
        {"start code 318", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_StartStreamV2", 318); },
         QUELMAR_ERR_MEDIA_STREAM_REFUSED},
        {"start code 5", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_StartStreamV2", 5); }, QUELMAR_ERR_MEDIA_STREAM_START},
        {"no spare number", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_GetSpareSessionNo", 313); },
         QUELMAR_ERR_MEDIA_STREAM_BUSY},
        {"no port", [] { ZODuvaviCtl_FailNext("ZODuvavi_AllocPort", 9); }, QUELMAR_ERR_PLAYER_BASE + 9},
        {"input stream", [] { ZODuvaviCtl_FailNext("ZODuvavi_OpenInputStream", 4); }, QUELMAR_ERR_PLAYER_BASE + 4},
        {"payload types read", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_GetPayloadType", 7); }, QUELMAR_ERR_GENERAL},
        {"payload types set", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetPayloadType", 6); }, QUELMAR_ERR_GENERAL},
        {"audio info", [] { REZA_DuruvoCtl_FailNext("ZOLT_RM_GetAudioInfo", 7); }, QUELMAR_ERR_GENERAL},
        {"fluency", [] { ZODuvaviCtl_FailNext("ZODuvavi_SetPictureFluency", 12); }, QUELMAR_ERR_PLAYER_BASE + 12},
    };
    for (const Case &c : cases) {
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        c.fnFail();
        EXPECT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, &m_nWindow), 0) << c.pszName;
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode) << c.pszName;
        EXPECT_EQ(MediaCount(), 0u) << c.pszName;
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0) << c.pszName;
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0) << c.pszName;
    }
}

TEST_F(MediaSession, PayloadCodecsMapToThePlayersClassAndIndex)
{
    const StreamPayloadType types[] = {{100, 7, 1}, {101, 9, 2}};
    REZA_DuruvoCtl_SetPayloadTypes(2, types);
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPayloadType", 2), "{100,0,0,1};{101,0,4,2}");
    // a window-less view shows nothing but decodes
    EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_StartPlay"), 0);
    // more types than the room of two: only two are handed on
    const StreamPayloadType three[] = {{96, 1, 0}, {97, 2, 0}, {98, 3, 0}};
    REZA_DuruvoCtl_SetPayloadTypes(3, three);
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPayloadType", 1), "2");
    EXPECT_EQ(PlayerArg("ZODuvavi_SetPayloadType", 2), "{96,1,0,0};{97,1,1,0}");
    QUELMAR_StopRealPlay(m_lpUserID);
    QUELMAR_StopRealPlay(m_lpUserID);
}

TEST_F(MediaSession, CredentialsArePercentEncodedAndKeptOutOfTheLog)
{
    using devsim::media::UrlAnswer;
    struct Case {
        const char *pszName;
        UrlAnswer answer;
        std::string strUserInfo;
    };
    const std::vector<Case> cases = {
        {"device's pair", UrlAnswer::Url("").LoginName("op@lane:1").Pin("p/w@d%#?"), "op%40lane%3A1:p%2Fw%40d%25%23%3F"},
        {"name only", UrlAnswer::Url("").LoginName("op@lane"), "admin:admin123"},
        {"PIN only", UrlAnswer::Url("").Pin("1234"), "admin:admin123"},
        {"neither", UrlAnswer::Url(""), "admin:admin123"},
    };
    const std::streamoff mark = LogTail::Instance().Mark();
    for (const Case &c : cases) {
        devsim::media::SetLiveAnswer(m_dev, c.answer);
        REZA_DuruvoCtl_Reset();
        ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1) << c.pszName;
        EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamV2", 1), LiveUrlWith(c.strUserInfo)) << c.pszName;
        ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
    }
    // a login password with reserved characters goes in encoded too
    m_dev.SetCredentials("lane user", "s3:cr@t/");
    void *lpReserved = Login("lane user", "s3:cr@t/");
    ASSERT_NE(lpReserved, nullptr);
    devsim::media::SetLiveAnswer(m_dev, UrlAnswer::Url(""));
    REZA_DuruvoCtl_Reset();
    ASSERT_EQ(QUELMAR_RealPlay(lpReserved, 0, nullptr), 1);
    EXPECT_EQ(StreamArg("ZOLT_RM_StartStreamV2", 1), LiveUrlWith("lane%20user:s3%3Acr%40t%2F"));
    ASSERT_EQ(QUELMAR_StopRealPlay(lpReserved), 1);

    // a refused reply that carries credentials is logged blanked
    m_dev.AddOverride("GET", devsim::media::LiveStreamPath(1, 0),
                      devsim::Override::Body(devsim::Envelope(
                          11001, R"({"URL":"rtsp://op:topsecret@10.0.0.9/1","PIN":"topsecret"})")));
    EXPECT_EQ(QUELMAR_RealPlay(lpReserved, 0, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 11001);
    const std::string strLog = LogTail::Instance().Since(mark);
    EXPECT_NE(strLog.find("Parse response fail, retcode : 11001"), std::string::npos);
    for (const char *pszSecret : {"p/w@d%", "p%2Fw", "s3:cr@t/", "s3%3Acr", "topsecret", "admin123"})
        EXPECT_EQ(strLog.find(pszSecret), std::string::npos) << pszSecret;
}

TEST(MediaRedaction, BlanksUserPartsAndCredentialMembers)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"URL":"rtsp://u:p@h/1"})", R"({"URL":"rtsp://***@h/1"})"},
        {R"({"url" : "rtsp://h/1", "pin" : "9\"9"})", R"({"url" : "rtsp://h/1", "pin" : "***"})"},
        {R"({"LoginName":"op","Password":"x"})", R"({"LoginName":"***","Password":"***"})"},
        {"rtsp://a@b@host:554/x?u=1", "rtsp://***@host:554/x?u=1"},
        {"no credentials here", "no credentials here"},
        {R"({"PIN":)", R"({"PIN":)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ns_Marobi::RedactCredentials(c.first), c.second) << c.first;
}

TEST_F(MediaSession, FileNamesThePlayerCannotTakeAreRefused)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    const std::string strLong(QUELMAR_MEDIA_FILE_NAME_LEN, 'a');
    const std::string strLongest = TempFile("") + std::string(QUELMAR_MEDIA_FILE_NAME_LEN - 2 - TempFile("").size(), 'b');
    struct Case {
        const char *pszName;
        const char *pszFile;
        int32_t nCode;
    };
    const std::vector<Case> cases = {
        {"null", nullptr, QUELMAR_ERR_INVALID_PARAM},
        {"empty", "", QUELMAR_ERR_INVALID_PARAM},
        {"not UTF-8", "/tmp/\xff\xfe.bin", QUELMAR_ERR_INVALID_PARAM},
        {"too long", strLong.c_str(), QUELMAR_ERR_INVALID_PARAM},
        {"longest", strLongest.c_str(), 0},
    };
    for (const Case &c : cases) {
        ZODuvaviCtl_Reset();
        for (int bSnapshot = 0; bSnapshot < 2; ++bSnapshot) {
            const int32_t nResult = bSnapshot ? QUELMAR_CapturePicture(m_lpUserID, c.pszFile, 0)
                                              : QUELMAR_SaveRealData(m_lpUserID, c.pszFile, 0);
            EXPECT_EQ(nResult, c.nCode == 0 ? 1 : 0) << c.pszName << bSnapshot;
            if (c.nCode != 0) {
                EXPECT_EQ(QUELMAR_GetLastError(), c.nCode) << c.pszName << bSnapshot;
            }
        }
        if (c.nCode != 0) {
            EXPECT_EQ(ZODuvaviCtl_CountCalls("ZODuvavi_StartRecord") + ZODuvaviCtl_CountCalls("ZODuvavi_SnatchOnce"), 0)
                << c.pszName;
        } else {
            EXPECT_EQ(PlayerArg("ZODuvavi_StartRecord", 1), c.pszFile);   // whole
            QUELMAR_StopSaveRealData(m_lpUserID);
            std::filesystem::remove(c.pszFile);
        }
    }
    // a non-ASCII name reaches the player in the system's code page (UTF-8 on Linux, the
    // ANSI one on Windows), so the file has the name the UTF-8 text spells
    const std::string strAccent = TempFile("caf\xc3\xa9.jpg");
    ASSERT_EQ(QUELMAR_CapturePicture(m_lpUserID, strAccent.c_str(), 0), 1);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(strAccent)));
    std::filesystem::remove(std::filesystem::u8path(strAccent));
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
}

TEST_F(MediaSession, PlayerFailuresOfUsingExportsGiveThePlayersCode)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    int32_t nWidth = 0, nHeight = 0;
    EXPECT_EQ(QUELMAR_GetResolution(m_lpUserID, nullptr, &nHeight), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    EXPECT_EQ(QUELMAR_GetResolution(m_lpUserID, &nWidth, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_INVALID_PARAM);
    ZODuvaviCtl_FailNext("ZODuvavi_GetPictureSize", 21);
    EXPECT_EQ(QUELMAR_GetResolution(m_lpUserID, &nWidth, &nHeight), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 21);
    ZODuvaviCtl_FailNext("ZODuvavi_StopRecord", 4);
    EXPECT_EQ(QUELMAR_StopSaveRealData(m_lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 4);
    const std::string strFile = TempFile("fail.jpg");
    ZODuvaviCtl_FailNext("ZODuvavi_SnatchOnce", 3);
    EXPECT_EQ(QUELMAR_CapturePicture(m_lpUserID, strFile.c_str(), 0), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 3);
    // a success leaves the last error alone
    EXPECT_EQ(QUELMAR_GetResolution(m_lpUserID, &nWidth, &nHeight), 1);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 3);
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
}

// ---- The four video callbacks ----

namespace {

struct Seen {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<int32_t> frameTypes;
    void Add(const std::string &str)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(str);
    }
};

void QUELMAR_CALL OnData(void *lpUserID, const uint8_t *pBuf, uint32_t dwLen, uint32_t dwType, void *pUser)
{
    static_cast<Seen *>(pUser)->Add("data " + std::to_string(reinterpret_cast<uintptr_t>(lpUserID)) + " " +
                                    std::string(reinterpret_cast<const char *>(pBuf), dwLen) + " " +
                                    std::to_string(dwType));
}

void QUELMAR_CALL OnParse(void *, const ParseVideoFrameInfo *pInfo, void *pUser)
{
    Seen *pSeen = static_cast<Seen *>(pUser);
    std::lock_guard<std::mutex> lock(pSeen->mutex);
    pSeen->frameTypes.push_back(pInfo->nFrameType);
    pSeen->calls.push_back("parse " + std::to_string(pInfo->nWidth) + "x" + std::to_string(pInfo->nHeight) + " #" +
                           std::to_string(pInfo->u64FrameNo) + " r" + std::to_string(pInfo->byReserved[0]));
}

void QUELMAR_CALL OnDecode(void *, const DecodeVideoFrameInfo *pInfo, void *pUser)
{
    static_cast<Seen *>(pUser)->Add("decode " + std::to_string(pInfo->nStrideV) + " " +
                                    std::to_string(pInfo->u64FrameNo));
}

void QUELMAR_CALL OnDraw(void *, void *hDC, void *pUser)
{
    static_cast<Seen *>(pUser)->Add("draw " + std::to_string(reinterpret_cast<uintptr_t>(hDC)));
}

} // namespace

TEST_F(MediaSession, VideoCallbacksReachTheHostWithTheDeviceHandle)
{
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    const SessionInfo live = Session(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    Seen seen;
    ASSERT_EQ(QUELMAR_SetPlayDataCallBack(m_lpUserID, OnData, 7, &seen), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_SetSourceMediaDataCB", 2), "7");
    ASSERT_EQ(QUELMAR_SetPlayParseCB(m_lpUserID, OnParse, 1, &seen), 1);
    ASSERT_EQ(QUELMAR_SetPlayDecodeVideoCB(m_lpUserID, OnDecode, 1, &seen), 1);
    ASSERT_EQ(QUELMAR_SetPlayDisplayCB(m_lpUserID, OnDraw, &seen), 1);

    // stream data goes from the streaming library to the session's port, then to the host
    const uint8_t block[] = {'a', 'b', 'c'};
    REZA_DuruvoCtl_PushData(live.nSessionNo, block, 3, 0);
    FlushLibraries();
    PlayerParseVideoFrame frame = {};
    frame.nWidth = 640;
    frame.nHeight = 480;
    frame.u64FrameNo = 42;
    frame.byReserved[0] = 9;   // never handed on
    for (int32_t nType : {2, 4, 3, 7, -1, 0, 1}) {
        frame.nFrameType = nType;
        ZODuvaviCtl_PushParseVideo(live.nPort, &frame);
    }
    PlayerDecodeVideoFrame decoded = {};
    decoded.nStrideV = 320;
    decoded.u64FrameNo = 43;
    ZODuvaviCtl_PushDecodeVideo(live.nPort, &decoded);
    ZODuvaviCtl_PushDraw(live.nPort, reinterpret_cast<void *>(0x55));
    FlushLibraries();
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        ASSERT_EQ(seen.calls.size(), 10u);
        EXPECT_EQ(seen.calls[0], "data " + std::to_string(reinterpret_cast<uintptr_t>(m_lpUserID)) + " abc 0");
        EXPECT_EQ(seen.calls[1], "parse 640x480 #42 r0");
        EXPECT_EQ(seen.frameTypes, (std::vector<int32_t>{1, 2, 0, 7, -1, 0, 0}));
        EXPECT_EQ(seen.calls[8], "decode 320 43");
        EXPECT_EQ(seen.calls[9], "draw 85");
        seen.calls.clear();
    }

    // null stops the calls: the player gets the null registration and the pair is cleared
    ASSERT_EQ(QUELMAR_SetPlayParseCB(m_lpUserID, nullptr, 0, nullptr), 1);
    EXPECT_EQ(PlayerArg("ZODuvavi_SetParseVideoDataCB", 1), "null");
    ns_Marobi::CNetMedia *pSession = ns_Marobi::g_pSigleObject->findMedia(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    ASSERT_NE(pSession, nullptr);
    EXPECT_EQ(pSession->callBackPair(ns_Marobi::CNetMedia::PLAY_PARSE), nullptr);
    EXPECT_NE(pSession->callBackPair(ns_Marobi::CNetMedia::PLAY_DATA), nullptr);
    ZODuvaviCtl_PushParseVideo(live.nPort, &frame);
    FlushLibraries();
    EXPECT_TRUE(seen.calls.empty());

    // a failing registration gives 1000 plus the player's code and keeps the old pair
    const ns_Marobi::MediaCallBackPair *pOld = pSession->callBackPair(ns_Marobi::CNetMedia::DISPLAY);
    ZODuvaviCtl_FailNext("ZODuvavi_SetDrawMediaDataCB", 8);
    EXPECT_EQ(QUELMAR_SetPlayDisplayCB(m_lpUserID, nullptr, nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_PLAYER_BASE + 8);
    EXPECT_EQ(pSession->callBackPair(ns_Marobi::CNetMedia::DISPLAY), pOld);
    pSession->Release();
    ZODuvaviCtl_PushDraw(live.nPort, nullptr);
    FlushLibraries();
    EXPECT_EQ(seen.calls, std::vector<std::string>{"draw 0"});
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);

    // a new view starts with empty pairs
    ASSERT_EQ(QUELMAR_RealPlay(m_lpUserID, 0, nullptr), 1);
    pSession = ns_Marobi::g_pSigleObject->findMedia(m_lpUserID, ns_Marobi::MEDIA_KIND_LIVE);
    for (int i = 0; i < ns_Marobi::CNetMedia::CALLBACK_SLOTS; ++i)
        EXPECT_EQ(pSession->callBackPair(static_cast<ns_Marobi::CNetMedia::CallBackSlot>(i)), nullptr) << i;
    pSession->Release();
    ASSERT_EQ(QUELMAR_StopRealPlay(m_lpUserID), 1);
}
