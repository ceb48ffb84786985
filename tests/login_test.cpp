// Login and logout against the simulated device: the requests of the login road, its
// failures and what each leaves behind, the argument checks, the logout, and the log
// that must never carry a secret.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/marobi_func.h"
#include "device_session.h"
#include "src/eventServer_thread.h"
#include "test_sys.h"

using namespace ns_Marobi;
using namespace session;
using devsim::AuthMode;
using devsim::Override;

namespace {

// Builds the exact text that the login PUT must carry. It is compared as a string, so tabs, line
// breaks and key order are part of the expectation; a change in how the library prints its JSON
// fails the test even when the values stay equal.
std::string LoginBody(uint16_t wPort)
{
    return "{\n\t\"LocalAddress\":\t{\n\t\t\"Address\":\t\"127.0.0.1\",\n\t\t\"AddressType\":\t0\n\t},\n"
           "\t\"ServerPort\":\t" +
           std::to_string(wPort) +
           ",\n\t\"ServerAddress\":\t{\n\t\t\"Address\":\t\"127.0.0.1\",\n\t\t\"AddressType\":\t0\n\t}\n}";
}

// Like LoginBody, a character-exact expectation. The port is read at the moment of the call, so
// the comparison holds only while the event port is still the one the subscription was sent with.
std::string SubscriptionBody()
{
    return "{\n\t\"AddressType\":\t0,\n\t\"IPAddress\":\t\"127.0.0.1\",\n\t\"Port\":\t" +
           std::to_string(getAlarmServerPort()) + ",\n\t\"Duration\":\t3600,\n\t\"Type\":\t65535\n}";
}

using LoginTest = DeviceSession;

// Strict mode: libmicrohttpd itself checks every answer, and each step shows its exchanges.
TEST_F(LoginTest, RoadOfRequestsAgainstStrictDigest)
{
    m_dev.SetAuthMode(AuthMode::DigestStrict);
    DeviceInfo stInfo;
    // A non-zero fill makes a write of zeros visible too; with a cleared structure the memcmp
    // below would miss it.
    memset(&stInfo, 0x5a, sizeof(stInfo));
    const DeviceInfo stBefore = stInfo;
    void *lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
    ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
    m_handles.push_back(lpUserID);
    EXPECT_EQ(memcmp(&stInfo, &stBefore, sizeof(stInfo)), 0);   // the login does not fill it

    // Held by value, so the ClearRequests before the logout does not empty it.
    const auto reqs = m_dev.Requests();
    // The two flags separate a header that was sent from one that was accepted: true with false is
    // a request whose authorization the device turned down.
    struct Step {
        const char *pszMethod;
        const char *pszPath;
        bool bAuthorization;
        bool bAuthenticated;
    };
    // Three calls of two exchanges each. The login and the key request start without a header and
    // resend after the challenge; the subscription starts with a header, is challenged all the
    // same and resends. That is why the subscription's body is looked up at index 5.
    const Step steps[] = {
        {"PUT", kLoginPath, false, false},   // the probe
        {"PUT", kLoginPath, true, true},
        {"GET", kRsaExPath, false, false},
        {"GET", kRsaExPath, true, true},
        {"POST", kSubscriptionPath, true, false},   // the cached nonce, already used once
        {"POST", kSubscriptionPath, true, true},
    };
    // Fatal on a mismatch, because the loop indexes reqs by the length of steps and would read
    // past its end if requests were missing.
    ASSERT_EQ(reqs.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reqs[i].method, steps[i].pszMethod);
        EXPECT_EQ(reqs[i].path, steps[i].pszPath);
        EXPECT_EQ(!reqs[i].authorization.empty(), steps[i].bAuthorization);
        EXPECT_EQ(reqs[i].authenticated, steps[i].bAuthenticated);
    }
    // The probe goes out without the login's JSON; the body travels with the resend that answers
    // the challenge.
    EXPECT_EQ(reqs[0].body, "");
    EXPECT_EQ(reqs[1].body, LoginBody(m_dev.Port()));
    EXPECT_EQ(reqs[5].body, SubscriptionBody());

