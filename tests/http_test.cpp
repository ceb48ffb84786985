// The seven HTTP functions against a raw in-test server on 127.0.0.1 that sends canned
// bytes and records the exact request, so headers, bodies and cut lines are seen as sent.
#include "common/bp/http.h"

#include "test_sys.h"
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/bp_log.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

std::string g_strTempDir;

// libcurl's global state and a log of our own, for the whole program.
class HttpEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK);
        g_strTempDir = testsys::MakeTempDir("quelmar_http_");
        ASSERT_FALSE(g_strTempDir.empty());
        ASSERT_EQ(SetLogPath(g_strTempDir.c_str()), 0);
    }
    void TearDown() override
    {
        curl_global_cleanup();
        std::error_code ec;
        std::filesystem::remove_all(g_strTempDir, ec);
    }
};
::testing::Environment *const g_pEnv = ::testing::AddGlobalTestEnvironment(new HttpEnvironment);

std::string ReadFile(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string &strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
}

void WriteFile(const std::string &strPath, const std::string &strData)
{
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strData;
}

std::string TempPath(const std::string &strName)
{
    return g_strTempDir + "/" + strName;
}

// Lines of the log file that contain the text; counted before and after a call.
int LogCount(const std::string &strExpected)
{
    const std::string strText = testsys::WithNullPointers(strExpected);
    std::istringstream in(ReadFile(TempPath("common.log")));
    int n = 0;
    for (std::string strLine; std::getline(in, strLine);)
        n += strLine.find(strText) != std::string::npos ? 1 : 0;
    return n;
}

// A listening socket on a free loopback port.
int ListenLoopback(uint16_t &wPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        ADD_FAILURE() << "test server cannot listen";
    wPort = ntohs(addr.sin_port);
    return fd;
}

