// Test helper for the media suites: a logged-in simulated device, the three stand-ins reset
// before each test, readers of their call logs, and the exception events the library posts.
#ifndef QUELMAR_TESTS_MEDIA_FIXTURE_H
#define QUELMAR_TESTS_MEDIA_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QUELMARSDK.h"
#include "device_session.h"
#include "devsim/media.h"
#include "media_libs/REZA_Duruvo/REZA_Duruvo_control.h"
#include "media_libs/VEZeru/VEZeru_control.h"
#include "media_libs/ZODuvavi/ZODuvavi_control.h"
#include "src/NetMedia.h"
#include "src/sigleObject.h"

namespace media {

// The exception events the library posts, collected from its report thread.
class EventLog {
public:
    static void QUELMAR_CALL OnException(void *lpUserID, uint32_t dwType, void *, void *pUser, ExceptionInfo *)
    {
        auto *pLog = static_cast<EventLog *>(pUser);
        std::lock_guard<std::mutex> lock(pLog->m_mutex);
        pLog->m_events.emplace_back(lpUserID, dwType);
        pLog->m_cv.notify_all();
    }
    // Waits up to nMs for n events in all; the events seen.
    std::vector<std::pair<void *, uint32_t>> WaitFor(size_t n, int nMs = 2000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(nMs), [&] { return m_events.size() >= n; });
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::pair<void *, uint32_t>> m_events;
};

// One argument of the last call of a function to a stand-in ("" when there is none).
inline std::string PlayerArg(const char *pszFunction, int nArg, int nNth = -1)
{
    int nIndex = -1;
    for (int n = 0, i = ZODuvaviCtl_FindCall(pszFunction, 0); i >= 0; i = ZODuvaviCtl_FindCall(pszFunction, i + 1), ++n)
        if (nNth < 0 || n == nNth)
            nIndex = i;
    const char *psz = nIndex >= 0 ? ZODuvaviCtl_CallArg(nIndex, nArg) : nullptr;
    return psz ? psz : "";
}

inline std::string StreamArg(const char *pszFunction, int nArg)
{
    int nIndex = -1;
    for (int i = REZA_DuruvoCtl_FindCall(pszFunction, 0); i >= 0; i = REZA_DuruvoCtl_FindCall(pszFunction, i + 1))
        nIndex = i;
    const char *psz = nIndex >= 0 ? REZA_DuruvoCtl_CallArg(nIndex, nArg) : nullptr;
    return psz ? psz : "";
}

// Every player call by name, in order, leaving out the last-error reads.
inline std::vector<std::string> PlayerCalls()
{
    std::vector<std::string> calls;
    for (int i = 0; i < ZODuvaviCtl_CallCount(); ++i)
        if (std::string(ZODuvaviCtl_CallName(i)) != "ZODuvavi_GetLastError")
            calls.push_back(ZODuvaviCtl_CallName(i));
    return calls;
}

inline std::vector<std::string> StreamCalls()
{
    std::vector<std::string> calls;
    for (int i = 0; i < REZA_DuruvoCtl_CallCount(); ++i)
        calls.push_back(REZA_DuruvoCtl_CallName(i));
    return calls;
}

inline void FlushLibraries()
{
    REZA_DuruvoCtl_Flush();
    ZODuvaviCtl_Flush();
    VEZeruCtl_Flush();
    // A stream block is handed on to the player from the streaming library's thread.
    ZODuvaviCtl_Flush();
}

inline size_t MediaCount()
{
    return ns_Marobi::g_pSigleObject->m_media.size();
}

// The device's first session of a kind, looked up as the exports do; null when none.
struct SessionInfo {
    int32_t nPort = -1;
    int32_t nSessionNo = -1;
    bool bFound = false;
};
inline SessionInfo Session(void *lpUserID, int32_t nKind)
{
    SessionInfo info;
    ns_Marobi::CNetMedia *p = ns_Marobi::g_pSigleObject->findMedia(lpUserID, nKind);
    if (p != nullptr) {
        info = {p->getPort(), p->getSessionNo(), true};
        p->Release();
    }
    return info;
}

class MediaSession : public session::DeviceSession {
protected:
    void SetUp() override
    {
        session::DeviceSession::SetUp();
        ZODuvaviCtl_Reset();
        REZA_DuruvoCtl_Reset();
        VEZeruCtl_Reset();
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr);
        ASSERT_EQ(QUELMAR_SetExceptionCallBack(EventLog::OnException, &m_events), 1);
    }
    void TearDown() override
    {
        QUELMAR_StopInputVoiceSrv(m_lpUserID);
        session::DeviceSession::TearDown();
        EXPECT_EQ(MediaCount(), 0u);
        EXPECT_EQ(ZODuvaviCtl_OpenPortCount(), 0);
        EXPECT_EQ(REZA_DuruvoCtl_OpenStreamCount(), 0);
    }

    std::string LiveUrlWith(const std::string &strCredentials, int nStreamType = 0) const
    {
        std::string strUrl = devsim::media::DefaultLiveUrl(1, nStreamType);
        return "rtsp://" + strCredentials + "@" + strUrl.substr(7);
    }

    void *m_lpUserID = nullptr;
    EventLog m_events;
    int m_nWindow = 0;   // its address stands for a window
};

} // namespace media

#endif