    CNetKEPO &dev = DeviceOf(lpUserID);
    int32_t nSession = 0;
    dev.getSession(nSession);
    // The session comes back in a signed variable. The cast compares it as the unsigned number, so
    // a value above 2147483647 does not look negative here.
    EXPECT_EQ(static_cast<uint32_t>(nSession), m_dev.Session());
    EXPECT_EQ(dev.isSubscribed(), 1);
    // Request 1 is the accepted login, so its nonce is the one the stored records must hold. The
    // subscription's resend at index 5 answers a later challenge.
    const std::string strLoginNonce = DigestParam(reqs[1].authorization, "nonce");
    // The login record exists in more than one place; checking the same values in each copy shows
    // up a copy that was not updated when the login finished.
    for (const KepoLoginInfo &st : AllRecordCopies(lpUserID)) {
        EXPECT_EQ(st.strDevIp, "127.0.0.1");
        EXPECT_EQ(st.nHttpPort, m_dev.Port());
        EXPECT_EQ(st.strRealm, "KEPO Device");
        EXPECT_EQ(st.strLocalIp, "127.0.0.1");
        EXPECT_EQ(st.nLoginType, 1);
        EXPECT_EQ(st.nAddrType, 0);
        // Taken when the login finished, before the subscription's challenge renewed the cache.
        EXPECT_EQ(st.strAuthLine, buildNonceHeader(strLoginNonce));
    }

    // Restarts the indexes, so that out[0] below is the first request of the logout.
    m_dev.ClearRequests();
    ASSERT_EQ(QUELMAR_Logout(lpUserID), 1);
    const auto out = m_dev.Requests();
    ASSERT_EQ(out.size(), 4u);   // each a challenge and its resend
    // The odd indexes are the resends: out[0] and out[1] cancel the subscription, out[2] and
    // out[3] log out. The cancellation has to come first, while the session still exists on the
    // device.
    EXPECT_EQ(out[1].method, "DELETE");
    EXPECT_EQ(out[1].path, std::string(kSubscriptionPath) + "/1");
    // A single space, not an empty body as in the login's probe.
    EXPECT_EQ(out[1].body, " ");
    EXPECT_EQ(out[3].method, "PUT");
    EXPECT_EQ(out[3].path, kLogoutPath);
    EXPECT_EQ(out[3].body, " ");
    EXPECT_TRUE(out[3].authenticated);
    // From here the handle is used as a value to look up; DeviceOf must not be called with it
    // after the logout.
    EXPECT_FALSE(IsRegistered(lpUserID));
    EXPECT_TRUE(m_dev.Subscriptions().empty());
}

TEST_F(LoginTest, PortUsesItsLow16BitsAndAnEmptyPasswordIsAccepted)
{
    // Makes the empty password the right one, so the login tests the argument check and not a
    // refusal. An empty user name, by contrast, is rejected with 102.
    m_dev.SetCredentials("admin", "");
    DeviceInfo stInfo{};
    // The sum is an int and does not wrap here: port 8080 would be passed as 73616, whose low 16
    // bits are 8080 again. The record must hold the reduced port.
    void *lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port() + 0x10000, "admin", "", &stInfo);
    ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
    m_handles.push_back(lpUserID);
    EXPECT_EQ(DeviceOf(lpUserID).getLoginInfo().nHttpPort, m_dev.Port());
}

// A host whose environment names a proxy (a dead port) still has its session with the
// device itself: the login road, a call and the logout all reach it, with a Basic line too.
TEST_F(LoginTest, EnvironmentProxiesDoNotRouteTheSession)
{
    constexpr const char *kDead = "http://127.0.0.1:9";
    // enAfterLogin is the mode the device changes to once the login is through, so the login
    // itself runs under strict Digest in each case, and the call and the logout meet the mode of
    // the case.
    const struct {
        const char *pszName;
        std::vector<std::pair<const char *, const char *>> vars;
        AuthMode enAfterLogin;
    } cases[] = {
        {"http_proxy", {{"http_proxy", kDead}}, AuthMode::DigestStrict},
        {"http_proxy, Basic", {{"http_proxy", kDead}}, AuthMode::Basic},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", kDead}}, AuthMode::DigestStrict},
        {"ALL_PROXY", {{"ALL_PROXY", kDead}}, AuthMode::DigestStrict},
        {"no_proxy of another host", {{"ALL_PROXY", kDead}, {"no_proxy", "device.example"}}, AuthMode::Basic},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        // Lives for one pass of the loop, so the variables of one case do not mix with those of
        // the next.
        testsys::ScopedEnv env(c.vars);
        // Needed in each pass, because a Basic case leaves the device in Basic mode for the one
        // that follows.
        m_dev.SetAuthMode(AuthMode::DigestStrict);
        m_dev.ClearRequests();
        DeviceInfo stInfo{};
        void *lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
        ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
        m_dev.SetAuthMode(c.enAfterLogin);
        EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo), 1) << QUELMAR_GetLastError();
        EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
        // The login needs two requests, the probe and its answer. For the other two calls it is
        // enough that the device saw them, whatever number of exchanges the mode costs.
        EXPECT_GE(m_dev.Count("PUT", kLoginPath), 2u);
        EXPECT_GE(m_dev.Count("GET", kDeviceInfoPath), 1u);
        EXPECT_GE(m_dev.Count("PUT", kLogoutPath), 1u);
    }
}

