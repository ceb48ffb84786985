// Tests of the simulated device itself: what later tests lean on must hold here first
// (authentication in each mode, the login road, recording, overrides, notifications).
#include "devsim/devsim.h"
#include "devsim/digest.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include "devsim/direct_curl.h"

namespace {

using devsim::AuthMode;
using devsim::Device;
using devsim::Override;
using Clock = std::chrono::steady_clock;

const char kLogin[] = "/KEPO/V1.0/System/Security/Login";
const char kKeepAlive[] = "/KEPO/V1.0/System/Security/KeepAlive";
const char kDeviceInfo[] = "/KEPO/V1.0/System/DeviceInfo";
const char kSubscription[] = "/KEPO/V1.0/System/Event/Subscription";
const char kVehicle[] = "/KEPO/V1.0/System/Event/Notification/Structure";
const char kLoginBody[] =
    "{\n\t\"LocalAddress\":\t{\n\t\t\"Address\":\t\"127.0.0.1\",\n\t\t\"AddressType\":\t0\n\t},\n"
    "\t\"ServerPort\":\t8082,\n\t\"ServerAddress\":\t{\n\t\t\"Address\":\t\"127.0.0.1\",\n\t\t\"AddressType\":\t0\n\t}\n}";

// One exchange of a plain libcurl client.
struct Call {
    std::string method = "GET";
    std::string uri = "/";
    bool bHasBody = false;
    std::string body;
    std::string authorization;  // a ready Authorization value, sent as it is
    long curlAuth = 0;          // or let libcurl answer the challenge itself
    std::string user = "admin";
    std::string password = "admin123";
    long timeoutMs = 10000;

    Call(std::string m, std::string u) : method(std::move(m)), uri(std::move(u)) {}
    Call &Body(std::string b)
    {
        bHasBody = true;
        body = std::move(b);
        return *this;
    }
    Call &Auth(std::string a)
    {
        authorization = std::move(a);
        return *this;
    }
    Call &Curl(long how, std::string u = "admin", std::string p = "admin123")
    {
        curlAuth = how;
        user = std::move(u);
        password = std::move(p);
        return *this;
    }
    Call &Timeout(long ms)
    {
        timeoutMs = ms;
        return *this;
    }
};

struct Result {
    int curlCode = -1;
    long status = 0;
    std::string body;
    std::string challenge;  // the last WWW-Authenticate value
    double seconds = 0;
};

size_t OnBody(char *p, size_t n, size_t m, void *user)
{
    static_cast<std::string *>(user)->append(p, n * m);
    return n * m;
}

size_t OnHeader(char *p, size_t n, size_t m, void *user)
{
    std::string line(p, n * m);
    const std::string key = "WWW-Authenticate: ";
    if (line.compare(0, key.size(), key) == 0) {
        line = line.substr(key.size());
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        *static_cast<std::string *>(user) = line;
    }
    return n * m;
}

Result Send(const Device &dev, const Call &c)
{
    Result r;
    CURL *curl = curl_easy_init();
    devsim::GoDirect(curl);
    std::string url = dev.BaseUrl() + c.uri;
    curl_slist *headers = nullptr;
    if (!c.authorization.empty())
        headers = curl_slist_append(headers, ("Authorization: " + c.authorization).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, c.method.c_str());
    if (c.bHasBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, c.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(c.body.size()));
    }
    if (c.curlAuth) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, c.curlAuth);
        curl_easy_setopt(curl, CURLOPT_USERNAME, c.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, c.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, c.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.challenge);
    auto t0 = Clock::now();
    r.curlCode = int(curl_easy_perform(curl));
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