// One HTTP/1.1 server socket in a thread. Connection i gets canned response i (the last
// one repeats). With bHold the connection stays open after the response and nothing
// more is sent, which is how a silent or stalled device looks to the client.
class RawServer {
public:
    explicit RawServer(std::vector<std::string> vecResponses, bool bHold = false)
        : m_vecResponses(std::move(vecResponses)), m_bHold(bHold)
    {
        m_fdListen = ListenLoopback(m_wPort);
        m_thread = std::thread([this] { Run(); });
    }
    ~RawServer()
    {
        m_bStop = true;
        m_thread.join();
        testsys::CloseSocket(m_fdListen);
    }
    std::string Url(const std::string &strPath = "/KEPO/V1.0/Test") const
    {
        return "http://127.0.0.1:" + std::to_string(m_wPort) + strPath;
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecRequests;
    }
    std::string Request(size_t nIndex = 0)
    {
        std::vector<std::string> vec = Requests();
        return nIndex < vec.size() ? vec[nIndex] : std::string();
    }

private:
    // Waits for the socket to become readable in short steps so that the destructor
    // never waits long; false once the server is stopping.
    bool WaitReadable(int fd)
    {
        while (!m_bStop) {
            if (testsys::PollOne(fd, POLLIN, 20) > 0)
                return true;
        }
        return false;
    }
    void Run()
    {
        size_t nConn = 0;
        while (WaitReadable(m_fdListen)) {
            int fd = accept(m_fdListen, nullptr, nullptr);
            if (fd < 0)
                continue;
            Serve(fd, m_vecResponses[std::min(nConn++, m_vecResponses.size() - 1)]);
            testsys::CloseSocket(fd);
        }
    }
    // Appends what arrives; false when the peer closed or the server stops.
    bool ReadMore(int fd, std::string &strData)
    {
        char buf[65536];
        if (!WaitReadable(fd))
            return false;
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return false;
        strData.append(buf, static_cast<size_t>(n));
        return true;
    }
    void SendAll(int fd, const std::string &strData)
    {
        for (size_t nSent = 0; nSent < strData.size();) {
            ssize_t n = send(fd, strData.data() + nSent, strData.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            nSent += static_cast<size_t>(n);
        }
    }
    static size_t ContentLength(const std::string &strHead)
    {
        std::istringstream in(strHead);
        for (std::string strLine; std::getline(in, strLine);) {
            if (strncasecmp(strLine.c_str(), "Content-Length:", 15) == 0)
                return std::strtoul(strLine.c_str() + 15, nullptr, 10);
        }
        return 0;
    }
    void Serve(int fd, const std::string &strResponse)
    {
        std::string strData;
        size_t nHeadEnd;
        while ((nHeadEnd = strData.find("\r\n\r\n")) == std::string::npos)
            if (!ReadMore(fd, strData))
                return;
        const std::string strHead = strData.substr(0, nHeadEnd + 4);
        if (strHead.find("Expect: 100-continue") != std::string::npos)
            SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        const size_t nTotal = strHead.size() + ContentLength(strHead);
        while (strData.size() < nTotal)
            if (!ReadMore(fd, strData))
                break;
        {
            std::lock_guard<std::mutex> lock(m_mtx);
            m_vecRequests.push_back(strData);
        }
        SendAll(fd, strResponse);
        if (m_bHold) {
            std::string strIgnored;
            while (ReadMore(fd, strIgnored)) {
            }
        }
    }

    std::vector<std::string> m_vecResponses;
    bool m_bHold;
    int m_fdListen = -1;
    uint16_t m_wPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_mtx;
    std::vector<std::string> m_vecRequests;
};

// A device that answers every request with a body of nBodyBytes, sent in blocks as long
// as the client takes them, and counts what it got rid of.
class FloodServer {
public:
    FloodServer(const std::string &strHead, uint64_t nBodyBytes) : m_strHead(strHead), m_nBodyBytes(nBodyBytes)
    {
        m_fdListen = ListenLoopback(m_wPort);
        m_thread = std::thread([this] { Run(); });
    }
    ~FloodServer()
    {
        m_bStop = true;
        m_thread.join();
        close(m_fdListen);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_wPort) + "/KEPO/V1.0/Test"; }
    uint64_t BytesSent() const { return m_nSent.load(); }

private:
    bool Readable(int fd)
    {
        return testsys::PollOne(fd, POLLIN, 20) > 0;
    }
    void Run()
    {
        while (!m_bStop) {
            if (!Readable(m_fdListen))
                continue;
            int fd = accept(m_fdListen, nullptr, nullptr);
            if (fd >= 0)
                Serve(fd);
            close(fd);
        }
    }
    // The request's head is enough; an upload's body is never read.
    void Serve(int fd)
    {
        std::string strData;
        char buf[4096];
        while (!m_bStop && strData.find("\r\n\r\n") == std::string::npos) {
            if (!Readable(fd))
                continue;
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                return;
            strData.append(buf, static_cast<size_t>(n));
        }
        const std::string strHead = m_strHead + "Content-Length: " + std::to_string(m_nBodyBytes) + "\r\n\r\n";
        if (send(fd, strHead.data(), strHead.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(strHead.size()))
            return;
        const std::string strBlock(65536, 'x');
        for (uint64_t nLeft = m_nBodyBytes; nLeft > 0 && !m_bStop;) {
            ssize_t n = send(fd, strBlock.data(), std::min<uint64_t>(nLeft, strBlock.size()), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            nLeft -= static_cast<uint64_t>(n);
            m_nSent += static_cast<uint64_t>(n);
        }
    }

    std::string m_strHead;
    uint64_t m_nBodyBytes;
    int m_fdListen = -1;
    uint16_t m_wPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<uint64_t> m_nSent{0};
    std::thread m_thread;
};

// A loopback URL where nobody listens.
std::string RefusedUrl()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    testsys::CloseSocket(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
}

std::string Response(const std::string &strStatus, const std::vector<std::string> &vecHeaders,
                     const std::string &strBody)
{
    std::string str = "HTTP/1.1 " + strStatus + "\r\n";
    for (const std::string &strLine : vecHeaders)
        str += strLine + "\r\n";
    str += "Content-Length: " + std::to_string(strBody.size()) + "\r\nConnection: close\r\n\r\n" + strBody;
    return str;
}

// A request as it arrived: request line, header lines in order, body.
struct Wire {
    std::string strRequestLine;
    std::vector<std::string> vecHeaders;
    std::string strBody;
};

Wire ParseWire(const std::string &strRaw)
{
    Wire w;
    size_t nHeadEnd = strRaw.find("\r\n\r\n");
    if (nHeadEnd == std::string::npos)
        return w;
    w.strBody = strRaw.substr(nHeadEnd + 4);
    size_t nPos = strRaw.find("\r\n");
    w.strRequestLine = strRaw.substr(0, nPos);
    while (nPos < nHeadEnd) {
        size_t nNext = strRaw.find("\r\n", nPos + 2);
        w.vecHeaders.push_back(strRaw.substr(nPos + 2, nNext - nPos - 2));
        nPos = nNext;
    }
    return w;
}

int IndexOf(const std::vector<std::string> &vec, const std::string &str)
{
    for (size_t i = 0; i < vec.size(); ++i)
        if (vec[i] == str)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> HeaderNames(const Wire &w)
{
    std::vector<std::string> vec;
    for (const std::string &strLine : w.vecHeaders)
        vec.push_back(strLine.substr(0, strLine.find(':')));
    return vec;
}

// Shortens the request time-out for one test and restores the shipped value.
class ShortTimeout {
public:
    explicit ShortTimeout(int32_t nMs) { SetHttpTimeoutForTest(nMs); }
    ~ShortTimeout() { SetHttpTimeoutForTest(HTTP_TIMEOUT_MS); }
};

// Every function behind one signature, so one table covers all seven.
using HttpCall = std::function<int32_t(const std::string &strUrl, const std::string &strHeader,
                                       const std::string &strArg, std::string &strOut)>;

struct Function {
    const char *pszName;
    HttpCall call;
};

const Function GET = {"httpGetByHeader", [](const std::string &u, const std::string &h, const std::string &,
                                            std::string &o) { return httpGetByHeader(u, h, o); }};
const Function POST = {"httpPostAll", httpPostAll};
const Function PUT = {"httpPutByHeader", [](const std::string &u, const std::string &h, const std::string &,
                                            std::string &o) { return httpPutByHeader(u, h, o); }};
const Function PUT_BODY = {"httpPutAll", httpPutAll};
const Function DEL = {"httpDeleteAll", httpDeleteAll};
// The file functions take the path as their text argument.
const Function FORM = {"httpPostFileByForm", [](const std::string &u, const std::string &h, const std::string &f,
                                                std::string &o) { return httpPostFileByForm(u, h, f.c_str(), o); }};
const Function DOWNLOAD = {"httpGetFileByHeader",
                           [](const std::string &u, const std::string &h, const std::string &f, std::string &o) {
                               return httpGetFileByHeader(u, h, f.c_str(), o);
                           }};

const std::string AUTH_LINE = "Authorization: Digest username=\"admin\", realm=\"r\", nonce=\"n\"";
const std::string JSON_TYPE = "Content-Type: application/json";

// Each of the seven functions with an argument it can send: a body, a file to upload
// (written here) or a file to download into, named after strStem.
struct FunctionCall {
    Function fn;
    std::string strArg;
};

std::vector<FunctionCall> SevenCalls(const std::string &strStem)
{
    WriteFile(TempPath(strStem + ".bin"), "abc");
    return {{GET, ""}, {POST, "{}"}, {PUT, ""}, {PUT_BODY, "{}"}, {DEL, "{}"},
            {FORM, TempPath(strStem + ".bin")}, {DOWNLOAD, TempPath(strStem + ".out")}};
}

} // namespace

// The five text functions on the wire and in the out text, against a Digest challenge
// that carries two challenge lines (the second one must be kept).
TEST(HttpText, MethodBodyHeadersAndOutText)
{
    const std::string strBody = "{\"Response\":{\"StatusCode\":11201}}";
    const std::string strResponse =
        Response("401 Unauthorized",
                 {"WWW-Authenticate: Digest realm=\"first\", nonce=\"1\"", "X-Other: 1",
                  "WWW-Authenticate: Digest realm=\"second\", nonce=\"2\", qop=\"auth\""},
                 strBody);
    const std::string strKept = "WWW-Authenticate: Digest realm=\"second\", nonce=\"2\", qop=\"auth\"\r\n";

    struct Case {
        Function fn;
        const char *pszRequestLine;
        bool bBodyOnWire;
        bool bHeadersInOut;
    };
    const Case cases[] = {
        {GET, "GET /KEPO/V1.0/Test HTTP/1.1", false, false},
        {POST, "POST /KEPO/V1.0/Test HTTP/1.1", true, true},
        {PUT, "PUT /KEPO/V1.0/Test HTTP/1.1", false, true},
        {PUT_BODY, "PUT /KEPO/V1.0/Test HTTP/1.1", true, false},
        {DEL, "DELETE /KEPO/V1.0/Test HTTP/1.1", true, false},
    };
    const std::string strSent = "{\"Name\":\"gate\",\"Enabled\":1}";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fn.pszName);
        RawServer server({strResponse});
        std::string strOut = "stale";
        EXPECT_EQ(c.fn.call(server.Url(), AUTH_LINE, strSent, strOut), 0);
        EXPECT_EQ(strOut, strKept + (c.bHeadersInOut ? strResponse : strBody));

        Wire w = ParseWire(server.Request());
        EXPECT_EQ(w.strRequestLine, c.pszRequestLine);
        EXPECT_EQ(w.strBody, c.bBodyOnWire ? strSent : std::string());
        // Ours replaces libcurl's form type for POST, and the caller's line comes after it.
        int nType = IndexOf(w.vecHeaders, JSON_TYPE);
        int nAuth = IndexOf(w.vecHeaders, AUTH_LINE);
        EXPECT_GE(nType, 0);
        EXPECT_GT(nAuth, nType);
        EXPECT_EQ(IndexOf(HeaderNames(w), "Content-Type"), nType);
    }
}