// One call of QUELMAR_Login with a single bad argument. bInfo false passes a null device info;
// pszLog is written with "(nil)" and is adapted to the platform's null pointer text before it is
// searched for.
struct BadArgCase {
    const char *pszIp;
    const char *pszUser;
    const char *pszPassword;
    bool bInfo;
    const char *pszLog;
};

TEST_F(LoginTest, BadArgumentsAre102AndSendNothing)
{
    // The code is 102 in all five cases, so the logged parameter name is what tells them apart.
    // The last text ends in a line break to prove that the value printed was empty; without it the
    // text would also match a line that goes on.
    const BadArgCase cases[] = {
        {nullptr, "admin", "admin123", true, "QUELMAR_Login. Invalid param, pszDevIP : (nil)"},
        {"127.0.0.1", nullptr, "admin123", true, "QUELMAR_Login. Invalid param, pszUserName : (nil)"},
        {"127.0.0.1", "admin", nullptr, true, "QUELMAR_Login. Invalid param, pszPassword : (nil)"},
        {"127.0.0.1", "admin", "admin123", false, "QUELMAR_Login. Invalid param, pstDevInfo : (nil)"},
        {"127.0.0.1", "", "admin123", true, "QUELMAR_Login. Invalid param, pszUserName : \n"},
    };
    // Checks the helper's idea of a printed null pointer first. If it were wrong, the log searches
    // below would fail for a reason that has nothing to do with the login.
    ASSERT_EQ(Format("%p", static_cast<void *>(nullptr)), testsys::NullPointerText());
    for (const BadArgCase &c : cases) {
        SCOPED_TRACE(c.pszLog);
        const auto mark = LogTail::Instance().Mark();
        DeviceInfo stInfo{};
        EXPECT_EQ(QUELMAR_Login(c.pszIp, m_dev.Port(), c.pszUser, c.pszPassword, c.bInfo ? &stInfo : nullptr),
                  nullptr);
        EXPECT_EQ(QUELMAR_GetLastError(), 102);
        EXPECT_NE(LogTail::Instance().Since(mark).find(testsys::WithNullPointers(c.pszLog)), std::string::npos)
            << LogTail::Instance().Since(mark);
    }
    // Checked once after the loop: the list must still be empty after all five calls.
    EXPECT_TRUE(m_dev.Requests().empty());
}

TEST_F(LoginTest, SecondSessionToOneDeviceIsItsOwnAndLogged)
{
    const auto mark = LogTail::Instance().Mark();
    void *lpFirst = Login();
    ASSERT_NE(lpFirst, nullptr);
    // The mark was taken before the first login, so zero here and one after the second login pin
    // the line to the second. It names the handle of the first session, not the new one.
    EXPECT_EQ(LogTail::Instance().Count(mark, "The device is exist"), 0);
    void *lpSecond = Login();
    ASSERT_NE(lpSecond, nullptr);
    EXPECT_NE(lpFirst, lpSecond);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("The device is exist, userID : %p", lpFirst)), 1);
    EXPECT_TRUE(IsRegistered(lpFirst));
    EXPECT_TRUE(IsRegistered(lpSecond));
    EXPECT_EQ(m_dev.Logins().size(), 2u);
}

// One way for the login PUT to fail. The override is applied to that request, and nCode is what
// QUELMAR_GetLastError must give afterwards.
struct FailCase {
    const char *pszName;
    Override o;
    int32_t nCode;
    // Used as a format string with one argument: it must contain exactly one %s, and a literal
    // percent sign would have to be doubled.
    const char *pszLog;   // with %s for the login URL
};