// The header the library builds: no algorithm, no opaque, nc 00000001, a fresh cnonce.
std::string LibraryDigest(const std::string &method, const std::string &uri, const std::string &realm,
                          const std::string &nonce, const std::string &qop, const std::string &cnonce,
                          const std::string &password = "admin123")
{
    std::string ha1 = devsim::Md5Hex("admin:" + realm + ":" + password);
    std::string ha2 = devsim::Md5Hex(method + ":" + uri);
    std::string header = "Digest username=\"admin\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" + uri + "\", response=\"";
    if (qop.empty())
        return header + devsim::Md5Hex(ha1 + ":" + nonce + ":" + ha2) + "\"";
    return header + devsim::Md5Hex(ha1 + ":" + nonce + ":00000001:" + cnonce + ":" + qop + ":" + ha2) +
           "\", qop=" + qop + ", nc=00000001, cnonce=\"" + cnonce + "\"";
}

std::string Param(const std::string &challenge, const char *name)
{
    auto params = devsim::ParseDigestParams(challenge);
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

class DevsimTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dev.Start()); }
    Device dev;
};

TEST(DevsimDigest, Md5KnownAnswers)
{
    // RFC 1321 appendix A.5, plus lengths around the 56-byte padding edge.
    EXPECT_EQ(devsim::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(devsim::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(devsim::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(devsim::Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
    EXPECT_EQ(devsim::Md5Hex(std::string(55, 'a')), "ef1772b6dff9a122358552954ad0df65");
    EXPECT_EQ(devsim::Md5Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
    EXPECT_EQ(devsim::Md5Hex(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST_F(DevsimTest, PortIsChosenAndStopIsRepeatable)
{
    EXPECT_NE(dev.Port(), 0);
    Device other;
    EXPECT_FALSE(other.Start(dev.Port())) << "a port in use must not be shared";
    uint16_t port = dev.Port();
    dev.Stop();
    dev.Stop();
    EXPECT_NE(Send(dev, Call("GET", kDeviceInfo)).curlCode, 0);
    ASSERT_TRUE(dev.Start(port)) << "a stopped device can listen again on its port";
    EXPECT_EQ(dev.Port(), port);
}

// libcurl's Digest and Basic are independent clients: each must log in through the mode
// that speaks its scheme, and a wrong password is refused in the device's envelope.
TEST_F(DevsimTest, LibcurlLogsInInEachMode)
{
    struct Case {
        AuthMode mode;
        long curlAuth;
        size_t exchanges;  // libcurl sends Basic at once, Digest only after a challenge
    } cases[] = {{AuthMode::DigestStrict, CURLAUTH_DIGEST, 2},
                 {AuthMode::DigestLenient, CURLAUTH_DIGEST, 2},
                 {AuthMode::Basic, CURLAUTH_BASIC, 1},
                 {AuthMode::None, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        dev.SetAuthMode(c.mode);
        dev.ClearRequests();
        Result r = Send(dev, Call("PUT", kLogin).Body(kLoginBody).Curl(c.curlAuth));
        ASSERT_EQ(r.curlCode, 0);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "{\"Response\":{\"ResponseCode\":0,\"StatusCode\":0,\"StatusString\":\"OK\","
                          "\"Data\":{\"Session\":1001}}}");
        auto recs = dev.Requests("PUT", kLogin);
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(recs.back().body, kLoginBody) << "the body is recorded byte for byte";
        EXPECT_TRUE(recs.back().authenticated);
        ASSERT_EQ(recs.size(), c.exchanges);
        if (c.exchanges == 2) {
            EXPECT_EQ(recs[0].status, 401);
            EXPECT_FALSE(recs[0].authenticated);
            EXPECT_TRUE(recs[0].authorization.empty());
        }
        if (c.mode != AuthMode::None) {
            EXPECT_FALSE(recs.back().authorization.empty());
            Result bad = Send(dev, Call("PUT", kLogin).Body(kLoginBody).Curl(c.curlAuth, "admin", "wrong"));
            EXPECT_EQ(bad.status, 401);
            EXPECT_EQ(bad.body, devsim::Envelope(11201, R"({"RemainLockTimes":4,"RemainUnlockTime":0})"));
            EXPECT_EQ(dev.RefusedLoginCount(), 1);
        }
    }
    auto logins = dev.Logins();
    ASSERT_EQ(logins.size(), 4u);
    EXPECT_EQ(logins[0].localAddress, "127.0.0.1");
    EXPECT_EQ(logins[0].localAddressType, 0);
    EXPECT_EQ(logins[0].serverPort, 8082);
    EXPECT_EQ(logins[0].serverAddress, "127.0.0.1");
    EXPECT_EQ(logins[0].serverAddressType, 0);
}

// The library's own road: a probe, the challenge's nonce reused on later requests with
// nc 00000001 and no opaque. Strict mode refuses the reuse as stale, lenient accepts it.
TEST_F(DevsimTest, ReusedNonceStrictAndLenient)
{
    for (AuthMode mode : {AuthMode::DigestStrict, AuthMode::DigestLenient}) {
        SCOPED_TRACE(int(mode));
        dev.SetAuthMode(mode);
        Result probe = Send(dev, Call("PUT", kLogin));
        ASSERT_EQ(probe.status, 401);
        EXPECT_EQ(probe.challenge.find("stale"), std::string::npos) << "a first challenge is not stale";
        std::string nonce = Param(probe.challenge, "nonce");
        std::string realm = Param(probe.challenge, "realm");
        EXPECT_EQ(realm, Device::kDefaultRealm);
        EXPECT_EQ(Param(probe.challenge, "qop"), "auth");
        ASSERT_FALSE(nonce.empty());

        Result login = Send(dev, Call("PUT", kLogin).Body(kLoginBody).Auth(
                                     LibraryDigest("PUT", kLogin, realm, nonce, "auth", "0a4f113b0a4f113b0a4f")));
        EXPECT_EQ(login.status, 200) << login.challenge;

        std::string again = LibraryDigest("PUT", kKeepAlive, realm, nonce, "auth", "f113b0a4f113b0a4f113");
        Result keep = Send(dev, Call("PUT", kKeepAlive).Body(" ").Auth(again));
        if (mode == AuthMode::DigestStrict) {
            EXPECT_EQ(keep.status, 401);
            EXPECT_NE(keep.challenge.find("stale=\"true\""), std::string::npos) << keep.challenge;
            std::string fresh = Param(keep.challenge, "nonce");
            Result resend = Send(dev, Call("PUT", kKeepAlive).Body(" ").Auth(
                                          LibraryDigest("PUT", kKeepAlive, realm, fresh, "auth", "00112233445566778899")));
            EXPECT_EQ(resend.status, 200);
        } else {
            EXPECT_EQ(keep.status, 200);
            EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Body(" ").Auth(again)).status, 200)
                << "lenient accepts even the same header twice";
        }
        // Whatever the mode: a nonce it never issued, a wrong password, a header for
        // another URI are refused.
        EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Auth(LibraryDigest("PUT", kKeepAlive, realm, "00deadbeef", "auth", "1"))).status, 401);
        EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Auth(LibraryDigest("PUT", kKeepAlive, realm, nonce, "auth", "1", "bad"))).status, 401);
        EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Auth(LibraryDigest("PUT", kLogin, realm, nonce, "auth", "1"))).status, 401);
    }
}

