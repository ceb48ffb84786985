// JThread: start and its refusal while running, stop in every state (never started, body
// not yet begun, running, ended on its own), restart, destruction, the early wake on stop
// and the wake for work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "base/jthread.h"
#include "platform/os.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Bound for anything that must happen; only a broken thread comes near it.
constexpr auto kBound = 10s;

bool Eventually(const std::function<bool()> &pred)
{
    const Clock::time_point deadline = Clock::now() + kBound;
    while (!pred()) {
        if (Clock::now() > deadline)
            return false;
        JThread::SleepMs(1);
    }
    return true;
}

class Worker : public JThread {
public:
    explicit Worker(std::function<int32_t(Worker &)> body) : m_body(std::move(body)) {}
    ~Worker() override { Stop(); }
    using JThread::WaitForStop;
    using JThread::WaitForWork;
    std::atomic<int> m_nRuns{0};
protected:
    int32_t Thread() override
    {
        ++m_nRuns;
        return m_body(*this);
    }
private:
    std::function<int32_t(Worker &)> m_body;
};

int32_t UntilStopped(Worker &w)
{
    while (w.WaitForStop(1000)) {
    }
    return 0;
}

int32_t AtOnce(Worker &)
{
    return 7;
}

} // namespace

TEST(JThreadTest, StartRunsOneBodyUntilStop)
{
    Worker w(UntilStopped);
    ASSERT_EQ(w.Start(), 0);
    EXPECT_TRUE(w.IsRunning());
    EXPECT_EQ(w.Start(), -5);
    ASSERT_TRUE(Eventually([&] { return w.ThreadId() != 0; }));
    EXPECT_NE(w.ThreadId(), plat::ThreadId());
    EXPECT_TRUE(w.IsRunning());

    EXPECT_EQ(w.Stop(), 0);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.ThreadId(), 0u);
    EXPECT_EQ(w.m_nRuns, 1);
}

TEST(JThreadTest, StopOnNeverStartedReturnsAtOnce)
{
    Worker w(UntilStopped);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_FALSE(w.IsRunning());
    EXPECT_EQ(w.m_nRuns, 0);
}

TEST(JThreadTest, StopBeforeTheFirstTestOfTheFlag)
{
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> nFirstTest{-1};
    Worker w([&](Worker &self) {
        opened.wait();
        nFirstTest = self.IsRunning() ? 1 : 0;
        return 0;
    });
    ASSERT_EQ(w.Start(), 0);
    std::atomic<bool> bStopped{false};
    std::thread stopper([&] {
        w.Stop();
        bStopped = true;
    });
    // The body is held at the gate, so only Stop can clear the flag.
    ASSERT_TRUE(Eventually([&] { return !w.IsRunning(); }));
    EXPECT_FALSE(bStopped);
    gate.set_value();
    stopper.join();
    EXPECT_EQ(nFirstTest, 0);
    EXPECT_EQ(w.m_nRuns, 1);
}

TEST(JThreadTest, StopRightAfterStartWaitsForTheBody)
{
    Worker w(UntilStopped);
    for (int i = 1; i <= 50; ++i) {
        ASSERT_EQ(w.Start(), 0);
        EXPECT_EQ(w.Stop(), 0);
        ASSERT_EQ(w.m_nRuns, i);   // the body ran and returned even when Stop came first
        EXPECT_FALSE(w.IsRunning());
    }
}

TEST(JThreadTest, RestartsAfterStopAndAfterEndingOnItsOwn)
{
    Worker w(AtOnce);
    ASSERT_EQ(w.Start(), 0);
    EXPECT_EQ(w.Stop(), 0);
    ASSERT_EQ(w.Start(), 0);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_EQ(w.m_nRuns, 2);

    // Ended on its own: Stop only collects the thread, and Start works again at once.
    ASSERT_EQ(w.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w.m_nRuns == 3 && !w.IsRunning(); }));
    EXPECT_EQ(w.Stop(), 0);
    ASSERT_EQ(w.Start(), 0);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_EQ(w.m_nRuns, 4);

    // Ended on its own and started again without a Stop: the old thread is collected.
    ASSERT_EQ(w.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w.m_nRuns == 5 && !w.IsRunning(); }));
    int32_t nStart = -5;
    ASSERT_TRUE(Eventually([&] { return (nStart = w.Start()) != -5; }));
    EXPECT_EQ(nStart, 0);
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_EQ(w.m_nRuns, 6);
}