// Which response line is kept, read through httpGetByHeader (out text: kept line + body).
TEST(HttpText, ChallengeLineKept)
{
    const std::string strLong(2000, 'x');
    const std::string strUpper = "WWW-Authenticate: Digest nonce=\"u\"";
    // Lines of exactly 1023 and 1024 characters with their line end.
    const std::string strFits = "WWW-Authenticate: Digest nonce=\"" + std::string(1023 - 35, 'a') + "\"";
    const std::string strOneOver = strFits + "b";
    struct Case {
        const char *pszName;
        std::vector<std::string> vecHeaders;
        std::string strKept;
    };
    const Case cases[] = {
        {"none", {"Server: dev"}, ""},
        {"last of two wins", {"WWW-Authenticate: Basic realm=\"a\"", strUpper}, strUpper + "\r\n"},
        {"lower case ignored", {"www-authenticate: Digest nonce=\"l\""}, ""},
        {"lower case does not replace", {strUpper, "www-authenticate: Digest nonce=\"l\""}, strUpper + "\r\n"},
        {"found inside another line", {"X-Note: WWW-Authenticate: Basic"}, "X-Note: WWW-Authenticate: Basic\r\n"},
        {"1023 with line end kept whole", {strFits}, strFits + "\r\n"},
        {"1024 cut to 1023", {strOneOver}, (strOneOver + "\r\n").substr(0, 1023)},
        {"long line cut", {"WWW-Authenticate: Digest nonce=\"" + strLong + "\""},
         ("WWW-Authenticate: Digest nonce=\"" + strLong).substr(0, 1023)},
    };
    ASSERT_EQ(strFits.size() + 2, 1023u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        RawServer server({Response("401 Unauthorized", c.vecHeaders, "{}")});
        std::string strOut;
        EXPECT_EQ(httpGetByHeader(server.Url(), "", strOut), 0);
        EXPECT_EQ(strOut, c.strKept + "{}");
    }
}