// Only a login that answers with wrong credentials is refused in the envelope: what
// answers nothing (no header, a bare nonce), a stale nonce with the right password and a
// wrong answer on another path are challenged as before.
TEST_F(DevsimTest, LoginRefusalIsForWrongCredentialsOnly)
{
    const std::string realm = Device::kDefaultRealm;
    for (AuthMode mode : {AuthMode::DigestStrict, AuthMode::DigestLenient}) {
        SCOPED_TRACE(int(mode));
        dev.SetAuthMode(mode);
        const std::string nonce = Param(Send(dev, Call("PUT", kLogin)).challenge, "nonce");
        ASSERT_FALSE(nonce.empty());
        const struct {
            const char *name;
            std::string path;
            std::string auth;
            bool refused;
        } cases[] = {
            {"no header", kLogin, "", false},
            {"bare nonce", kLogin, "Digest nonce=\"" + nonce + "\"", false},
            {"stale nonce", kLogin, LibraryDigest("PUT", kLogin, realm, "00deadbeef", "auth", "a1"), false},
            {"other path", kKeepAlive, LibraryDigest("PUT", kKeepAlive, realm, nonce, "auth", "a2", "bad"), false},
            {"wrong password", kLogin, LibraryDigest("PUT", kLogin, realm, nonce, "auth", "a3", "bad"), true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            Result r = Send(dev, Call("PUT", c.path).Body(kLoginBody).Auth(c.auth));
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.challenge.empty(), c.refused) << r.challenge;
            EXPECT_EQ(r.body.find("\"StatusCode\":11201") != std::string::npos, c.refused) << r.body;
        }
        EXPECT_EQ(dev.RefusedLoginCount(), 1);
        // A good login before the lock clears the count.
        EXPECT_EQ(Send(dev, Call("PUT", kLogin).Body(kLoginBody).Curl(CURLAUTH_DIGEST)).status, 200);
        EXPECT_EQ(dev.RefusedLoginCount(), 0);
    }
}