// A login request that fails destroys the object unregistered: no logout goes out.
TEST_F(LoginTest, FailedLoginRequestLeavesNothingBehind)
{
    // BeforeAuth decides which exchange is hit. With it the closed connection meets the probe and
    // the code is 200; without it the probe is challenged as usual and the authorised request is
    // the one closed, giving 52. The last two cases get a reply, whose content fails the login.
    const FailCase cases[] = {
        {"EmptyProbeReply", Override::Close().BeforeAuth().Times(1), 200,
         "Login, Http Put Connect the device faild, url : %s, header : none"},
        {"LoginExchangeFails", Override::Close().Times(1), 52,   // libcurl: nothing came back
         "Login, Http Put login fail, url : %s, header : Digest user admin"},
        {"DeviceRefuses",
         Override::Body(devsim::Envelope(11201, R"({"RemainLockTimes":2,"RemainUnlockTime":60})")).Times(1), 11201,
         "Login, Parse response fail, retcode : 11201, url : %s, response : "},
        {"NotJson", Override::Garbage("locked out").Times(1), 202,
         "Login, Parse response fail, retcode : 202, url : %s, response : locked out"},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearRequests();
        m_dev.AddOverride("PUT", kLoginPath, c.o);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(Login(), nullptr);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
        // The failure is expected at three levels: the step that failed with its URL, the internal
        // login with code and port, and the exported function. Losing one of them would make field
        // logs harder to follow.
        const std::string strLog = LogTail::Instance().Since(mark);
        EXPECT_NE(strLog.find(Format(c.pszLog, Url(kLoginPath).c_str())), std::string::npos) << strLog;
        EXPECT_NE(strLog.find(Format("_login_ fail, retcode : %d , IP : 127.0.0.1, port : %d", c.nCode,
                                     static_cast<int>(m_dev.Port()))),
                  std::string::npos);
        EXPECT_NE(strLog.find("QUELMAR_Login. Login fail,IP : 127.0.0.1"), std::string::npos);
        EXPECT_EQ(RegisteredCount(), 0u);
        // The road must stop at the failed login, before the keys are asked for.
        EXPECT_EQ(m_dev.Count("", kRsaExPath), 0u);
        EXPECT_EQ(m_dev.Count("PUT", kLogoutPath), 0u);
        m_dev.ClearOverrides();
    }
    EXPECT_EQ(m_dev.LogoutCount(), 0);
}

struct RefusalStep {
    const char *pszUser;
    const char *pszPassword;
    int32_t nCode;          // 0: logged in
    const char *pszData;    // the start of the refusal's "Data" in the logged reply
};

// The device refuses a wrong user or password in its envelope, with the refusals left
// before it locks; its third refusal in a row locks it, and then the right password is
// refused too. A good login before the lock starts the count again.
TEST_F(LoginTest, WrongCredentialsAreRefusedUntilTheDeviceLocks)
{
    // The order matters, as the device counts on from step to step. With a limit of 3 the first
    // refusal leaves 2, the good login resets the count, and the next refusals leave 2, 1 and 0; a
    // wrong user counts like a wrong password. At 0 the code changes from 11201 to 11211. The last
    // text stops before the seconds, since they may have run down by then.
    const RefusalStep steps[] = {
        {"admin", "wrong", 11201, R"("Data":{"RemainLockTimes":2,"RemainUnlockTime":0})"},
        {"admin", "admin123", 0, nullptr},
        {"admin", "wrong", 11201, R"("Data":{"RemainLockTimes":2,"RemainUnlockTime":0})"},
        {"intruder", "admin123", 11201, R"("Data":{"RemainLockTimes":1,"RemainUnlockTime":0})"},
        {"admin", "", 11211, R"("Data":{"RemainLockTimes":0,"RemainUnlockTime":300})"},
        {"admin", "admin123", 11211, R"("Data":{"RemainLockTimes":0,"RemainUnlockTime":)"},
    };
    for (AuthMode mode : {AuthMode::DigestStrict, AuthMode::DigestLenient}) {
        SCOPED_TRACE(int(mode));
        // A device of its own for each mode, because the steps end with a locked one and the
        // second round has to begin with a fresh count.
        devsim::Device dev;
        dev.SetAuthMode(mode);
        dev.SetLoginLock(3, 300);
        ASSERT_TRUE(dev.Start());
        for (const RefusalStep &c : steps) {
            SCOPED_TRACE(std::string(c.pszUser) + ":" + c.pszPassword);
            const auto mark = LogTail::Instance().Mark();
            DeviceInfo stInfo{};
            void *lpUserID = QUELMAR_Login("127.0.0.1", dev.Port(), c.pszUser, c.pszPassword, &stInfo);
            if (c.nCode == 0) {
                ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
                EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
                // A step that logs in has no refusal to look for, so the checks below are skipped.
                continue;
            }
            EXPECT_EQ(lpUserID, nullptr);
            EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
            const std::string strLog = LogTail::Instance().Since(mark);
            // Written out here because this device has its own port, different from that of the
            // fixture's device.
            const std::string strUrl = "HTTP://127.0.0.1:" + std::to_string(dev.Port()) + kLoginPath;
            EXPECT_NE(strLog.find(Format("Login, Parse response fail, retcode : %d, url : %s, response : ", c.nCode,
                                         strUrl.c_str())),
                      std::string::npos)
                << strLog;
            EXPECT_NE(strLog.find(c.pszData), std::string::npos) << strLog;
            EXPECT_EQ(RegisteredCount(), 0u);
        }
        // Six steps make 12 requests. A refused or locked login also takes both exchanges, as the
        // refusal is in the reply to the second.
        EXPECT_EQ(dev.Count("PUT", kLoginPath), 2 * std::size(steps)) << "a probe and one answer each";
        dev.Stop();
    }
}

