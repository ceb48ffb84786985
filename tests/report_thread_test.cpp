// The exception report thread on its own: an idle thread wakes for an event as soon as it
// is queued, and still keeps its pause of one poll after each delivery.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "src/alarmThread_KEPO.h"

using namespace ns_Marobi;
using Clock = std::chrono::steady_clock;

namespace {

struct Deliveries {
    std::mutex mtx;
    std::condition_variable cv;
    std::vector<Clock::time_point> times;

    bool WaitFor(size_t nCount)
    {
        std::unique_lock<std::mutex> lock(mtx);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return times.size() >= nCount; });
    }
    Clock::time_point At(size_t i)
    {
        std::lock_guard<std::mutex> lock(mtx);
        return times.at(i);
    }
};

void OnException(void *, uint32_t, void *, void *pUser, ExceptionInfo *)
{
    Deliveries *pBox = static_cast<Deliveries *>(pUser);
    std::lock_guard<std::mutex> lock(pBox->mtx);
    pBox->times.push_back(Clock::now());
    pBox->cv.notify_all();
}

} // namespace

// Each event is posted 60 ms after the one before was delivered: the thread has ended its
// 50 ms pause and waits in the queue. A thread that only polled would sleep a second
// round and deliver about 40 ms late.
TEST(ExceptionReportThread, AnIdleThreadWakesWhenAnEventIsQueued)
{
    CExceptionReportThread *pThread = CExceptionReportThread::GetInstance();
    ASSERT_NE(pThread, nullptr);
    Deliveries box;
    ASSERT_EQ(pThread->setCallBack(OnException, &box), 0);
    int nHandle = 0;
    ExceptionInfo stInfo{};
    ASSERT_EQ(pThread->pushReport(&nHandle, 0x8000, stInfo), 0);
    ASSERT_TRUE(box.WaitFor(1));
    auto best = std::chrono::milliseconds(1000);
    for (size_t i = 1; i <= 3; ++i) {
        std::this_thread::sleep_until(box.At(i - 1) + std::chrono::milliseconds(60));
        const Clock::time_point tPosted = Clock::now();
        ASSERT_EQ(pThread->pushReport(&nHandle, 0x8000, stInfo), 0);
        ASSERT_TRUE(box.WaitFor(i + 1));
        best = std::min(best, std::chrono::duration_cast<std::chrono::milliseconds>(box.At(i) - tPosted));
    }
    EXPECT_LT(best.count(), 20) << "the quickest of three deliveries";
    EXPECT_EQ(CExceptionReportThread::ReleaseInstance(), 1);
}