TEST_F(DevsimTest, LenientChallengeWithoutQop)
{
    dev.SetAuthMode(AuthMode::DigestLenient);
    dev.SetChallengeQop(false);
    Result probe = Send(dev, Call("GET", kDeviceInfo));
    ASSERT_EQ(probe.status, 401);
    EXPECT_EQ(probe.challenge.find("qop"), std::string::npos) << probe.challenge;
    std::string nonce = Param(probe.challenge, "nonce");
    const std::string realm = Device::kDefaultRealm;
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Auth(LibraryDigest("GET", kDeviceInfo, realm, nonce, "", ""))).status, 200);
    // A client that keeps the qop of an earlier challenge is answered too.
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Auth(LibraryDigest("GET", kDeviceInfo, realm, nonce, "auth", "abc"))).status, 200);
}

TEST_F(DevsimTest, ChallengeOfEachScheme)
{
    struct Case {
        AuthMode mode;
        const char *challenge;
    } cases[] = {{AuthMode::Basic, "Basic realm=\"KEPO Device\""}, {AuthMode::Unsupported, "Negotiate"}};
    for (const Case &c : cases) {
        dev.SetAuthMode(c.mode);
        Result r = Send(dev, Call("GET", kDeviceInfo));
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.challenge, c.challenge);
    }
    dev.SetAuthMode(AuthMode::Unsupported);
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Curl(CURLAUTH_ANY)).status, 401);
    dev.SetCredentials("op", "secret", "yard");
    dev.SetAuthMode(AuthMode::Basic);
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Curl(CURLAUTH_BASIC, "op", "secret")).status, 200);
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Curl(CURLAUTH_BASIC)).status, 401);
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo)).challenge, "Basic realm=\"yard\"");
}

TEST_F(DevsimTest, RecordsEveryRequestExactly)
{
    dev.SetAuthMode(AuthMode::None);
    const std::string binary("{\"a\":\"\x01\x00\xff\"}  \r\n", 15);
    Send(dev, Call("PUT", "/KEPO/V1.0/Park/X?Page=2&Name=a%20b").Body(binary).Auth("Digest username=\"admin\", x=1"));
    Send(dev, Call("DELETE", "/KEPO/V1.0/System/Event/Subscription/1").Body(" "));
    Send(dev, Call("GET", kDeviceInfo));
    auto recs = dev.Requests();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].method, "PUT");
    EXPECT_EQ(recs[0].uri, "/KEPO/V1.0/Park/X?Page=2&Name=a%20b");
    EXPECT_EQ(recs[0].path, "/KEPO/V1.0/Park/X");
    EXPECT_EQ(recs[0].Query("Page"), "2");
    EXPECT_EQ(recs[0].Query("Name"), "a b");
    EXPECT_EQ(recs[0].body, binary);
    EXPECT_EQ(recs[0].authorization, "Digest username=\"admin\", x=1");
    EXPECT_EQ(recs[0].Header("authorization"), recs[0].authorization);
    EXPECT_EQ(recs[0].status, 404);
    EXPECT_EQ(recs[1].body, " ");
    EXPECT_EQ(recs[2].body, "");
    EXPECT_LE(recs[0].time, recs[1].time);
    EXPECT_EQ(dev.Count("GET", kDeviceInfo), 1u);
    EXPECT_EQ(dev.Count("", "/KEPO/V1.0/Park/X"), 1u);
    EXPECT_EQ(dev.Count("PUT", "/KEPO/V1.0/Park/X?Page=2&Name=a%20b"), 1u) << "a whole URI matches too";
    EXPECT_EQ(dev.Count("GET", "/KEPO/V1.0/Park/X"), 0u);

    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Send(dev, Call("GET", kDeviceInfo));
    });
    EXPECT_TRUE(dev.WaitFor("GET", kDeviceInfo, 2, 5000));
    late.join();
    EXPECT_FALSE(dev.WaitFor("GET", kDeviceInfo, 3, 100));
    dev.ClearRequests();
    EXPECT_TRUE(dev.Requests().empty());
    Send(dev, Call("GET", kDeviceInfo));
    EXPECT_EQ(dev.Count("", kDeviceInfo), 1u);
}

