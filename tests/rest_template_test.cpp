// The REST call template and its pieces: the reply envelope, the Digest and Basic lines,
// challenge reading, the nonce cache, and the exchanges a call costs against the
// simulated device in each of its authentication modes.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>

#include "device_session.h"
#include "devsim/digest.h"
#include "src/kepo_area.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;
using session::DeviceSession;
using session::DigestParam;
using session::kDeviceInfoPath;
using session::kLoginPath;

namespace {

// ---- The envelope, without a device ----

struct EnvelopeCase {
    const char *pszName;
    const char *pszReply;
    int32_t nCode;
    const char *pszDataMember;   // a member "Data" must have when handed out; null: no "Data"
    bool bCreatedID;
    const char *pszLog;          // a line the reader logs, or null
};

const EnvelopeCase kEnvelopeCases[] = {
    {"Success", R"({"Response":{"ResponseCode":0,"StatusCode":0,"Data":{"a":1}}})", 0, "a", false,
     "Parse response, Get CreatedID failed. RetBuf : {"},
    {"SuccessWithCreatedID", R"({"Response":{"StatusCode":0,"CreatedID":12,"Data":{"a":1}}})", 0, "a", true,
     nullptr},
    {"RefusedWithData11211", R"({"Response":{"ResponseCode":1,"StatusCode":11211,"Data":{"b":2}}})", 11211, "b",
     false, nullptr},
    {"RefusedWithData11201", R"({"Response":{"ResponseCode":1,"StatusCode":11201,"Data":{"b":2}}})", 11201, "b",
     false, nullptr},
    {"RefusedWithData3", R"({"Response":{"ResponseCode":1,"StatusCode":3,"Data":{"b":2}}})", 3, "b", false,
     nullptr},
    {"ResponseCode5", R"({"Response":{"ResponseCode":5}})", 5, nullptr, false, "Parse response, Get ResponseCode: 5"},
    {"ResponseCode5BeatsStatusCode", R"({"Response":{"ResponseCode":5,"StatusCode":0,"Data":{}}})", 5, nullptr, false,
     nullptr},
    {"ResponseCode5AsText", R"({"Response":{"ResponseCode":"5"}})", 5, nullptr, false, nullptr},
    {"StatusCodeAsText", R"({"Response":{"StatusCode":"7"}})", 7, nullptr, false, nullptr},
    {"ResponseCodeAlone", R"({"Response":{"ResponseCode":9}})", 9, nullptr, false, nullptr},
    {"OtherDeviceCodeDropsData", R"({"Response":{"ResponseCode":1,"StatusCode":4,"Data":{"a":1}}})", 4, nullptr,
     false, nullptr},
    {"EmptyResponse", R"({"Response":{}})", -1, nullptr, false, nullptr},
    {"NoResponse", R"({"Data":{}})", 202, nullptr, false, nullptr},
    {"NoBraces", "401 Unauthorized", 202, nullptr, false, "Parse response message fail, RetBuf : 401 Unauthorized"},
    {"NotJson", "{ not json }", 202, nullptr, false, "Parse response message fail, RetBuf : { not json }"},
    {"MissingData", R"({"Response":{"StatusCode":0}})", 202, nullptr, false, "Parse response, Get Data failed."},
    {"MissingDataOnRefusal", R"({"Response":{"StatusCode":11211}})", 202, nullptr, false,
     "Parse response, Get Data failed."},
    {"NamesWithoutCase", R"({"response":{"statuscode":0,"data":{"a":1}}})", 0, "a", false, nullptr},
    {"HeaderBlockBeforeBody",
     "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\nHTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"
     R"({"Response":{"StatusCode":0,"Data":{"a":1}}})",
     0, "a", false, nullptr},
};

void PrintTo(const EnvelopeCase &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTest, CodeAndHandedOutItems)
{
    const EnvelopeCase &c = GetParam();
    const auto mark = LogTail::Instance().Mark();
    KepoReply reply;
    EXPECT_EQ(ParseResponse(c.pszReply, reply), c.nCode);
    if (c.pszDataMember != nullptr) {
        ASSERT_NE(reply.pData, nullptr);
        EXPECT_NE(cJSON_GetObjectItem(reply.pData, c.pszDataMember), nullptr);
        EXPECT_NE(reply.pDoc, nullptr);
    } else {
        EXPECT_EQ(reply.pData, nullptr);
        EXPECT_EQ(reply.pDoc, nullptr);   // released on every path that hands nothing out
    }
    EXPECT_EQ(reply.pCreatedID != nullptr, c.bCreatedID);
    if (c.pszLog != nullptr) {
        EXPECT_EQ(LogTail::Instance().Count(mark, c.pszLog), 1) << LogTail::Instance().Since(mark);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EnvelopeTest, ::testing::ValuesIn(kEnvelopeCases),
                         [](const ::testing::TestParamInfo<EnvelopeCase> &info) { return info.param.pszName; });

TEST(Envelope, NoReplyTextIs102)
{
    const auto mark = LogTail::Instance().Mark();
    KepoReply reply;
    EXPECT_EQ(ParseResponse(nullptr, reply), 102);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Parse response, Invalid param.RetBuf : "), 1);
}

// ---- Header lines, without a device ----

KepoLoginInfo Record(const std::string &strUser, const std::string &strPassword, const std::string &strRealm)
{
    KepoLoginInfo st;
    st.strUserName = strUser;
    st.strPassword = strPassword;
    st.strRealm = strRealm;
    return st;
}

// The response an independent MD5 gives for the header's own parameters.
std::string ExpectedResponse(const KepoLoginInfo &st, const std::string &strRealm, const std::string &strMethod,
                             const std::string &strAuthorization)
{
    std::string strValue = strAuthorization.substr(strAuthorization.find("Digest "));
    return devsim::DigestResponse({st.strUserName, st.strPassword, strRealm}, strMethod,
                                  devsim::ParseDigestParams(strValue));
}

bool IsLowerHex(const std::string &strText, size_t nLength)
{
    return strText.size() == nLength && strText.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The exact value a Digest line must have, built from the parts a test knows and the two
// that vary per header (response, cnonce), which the caller checks on their own.
std::string DigestValue(const std::string &strUser, const std::string &strRealm, const std::string &strNonce,
                        const std::string &strUri, const std::string &strHeader, const std::string &strQop,
                        const std::string &strOpaque = std::string())
{
    std::string strValue = "Digest username=\"" + strUser + "\", realm=\"" + strRealm + "\", nonce=\"" + strNonce +
                           "\", uri=\"" + strUri + "\", response=\"" + DigestParam(strHeader, "response") + "\"";
    if (!strQop.empty())
        strValue += ", qop=" + strQop + ", nc=00000001, cnonce=\"" + DigestParam(strHeader, "cnonce") + "\"";
    if (!strOpaque.empty())
        strValue += ", opaque=\"" + strOpaque + "\"";
    return strValue;
}

// The example of RFC 2617 section 3.5, with its client nonce fixed through the test hook.
const char kRfcNonce[] = "dcd98b7102dd2f0e8b11d0f600bfb0c093";
const char kRfcOpaque[] = "5ccc069c403ebaf9f0171e9517f40e41";

class FixedCnonce {
public:
    explicit FixedCnonce(const char *pszCnonce) { setDigestCnonceForTest(pszCnonce); }
    ~FixedCnonce() { setDigestCnonceForTest(nullptr); }
};

TEST(DigestLine, Rfc2617ExampleGivesThePublishedResponse)
{
    const FixedCnonce cnonce("0a4f113b");
    const KepoLoginInfo st = Record("Mufasa", "Circle Of Life", "testrealm@host.com");
    const std::string strExpected =
        "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
        "response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, cnonce=\"0a4f113b\"";
    const std::string strOpaqueTail = ", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"";
    // Pre-emptive, without and with the cached opaque.
    EXPECT_EQ(buildDigestAuthHeader("GET:", st, "/dir/index.html", {kRfcNonce, "auth", ""}), strExpected);
    EXPECT_EQ(buildDigestAuthHeader("GET:", st, "/dir/index.html", {kRfcNonce, "auth", kRfcOpaque}),
              strExpected + strOpaqueTail);
    // The section's own challenge, answered: its opaque goes back unchanged and is handed out.
    const std::string strChallenge = "WWW-Authenticate: Digest\r\n realm=\"testrealm@host.com\",\r\n"
                                     " qop=\"auth,auth-int\",\r\n nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\",\r\n"
                                     " opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"\r\n401 Unauthorized";
    KepoDigestValues values{"", "", "old"};
    const std::string strOneLine = "WWW-Authenticate: Digest realm=\"testrealm@host.com\", qop=\"auth\", "
                                   "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                                   "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"\r\n401 Unauthorized";
    EXPECT_EQ(buildDigestAuthFromChallenge(st, "GET:", strOneLine, "/dir/index.html", values),
              strExpected + strOpaqueTail);
    EXPECT_EQ(values.strOpaque, kRfcOpaque);
    // A challenge folded over lines (as the RFC prints it) is read from its first line only.
    EXPECT_EQ(getChallengeOpaque(strChallenge), "");
}

// Without qop the RFC 2069 form of the same example (response computed independently).
TEST(DigestLine, WithoutQopIsTheFiveParametersInOrder)
{
    const KepoLoginInfo st = Record("Mufasa", "Circle Of Life", "testrealm@host.com");
    EXPECT_EQ(buildDigestAuthHeader("GET:", st, "/dir/index.html", {kRfcNonce, "", ""}),
              "Authorization: Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
              "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
              "response=\"670fd8c2df070c60b045671b8b24ff02\"");
}

TEST(DigestLine, WithQopAddsQopCountAndAFreshClientNonce)
{
    const KepoLoginInfo st = Record("Mufasa", "Circle Of Life", "testrealm@host.com");
    const std::string strFirst = buildDigestAuthHeader("PUT:", st, "/p", {"abc", "auth,auth-int", ""});
    const std::string strSecond = buildDigestAuthHeader("PUT:", st, "/p", {"abc", "auth,auth-int", ""});
    for (const std::string &strLine : {strFirst, strSecond}) {
        EXPECT_EQ(strLine, "Authorization: " + DigestValue("Mufasa", "testrealm@host.com", "abc", "/p", strLine,
                                                           "auth,auth-int"));
        EXPECT_TRUE(IsLowerHex(DigestParam(strLine, "response"), 32)) << strLine;
        EXPECT_TRUE(IsLowerHex(DigestParam(strLine, "cnonce"), 20)) << strLine;
    }
    const std::string strCnonce = DigestParam(strFirst, "cnonce");
    EXPECT_NE(strCnonce, DigestParam(strSecond, "cnonce"));
    // The qop list is hashed whole, as received.
    const std::string strHA1 = devsim::Md5Hex("Mufasa:testrealm@host.com:Circle Of Life");
    const std::string strHA2 = devsim::Md5Hex("PUT:/p");
    EXPECT_EQ(DigestParam(strFirst, "response"),
              devsim::Md5Hex(strHA1 + ":abc:00000001:" + strCnonce + ":auth,auth-int:" + strHA2));
}

TEST(DigestLine, NoNonceGivesNoLine)
{
    EXPECT_EQ(buildDigestAuthHeader("GET:", Record("u", "p", "r"), "/p", {"", "auth", ""}), "");
}

TEST(DigestLine, StaysWithinItsBound)
{
    const std::string strLine =
        buildDigestAuthHeader("GET:", Record(std::string(900, 'u'), "p", "r"), "/p", {std::string(500, 'n'), "auth", ""});
    EXPECT_EQ(strLine.size(), 1023u);
}

TEST(DigestLine, FromChallengeUsesItsRealmNonceAndQop)
{
    const KepoLoginInfo st = Record("admin", "admin123", "stored realm");
    const std::string strReply =
        "WWW-Authenticate: Digest realm=\"challenge realm\",qop=\"auth\",nonce=\"n2\",algorithm=md5\r\n"
        "401 Unauthorized";
    KepoDigestValues values{"n1", "", ""};
    const std::string strLine = buildDigestAuthFromChallenge(st, "POST:", strReply, "/x", values);
    EXPECT_EQ(values.strNonce, "n2");
    EXPECT_EQ(values.strQop, "auth");
    EXPECT_EQ(DigestParam(strLine, "realm"), "challenge realm");
    EXPECT_EQ(DigestParam(strLine, "response"), ExpectedResponse(st, "challenge realm", "POST", strLine));
}

TEST(DigestLine, ChallengeWithoutQopKeepsTheCachedOne)
{
    KepoDigestValues values{"old", "auth", ""};
    const std::string strLine = buildDigestAuthFromChallenge(
        Record("admin", "admin123", ""), "GET:", "WWW-Authenticate: Digest realm=\"r\", nonce=\"new\"\r\n", "/x",
        values);
    EXPECT_EQ(values.strNonce, "new");
    EXPECT_EQ(values.strQop, "auth");
    EXPECT_EQ(DigestParam(strLine, "qop"), "auth");
}

struct OpaqueCase {
    const char *pszName;
    const char *pszReply;
    const char *pszOpaque;   // what the challenge's opaque reads as
};

// The opaque is a parameter of the challenge line: not a word inside another value, not
// the body, and a challenge without one ends the previous one's.
TEST(DigestLine, OpaqueIsTheChallengesOwnAndGoesBackLast)
{
    const OpaqueCase cases[] = {
        {"AfterTheOthers", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", opaque=\"o1\"\r\n", "o1"},
        {"FirstAndUnspaced", "WWW-Authenticate: Digest opaque=\"o2\",realm=\"r\",nonce=\"n\"\r\n", "o2"},
        {"SpacedEquals", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", opaque = \"o3\"\r\n", "o3"},
        {"None", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n", ""},
        {"InsideARealm", "WWW-Authenticate: Digest realm=\"x opaque=y\", nonce=\"n\"\r\n", ""},
        {"OnlyInTheBody", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n{\"opaque\":\"b\"} opaque=\"b\"", ""},
        {"Unterminated", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", opaque=\"o4\r\n", ""},
        // A bare CR ends the line for the opaque too: it never goes back with a line end.
        {"AcrossABareCR", "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", opaque=\"o5\rX: 1\"\n", ""},
    };
    const KepoLoginInfo st = Record("admin", "admin123", "");
    for (const OpaqueCase &c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(getChallengeOpaque(c.pszReply), c.pszOpaque);
        KepoDigestValues values{"", "", "left from an earlier challenge"};
        const std::string strLine = buildDigestAuthFromChallenge(st, "GET:", c.pszReply, "/x", values);
        EXPECT_EQ(values.strOpaque, c.pszOpaque);
        // Every case names realm r and nonce n without qop: the line is the bare one, byte for
        // byte, with the opaque as its last member when there is one.
        const std::string strBare = buildDigestAuthHeader("GET:", Record("admin", "admin123", "r"), "/x", {"n", "", ""});
        const std::string strTail = *c.pszOpaque == '\0' ? "" : std::string(", opaque=\"") + c.pszOpaque + "\"";
        if (std::string(c.pszReply).find("realm=\"r\"") != std::string::npos) {
            EXPECT_EQ(strLine, strBare + strTail);
        } else {
            EXPECT_EQ(strLine.find(", opaque="), std::string::npos) << strLine;
        }
    }
}

TEST(AuthLines, BasicNonceAndLoggedForm)
{
    EXPECT_EQ(buildBasicAuthHeader("Aladdin", "open sesame"), "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(buildNonceHeader("abc"), "Authorization: Digest nonce=\"abc\"");
    EXPECT_TRUE(hasAuthChallenge("x\r\nWWW-Authenticate: Basic realm=\"r\""));
    EXPECT_FALSE(hasAuthChallenge("www-authenticate: Basic realm=\"r\""));

    const KepoLoginInfo st = Record("Basic", "secret", "r");
    EXPECT_EQ(describeAuthHeader(buildDigestAuthHeader("GET:", st, "/p", {"n", "auth", ""}), "Basic"), "Digest user Basic");
    EXPECT_EQ(describeAuthHeader(buildBasicAuthHeader("admin", "secret"), "admin"), "Basic user admin");
    EXPECT_EQ(describeAuthHeader("", "admin"), "none");
}

struct QuotedCase {
    const char *pszText;
    const char *pszKey;
    const char *pszExpected;   // what a value "kept" turns into
};

TEST(AuthLines, QuotedParamTable)
{
    const QuotedCase cases[] = {
        {"a realm=\"r1\" realm=\"r2\"", "realm", "r1"},   // the first occurrence
        {"nonce=\"\"", "nonce", ""},
        {"qop=auth, nonce=\"n\"", "qop", "n"},          // the first quote after the key
        {"no such key", "realm", "kept"},
        {"realm=\"open", "realm", "kept"},             // no closing quote: nothing taken
        // A value across a line end is no parameter of the challenge line, and taken it
        // would put a header line of the device's choosing into the request.
        {"nonce=\"n1\r\nX-Injected: 1\"", "nonce", "kept"},
    };
    for (const QuotedCase &c : cases) {
        std::string strValue = "kept";
        getQuotedParam(c.pszText, c.pszKey, strValue);
        EXPECT_EQ(strValue, c.pszExpected) << c.pszText;
    }
}

TEST(AuthCache, ValuesAreCutTo63Characters)
{
    KepoAuthCache cache;
    storeAuthCache(&cache, {std::string(100, 'n'), std::string(63, 'q'), std::string(64, 'o')});
    EXPECT_EQ(std::string(cache.szNonce), std::string(63, 'n'));
    EXPECT_EQ(std::string(cache.szQop), std::string(63, 'q'));
    EXPECT_EQ(std::string(cache.szOpaque), std::string(63, 'o'));
    const KepoDigestValues copy = readAuthCache(&cache);
    EXPECT_EQ(copy.strNonce, std::string(63, 'n'));
    EXPECT_EQ(copy.strOpaque, std::string(63, 'o'));
}

// ---- The template against the simulated device ----

class TemplateTest : public DeviceSession {
protected:
    // Logs in; the login's nonce is what the cache holds afterwards in lenient mode.
    void LoginOrFail()
    {
        m_lpUserID = Login();
        ASSERT_NE(m_lpUserID, nullptr) << QUELMAR_GetLastError();
        m_strLoginNonce = DigestParam(m_dev.Requests("PUT", kLoginPath).back().authorization, "nonce");
        ASSERT_FALSE(m_strLoginNonce.empty());
        m_dev.ClearRequests();
    }
    int32_t GetInfo()
    {
        DeviceInfo st{};
        return QUELMAR_GetDeviceBaseInfo(m_lpUserID, &st);
    }
    std::vector<devsim::Request> InfoRequests() const { return m_dev.Requests("GET", kDeviceInfoPath); }

    void *m_lpUserID = nullptr;
    std::string m_strLoginNonce;
};

TEST_F(TemplateTest, LenientDeviceAnswersTheCachedNonceAtTheFirstExchange)
{
    LoginOrFail();
    ASSERT_EQ(GetInfo(), 1);
    ASSERT_EQ(GetInfo(), 1);
    const auto reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 2u);
    for (const devsim::Request &req : reqs) {
        EXPECT_EQ(req.authorization,
                  DigestValue("admin", "KEPO Device", m_strLoginNonce, kDeviceInfoPath, req.authorization, "auth",
                              kRfcOpaque));
        EXPECT_TRUE(IsLowerHex(DigestParam(req.authorization, "cnonce"), 20)) << req.authorization;
    }
    EXPECT_NE(DigestParam(reqs[0].authorization, "cnonce"), DigestParam(reqs[1].authorization, "cnonce"));
    EXPECT_TRUE(reqs[0].authenticated);
    EXPECT_EQ(reqs[0].body, "");
}

TEST_F(TemplateTest, ChallengeWithoutQopGivesTheShortForm)
{
    m_dev.SetChallengeQop(false);
    LoginOrFail();
    ASSERT_EQ(GetInfo(), 1);
    const auto reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].authorization,
              DigestValue("admin", "KEPO Device", m_strLoginNonce, kDeviceInfoPath, reqs[0].authorization, "",
                          kRfcOpaque));
    EXPECT_TRUE(reqs[0].authenticated);
}

// libmicrohttpd refuses a nonce count it has seen: every call costs a challenge and one resend.
TEST_F(TemplateTest, StrictDeviceCostsTwoExchangesAndTheNewNonceIsCached)
{
    m_dev.SetAuthMode(devsim::AuthMode::DigestStrict);
    LoginOrFail();
    ASSERT_EQ(GetInfo(), 1);
    ASSERT_EQ(GetInfo(), 1);
    const auto reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 4u);
    EXPECT_FALSE(reqs[0].authenticated);
    EXPECT_EQ(reqs[0].status, 401);
    EXPECT_TRUE(reqs[1].authenticated);
    EXPECT_NE(DigestParam(reqs[1].authorization, "nonce"), DigestParam(reqs[0].authorization, "nonce"));
    // The next call starts from the nonce that the resend used.
    EXPECT_EQ(DigestParam(reqs[2].authorization, "nonce"), DigestParam(reqs[1].authorization, "nonce"));
    EXPECT_TRUE(reqs[3].authenticated);
}

TEST_F(TemplateTest, BasicChallengeIsAnsweredWithBasicAndTheCacheKept)
{
    LoginOrFail();
    m_dev.SetAuthMode(devsim::AuthMode::Basic);
    ASSERT_EQ(GetInfo(), 1);
    auto reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].authorization, "Basic YWRtaW46YWRtaW4xMjM=");
    EXPECT_TRUE(reqs[1].authenticated);

    m_dev.SetAuthMode(devsim::AuthMode::DigestLenient);
    m_dev.ClearRequests();
    ASSERT_EQ(GetInfo(), 1);
    reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(DigestParam(reqs[0].authorization, "nonce"), m_strLoginNonce);
    EXPECT_EQ(DigestParam(reqs[0].authorization, "qop"), "auth");
}