TEST(HttpText, PostServerErrorIsStillSuccess)
{
    const std::string strResponse = Response("500 Internal Server Error", {"Server: dev"}, "broken");
    RawServer server({strResponse});
    std::string strOut;
    EXPECT_EQ(httpPostAll(server.Url(), "", "{}", strOut), 0);
    EXPECT_EQ(strOut, strResponse);
}

// A body above libcurl's 100-continue threshold: "Expect:" must keep POST and PUT from
// announcing it; DELETE sends no "Expect:" and shows that the threshold is reached.
TEST(HttpText, ExpectSuppressedForPostAndPut)
{
    const std::string strBig(2 * 1024 * 1024 + 3, 'j');
    struct Case {
        Function fn;
        bool bExpect;
    };
    const Case cases[] = {{POST, false}, {PUT_BODY, false}, {DEL, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fn.pszName);
        RawServer server({Response("200 OK", {}, "{}")});
        std::string strOut;
        EXPECT_EQ(c.fn.call(server.Url(), AUTH_LINE, strBig, strOut), 0);
        Wire w = ParseWire(server.Request());
        EXPECT_EQ(IndexOf(HeaderNames(w), "Expect") >= 0, c.bExpect);
        EXPECT_EQ(w.strBody.size(), strBig.size());
        EXPECT_TRUE(w.strBody == strBig);
    }
}

// An empty caller line must leave the request exactly as it is with a line, minus that
// line: no blank header, no dangling name.
TEST(HttpText, EmptyHeaderLineSendsNoHeader)
{
    for (const FunctionCall &c : SevenCalls("empty_probe")) {
        SCOPED_TRACE(c.fn.pszName);
        RawServer server({Response("200 OK", {}, "{}")});
        std::string strOut;
        EXPECT_EQ(c.fn.call(server.Url(), "", c.strArg, strOut), 0);
        EXPECT_EQ(c.fn.call(server.Url(), "X-Probe: 1", c.strArg, strOut), 0);
        Wire wEmpty = ParseWire(server.Request(0));
        Wire wProbe = ParseWire(server.Request(1));
        std::vector<std::string> vecWithout = HeaderNames(wProbe);
        ASSERT_GE(IndexOf(vecWithout, "X-Probe"), 0);
        vecWithout.erase(vecWithout.begin() + IndexOf(vecWithout, "X-Probe"));
        EXPECT_EQ(HeaderNames(wEmpty), vecWithout);
        EXPECT_EQ(IndexOf(wEmpty.vecHeaders, ""), -1);
    }
}

