// Lock wrappers: readers-writer exclusion and hand-over between threads, the result codes
// of the critical section and its condition, and when a CRefObject goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "base/lock.h"

using namespace ns_Marobi;
using namespace std::chrono_literals;

namespace {

// Time a blocked call is given to show that it does not get through, and the bound for
// a call that must get through. Only the second decides a pass, so it is generous.
constexpr auto kStaysBlocked = 100ms;
constexpr auto kGetsThrough = 10s;

// Runs one call on its own thread so the test can see whether it is still blocked.
class Background {
public:
    // The thread gets its own copy of fn, but whatever fn captured by reference must outlive this
    // object. The call may already be running when the constructor returns.
    explicit Background(std::function<bool()> fn)
        : m_done(m_result.get_future()), m_thread([this, fn] { m_result.set_value(fn()); })
    {
    }
    // Joins with no time limit, so the blocked call must be able to return by the time this object
    // goes out of scope. Locals declared before it are destroyed after the join, which keeps the
    // lock alive for as long as the thread uses it.
    ~Background() { m_thread.join(); }
    bool Blocked(std::chrono::milliseconds d = kStaysBlocked)
    {
        // Waiting does not consume the result, so this can be asked repeatedly and followed by
        // Finished and Result. An answer of true costs the whole of d.
        return m_done.wait_for(d) == std::future_status::timeout;
    }
    bool Finished() { return m_done.wait_for(kGetsThrough) == std::future_status::ready; }
    // get() empties the future, so call this once and last; it waits without a bound, which is why
    // the tests assert Finished first.
    bool Result() { return m_done.get(); }
private:
    // Members are initialized in this order: the future has to be taken from the promise, and both
    // must exist before the thread that fulfils the promise starts.
    std::promise<bool> m_result;
    std::future<bool> m_done;
    std::thread m_thread;
};

} // namespace

TEST(SemaphoreTest, CountStaysWithinItsBoundsAndAnotherThreadMayRelease)
{
    CSemaphore sem(0, 1);
    EXPECT_FALSE(sem.TryAcquire());
    Background waiter([&] { return sem.Acquire(); });
    EXPECT_TRUE(waiter.Blocked());
    // Raises the count from 0 to 1; the waiter then takes it back to 0, so a permit is released by
    // a thread that never acquired it.
    EXPECT_TRUE(sem.Release());
    ASSERT_TRUE(waiter.Finished());
    EXPECT_TRUE(waiter.Result());
    EXPECT_EQ(sem.Count(), 0);
    EXPECT_TRUE(sem.Release());
    // The count is already 1, the maximum given to the constructor, so this release is refused and
    // leaves it at 1.
    EXPECT_FALSE(sem.Release());
    EXPECT_EQ(sem.Count(), 1);
}

TEST(RWLockTest, ReadersShareAndAWriterWaitsForBoth)
{
    CRWLock lock;
    ASSERT_TRUE(lock.LockShared());
    Background second([&] { return lock.LockShared(); });
    ASSERT_TRUE(second.Finished());
    EXPECT_TRUE(second.Result());

    Background writer([&] { return lock.Lock(); });
    EXPECT_TRUE(writer.Blocked());
    EXPECT_TRUE(lock.UnlockShared());
    // Two shared holds less one leaves one, which is still enough to keep the writer out.
    EXPECT_TRUE(writer.Blocked());
    EXPECT_TRUE(lock.UnlockShared());   // the second reader's, given back from here
    ASSERT_TRUE(writer.Finished());
    EXPECT_TRUE(writer.Result());
    // The writer thread took this hold and the test thread gives it back, as ownership is not tied
    // to a thread.
    EXPECT_TRUE(lock.Unlock());
}

TEST(RWLockTest, ReaderWaitsForWriter)
{
    CRWLock lock;
    ASSERT_TRUE(lock.Lock());
    Background reader([&] { return lock.LockShared(); });
    EXPECT_TRUE(reader.Blocked());
    EXPECT_TRUE(lock.Unlock());
    ASSERT_TRUE(reader.Finished());
    EXPECT_TRUE(lock.UnlockShared());
}

TEST(RWLockTest, WaitingWriterDoesNotKeepNewReadersOut)
{
    CRWLock lock;
    ASSERT_TRUE(lock.LockShared());
    Background writer([&] { return lock.Lock(); });
    EXPECT_TRUE(writer.Blocked());
    {
        // This reader returns its own hold, so the single UnlockShared below is enough to let the
        // writer in.
        Background reader([&] { return lock.LockShared() && lock.UnlockShared(); });
        ASSERT_TRUE(reader.Finished());
        EXPECT_TRUE(reader.Result());
    }
    // A short look suffices: the writer was already seen waiting, and this only checks that the
    // passing reader's unlock did not release it.
    EXPECT_TRUE(writer.Blocked(10ms));
    EXPECT_TRUE(lock.UnlockShared());
    ASSERT_TRUE(writer.Finished());
    EXPECT_TRUE(lock.Unlock());
}

