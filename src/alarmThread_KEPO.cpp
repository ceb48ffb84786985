// The report threads and their singletons.
#include "src/alarmThread_KEPO.h"

#include <cstring>

#include "common/bp/bp_log.h"

namespace ns_Marobi {

namespace {

// Each singleton's lock lives as long as the process.
CRWLock &ExceptionSingletonLock()
{
    static CRWLock *s_pLock = new CRWLock();
    return *s_pLock;
}

CExceptionReportThread *g_pExceptionThread = nullptr;

} // namespace

CExceptionReportThread *CExceptionReportThread::GetInstance()
{
    CWriteGuard guard(ExceptionSingletonLock());
    if (g_pExceptionThread == nullptr) {
        g_pExceptionThread = new CExceptionReportThread();
        if (g_pExceptionThread->Start() != 0)
            WRITE_LOG(5, "Exception report thread not start");
    }
    return g_pExceptionThread;
}

int32_t CExceptionReportThread::ReleaseInstance()
{
    CWriteGuard guard(ExceptionSingletonLock());
    if (g_pExceptionThread != nullptr) {
        WRITE_LOG(5, "Exception report thread close start");
        delete g_pExceptionThread;
        g_pExceptionThread = nullptr;
        WRITE_LOG(5, "Exception report thread close end");
    }
    return 1;
}

CExceptionReportThread::~CExceptionReportThread()
{
    Stop();
}

int32_t CExceptionReportThread::pushReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo)
{
    if (lpUserID == nullptr)
        return 0;
    ExceptionReportItem stItem;
    memset(&stItem, 0, sizeof(stItem));
    stItem.m_lpHandle = lpUserID;
    stItem.m_dwType = dwType;
    stItem.m_stInfo.dwValue = stInfo.dwValue;
    stItem.m_stInfo.ullValue = stInfo.ullValue;
    CWriteGuard guard(m_rwQueue);
    m_queue.push_back(stItem);
    return 0;
}

int32_t CExceptionReportThread::setCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    CWriteGuard guard(m_rwQueue);
    m_pfCallBack = pfCallBack;
    m_pUser = pUser;
    return 0;
}

int32_t CExceptionReportThread::Thread()
{
    while (IsRunning()) {
        ExceptionReportItem stItem;
        ExceptionCallBack_PF pfCallBack = nullptr;
        void *pUser = nullptr;
        {
            CWriteGuard guard(m_rwQueue);
            if (m_pfCallBack != nullptr && !m_queue.empty()) {
                stItem = m_queue.front();
                m_queue.pop_front();
                pfCallBack = m_pfCallBack;
                pUser = m_pUser;
            }
        }
        if (pfCallBack != nullptr) {
            WRITE_LOG(2, "m_pExceptionCBFunc begin, report m_lpHandle:%p m_dwType:%d", stItem.m_lpHandle,
                      static_cast<int>(stItem.m_dwType));
            pfCallBack(stItem.m_lpHandle, stItem.m_dwType, nullptr, pUser, &stItem.m_stInfo);
            WRITE_LOG(2, "m_pExceptionCBFunc end");
        }
        WaitForStop(50);
    }
    return 0;
}

} // namespace ns_Marobi