TEST_F(DevsimTest, OverridesAnswerInPlaceOfTheDevice)
{
    dev.SetAuthMode(AuthMode::None);
    const std::string envelope = devsim::Envelope(11211, "{\"RemainLockTimes\":2,\"RemainUnlockTime\":0}");
    struct Case {
        const char *name;
        Override o;
        long status;
        std::string body;
    } cases[] = {
        {"envelope", Override::Body(envelope), 200, envelope},
        {"status", Override::Status(503, "busy"), 503, "busy"},
        {"garbage", Override::Garbage("\x01\x02 not json"), 200, "\x01\x02 not json"},
        {"empty", Override::Empty(), 200, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dev.AddOverride("PUT", kLogin, c.o);
        Result r = Send(dev, Call("PUT", kLogin).Body(kLoginBody));
        EXPECT_EQ(r.curlCode, 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        dev.ClearOverrides();
    }
    EXPECT_EQ(devsim::Envelope(11211, "{}"), "{\"Response\":{\"ResponseCode\":1,\"StatusCode\":11211,\"StatusString\":\"Error\",\"Data\":{}}}");
    EXPECT_EQ(dev.Logins().size(), 0u) << "an override replaces the device's own handling";

    dev.AddOverride("*", kLogin, Override::Close());
    Result closed = Send(dev, Call("PUT", kLogin).Body(kLoginBody));
    EXPECT_EQ(closed.curlCode, CURLE_GOT_NOTHING);
    dev.ClearOverrides("*", kLogin);
    dev.AddOverride("PUT", kLogin, Override::Raw("\x16\x03 no HTTP here"));
    Result raw = Send(dev, Call("PUT", kLogin).Body(kLoginBody));
    EXPECT_NE(raw.curlCode, 0);
    EXPECT_EQ(raw.status, 0);
    dev.ClearOverrides();

    dev.AddOverride("GET", kDeviceInfo, Override::Delay(300));
    Result slow = Send(dev, Call("GET", kDeviceInfo));
    EXPECT_EQ(slow.status, 200);
    EXPECT_GE(slow.seconds, 0.3);
    dev.ClearOverrides("GET", kDeviceInfo);

    // Times: the first request meets the override, the next the device; an exact URI
    // leaves other queries of the same path alone.
    dev.AddOverride("GET", kDeviceInfo, Override::Status(500).Times(1));
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo)).status, 500);
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo)).status, 200);
    dev.AddOverride("GET", std::string(kDeviceInfo) + "?a=1", Override::Status(500));
    EXPECT_EQ(Send(dev, Call("GET", std::string(kDeviceInfo) + "?a=1")).status, 500);
    EXPECT_EQ(Send(dev, Call("GET", std::string(kDeviceInfo) + "?a=2")).status, 200);
}

