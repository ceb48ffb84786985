// Test helper for the suites that log in: the library started once per program, a
// simulated device on a free port and the handles a test opened logged out at its end.
#ifndef QUELMAR_TESTS_DEVICE_SESSION_H
#define QUELMAR_TESTS_DEVICE_SESSION_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/http.h"
#include "devsim/devsim.h"
#include "log_tail.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

namespace session {

constexpr const char *kLoginPath = "/KEPO/V1.0/System/Security/Login";
constexpr const char *kLogoutPath = "/KEPO/V1.0/System/Security/Logout";
constexpr const char *kRsaExPath = "/KEPO/V1.1/System/Security/RSA";
constexpr const char *kRsaPath = "/KEPO/V1.0/System/Security/RSA";
constexpr const char *kSubscriptionPath = "/KEPO/V1.0/System/Event/Subscription";
constexpr const char *kDeviceInfoPath = "/KEPO/V1.0/System/DeviceInfo";

class LibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(QUELMAR_Init(), 1); }
    void TearDown() override { QUELMAR_Cleanup(); }
};

inline ::testing::Environment *const g_pLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Shortens the HTTP time-out for one test, so that a silent device costs a fraction of a second.
class ShortHttpTimeout {
public:
    explicit ShortHttpTimeout(int32_t nMs) { ns_Marobi::SetHttpTimeoutForTest(nMs); }
    ~ShortHttpTimeout() { ns_Marobi::SetHttpTimeoutForTest(ns_Marobi::HTTP_TIMEOUT_MS); }
    ShortHttpTimeout(const ShortHttpTimeout &) = delete;
    ShortHttpTimeout &operator=(const ShortHttpTimeout &) = delete;
};

// A printf-formatted text, for comparing with the log's own %p and %d renderings.
template <class... Args>
std::string Format(const char *pszFormat, Args... args)
{
    char szText[1024];
    snprintf(szText, sizeof(szText), pszFormat, args...);
    return szText;
}

inline bool IsRegistered(const void *lpUserID)
{
    ns_Marobi::CNetKEPO *pDevice = ns_Marobi::g_pSigleObject->findDevice(lpUserID);
    if (pDevice != nullptr)
        pDevice->Release();
    return pDevice != nullptr;
}

inline size_t RegisteredCount()
{
    return ns_Marobi::g_pSigleObject->deviceCount();
}

// The registered device object behind a handle; the test holds the handle's session, so
// the registry's reference keeps it alive while the test looks.
inline ns_Marobi::CNetKEPO &DeviceOf(void *lpUserID)
{
    ns_Marobi::CNetKEPO *pDevice = ns_Marobi::g_pSigleObject->findDevice(lpUserID);
    EXPECT_NE(pDevice, nullptr);
    pDevice->Release();
    return *pDevice;
}

// Every copy of the login record a device keeps: its own, the manager's, the six areas'.
inline std::vector<ns_Marobi::KepoLoginInfo> AllRecordCopies(void *lpUserID)
{
    ns_Marobi::CNetKEPO &dev = DeviceOf(lpUserID);
    std::vector<ns_Marobi::KepoLoginInfo> copies = {dev.ownLoginInfo(), dev.manager().getLoginInfo()};
    for (const ns_Marobi::KepoLoginInfo &st : dev.manager().areaLoginInfos())
        copies.push_back(st);
    return copies;
}

// The value of one parameter of a Digest Authorization value.
inline std::string DigestParam(const std::string &strAuthorization, const std::string &strName)
{
    std::string strKey = strName + "=";
    size_t pos = 0;
    while ((pos = strAuthorization.find(strKey, pos)) != std::string::npos) {
        if (pos == 0 || strAuthorization[pos - 1] == ' ') {
            size_t nStart = pos + strKey.size();
            if (nStart < strAuthorization.size() && strAuthorization[nStart] == '"')
                return strAuthorization.substr(nStart + 1, strAuthorization.find('"', nStart + 1) - nStart - 1);
            return strAuthorization.substr(nStart, strAuthorization.find(',', nStart) - nStart);
        }
        pos += strKey.size();
    }
    return std::string();
}

// A fixture with one simulated device (lenient Digest unless a test says otherwise).
class DeviceSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
        ASSERT_TRUE(m_dev.Start());
    }
    void TearDown() override
    {
        for (void *lpUserID : m_handles)
            if (IsRegistered(lpUserID))
                QUELMAR_Logout(lpUserID);
        m_dev.Stop();
    }

    void *Login(const char *pszUser = "admin", const char *pszPassword = "admin123")
    {
        DeviceInfo stInfo{};
        void *lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), pszUser, pszPassword, &stInfo);
        if (lpUserID != nullptr)
            m_handles.push_back(lpUserID);
        return lpUserID;
    }

    std::string Url(const std::string &strPath) const
    {
        return "HTTP://127.0.0.1:" + std::to_string(m_dev.Port()) + strPath;
    }

    devsim::Device m_dev;
    std::vector<void *> m_handles;
};

} // namespace session

#endif