TEST(RWLockTest, AnotherThreadMayGiveTheLockBack)
{
    CRWLock lock;
    ASSERT_TRUE(lock.Lock());
    std::thread([&] { EXPECT_TRUE(lock.Unlock()); }).join();
    ASSERT_TRUE(lock.LockShared());
    std::thread([&] { EXPECT_TRUE(lock.UnlockShared()); }).join();
    Background writer([&] { return lock.Lock() && lock.Unlock(); });
    ASSERT_TRUE(writer.Finished());
    EXPECT_TRUE(writer.Result());
}

TEST(RWLockTest, UnlockWithoutLockChangesNothing)
{
    CRWLock lock;
    EXPECT_FALSE(lock.Unlock());
    EXPECT_FALSE(lock.UnlockShared());
    // A second slot would now let a writer in beside a reader.
    ASSERT_TRUE(lock.LockShared());
    Background writer([&] { return lock.Lock(); });
    EXPECT_TRUE(writer.Blocked());
    EXPECT_TRUE(lock.UnlockShared());
    ASSERT_TRUE(writer.Finished());
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.Unlock());
}

TEST(RWLockTest, DestroyWaitsForTheWriter)
{
    CRWLock lock;
    ASSERT_TRUE(lock.Lock());
    Background destroyer([&] { return lock.Destroy(); });
    EXPECT_TRUE(destroyer.Blocked());
    EXPECT_TRUE(lock.Unlock());
    ASSERT_TRUE(destroyer.Finished());
    EXPECT_TRUE(destroyer.Result());
    // Once destroyed, the lock refuses calls instead of blocking, and a second Destroy fails too,
    // until Init makes it usable again.
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(lock.Destroy());
    EXPECT_TRUE(lock.Init());
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Unlock());
}

TEST(RWLockTest, DestroyWaitsForTheLastReader)
{
    CRWLock lock;
    ASSERT_TRUE(lock.LockShared());
    // The same thread takes a second shared hold, and each needs its own UnlockShared: after the
    // first, Destroy must still wait.
    ASSERT_TRUE(lock.LockShared());
    Background destroyer([&] { return lock.Destroy(); });
    EXPECT_TRUE(destroyer.Blocked());
    EXPECT_TRUE(lock.UnlockShared());
    EXPECT_TRUE(destroyer.Blocked(10ms));
    EXPECT_TRUE(lock.UnlockShared());
    ASSERT_TRUE(destroyer.Finished());
}

TEST(RWLockTest, GuardsHoldForTheirScope)
{
    CRWLock lock;
    // Declared outside the guard scopes on purpose. Inside one, the Background would be destroyed
    // before the guard, and its join would wait for a lock that the guard still holds.
    std::unique_ptr<Background> reader, writer;
    {
        CWriteGuard w(lock);
        reader = std::make_unique<Background>([&] { return lock.LockShared() && lock.UnlockShared(); });
        EXPECT_TRUE(reader->Blocked());
    }
    ASSERT_TRUE(reader->Finished());
    EXPECT_TRUE(reader->Result());
    {
        CReadGuard r(lock);
        writer = std::make_unique<Background>([&] { return lock.Lock() && lock.Unlock(); });
        EXPECT_TRUE(writer->Blocked());
    }
    ASSERT_TRUE(writer->Finished());
    EXPECT_TRUE(writer->Result());
    // Fails because both guards and both background calls have given back what they took, leaving
    // no write hold to release.
    EXPECT_FALSE(lock.Unlock());
}

TEST(CriticalSectionTest, ResultCodesFollowItsState)
{
    CCriticalSection cs;
    EXPECT_FALSE(cs.IsInitialized());
    // Before Init, and again after Destroy, the calls answer -2 or false; -1 is kept for a second
    // Init.
    EXPECT_EQ(cs.Lock(), -2);
    EXPECT_EQ(cs.Unlock(), -2);
    EXPECT_FALSE(cs.TryLock());
    EXPECT_EQ(cs.Destroy(), -2);

    EXPECT_EQ(cs.Init(), 0);
    EXPECT_TRUE(cs.IsInitialized());
    EXPECT_EQ(cs.Init(), -1);
    EXPECT_EQ(cs.Lock(), 0);
    // Tried from another thread, since a lock that lets its owner in again would succeed on this
    // one.
    std::thread([&] { EXPECT_FALSE(cs.TryLock()); }).join();
    EXPECT_EQ(cs.Unlock(), 0);
    std::thread([&] {
        EXPECT_TRUE(cs.TryLock());
        EXPECT_EQ(cs.Unlock(), 0);
    }).join();

    EXPECT_EQ(cs.Destroy(), 0);
    EXPECT_FALSE(cs.IsInitialized());
    EXPECT_EQ(cs.Destroy(), -2);
    EXPECT_EQ(cs.Lock(), -2);
    EXPECT_EQ(cs.Init(), 0);   // usable again; the destructor deletes it
}