TEST_F(DevsimTest, OverrideBeforeOrAfterAuthentication)
{
    dev.AddOverride("GET", kDeviceInfo, Override::Body("after"));
    dev.AddOverride("PUT", kKeepAlive, Override::Body("before").BeforeAuth());
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo)).status, 401) << "an after-auth override waits for credentials";
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo).Curl(CURLAUTH_DIGEST)).body, "after");
    Result r = Send(dev, Call("PUT", kKeepAlive).Body(" "));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "before");
    // A before-auth delay that passes lets authentication run as usual.
    dev.AddOverride("GET", "/KEPO/V1.1/System/Security/RSA", Override::Delay(50).BeforeAuth());
    EXPECT_EQ(Send(dev, Call("GET", "/KEPO/V1.1/System/Security/RSA")).status, 401);
}

TEST_F(DevsimTest, SilenceOutlastsTheClientAndStopDoesNotWait)
{
    dev.SetAuthMode(AuthMode::None);
    dev.AddOverride("PUT", kKeepAlive, Override::Silence());
    Result r = Send(dev, Call("PUT", kKeepAlive).Body(" ").Timeout(500));
    EXPECT_EQ(r.curlCode, CURLE_OPERATION_TIMEDOUT);

    std::atomic<int> code{-1};
    std::thread held([&] { code = Send(dev, Call("PUT", kKeepAlive).Body(" ").Timeout(20000)).curlCode; });
    ASSERT_TRUE(dev.WaitFor("PUT", kKeepAlive, 2, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto t0 = Clock::now();
    dev.Stop();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 2.0);
    held.join();
    EXPECT_NE(code.load(), 0) << "a held request ends unanswered";
}

TEST_F(DevsimTest, RoutesExactBeforeLongestPrefix)
{
    dev.SetAuthMode(AuthMode::None);
    struct Counter {
        int n = 0;
    };
    dev.RoutePrefix("GET", "/KEPO/V1.0/Park/", [](const devsim::Request &) { return devsim::EnvelopeReply(0, "\"short\""); });
    dev.RoutePrefix("GET", "/KEPO/V1.0/Park/List/", [this](const devsim::Request &req) {
        int n = dev.WithState<Counter>([](Counter &c) { return ++c.n; });
        devsim::Reply r = devsim::EnvelopeReply(0, "\"" + req.path.substr(21) + "\"");
        r.headers.emplace_back("X-Count", std::to_string(n));
        return r;
    });
    dev.Route("GET", "/KEPO/V1.0/Park/List/7", [](const devsim::Request &) { return devsim::EnvelopeReply(0, "\"exact\""); });
    EXPECT_EQ(Send(dev, Call("GET", "/KEPO/V1.0/Park/List/7")).body, devsim::Envelope(0, "\"exact\""));
    EXPECT_EQ(Send(dev, Call("GET", "/KEPO/V1.0/Park/List/8?x=1")).body, devsim::Envelope(0, "\"8\""));
    EXPECT_EQ(Send(dev, Call("GET", "/KEPO/V1.0/Park/Other")).body, devsim::Envelope(0, "\"short\""));
    EXPECT_EQ(dev.WithState<Counter>([](Counter &c) { return c.n; }), 1);
    Result missing = Send(dev, Call("PUT", "/KEPO/V1.0/Park/List/8"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "{\"Response\":{\"ResponseCode\":1,\"StatusCode\":4,\"StatusString\":\"Not Found\"}}");
}

TEST_F(DevsimTest, SessionKeepAliveAndReboot)
{
    dev.SetAuthMode(AuthMode::None);
    dev.SetSession(77);
    EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Body(" ")).body, devsim::Envelope(0, "{\"Session\":77}"));
    EXPECT_EQ(Send(dev, Call("PUT", "/KEPO/V1.0/System/Security/Logout").Body(" ")).body, devsim::Envelope(0));
    Send(dev, Call("POST", kSubscription).Body("{\"Port\":55000}"));
    uint32_t after = dev.Reboot();
    EXPECT_NE(after, 77u);
    EXPECT_EQ(dev.Session(), after);
    EXPECT_TRUE(dev.Subscriptions().empty()) << "a rebooted device forgot its subscribers";
    EXPECT_EQ(Send(dev, Call("PUT", kKeepAlive).Body(" ")).body,
              devsim::Envelope(0, "{\"Session\":" + std::to_string(after) + "}"));
    EXPECT_EQ(dev.KeepAliveCount(), 2);
    EXPECT_EQ(dev.LogoutCount(), 1);

    dev.SetRsaKey("03", "ABCD");
    for (const char *path : {"/KEPO/V1.1/System/Security/RSA", "/KEPO/V1.0/System/Security/RSA"})
        EXPECT_EQ(Send(dev, Call("GET", path)).body, devsim::Envelope(0, "{\"RSAPublicKeyE\":\"03\",\"RSAPublicKeyN\":\"ABCD\"}"));
}

