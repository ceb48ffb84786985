// Test fixture of the vehicle-list suites: the library started once per program, and per test
// a simulated device on a free loopback port with a logged-in handle.
#ifndef QUELMAR_TESTS_LIST_FIXTURE_H
#define QUELMAR_TESTS_LIST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "QUELMARSDK.h"
#include "devsim/devsim.h"
#include "devsim/lists.h"
#include "log_tail.h"

// The line's message as the log writes it, after the "[file:line] " prefix.
inline std::string Logged(const char *pszFormat, ...)
{
    char szLine[512];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    va_end(args);
    return std::string("] ") + szLine;
}

class ListDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(QUELMAR_Init(), 1); }
    static void TearDownTestSuite() { QUELMAR_Cleanup(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Start(0));
        DeviceInfo stInfo = {};
        m_lpUser = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
        ASSERT_NE(m_lpUser, nullptr) << "login failed, last error " << QUELMAR_GetLastError();
        m_dev.ClearRequests();
    }
    void TearDown() override
    {
        if (m_lpUser != nullptr)
            QUELMAR_Logout(m_lpUser);
        m_dev.Stop();
    }

    // List and list-file requests that reached the device since the last clear.
    size_t ListRequests() const
    {
        size_t n = 0;
        for (const devsim::Request &req : m_dev.Requests())
            n += req.path.rfind("/KEPO/V1.0/ParkingLots/", 0) == 0 ||
                 req.path.find("/FeatureGalleyFile/") != std::string::npos;
        return n;
    }

    devsim::Device m_dev;
    void *m_lpUser = nullptr;
};

#endif
