// Stops and logouts that come while a media start is still opening its session: whatever
// the start opened is closed once, no player port is used after it was freed, nothing stays.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "media_fixture.h"

using namespace media;

namespace {

// One start export with its stop and the codes a start gives when it was overtaken.
struct StartKind {
    const char *name;
    const char *streamStart;   // the stand-in's call that the test holds
    std::function<int32_t(void *)> start;
    std::function<int32_t(void *)> stop;
    int32_t nStoppedCode;      // what the start answers when a stop took its session
    std::string (*urlPath)();
};

std::string LivePath()
{
    return devsim::media::LiveStreamPath(1, 0);
}

std::string TalkPath()
{
    return devsim::media::TalkPath(1);
}

const StartKind kStarts[] = {
    {"live view", "ZOLT_RM_StartStreamV2", [](void *h) { return QUELMAR_RealPlay(h, 0, nullptr); },
     [](void *h) { return QUELMAR_StopRealPlay(h); }, QUELMAR_ERR_MEDIA_NO_SESSION, LivePath},
    {"voice talk", "ZOLT_RM_StartStreamEx2", [](void *h) { return QUELMAR_StartVoiceCom(h, nullptr, nullptr); },
     [](void *h) { return QUELMAR_StopVoiceCom(h); }, QUELMAR_ERR_MEDIA_NO_VOICE_SESSION, TalkPath},
    {"voice input", "ZOLT_RM_StartStreamEx2", [](void *h) { return QUELMAR_StartInputVoiceSrv(h); },
     [](void *h) { return QUELMAR_StopInputVoiceSrv(h); }, QUELMAR_ERR_MEDIA_NO_VOICE_SESSION, TalkPath},
};

// A start run on a thread of its own, with what it answered.
class CStartThread {
public:
    CStartThread(const StartKind &kind, void *lpUserID)
        : m_thread([this, &kind, lpUserID] {
              m_nResult = kind.start(lpUserID);
              m_nError = QUELMAR_GetLastError();
          })
    {
    }
    void Join() { m_thread.join(); }
    int32_t m_nResult = -100;
    int32_t m_nError = 0;

private:
    std::thread m_thread;
};

// The first player call that names a port after the call that freed it ("" when none).
std::string PortUseAfterFree()
{
    for (int i = ZODuvaviCtl_FindCall("ZODuvavi_FreePort", 0); i >= 0; i = ZODuvaviCtl_FindCall("ZODuvavi_FreePort", i + 1)) {
        const std::string strPort = ZODuvaviCtl_CallArg(i, 0);
        for (int j = i + 1; j < ZODuvaviCtl_CallCount(); ++j)
            if (ZODuvaviCtl_CallArgCount(j) > 0 && ZODuvaviCtl_CallArg(j, 0) == strPort)
                return std::string(ZODuvaviCtl_CallName(j)) + " on freed port " + strPort;
    }
    return "";
}

// Holds the device's next answer to one URL request until released, once armed, and
// tells when that request came; unarmed, it answers at once.
class CHeldAnswer {
public:
    CHeldAnswer(devsim::Device &dev, const std::string &strPath, const std::string &strUrl)
    {
        dev.Route("GET", strPath, [this, strUrl](const devsim::Request &) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_bArmed) {
                m_bArmed = false;
                m_bCame = true;
                m_cv.notify_all();
                m_cv.wait_for(lock, std::chrono::seconds(60), [&] { return m_bReleased; });
            }
            return devsim::EnvelopeReply(0, "{\"URL\":\"" + strUrl + "\"}");
        });
    }
    void Arm()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bArmed = true;
        m_bCame = m_bReleased = false;
    }
    bool WaitCame()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(60), [&] { return m_bCame; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bReleased = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bArmed = false;
    bool m_bCame = false;
    bool m_bReleased = false;
};

} // namespace

class MediaStartRace : public MediaSession {
protected:
    void ExpectNothingLeft(const std::string &strCase)
    {
        FlushLibraries();
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0) << strCase;
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0) << strCase;
        EXPECT_EQ(MediaCount(), 0u) << strCase;
        EXPECT_EQ(PortUseAfterFree(), "") << strCase;
    }
};

// The stop or logout comes while the stream start is under way: the session is in the
// registry and its port allocated. The start closes what it opened and fails.
TEST_F(MediaStartRace, StopOrLogoutDuringTheStreamStartLeavesNothingOpen)
{
    for (const StartKind &kind : kStarts) {
        for (const bool bLogout : {false, true}) {
            const std::string strCase = std::string(kind.name) + (bLogout ? ", logout" : ", stop");
            void *lpUserID = bLogout ? Login() : m_lpUserID;
            ASSERT_NE(lpUserID, nullptr);
            ZODuvaviCtl_Reset();
            REZA_DuruvoCtl_Reset();
            REZA_DuruvoCtl_DelayNext(kind.streamStart, 60000);
            CStartThread start(kind, lpUserID);
            ASSERT_EQ(REZA_DuruvoCtl_WaitDelayed(60000), 1) << strCase;
            EXPECT_EQ(bLogout ? QUELMAR_Logout(lpUserID) : kind.stop(lpUserID), 1) << strCase;
            REZA_DuruvoCtl_EndDelays();
            start.Join();
            EXPECT_EQ(start.m_nResult, 0) << strCase;
            EXPECT_EQ(start.m_nError, bLogout ? QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND : kind.nStoppedCode) << strCase;
            EXPECT_EQ(REZA_DuruvoCtl_CountCalls(kind.streamStart), 1) << strCase;
            ExpectNothingLeft(strCase);
        }
    }

    // and a cleanup finds nothing of them either
    ASSERT_EQ(QUELMAR_Logout(m_lpUserID), 1);
    ASSERT_EQ(QUELMAR_Cleanup(), 1);
    EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0);
    EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0);
    ASSERT_EQ(QUELMAR_Init(), 1);
}

// The logout comes while the start still waits for the device's URL, before its session is
// registered: the start opens it after the logout has gone by, and closes it again.
TEST_F(MediaStartRace, LogoutBeforeTheSessionIsRegisteredLeavesNothingOpen)
{
    CHeldAnswer heldLive(m_dev, LivePath(), devsim::media::DefaultLiveUrl(1, 0));
    CHeldAnswer heldTalk(m_dev, TalkPath(), devsim::media::DefaultTalkUrl(1));
    for (const StartKind &kind : kStarts) {
        CHeldAnswer &held = kind.urlPath() == LivePath() ? heldLive : heldTalk;
        void *lpUserID = Login();
        ASSERT_NE(lpUserID, nullptr);
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        held.Arm();
        CStartThread start(kind, lpUserID);
        ASSERT_TRUE(held.WaitCame()) << kind.name;
        EXPECT_EQ(QUELMAR_Logout(lpUserID), 1) << kind.name;
        held.Release();
        start.Join();
        EXPECT_EQ(start.m_nResult, 0) << kind.name;
        EXPECT_EQ(start.m_nError, QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND) << kind.name;
        EXPECT_EQ(REZA_DuruvoCtl_CountCalls(kind.streamStart), 1) << kind.name << ": the start went on";
        ExpectNothingLeft(kind.name);
    }
}
