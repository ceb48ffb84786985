// The park API thread and its singleton.
#include "src/parkApi_thread.h"

#include <cstdlib>

#include "common/bp/bp_log.h"

namespace ns_Marobi {

namespace {

CRWLock &SingletonLock()
{
    static CRWLock *s_pLock = new CRWLock();   // lives as long as the process
    return *s_pLock;
}

CParkApiThread *g_pParkApiThread = nullptr;

} // namespace

CParkApiThread::~CParkApiThread()
{
    Stop();
    dropQueue();
}

int32_t CParkApiThread::setCallBack(ParkApiCallBack_PF pfCallBack)
{
    {
        CWriteGuard guard(m_rwQueue);
        m_pfCallBack = pfCallBack;
    }
    Wake();   // requests queued before the callback can go now
    return 0;
}

int32_t CParkApiThread::pushRequest(void *lpUserID, const ParkApiParam &stParam)
{
    if (lpUserID == nullptr)
        return -1;
    {
        CWriteGuard guard(m_rwQueue);
        m_queue.push_back(ParkApiRequest{lpUserID, stParam});
    }
    Wake();
    return 0;
}

size_t CParkApiThread::queuedCount()
{
    CReadGuard guard(m_rwQueue);
    return m_queue.size();
}

size_t CParkApiThread::dropRequests(const void *lpUserID)
{
    CWriteGuard guard(m_rwQueue);
    size_t nDropped = 0;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->lpUserID != lpUserID) {
            ++it;
            continue;
        }
        free(it->stParam.pData);
        it = m_queue.erase(it);
        ++nDropped;
    }
    return nDropped;
}

void CParkApiThread::dropQueue()
{
    CWriteGuard guard(m_rwQueue);
    for (ParkApiRequest &req : m_queue)
        free(req.stParam.pData);
    m_queue.clear();
}

int32_t CParkApiThread::Thread()
{
    while (IsRunning()) {
        ParkApiRequest stRequest{};
        ParkApiCallBack_PF pfCallBack = nullptr;
        {
            CWriteGuard guard(m_rwQueue);
            pfCallBack = m_pfCallBack;
            if (pfCallBack != nullptr && !m_queue.empty()) {
                stRequest = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (stRequest.lpUserID == nullptr) {
            WaitForWork();   // a request, the callback or Stop ends it
            continue;
        }
        pfCallBack(stRequest.lpUserID, stRequest.stParam);   // no lock held
        free(stRequest.stParam.pData);
    }
    return 0;
}

CParkApiThread *startParkApiThread()
{
    CWriteGuard guard(SingletonLock());
    if (g_pParkApiThread != nullptr)
        return g_pParkApiThread;
    CParkApiThread *pThread = new CParkApiThread();
    if (pThread->Start() != 0) {
        WRITE_LOG(5, "CParkApiThread not start");
        delete pThread;
        return nullptr;
    }
    g_pParkApiThread = pThread;
    return pThread;
}

void releaseParkApiThread()
{
    CParkApiThread *pThread = nullptr;
    {
        CWriteGuard guard(SingletonLock());
        pThread = g_pParkApiThread;
        g_pParkApiThread = nullptr;
    }
    delete pThread;   // stops it first; its queue goes with it
}

size_t dropParkApiRequests(const void *lpUserID)
{
    // Under the singleton lock, so that the thread cannot be destroyed meanwhile.
    CWriteGuard guard(SingletonLock());
    return g_pParkApiThread != nullptr ? g_pParkApiThread->dropRequests(lpUserID) : 0;
}

} // namespace ns_Marobi
