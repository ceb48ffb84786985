// The park API thread: one first-in first-out queue of LED requests for all devices,
// performed one after another off the host's threads.
#ifndef QUELMAR_SRC_PARKAPI_THREAD_H
#define QUELMAR_SRC_PARKAPI_THREAD_H

#include <cstdint>
#include <deque>

#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {

struct ParkApiParam {
    int32_t udwApiType;   // 1 LED content, 2 LED voice broadcast
    uint32_t dwSize;      // bytes of pData
    void *pData;          // the library's own heap copy of the host's record
};

struct ParkApiRequest {
    void *lpUserID;
    ParkApiParam stParam;
};

typedef void (*ParkApiCallBack_PF)(void *lpUserID, const ParkApiParam &stParam);

class CParkApiThread : public JThread {
public:
    CParkApiThread() = default;
    ~CParkApiThread() override;

    int32_t setCallBack(ParkApiCallBack_PF pfCallBack);
    // -1 for a null handle; else the request joins the queue's end. The queue then owns pData.
    int32_t pushRequest(void *lpUserID, const ParkApiParam &stParam);
    size_t queuedCount();
    // Removes and frees the queued requests of one device handle; the number removed.
    size_t dropRequests(const void *lpUserID);

protected:
    int32_t Thread() override;

private:
    void dropQueue();

    CRWLock m_rwQueue;   // guards the callback and the queue
    ParkApiCallBack_PF m_pfCallBack = nullptr;
    std::deque<ParkApiRequest> m_queue;
};

// The process's one park API thread, created and started on first need; null when it
// cannot be started.
CParkApiThread *startParkApiThread();
// Stops and destroys it (cleanup); queued requests are dropped.
void releaseParkApiThread();
// Drops the queued requests of a device object that goes away, so that none of them
// reaches a later device given the same address; the number dropped (0 without a thread).
size_t dropParkApiRequests(const void *lpUserID);

} // namespace ns_Marobi

#endif