// The lock ends after its seconds: the right password logs in again and the count starts anew.
TEST_F(LoginTest, LockEndsAfterItsSeconds)
{
    // Locks at the first refusal and for one second, so a single wrong password already gives the
    // lock's code 11211.
    m_dev.SetLoginLock(1, 1);
    EXPECT_EQ(Login("admin", "wrong"), nullptr);
    EXPECT_EQ(QUELMAR_GetLastError(), 11211);
    EXPECT_EQ(m_dev.RefusedLoginCount(), 1);
    // 200 ms more than the lock lasts. A shorter wait could end while the device is still locked.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    // The count must be back to zero before another login is tried, so it is the elapsed time that
    // clears it and not the good login.
    EXPECT_EQ(m_dev.RefusedLoginCount(), 0);
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr) << QUELMAR_GetLastError();
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
}

// ex is applied to the newer key request and v10 to the older one, which is sent when the newer
// fails.
struct RsaCase {
    const char *pszName;
    Override ex;
    Override v10;
    int32_t nCode;   // 0: logged in
};

// The RSA keys are not used; only a request that timed out twice fails the login.
TEST_F(LoginTest, RsaKeyFailuresOtherThanTimeOutAreIgnored)
{
    // Must stay well below the 2000 ms of silence in the cases, so that a silent request really
    // times out instead of being answered late.
    ShortHttpTimeout shortTimeout(400);
    // Garbage from both versions or silence from one still logs in; the login fails with 114 when
    // neither version answers in time.
    const RsaCase cases[] = {
        {"BothUnreadable", Override::Garbage(), Override::Garbage(), 0},
        {"VersionTwoMissing", Override::Body(devsim::Envelope(4, ""), 404), Override(), 0},
        {"VersionTwoSilent", Override::Silence(2000).BeforeAuth(), Override(), 0},
        {"BothSilent", Override::Silence(2000).BeforeAuth(), Override::Silence(2000).BeforeAuth(), 114},
    };
    for (const RsaCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        // These overrides have no Times limit, so without the clearing they would still be there
        // in the next case.
        m_dev.ClearOverrides();
        m_dev.ClearRequests();
        m_dev.AddOverride("GET", kRsaExPath, c.ex);
        m_dev.AddOverride("GET", kRsaPath, c.v10);
        const auto mark = LogTail::Instance().Mark();
        void *lpUserID = Login();
        EXPECT_GE(m_dev.Count("GET", kRsaPath), 1u);   // the older version is asked after any failure
        EXPECT_NE(LogTail::Instance().Since(mark).find("getRSAPublicKeyEx failed ,retcode : "), std::string::npos);
        if (c.nCode == 0) {
            ASSERT_NE(lpUserID, nullptr);
            EXPECT_TRUE(IsRegistered(lpUserID));
            EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
        } else {
            EXPECT_EQ(lpUserID, nullptr);
            EXPECT_EQ(QUELMAR_GetLastError(), c.nCode);
            EXPECT_EQ(RegisteredCount(), 0u);
            // The time-out ends the login between the keys and the subscription, and without a
            // logout request to the device.
            EXPECT_EQ(m_dev.Count("POST", kSubscriptionPath), 0u);
            EXPECT_EQ(m_dev.Count("PUT", kLogoutPath), 0u);
        }
    }
}