TEST_F(TemplateTest, UnsupportedSchemeIs11201WithoutResend)
{
    LoginOrFail();
    m_dev.SetAuthMode(devsim::AuthMode::Unsupported);
    const auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(GetInfo(), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 11201);
    EXPECT_EQ(InfoRequests().size(), 1u);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Http Authentication mode not supported, retcode: 11201, url : " +
                                                  Url(kDeviceInfoPath)),
              1);
}

// A device that checks the opaque (as Apache's mod_auth_digest does) refuses every line that
// drops it, so the login would fail with 202; the library returns the challenge's opaque, at
// the login, in the pre-emptive header from the cache and in the resend.
TEST_F(TemplateTest, ADeviceThatChecksTheOpaqueGetsItBackEverywhere)
{
    for (devsim::AuthMode mode : {devsim::AuthMode::DigestLenient, devsim::AuthMode::DigestStrict}) {
        SCOPED_TRACE(int(mode));
        m_dev.SetAuthMode(mode);
        m_dev.SetOpaqueCheck(true);
        LoginOrFail();
        ASSERT_EQ(GetInfo(), 1) << QUELMAR_GetLastError();
        const auto reqs = InfoRequests();
        ASSERT_FALSE(reqs.empty());
        for (const devsim::Request &req : reqs)
            EXPECT_EQ(DigestParam(req.authorization, "opaque"), kRfcOpaque) << req.authorization;
        EXPECT_TRUE(reqs.back().authenticated);
        // Lenient: the pre-emptive line from the cache is accepted at once; strict: one resend.
        EXPECT_EQ(reqs.size(), mode == devsim::AuthMode::DigestLenient ? 1u : 2u);
        QUELMAR_Logout(m_lpUserID);
        m_lpUserID = nullptr;
        m_dev.ClearRequests();
    }
}