TEST_F(DevsimTest, SubscriptionLifecycle)
{
    dev.SetAuthMode(AuthMode::None);
    dev.SetNextSubscriptionId(12);
    const char body[] = "{\n\t\"AddressType\":\t0,\n\t\"IPAddress\":\t\"127.0.0.1\",\n\t\"Port\":\t55000,\n"
                        "\t\"Duration\":\t3600,\n\t\"Type\":\t65535\n}";
    EXPECT_EQ(Send(dev, Call("POST", kSubscription).Body(body)).body, devsim::Envelope(0, "{\"ID\":12}"));
    devsim::Subscription sub;
    ASSERT_TRUE(dev.FindSubscription(12, sub));
    EXPECT_EQ(sub.addressType, 0);
    EXPECT_EQ(sub.address, "127.0.0.1");
    EXPECT_EQ(sub.port, 55000);
    EXPECT_EQ(sub.duration, 3600);
    EXPECT_EQ(sub.type, 65535);
    EXPECT_EQ(dev.SubscriberPort(), 55000);

    EXPECT_EQ(Send(dev, Call("PUT", std::string(kSubscription) + "/12").Body("{\n\t\"Duration\":\t1800\n}")).body,
              devsim::Envelope(0));
    ASSERT_TRUE(dev.FindSubscription(12, sub));
    EXPECT_EQ(sub.renewals, 1);
    EXPECT_EQ(sub.duration, 1800);

    for (const char *bad : {"/13", "/x", "/"}) {
        Result r = Send(dev, Call("PUT", std::string(kSubscription) + bad).Body("{}"));
        EXPECT_EQ(r.body, devsim::Envelope(1, devsim::kStatusNotFound, "Not Found", "")) << bad;
    }
    EXPECT_EQ(Send(dev, Call("DELETE", std::string(kSubscription) + "/12").Body(" ")).body, devsim::Envelope(0));
    EXPECT_FALSE(dev.FindSubscription(12, sub));
    EXPECT_EQ(dev.CancelCount(), 1);
    EXPECT_EQ(Send(dev, Call("DELETE", std::string(kSubscription) + "/12").Body(" ")).status, 404);
    EXPECT_EQ(Send(dev, Call("POST", kSubscription).Body(body)).body, devsim::Envelope(0, "{\"ID\":13}"));
}

TEST_F(DevsimTest, DeviceInformationIsSettable)
{
    dev.SetAuthMode(AuthMode::None);
    dev.SetDeviceInfoField("DeviceType", "\"3\"");
    dev.SetDeviceInfoField("SerialNumber", "\"" + std::string(40, 'S') + "\"");
    dev.SetDeviceInfoField("Extra", "not json");
    dev.RemoveDeviceInfoField("BuildDate");
    std::string body = Send(dev, Call("GET", kDeviceInfo)).body;
    EXPECT_NE(body.find("\"DeviceType\":\"3\""), std::string::npos) << body;
    EXPECT_NE(body.find(std::string(40, 'S')), std::string::npos);
    EXPECT_NE(body.find("\"Extra\":not json"), std::string::npos) << "odd values go out as they stand";
    EXPECT_EQ(body.find("BuildDate"), std::string::npos);
    EXPECT_EQ(body.find("\"ID\":1,\"DeviceName\""), body.find("\"Data\":{") + 8) << "members keep their order";
    EXPECT_FALSE(dev.SetDeviceInfo("[1]"));
    ASSERT_TRUE(dev.SetDeviceInfo("{\"ID\":9}"));
    EXPECT_EQ(Send(dev, Call("GET", kDeviceInfo)).body, devsim::Envelope(0, "{\"ID\":9}"));
}