// The cancellation reaches a device that was never subscribed, and its failure (the
// device knows no subscription 0) must not replace the subscription's code.
TEST_F(LoginTest, FailedSubscriptionLogsTheDeviceOut)
{
    m_dev.AddOverride("POST", kSubscriptionPath, Override::Body(devsim::Envelope(7, "")));
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(QUELMAR_GetLastError(), 7);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("QUELMAR_Subscribe fail, IP : 127.0.0.1, port : %d",
                                                     static_cast<int>(m_dev.Port()))),
              1);
    // Looked at from the end, so the number of exchanges before them does not matter. The size
    // check keeps size() - 2 from wrapping round on a short list.
    const auto reqs = m_dev.Requests();
    ASSERT_GE(reqs.size(), 2u);
    EXPECT_EQ(reqs[reqs.size() - 2].method, "DELETE");
    EXPECT_EQ(reqs[reqs.size() - 2].path, std::string(kSubscriptionPath) + "/0");
    EXPECT_EQ(reqs.back().method, "PUT");
    EXPECT_EQ(reqs.back().path, kLogoutPath);
    // The login itself had succeeded on the device, so it has to be told of the logout although
    // the caller gets no handle.
    EXPECT_EQ(m_dev.LogoutCount(), 1);
    EXPECT_EQ(RegisteredCount(), 0u);
}

TEST_F(LoginTest, LogoutOfAHandleThatIsNotRegistered)
{
    // A valid address that is no session. It must be refused by lookup with 101200, without being
    // used as an object; a null handle is refused earlier as a bad argument with 102.
    int nNotADevice = 0;
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(QUELMAR_Logout(&nNotADevice), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 101200);
    EXPECT_EQ(LogTail::Instance().Count(mark, Format("QUELMAR_Logout. Not find the device userID : %p",
                                                     static_cast<void *>(&nNotADevice))),
              1);
    EXPECT_EQ(QUELMAR_Logout(nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 102);

    // A handle that was logged out is no longer known either.
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    ASSERT_EQ(QUELMAR_Logout(lpUserID), 1);
    // The pointer now serves as a plain value: the second logout has to fail in the lookup, since
    // the session behind it is gone.
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 101200);
}

TEST_F(LoginTest, LogoutWhoseRequestFailsStillUnregisters)
{
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    m_dev.AddOverride("PUT", kLogoutPath, Override::Close());
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);
    EXPECT_FALSE(IsRegistered(lpUserID));
    // Exactly one request: the closed connection is not tried again, and the session is
    // unregistered all the same.
    EXPECT_EQ(m_dev.Count("PUT", kLogoutPath), 1u);
}

// A challenge that makes the next exchange a resend.
Override Challenge()
{
    // BeforeAuth answers 401 even to a request whose header the device would accept, and Times(1)
    // lets the resend go on to the next override in the list.
    Override o = Override::Status(401, "401 Unauthorized").BeforeAuth().Times(1);
    o.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", qop=\"auth\", nonce=\"n\""}};
    return o;
}

// The overrides are added in list order and used up in that order, so a challenge followed by a
// close makes the first exchange pass and the resend fail.
struct RequestFailCase {
    const char *pszName;
    const char *pszMethod;
    std::string strPath;
    std::vector<Override> overrides;
    std::function<int32_t(CNetKEPO &)> call;
    int32_t nCode;
    const char *pszLog;   // %s: the request's URL
};