// The host's proxy settings decide nothing: every function goes straight to the device,
// whichever variable names a proxy (a dead port here, which no request could pass).
TEST(HttpProxy, EnvironmentProxiesAreNotTaken)
{
    constexpr const char *kDead = "http://127.0.0.1:9";
    struct Env {
        const char *pszName;
        std::vector<std::pair<const char *, const char *>> vars;
    };
    const Env envs[] = {
        {"http_proxy", {{"http_proxy", kDead}}},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", kDead}, {"https_proxy", kDead}}},
        {"ALL_PROXY", {{"ALL_PROXY", kDead}}},
        {"all_proxy socks", {{"all_proxy", "socks5://127.0.0.1:9"}}},
        {"no_proxy naming another host", {{"http_proxy", kDead}, {"no_proxy", "device.example"}}},
        {"no_proxy empty", {{"ALL_PROXY", kDead}, {"no_proxy", ""}, {"NO_PROXY", ""}}},
    };
    const std::vector<FunctionCall> calls = SevenCalls("proxy_probe");
    for (const Env &env : envs) {
        SCOPED_TRACE(env.pszName);
        testsys::ScopedEnv scoped(env.vars);
        RawServer server({Response("200 OK", {}, "{}")});
        size_t nExpected = 0;
        for (const FunctionCall &c : calls) {
            SCOPED_TRACE(c.fn.pszName);
            std::string strOut;
            EXPECT_EQ(c.fn.call(server.Url(), AUTH_LINE, c.strArg, strOut), 0);
            EXPECT_EQ(server.Requests().size(), ++nExpected);
        }
    }
}

// The one test that waits the shipped 10 s: a device that accepts and never answers.
TEST(HttpTimeout, SilentDeviceGetReturns114AfterTenSeconds)
{
    RawServer server({""}, true);
    std::string strOut = "stale";
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(httpGetByHeader(server.Url(), AUTH_LINE, strOut), 114);
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_GE(dSeconds, 9.5);
    EXPECT_LT(dSeconds, 12.0);
    EXPECT_EQ(strOut, "");
}

// A device that accepts and never answers (a shortened time-out: libcurl's 28) and an
// address nobody listens on (connect refused at once: libcurl's 7): each function's own
// failure status, its one log line, an empty out text and no file left behind; only
// httpPutAll shows libcurl's code. The form upload keeps its own 300 s and is not among
// the silent rows.
TEST(HttpTimeout, FailureStatusPerFunction)
{
    ShortTimeout shortTimeout(300);
    WriteFile(TempPath("refused_up.bin"), "abc");
    const std::string strSilentFile = TempPath("silent.out");
    const std::string strRefusedFile = TempPath("refused.out");
    enum Peer { SILENT, REFUSED };
    struct Case {
        Peer enPeer;
        Function fn;
        std::string strArg;
        int32_t nStatus;
        const char *pszLog;
    };
    const Case cases[] = {
        {SILENT, GET, "", 114, "httpGetByHeader, Http curl perform fail. retcode : 28"},
        {SILENT, POST, "{}", -1, "httpPostAll, Http curl perform fail. retcode : 28"},
        {SILENT, PUT, "", -1, "httpPutByHeader, Http curl perform fail. retcode : 28"},
        {SILENT, PUT_BODY, "{}", 28, "httpPutAll, Http curl perform fail. retcode : 28"},
        {SILENT, DEL, "{}", -1, "httpDeleteAll, Http curl perform fail. retcode : 28"},
        {SILENT, DOWNLOAD, strSilentFile, -1,
         "httpGetFileByHeader, Http curl perform fail. retcode : 28. Download fail, retcode : -1"},
        {REFUSED, GET, "", -1, "httpGetByHeader, Http curl perform fail. retcode : 7"},
        {REFUSED, POST, "{}", -1, "httpPostAll, Http curl perform fail. retcode : 7"},
        {REFUSED, PUT, "", -1, "httpPutByHeader, Http curl perform fail. retcode : 7"},
        {REFUSED, PUT_BODY, "{}", 7, "httpPutAll, Http curl perform fail. retcode : 7"},
        {REFUSED, DEL, "{}", -1, "httpDeleteAll, Http curl perform fail. retcode : 7"},
        {REFUSED, FORM, TempPath("refused_up.bin"), -1,
         "httpPostFileByForm, Http curl perform fail. retcode : 7. post file by commond fail, retcode : -1"},
        {REFUSED, DOWNLOAD, strRefusedFile, -1,
         "httpGetFileByHeader, Http curl perform fail. retcode : 7. Download fail, retcode : -1"},
    };
    const std::string strRefusedUrl = RefusedUrl();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.enPeer == SILENT ? "silent: " : "refused: ") + c.fn.pszName);
        std::unique_ptr<RawServer> pServer;
        if (c.enPeer == SILENT)
            pServer = std::make_unique<RawServer>(std::vector<std::string>{""}, true);
        const int nLogBefore = LogCount(c.pszLog);
        std::string strOut = "stale";
        const auto tStart = std::chrono::steady_clock::now();
        // The silent device is asked without a header line, the refused address with one.
        EXPECT_EQ(c.fn.call(pServer ? pServer->Url() : strRefusedUrl, pServer ? "" : AUTH_LINE, c.strArg, strOut),
                  c.nStatus);
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3));
        EXPECT_EQ(strOut, "");
        EXPECT_EQ(LogCount(c.pszLog), nLogBefore + 1);
        EXPECT_FALSE(FileExists(strSilentFile));
        EXPECT_FALSE(FileExists(strRefusedFile));
    }
}