TEST(CriticalSectionTest, GuardExcludesOtherThreads)
{
    CCriticalSection cs;
    ASSERT_EQ(cs.Init(), 0);
    {
        CCriticalSectionGuard g(cs);
        std::thread([&] { EXPECT_FALSE(cs.TryLock()); }).join();
    }
    EXPECT_TRUE(cs.TryLock());
    EXPECT_EQ(cs.Unlock(), 0);
}

TEST(ConditionTest, ResultCodesFollowItsState)
{
    CCriticalSection cs;
    CCondition cond;
    EXPECT_EQ(cond.Init(nullptr), -3);
    // A section that exists but is not initialized is refused with the same code as a null
    // pointer, and the condition stays uninitialized.
    EXPECT_EQ(cond.Init(&cs), -3);
    EXPECT_FALSE(cond.IsInitialized());
    EXPECT_EQ(cond.WaitFor(10), -2);

    ASSERT_EQ(cs.Init(), 0);
    EXPECT_EQ(cond.Init(&cs), 0);
    EXPECT_TRUE(cond.IsInitialized());
    EXPECT_EQ(cond.Init(&cs), -1);
    EXPECT_EQ(cond.WakeAll(), 0);
    // Reset ends the binding to the section, so the Init that gave -1 above succeeds again.
    EXPECT_EQ(cond.Reset(), 0);
    EXPECT_FALSE(cond.IsInitialized());
    EXPECT_EQ(cond.Init(&cs), 0);
}

TEST(ConditionTest, WakeAllEndsAWait)
{
    CCriticalSection cs;
    CCondition cond;
    ASSERT_EQ(cs.Init(), 0);
    ASSERT_EQ(cond.Init(&cs), 0);
    // Read and written only while cs is held. The flag, not the wake itself, ends the wait, so a
    // wake that comes before the wait begins is not missed.
    bool bWake = false;
    Background waiter([&] {
        CCriticalSectionGuard g(cs);
        // The loop tests the flag again after each return, because a condition may wake without a
        // signal. WaitFor has to give cs up while it waits, or the block below could never set the
        // flag.
        while (!bWake)
            if (cond.WaitFor(60000) != 0)
                return false;   // timed out: the wake was lost
        return true;
    });
    EXPECT_TRUE(waiter.Blocked());
    {
        CCriticalSectionGuard g(cs);
        bWake = true;
        cond.WakeAll();
    }
    ASSERT_TRUE(waiter.Finished());
    EXPECT_TRUE(waiter.Result());
}

namespace {

// Counts destructions in an int owned by the test, which can still be read after the object is
// gone.
class Counted : public CRefObject {
public:
    explicit Counted(int &nDestroyed) : m_nDestroyed(nDestroyed) {}
    ~Counted() override { ++m_nDestroyed; }
private:
    int &m_nDestroyed;
};

} // namespace

TEST(RefObjectTest, TheReleaseThatReachesZeroDestroys)
{
    // With 0 extra references the first Release destroys. With 3 the count goes from 1 to 4, three
    // releases bring it back to 1 with the object alive, and the fourth destroys it.
    for (int nAddRefs : {0, 1, 3}) {
        SCOPED_TRACE(nAddRefs);
        int nDestroyed = 0;
        Counted *p = new Counted(nDestroyed);
        EXPECT_EQ(p->RefCount(), 1);
        for (int i = 0; i < nAddRefs; ++i)
            p->AddRef();
        EXPECT_EQ(p->RefCount(), nAddRefs + 1);
        for (int i = 0; i < nAddRefs; ++i) {
            p->Release();
            EXPECT_EQ(nDestroyed, 0);
        }
        p->Release();
        EXPECT_EQ(nDestroyed, 1);
    }
}

TEST(RefObjectTest, CountHoldsUnderManyThreads)
{
    int nDestroyed = 0;
    Counted *p = new Counted(nDestroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([p] {
            // Each pass adds two references and drops two, so the creator's reference keeps the
            // count at 1 or more and no thread can destroy the object. Four threads make 16000
            // increments and as many decrements, and a lost update would show in the final count.
            for (int i = 0; i < 2000; ++i) {
                p->AddRef();
                p->AddRef();
                p->Release();
                p->Release();
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(p->RefCount(), 1);
    EXPECT_EQ(nDestroyed, 0);
    // Drops the creator's reference after all threads are joined; p must not be used from here on.
    p->Release();
    EXPECT_EQ(nDestroyed, 1);
}