// Each request of the session and subscription road names itself when an exchange or its
// envelope fails, and hands the status up unchanged (a PUT with a body gives libcurl's own
// code: 52, nothing came back).
TEST_F(LoginTest, RequestFailuresAreLoggedWithTheirOwnText)
{
    void *lpUserID = Login();
    ASSERT_NE(lpUserID, nullptr);
    CNetKEPO &dev = DeviceOf(lpUserID);
    CKepoManager &mgr = dev.manager();
    // The path is fixed once for all cases, which relies on failed subscribe, renew and cancel
    // calls leaving the stored subscription id as it is. If the id changed, the later overrides
    // would no longer match the request.
    const std::string strItem = std::string(kSubscriptionPath) + "/" + std::to_string(mgr.system().getSubscriptionId());
    // No Times limit: it answers each request of the call until the overrides are cleared, while
    // the two closing ones serve once.
    const Override refuse = Override::Body(devsim::Envelope(7));
    const Override close = Override::Close().Times(1);
    // The resend answers the nonce made up in Challenge(), not one issued by the device, so the
    // closing must not depend on the header being accepted.
    const Override closeResend = Override::Close().BeforeAuth().Times(1);
    uint32_t dwSession = 0;
    const auto subscribe = [](CNetKEPO &d) { return d.manager().subscribeEvent(0); };   // the port is not looked at
    const auto renew = [](CNetKEPO &d) { return d.manager().renewEvent(); };
    const auto cancel = [](CNetKEPO &d) { return d.manager().unsubscribeEvent(); };
    // Calls the device object directly and not QUELMAR_Logout, so dev stays valid for the cases
    // that follow.
    const auto logout = [](CNetKEPO &d) { return d.logoutDevice(); };
    const auto keepAlive = [&dwSession](CNetKEPO &d) { return d.keepAliveDevice(dwSession); };
    const auto rsa = [](CNetKEPO &d) {
        // A local copy, so whatever the key request does to the record leaves the session's own
        // one alone.
        KepoLoginInfo stLogin = d.getLoginInfo();
        return d.fetchRSAPublicKey(stLogin);
    };
    // Exchange fails the first request, Resend the one after a challenge, Envelope gets a complete
    // reply with code 7. The status differs by call: -1 for the POST and DELETE exchanges, 52 for
    // the PUT ones. The key cases give 0, because the older request then succeeds, so the log is
    // the one place where the failure shows.
    const RequestFailCase cases[] = {
        {"SubscribeExchange", "POST", kSubscriptionPath, {close}, subscribe, -1,
         "Subscribe, Http Post subscribe fail,url : %s"},
        {"SubscribeResend", "POST", kSubscriptionPath, {Challenge(), closeResend}, subscribe, -1,
         "Subscribe, Http Post subscribe fail,url : %s"},
        {"SubscribeEnvelope", "POST", kSubscriptionPath, {refuse}, subscribe, 7,
         "Subscribe, Parse response fail, retcode : 7, url : %s, response : "},
        {"RenewExchange", "PUT", strItem, {close}, renew, 52, "Http Put set reNew fail,url : %s"},
        {"RenewEnvelope", "PUT", strItem, {refuse}, renew, 7,
         "reNew, Parse response fail, retcode : 7, url : %s, response : {"},
        {"CancelExchange", "DELETE", strItem, {close}, cancel, -1, "UnSubscribe, Http delete unsubscribe fail,url : %s."},
        {"CancelEnvelope", "DELETE", strItem, {refuse}, cancel, 7,
         "UnSubscribe, Parse response fail, retcode : 7, url : %s, response : {"},
        {"LogoutExchange", "PUT", kLogoutPath, {close}, logout, 52, "Http Put Logout fail, url : %s"},
        {"LogoutEnvelope", "PUT", kLogoutPath, {refuse}, logout, 7,
         "Logout, Parse response fail, retcode : 7, url : %s, response : {"},
        {"KeepAliveExchange", "PUT", "/KEPO/V1.0/System/Security/KeepAlive", {close}, keepAlive, 52,
         "Http Put KeepAlive fail, url : %s"},
        {"KeepAliveEnvelope", "PUT", "/KEPO/V1.0/System/Security/KeepAlive", {refuse}, keepAlive, 7,
         "KeepAlive, Parse response fail, retcode : 7, url : %s, response : {"},
        // The newer key request starts without a header; its failure hands over to the older one.
        {"RsaExExchange", "GET", kRsaExPath, {closeResend}, rsa, 0, "Http Get RSA Public Key Ex, url : %s"},
        {"RsaExResend", "GET", kRsaExPath, {Challenge(), closeResend}, rsa, 0, "Http Get RSA Public Key Ex, url : %s"},
        {"RsaExEnvelope", "GET", kRsaExPath, {refuse}, rsa, 0,
         "Parse responce fail, retcode : 7, url : %s, response : {"},
    };
    for (const RequestFailCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearOverrides();
        for (const Override &o : c.overrides)
            m_dev.AddOverride(c.pszMethod, c.strPath, o);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(c.call(dev), c.nCode);
        const std::string strLog = LogTail::Instance().Since(mark);
        EXPECT_NE(strLog.find(Format(c.pszLog, Url(c.strPath).c_str())), std::string::npos) << strLog;
    }

    // The older key request, once the newer one is refused: its header is pre-emptive, so
    // its first exchange and its resend fail with texts of their own.
    struct RsaCase {
        // Hides the RsaCase of the namespace within this test; here the cases differ in the older
        // request alone.
        const char *pszName;
        std::vector<Override> overrides;
        int32_t nCode;
        const char *pszLog;
    };
    // There is no further version to fall back on, so the status of the older request reaches the
    // caller, unlike the 0 of the key cases above.
    const RsaCase rsaCases[] = {
        {"Exchange", {close}, -1, "HTTP getRSAPublicKey fail, retcode: -1, url : %s"},
        {"Resend", {Challenge(), closeResend}, -1, "Http Get RSA Public Key, url : %s"},
        {"Envelope", {refuse}, 7, "Parse responce fail, retcode : 7, url : %s, response : {"},
    };
    for (const RsaCase &c : rsaCases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearOverrides();
        // Refused with 4 rather than 7, so the code in the log tells the newer request's failure
        // from the older one's.
        m_dev.AddOverride("GET", kRsaExPath, Override::Body(devsim::Envelope(4)));
        for (const Override &o : c.overrides)
            m_dev.AddOverride("GET", kRsaPath, o);
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(rsa(dev), c.nCode);
        const std::string strLog = LogTail::Instance().Since(mark);
        EXPECT_NE(strLog.find("getRSAPublicKeyEx failed ,retcode : 4"), std::string::npos) << strLog;
        EXPECT_NE(strLog.find(Format(c.pszLog, Url(kRsaPath).c_str())), std::string::npos) << strLog;
    }
    m_dev.ClearOverrides();
}