// A device that stalls half-way: what arrived is still handed out with the failure.
TEST(HttpTimeout, OutTextFilledOnFailure)
{
    ShortTimeout shortTimeout(300);
    const std::string strPartial =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest nonce=\"p\"\r\nContent-Length: 100\r\n\r\n{\"Resp";
    const std::string strKept = "WWW-Authenticate: Digest nonce=\"p\"\r\n";
    struct Case {
        Function fn;
        int32_t nStatus;
        std::string strOut;
    };
    const Case cases[] = {
        {GET, 114, strKept + "{\"Resp"},
        {POST, -1, strKept + strPartial},
        {PUT_BODY, 28, strKept + "{\"Resp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fn.pszName);
        RawServer server({strPartial}, true);
        std::string strOut;
        EXPECT_EQ(c.fn.call(server.Url(), "", "{}", strOut), c.nStatus);
        EXPECT_EQ(strOut, c.strOut);
    }
}

// What the download leaves at the path: only a 200 body, byte for byte; the out text is
// the kept line alone.
TEST(HttpDownload, FileOnlyForStatus200)
{
    const std::string strBytes("PK\x03\x04\0\r\n\xff binary\0end", 20);
    const std::string strChallenge = "WWW-Authenticate: Digest realm=\"d\", nonce=\"f\"";
    struct Case {
        const char *pszName;
        std::vector<std::string> vecResponses;
        bool bFile;
        std::string strOut;
    };
    const Case cases[] = {
        {"200 written exactly", {Response("200 OK", {"Content-Type: application/octet-stream"}, strBytes)}, true, ""},
        {"404 leaves no file", {Response("404 Not Found", {}, "missing")}, false, ""},
        {"challenge hands out the line", {Response("401 Unauthorized", {strChallenge}, "no")}, false,
         strChallenge + "\r\n"},
        {"redirect followed", {Response("302 Found", {"Location: /files/real.bin"}, ""), Response("200 OK", {}, strBytes)},
         true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        RawServer server(c.vecResponses);
        const std::string strFile = TempPath("download.bin");
        WriteFile(strFile, "an older file at the path");
        std::string strOut = "stale";
        EXPECT_EQ(httpGetFileByHeader(server.Url(), AUTH_LINE, strFile.c_str(), strOut), 0);
        EXPECT_EQ(strOut, c.strOut);
        EXPECT_EQ(FileExists(strFile), c.bFile);
        if (c.bFile) {
            EXPECT_TRUE(ReadFile(strFile) == strBytes);
        }

        Wire w = ParseWire(server.Request());
        EXPECT_EQ(w.strRequestLine, "GET /KEPO/V1.0/Test HTTP/1.1");
        EXPECT_GT(IndexOf(w.vecHeaders, AUTH_LINE), IndexOf(w.vecHeaders, JSON_TYPE));
        EXPECT_GE(IndexOf(w.vecHeaders, JSON_TYPE), 0);
        if (c.vecResponses.size() > 1) {
            EXPECT_EQ(ParseWire(server.Request(1)).strRequestLine, "GET /files/real.bin HTTP/1.1");
        }
        remove(strFile.c_str());
    }
}

// A body that cannot reach the disk is a failed download, even when the bytes only fail
// at the final flush (/dev/full takes every write into the stream buffer, then refuses).
TEST(HttpDownload, FailedFinalFlushIsAFailure)
{
    FILE *pProbe = testsys::HAS_DEV_FULL ? fopen("/dev/full", "wb") : nullptr;
    if (pProbe == nullptr)
        GTEST_SKIP() << "no /dev/full here";
    fclose(pProbe);
    RawServer server({Response("200 OK", {}, "a small body")});
    const std::string strLog = "httpGetFileByHeader, Write file on disk fail, pszFile : /dev/full";
    const int nLogBefore = LogCount(strLog);
    std::string strOut;
    EXPECT_EQ(httpGetFileByHeader(server.Url(), AUTH_LINE, "/dev/full", strOut), -1);
    EXPECT_EQ(LogCount(strLog), nLogBefore + 1);
}

// The multipart request: one part "file" named after the path, the file's exact bytes,
// the caller's line as the only header of ours; the out text carries the response headers.
TEST(HttpForm, UploadSendsFilePart)
{
    const std::string strBytes("\x7f" "ELF\0\r\n--not-a-boundary\r\n\xfe", 27);
    const std::string strFile = TempPath("upgrade.bin");
    WriteFile(strFile, strBytes);
    const std::string strChallenge = "WWW-Authenticate: Digest nonce=\"u\"";
    const std::string strResponse = Response("401 Unauthorized", {strChallenge}, "{}");
    RawServer server({strResponse});
    std::string strOut;
    HttpUploadOutcome outcome;
    EXPECT_EQ(httpPostFileByForm(server.Url(), AUTH_LINE, strFile.c_str(), strOut, &outcome), 0);
    EXPECT_EQ(strOut, strChallenge + "\r\n" + strResponse);
    EXPECT_TRUE(outcome.bComplete);
    EXPECT_EQ(outcome.lStatus, 401);

    Wire w = ParseWire(server.Request());
    EXPECT_EQ(w.strRequestLine, "POST /KEPO/V1.0/Test HTTP/1.1");
    EXPECT_GE(IndexOf(w.vecHeaders, AUTH_LINE), 0);
    EXPECT_EQ(IndexOf(w.vecHeaders, JSON_TYPE), -1);
    std::string strType = w.vecHeaders[IndexOf(HeaderNames(w), "Content-Type")];
    const std::string strPrefix = "Content-Type: multipart/form-data; boundary=";
    ASSERT_EQ(strType.compare(0, strPrefix.size(), strPrefix), 0);
    const std::string strBoundary = "--" + strType.substr(strPrefix.size());
    const std::string strPart = strBoundary +
                                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"upgrade.bin\"\r\n";
    ASSERT_EQ(w.strBody.compare(0, strPart.size(), strPart), 0);
    const size_t nData = w.strBody.find("\r\n\r\n") + 4;
    EXPECT_TRUE(w.strBody.substr(nData) == strBytes + "\r\n" + strBoundary + "--\r\n");
}

// A file libcurl cannot read ends the transfer with its read error (26) once the body is
// due; that counts as done, and the outcome record tells the caller.
TEST(HttpForm, UnreadableFileCountsAsDone)
{
    RawServer server({""}, true);
    const std::string strLog = "httpPostFileByForm, Http curl perform fail.";
    const int nLogBefore = LogCount(strLog);
    std::string strOut;
    HttpUploadOutcome outcome;
    outcome.bComplete = true;
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(httpPostFileByForm(server.Url(), "", TempPath("no_such_file.bin").c_str(), strOut, &outcome), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(3));
    EXPECT_EQ(LogCount(strLog), nLogBefore);
    EXPECT_FALSE(outcome.bComplete);   // the caller learns the file did not go out
    EXPECT_EQ(outcome.lStatus, -1);
    // The server records the request once it sees the client close, which may come just
    // after the call has returned.
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < tDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(server.Request().find("Expect: 100-continue"), std::string::npos);
}

TEST(HttpFiles, InvalidPaths)
{
    struct Case {
        const char *pszName;
        std::function<int32_t(std::string &)> call;
        std::string strLog;
    };
    RawServer server({Response("200 OK", {}, "x")});
    const std::string strUrl = server.Url();
    const std::string strNoFolder = TempPath("no/such/folder/file.bin");
    const Case cases[] = {
        {"form null path", [&](std::string &o) { return httpPostFileByForm(strUrl, "", nullptr, o); },
         "Http post file by form. Invalid param, pszFile : (nil)"},
        {"download null path", [&](std::string &o) { return httpGetFileByHeader(strUrl, "", nullptr, o); },
         "httpGetFileByHeader. Invalid param, pszFile : (nil)"},
        {"download cannot create",
         [&](std::string &o) { return httpGetFileByHeader(strUrl, "", strNoFolder.c_str(), o); },
         "httpGetFileByHeader, Http get file. Create file on disk fail, pszFile : " + strNoFolder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        const int nLogBefore = LogCount(c.strLog);
        std::string strOut;
        EXPECT_EQ(c.call(strOut), -1);
        EXPECT_EQ(LogCount(c.strLog), nLogBefore + 1);
    }
    EXPECT_TRUE(server.Requests().empty());
}

static_assert(HTTP_REPLY_TOO_LARGE == QUELMAR_ERR_BAD_REPLY, "the host sees a refused reply as a bad one");

// A device answering 100 MB: every function that keeps a reply text stops the transfer at
// the bound, returns the code, logs one line, and hands out the challenge line alone; a
// reply of exactly the bound is still taken whole.
TEST(HttpReplyBound, HundredMegabytesStoppedAtTheBound)
{
    const std::string strChallenge = "WWW-Authenticate: Digest nonce=\"big\"";
    const std::string strHead = "HTTP/1.1 200 OK\r\n" + strChallenge + "\r\nConnection: close\r\n";
    const std::string strUpload = TempPath("bound_up.bin");
    WriteFile(strUpload, std::string(4096, 'u'));
    constexpr uint64_t HUNDRED_MB = 100ull * 1024 * 1024;
    struct Case {
        Function fn;
        std::string strArg;
        uint64_t nBody;
        int32_t nStatus;
    };
    const Case cases[] = {
        {GET, "", HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        {POST, "{}", HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        {PUT, "", HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        {PUT_BODY, "{}", HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        {DEL, "{}", HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        {FORM, strUpload, HUNDRED_MB, HTTP_REPLY_TOO_LARGE},
        // GET keeps no headers in its text: the body alone counts.
        {GET, "", HTTP_REPLY_MAX_BYTES, 0},
        {GET, "", HTTP_REPLY_MAX_BYTES + 1, HTTP_REPLY_TOO_LARGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fn.pszName) + " of " + std::to_string(c.nBody));
        FloodServer server(strHead, c.nBody);
        const std::string strLog =
            std::string(c.fn.pszName) + ", Reply larger than 16777216 bytes, transfer stopped, url : " + server.Url();
        const int nLogBefore = LogCount(strLog);
        std::string strOut(1024 * 1024, 'o');   // an earlier use's capacity must not stay either
        const auto tStart = std::chrono::steady_clock::now();
        EXPECT_EQ(c.fn.call(server.Url(), "", c.strArg, strOut), c.nStatus);
        EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(5));
        if (c.nStatus == 0) {
            EXPECT_EQ(strOut.size(), strChallenge.size() + 2 + c.nBody);
            EXPECT_EQ(LogCount(strLog), nLogBefore);
            continue;
        }
        EXPECT_EQ(strOut, strChallenge + "\r\n");
        EXPECT_LT(strOut.capacity(), 4096u);
        EXPECT_EQ(LogCount(strLog), nLogBefore + 1);
        // Stopped, not read to the end: what the server got rid of is the bound plus what
        // the socket buffers took.
        EXPECT_LT(server.BytesSent(), HTTP_REPLY_MAX_BYTES + 16u * 1024 * 1024);
    }
}

// The bound holds for the callback itself: no piece that would pass it is appended, and
// the text never holds more capacity than the bound.
TEST(HttpReplyBound, CallbackRefusesThePieceBeyond)
{
    HttpReplyText reply;
    std::string strPiece(HTTP_REPLY_MAX_BYTES / 4 + 1000, 'p');
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(writeStringCallback(&strPiece[0], 1, strPiece.size(), &reply), strPiece.size());
    EXPECT_FALSE(reply.bTooLarge);
    const size_t nLeft = HTTP_REPLY_MAX_BYTES - reply.strText.size();
    EXPECT_EQ(writeStringCallback(&strPiece[0], 1, nLeft, &reply), nLeft);
    EXPECT_EQ(reply.strText.size(), HTTP_REPLY_MAX_BYTES);
    EXPECT_LE(reply.strText.capacity(), HTTP_REPLY_MAX_BYTES);
    EXPECT_EQ(writeStringCallback(&strPiece[0], 1, 1, &reply), 0u);
    EXPECT_TRUE(reply.bTooLarge);
    EXPECT_EQ(reply.strText.size(), HTTP_REPLY_MAX_BYTES);
}