TEST(JThreadTest, DestroyingARunningThreadStopsIt)
{
    std::atomic<bool> bReturned{false};
    Worker *w = new Worker([&](Worker &self) {
        UntilStopped(self);
        bReturned = true;
        return 0;
    });
    ASSERT_EQ(w->Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w->m_nRuns == 1; }));
    delete w;
    EXPECT_TRUE(bReturned);
}

TEST(JThreadTest, WaitForStopSleepsItsTimeUnlessStopped)
{
    std::promise<std::pair<bool, Clock::duration>> waited;
    Worker w([&](Worker &self) {
        Clock::time_point t0 = Clock::now();
        bool bGoOn = self.WaitForStop(30);
        waited.set_value({bGoOn, Clock::now() - t0});
        return UntilStopped(self);
    });
    std::future<std::pair<bool, Clock::duration>> result = waited.get_future();
    ASSERT_EQ(w.Start(), 0);
    ASSERT_EQ(result.wait_for(kBound), std::future_status::ready);
    std::pair<bool, Clock::duration> r = result.get();
    EXPECT_TRUE(r.first);
    EXPECT_GE(r.second, 30ms);
    EXPECT_EQ(w.Stop(), 0);
}

TEST(JThreadTest, WaitForStopReturnsEarlyOnStop)
{
    std::atomic<int> nWaitResult{-1};
    Worker w([&](Worker &self) {
        // Longer than the bound, so a Stop that does not wake it fails rather than hangs.
        nWaitResult = self.WaitForStop(30000) ? 1 : 0;
        return 0;
    });
    ASSERT_EQ(w.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w.m_nRuns == 1; }));
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_LT(Clock::now() - t0, kBound);
    EXPECT_EQ(nWaitResult, 0);
}

// A wake ends the wait for work under way, and one that comes before the wait is not lost;
// each wake is seen once; Stop ends the wait too, and WaitForStop is not cut short by a wake.
TEST(JThreadTest, WaitForWorkEndsOnWakeOrStop)
{
    std::promise<void> firstDone;
    std::promise<void> wokenEarly;
    std::atomic<int> nStage{0};
    std::atomic<int> nLastWait{-1};
    Worker w([&](Worker &self) {
        self.WaitForWork(30000);   // woken while it waits
        nStage = 1;
        firstDone.set_value();
        wokenEarly.get_future().wait();   // the next wake comes before the wait
        self.WaitForWork(30000);
        nStage = 2;
        // The wake was used up: this one sleeps its time.
        const Clock::time_point t0 = Clock::now();
        self.WaitForWork(30);
        nStage = Clock::now() - t0 >= 30ms ? 3 : -3;
        nLastWait = self.WaitForWork(30000) ? 1 : 0;   // ended by Stop
        return 0;
    });
    ASSERT_EQ(w.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w.m_nRuns == 1; }));
    JThread::SleepMs(20);
    w.Wake();
    ASSERT_EQ(firstDone.get_future().wait_for(kBound), std::future_status::ready);
    w.Wake();
    wokenEarly.set_value();
    ASSERT_TRUE(Eventually([&] { return nStage.load() == 3 || nStage.load() == -3; }));
    EXPECT_EQ(nStage.load(), 3);
    JThread::SleepMs(20);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(w.Stop(), 0);
    EXPECT_LT(Clock::now() - t0, kBound);
    EXPECT_EQ(nLastWait.load(), 0);
}

TEST(JThreadTest, WakeDoesNotCutWaitForStopShort)
{
    std::promise<Clock::duration> waited;
    Worker w([&](Worker &self) {
        const Clock::time_point t0 = Clock::now();
        self.WaitForStop(200);
        waited.set_value(Clock::now() - t0);
        return UntilStopped(self);
    });
    ASSERT_EQ(w.Start(), 0);
    ASSERT_TRUE(Eventually([&] { return w.m_nRuns == 1; }));
    w.Wake();
    std::future<Clock::duration> result = waited.get_future();
    ASSERT_EQ(result.wait_for(kBound), std::future_status::ready);
    EXPECT_GE(result.get(), 200ms);
    EXPECT_EQ(w.Stop(), 0);
}