// A second device stands in for the library's listener, so the POST is seen from the
// receiving side with its exact bytes.
TEST_F(DevsimTest, NotificationsReachTheSubscriber)
{
    Device listener;
    listener.SetAuthMode(AuthMode::None);
    listener.Route("POST", kVehicle, [](const devsim::Request &) {
        devsim::Reply r;
        r.body = "{\n\t\"Result\":\t1\n}";
        return r;
    });
    ASSERT_TRUE(listener.Start());
    dev.SetAuthMode(AuthMode::None);
    EXPECT_EQ(dev.SubscriberPort(), 0);
    Send(dev, Call("POST", kSubscription).Body("{\"IPAddress\":\"127.0.0.1\",\"Port\":" + std::to_string(listener.Port()) + "}"));

    const std::string passage = "{\"Plate\":\"" + std::string(5000, 'P') + "\"}";
    devsim::PostResult r = dev.PostToSubscriber(kVehicle, passage);
    EXPECT_EQ(r.curlCode, 0);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\n\t\"Result\":\t1\n}");
    auto recs = listener.Requests("POST", kVehicle);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].body, passage);
    EXPECT_EQ(recs[0].Header("Expect"), "") << "the listener never sends 100 Continue";

    listener.AddOverride("POST", "/KEPO/V1.0/System/Event/Notification/Alarm", Override::Close());
    r = dev.PostNotification(listener.Port(), "/KEPO/V1.0/System/Event/Notification/Alarm", "{}");
    EXPECT_EQ(r.curlCode, CURLE_GOT_NOTHING);
    EXPECT_EQ(r.status, 0);

    std::string raw = Device::SendRaw(listener.Port(),
                                      "POST /KEPO/V1.0/System/Event/Notification/Structure HTTP/1.1\r\nHost: x\r\n"
                                      "Content-Length: 2\r\nConnection: close\r\n\r\n{}",
                                      3000);
    EXPECT_EQ(raw.compare(0, 15, "HTTP/1.1 200 OK"), 0) << raw;
    EXPECT_EQ(listener.Count("POST", kVehicle), 2u);
}

// Many sessions on one device: sequential logins as a benchmark makes them, and
// several clients at once in lenient mode.
TEST_F(DevsimTest, ManyLogins)
{
    dev.SetRecording(false);
    for (int i = 0; i < 1000; ++i) {
        Result r = Send(dev, Call("PUT", kLogin).Body(kLoginBody).Curl(CURLAUTH_DIGEST));
        ASSERT_EQ(r.status, 200) << "login " << i;
    }
    EXPECT_EQ(dev.Logins().size(), 1000u);
    EXPECT_TRUE(dev.Requests().empty());

    dev.SetRecording(true);
    for (AuthMode mode : {AuthMode::DigestStrict, AuthMode::DigestLenient}) {
        SCOPED_TRACE(int(mode));
        dev.SetAuthMode(mode);
        dev.ClearRequests();
        std::atomic<int> failures{0};
        std::vector<std::thread> clients;
        for (int t = 0; t < 8; ++t) {
            clients.emplace_back([&] {
                for (int i = 0; i < 25; ++i)
                    if (Send(dev, Call("PUT", kKeepAlive).Body(" ").Curl(CURLAUTH_DIGEST)).status != 200)
                        ++failures;
            });
        }
        for (auto &c : clients)
            c.join();
        EXPECT_EQ(failures.load(), 0) << "clients challenged on one path at once must not refuse each other";
        EXPECT_EQ(dev.Count("PUT", kKeepAlive), 400u);
    }
}

} // namespace