devsim::Override DigestChallenge(const std::string &strNonce)
{
    devsim::Override o = devsim::Override::Status(401, "401 Unauthorized");
    o.reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"" + strNonce + "\""}};
    return o;
}

// The resend's answer goes to the envelope reader as it is, even when it is a challenge.
TEST_F(TemplateTest, SecondChallengeIsNotAnswered)
{
    LoginOrFail();
    m_dev.AddOverride("GET", kDeviceInfoPath, DigestChallenge("fixednonce"));
    EXPECT_EQ(GetInfo(), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 202);
    const auto reqs = InfoRequests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(DigestParam(reqs[1].authorization, "nonce"), "fixednonce");
    // The challenge named no qop: the cached one is used and sent.
    EXPECT_EQ(DigestParam(reqs[1].authorization, "qop"), "auth");
}

TEST_F(TemplateTest, LongChallengeNonceIsCachedCut)
{
    LoginOrFail();
    const std::string strLong(100, 'a');
    m_dev.AddOverride("GET", kDeviceInfoPath, DigestChallenge(strLong).Times(1));
    GetInfo();   // its resend carries the whole nonce, which the device does not know
    m_dev.ClearRequests();
    GetInfo();
    const auto reqs = InfoRequests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(DigestParam(reqs[0].authorization, "nonce"), strLong.substr(0, 63));
}

// A challenge without opaque ends the cached one: the next pre-emptive line carries none.
TEST_F(TemplateTest, AChallengeWithoutOpaqueClearsTheCachedOne)
{
    LoginOrFail();
    m_dev.AddOverride("GET", kDeviceInfoPath, DigestChallenge("plain").Times(1));
    GetInfo();
    m_dev.ClearRequests();
    GetInfo();
    const auto reqs = InfoRequests();
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(DigestParam(reqs[0].authorization, "nonce"), "plain");
    EXPECT_EQ(reqs[0].authorization.find("opaque"), std::string::npos) << reqs[0].authorization;
}

} // namespace