// Every road that logs a header or a reply, walked with credentials that a leak would show.
TEST_F(LoginTest, NoSecretReachesTheLog)
{
    // The user name may appear in the log and is even expected there; the password is unusual
    // enough that a match cannot be chance.
    const std::string strUser = "auditor";
    const std::string strPassword = "Xq7-unLeakable-Pw";
    m_dev.SetCredentials(strUser, strPassword);
    // One mark for the whole test, so the search at the end covers the failed logins as well as
    // the later calls.
    const auto mark = LogTail::Instance().Mark();

    m_dev.AddOverride("PUT", kLoginPath, Override::Close().Times(1));   // logs the login's header
    EXPECT_EQ(Login(strUser.c_str(), strPassword.c_str()), nullptr);
    m_dev.AddOverride("PUT", kLoginPath, Override::Close().BeforeAuth().Times(1));   // logs the probe's
    EXPECT_EQ(Login(strUser.c_str(), strPassword.c_str()), nullptr);
    EXPECT_EQ(Login(strUser.c_str(), "not-the-password"), nullptr);

    m_dev.SetAuthMode(AuthMode::DigestStrict);
    void *lpUserID = Login(strUser.c_str(), strPassword.c_str());
    ASSERT_NE(lpUserID, nullptr);
    DeviceInfo stInfo{};
    EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo), 1);
    // A Basic header carries the user and password merely Base64-coded, so this road could leak
    // them in a form that a search for the plain password misses. That is why the coded pair is
    // searched for too.
    m_dev.SetAuthMode(AuthMode::Basic);
    m_dev.AddOverride("GET", kDeviceInfoPath, Override::Garbage());   // logs the reply to a Basic resend
    EXPECT_EQ(QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo), 0);
    m_dev.SetAuthMode(AuthMode::Unsupported);
    EXPECT_EQ(QUELMAR_Logout(lpUserID), 1);

    // The three expected texts come first for a reason: on an empty log the searches for secrets
    // would pass without proving anything.
    const std::string strLog = LogTail::Instance().Since(mark);
    EXPECT_NE(strLog.find("header : Digest user auditor"), std::string::npos);   // the roads were walked
    EXPECT_NE(strLog.find("header : none"), std::string::npos);
    EXPECT_NE(strLog.find("Analysis Responce fail"), std::string::npos);
    const std::string strPlain = strUser + ":" + strPassword;
    // The plain pair is 25 characters, which code to 36 plus a terminator, so 64 is enough. The
    // resize to the returned length matters: with the trailing zero bytes left in, the search
    // could not match and a leak would go unseen.
    std::string strBasic(64, '\0');
    strBasic.resize(static_cast<size_t>(
        Base64Encode(reinterpret_cast<const uint8_t *>(strPlain.data()), strPlain.size(), &strBasic[0])));
    // The last three are parts of an authorization header, so a logged header is caught even if it
    // holds no password. The quote in response=" keeps the search from matching the "response : "
    // of the ordinary log lines.
    for (const std::string &strSecret :
         {strPassword, strBasic, std::string("not-the-password"), std::string("Authorization"),
          std::string("response=\""), std::string("cnonce")})
        EXPECT_EQ(strLog.find(strSecret), std::string::npos) << strSecret;
}

} // namespace
