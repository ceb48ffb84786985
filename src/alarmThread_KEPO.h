// Report threads: host callbacks never run on the thread that produced an event. Each
// event kind is queued on its own worker, which calls the host's callback.
#ifndef QUELMAR_SRC_ALARMTHREAD_KEPO_H
#define QUELMAR_SRC_ALARMTHREAD_KEPO_H

#include <cstdint>
#include <deque>

#include "QUELMARSDK.h"
#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {

struct ExceptionReportItem {
    void *m_lpHandle;
    uint32_t m_dwType;
    ExceptionInfo m_stInfo;
};

// Exception events of all devices, delivered to the one exception callback.
class CExceptionReportThread : public JThread {
public:
    static CExceptionReportThread *GetInstance();
    static int32_t ReleaseInstance();

    ~CExceptionReportThread() override;
    int32_t pushReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo);
    int32_t setCallBack(ExceptionCallBack_PF pfCallBack, void *pUser);

protected:
    int32_t Thread() override;

private:
    CExceptionReportThread() = default;

    CRWLock m_rwQueue;   // guards the queue and the callback pair
    ExceptionCallBack_PF m_pfCallBack = nullptr;
    void *m_pUser = nullptr;
    std::deque<ExceptionReportItem> m_queue;
};

} // namespace ns_Marobi

#endif
