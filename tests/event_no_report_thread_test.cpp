// The vehicle and gate-alarm setters when their report thread cannot be had: thread creation
// is refused to the test's own thread, so the report thread a setter starts fails to start.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <pthread.h>
#endif

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "event_test_util.h"
#include "log_tail.h"

namespace {

thread_local bool t_bRefuseThreads = false;

// While it lives, every thread the calling thread starts fails to start; the library's
// threads that run already, and the threads others start, are not touched.
class CRefusedThreads {
public:
    CRefusedThreads() { t_bRefuseThreads = true; }
    ~CRefusedThreads() { t_bRefuseThreads = false; }
    CRefusedThreads(const CRefusedThreads &) = delete;
    CRefusedThreads &operator=(const CRefusedThreads &) = delete;
};

} // namespace

#if !defined(_WIN32)
// Found before the system's own by every library of the program, std::thread's included.
extern "C" int pthread_create(pthread_t *pThread, const pthread_attr_t *pAttr, void *(*pfStart)(void *),
                              void *pArg) noexcept
{
    if (t_bRefuseThreads)
        return EAGAIN;
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create s_pfCreate = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return s_pfCreate(pThread, pAttr, pfStart, pArg);
}
#endif

namespace {

// Without its report thread a setter answers 0, logs why, stores no callback and leaves the
// last error as the host last saw it; once the thread can be had the same call goes through.
TEST(NoReportThreadTest, SetterFailsAndLeavesTheLastErrorAndTheCallback)
{
#if defined(_WIN32)
    GTEST_SKIP() << "threads are refused through the POSIX thread start";
#endif
    ASSERT_EQ(QUELMAR_Init(), 1);
    devsim::Device dev;
    ASSERT_TRUE(dev.Start());
    DeviceInfo info{};
    void *h = QUELMAR_Login("127.0.0.1", dev.Port(), "admin", "admin123", &info);
    ASSERT_NE(h, nullptr);

    const struct {
        const char *pszName;
        int32_t (*pfSet)(void *lpUserID, void *pUser);
        const char *pszPath;
        std::string strBody;
        const char *pszThreadNotStarted;
        const char *pszSetterNotStarted;
        const char *pszSuccess;
        const char *pszNoCallBack;
    } setters[] = {
        {"vehicle", [](void *lp, void *pUser) { return QUELMAR_SetVehicleInfoCallBack(lp, evt::OnVehicleSeen, pUser); },
         evt::kStructurePath, evt::VehicleBody("A12345", 1, {}), "CVehicleInfoReportThread not start",
         "QUELMAR_SetVehicleInfoCallBack, vehicleInfo report thread not start",
         "QUELMAR_SetVehicleInfoCallBack Success!!", "Parse Vehicle Info data error"},
        {"gate alarm", [](void *lp, void *pUser) { return QUELMAR_SetGateAlarmCallBack(lp, evt::OnGateSeen, pUser); },
         evt::kGatePath, evt::GateBody("CAM-1", "2024-01-01 00:00:00", 1), "CGateAlarmReportThread not start",
         "Gate Alarm report thread not start", "Success!!", "Parse Gate Alarm data error"},
    };
    int nStranger = 0;
    for (const auto &s : setters) {
        SCOPED_TRACE(s.pszName);
        evt::Inbox<void *> seen;
        ASSERT_EQ(s.pfSet(&nStranger, &seen), 0);
        ASSERT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND);

        const auto mark = LogTail::Instance().Mark();
        {
            CRefusedThreads refused;
            EXPECT_EQ(s.pfSet(h, &seen), 0);
        }
        EXPECT_EQ(QUELMAR_GetLastError(), QUELMAR_ERR_DEVICE_NOT_FOUND) << "the last error stays";
        EXPECT_EQ(LogTail::Instance().Count(mark, s.pszThreadNotStarted), 1);
        EXPECT_EQ(LogTail::Instance().Count(mark, s.pszSetterNotStarted), 1);
        EXPECT_EQ(LogTail::Instance().Count(mark, s.pszSuccess), 0);
        // Nothing was stored: the device's notification finds no callback.
        EXPECT_EQ(dev.PostToSubscriber(s.pszPath, s.strBody).status, 200);
        EXPECT_EQ(LogTail::Instance().CountWhenWritten(mark, s.pszNoCallBack), 1);

        EXPECT_EQ(s.pfSet(h, &seen), 1);
        EXPECT_EQ(dev.PostToSubscriber(s.pszPath, s.strBody).status, 200);
        ASSERT_TRUE(seen.WaitFor(1));
        EXPECT_EQ(seen.Items()[0], &seen);
    }

    EXPECT_EQ(QUELMAR_Logout(h), 1);
    dev.Stop();
    QUELMAR_Cleanup();
}

} // namespace
