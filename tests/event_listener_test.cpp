// The notification listener over real sockets on 127.0.0.1: its port, its answer byte for
// byte, which handler each request reaches, the framing by braces, the request deadline and
// the size limit, and that it goes on serving after each of them.
#include <gtest/gtest.h>

#include "test_sys.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/jthread.h"
#include "devsim/devsim.h"
#include "event_test_util.h"
#include "log_tail.h"
#include "src/alarmParse_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;
using Clock = std::chrono::steady_clock;

namespace {

struct Call {
    char cKind;   // 'v' vehicle, 'g' gate alarm, 'a' general
    std::string strAddr;
    int32_t nPort;
    std::string strText;
    Clock::time_point t;
};

evt::Inbox<Call> g_calls;

void Record(char cKind, const char *pszAddr, int32_t nPort, const char *pszBuf)
{
    g_calls.Put(Call{cKind, pszAddr, nPort, pszBuf, Clock::now()});
}
void OnVehicle(const char *a, int32_t p, char *b, size_t, bool) { Record('v', a, p, b); }
void OnGate(const char *a, int32_t p, char *b, size_t, bool) { Record('g', a, p, b); }
void OnAlarm(const char *a, int32_t p, char *b, size_t, bool) { Record('a', a, p, b); }

void InstallHandlers(bool bVehicle, bool bGate, bool bGeneral)
{
    setVehicleInfoHandler(bVehicle ? OnVehicle : nullptr);
    setGateAlarmHandler(bGate ? OnGate : nullptr);
    setAlarmMsgHandler(bGeneral ? OnAlarm : nullptr);
}

uint16_t ListenerPort()
{
    return static_cast<uint16_t>(getAlarmServerPort());
}

// A connection to the listener that the test writes to at its own pace.
class RawClient {
public:
    explicit RawClient(uint16_t wPort)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(wPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    }
    ~RawClient() { testsys::CloseSocket(m_fd); }
    bool Connected() const { return m_bConnected; }
    void Send(const std::string &s) { ::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL); }
    // What arrives within nWaitMs (at most nMax bytes); empty when nothing came.
    std::string ReadFor(int nWaitMs, size_t nMax)
    {
        if (testsys::PollOne(m_fd, POLLIN, nWaitMs) <= 0)
            return std::string();
        char buf[256];
        const ssize_t n = recv(m_fd, buf, std::min(sizeof(buf), nMax), 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    // Everything until the peer closes.
    std::string ReadAll()
    {
        std::string s;
        char buf[4096];
        for (ssize_t n; (n = recv(m_fd, buf, sizeof(buf), 0)) > 0;)
            s.append(buf, static_cast<size_t>(n));
        return s;
    }

private:
    int m_fd;
    bool m_bConnected = false;
};

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        ASSERT_GE(getAlarmServerPort(), ALARM_SERVER_FIRST_PORT);
        ASSERT_LE(getAlarmServerPort(), ALARM_SERVER_LAST_PORT);
        g_calls.Clear();   // the previous test's listener is gone: nothing of it can come later
    }
    void TearDown() override
    {
        QUELMAR_Cleanup();
        InstallHandlers(false, false, false);
    }
    // The listener still answers: a keep-alive gets the prepared reply.
    static void ExpectServing()
    {
        EXPECT_EQ(devsim::Device::SendRaw(ListenerPort(), evt::HttpRequest(evt::kKeepAlivePath, "{}"), 3000),
                  evt::PreparedReply());
    }
};

TEST(ListenerPortTest, FirstFreePortIsBoundBeforeInitReturns)
{
    // Hold the first port of the range that is free now; the listener must pass it by.
    int fdHeld = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t wHeld = 0;
    for (uint32_t p = ALARM_SERVER_FIRST_PORT; p < ALARM_SERVER_LAST_PORT && wHeld == 0; ++p) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(p));
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fdHeld, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && listen(fdHeld, 1) == 0)
            wHeld = static_cast<uint16_t>(p);
    }
    ASSERT_NE(wHeld, 0);
    const auto mark = LogTail::Instance().Mark();
    ASSERT_EQ(QUELMAR_Init(), 1);
    const uint32_t dwPort = getAlarmServerPort();
    // Other test programs bind and release ports of the range in parallel, so only the
    // held port itself is known to be taken when the listener chose.
    EXPECT_NE(dwPort, wHeld);
    EXPECT_GE(dwPort, ALARM_SERVER_FIRST_PORT);
    EXPECT_LE(dwPort, ALARM_SERVER_LAST_PORT);
    // No wait: the port answers as soon as QUELMAR_Init has returned.
    EXPECT_EQ(devsim::Device::SendRaw(static_cast<uint16_t>(dwPort), evt::HttpRequest(evt::kKeepAlivePath, "{}"), 3000),
              evt::PreparedReply());
    EXPECT_EQ(LogTail::Instance().Count(mark, "KepoAlarmServerThread bind to port " + std::to_string(dwPort)), 1);

    // A second QUELMAR_Init keeps the listener; cleanup stops it and the port stays known.
    ASSERT_EQ(QUELMAR_Init(), 1);
    EXPECT_EQ(getAlarmServerPort(), dwPort);
    EXPECT_EQ(LogTail::Instance().Count(mark, "KepoAlarmServerThread bind to port"), 1);
    QUELMAR_Cleanup();
    QUELMAR_Cleanup();
    EXPECT_EQ(getAlarmServerPort(), dwPort);
    // The freed port is the first free one of the range, which another test program's
    // listener may take at once: what tells this one has stopped is that no connection
    // reaches it, and it logs each one it accepts before it answers.
    const auto markStopped = LogTail::Instance().Mark();
    const std::string strAnswer =
        devsim::Device::SendRaw(static_cast<uint16_t>(dwPort), evt::HttpRequest(evt::kKeepAlivePath, "{}"), 500);
    EXPECT_EQ(LogTail::Instance().Count(markStopped, "Peer IP address"), 0) << "answered: " << strAnswer;
    testsys::CloseSocket(fdHeld);
}

// Which kinds are answered and which handler each request reaches, by the installed set.
TEST_F(ListenerTest, DispatchTable)
{
    const std::string strBoth = std::string(evt::kGatePath) + "?then=" + evt::kStructurePath;
    const struct {
        const char *pszName;
        bool bVehicle, bGate, bGeneral;
        std::string strPath;
        bool bReply;
        char cHandler;   // 0: none
    } cases[] = {
        {"vehicle", true, true, true, evt::kStructurePath, true, 'v'},
        {"vehicle, only the general handler", false, false, true, evt::kStructurePath, false, 'a'},
        {"vehicle, no handler", false, false, false, evt::kStructurePath, false, 0},
        {"gate alarm", true, true, true, evt::kGatePath, true, 'g'},
        {"gate alarm without its handler", true, false, false, evt::kGatePath, false, 0},
        {"keep-alive, no handler", false, false, false, evt::kKeepAlivePath, true, 0},
        {"keep-alive before the general handler", true, true, true, evt::kKeepAlivePath, true, 0},
        {"other path", true, true, true, evt::kAlarmPath, false, 'a'},
        {"both paths: vehicle first", true, true, true, strBoth, true, 'v'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        InstallHandlers(c.bVehicle, c.bGate, c.bGeneral);
        const size_t nBefore = g_calls.Size();
        const std::string strRequest = evt::HttpRequest(c.strPath, "{\"Notification\":{\"n\":1}}");
        EXPECT_EQ(devsim::Device::SendRaw(ListenerPort(), strRequest, 3000), c.bReply ? evt::PreparedReply() : "");
        // The reply goes out before the handler runs, and the connection closes after it.
        if (c.cHandler == 0) {
            EXPECT_EQ(g_calls.Size(), nBefore);
            continue;
        }
        ASSERT_TRUE(g_calls.WaitFor(nBefore + 1, 2000));
        const Call call = g_calls.Items().back();
        EXPECT_EQ(call.cKind, c.cHandler);
        EXPECT_EQ(call.strAddr, "127.0.0.1");
        EXPECT_EQ(call.nPort, 0);
        EXPECT_EQ(call.strText, strRequest) << "the whole request, request line and headers included";
    }
}

namespace {

std::shared_future<void> g_release;   // what the slow handler waits for

void OnVehicleSlowFirst(const char *a, int32_t p, char *b, size_t, bool)
{
    if (g_calls.Size() == 0)
        g_release.wait();
    Record('v', a, p, b);
}

} // namespace

// A handler that takes its time holds back no other camera: the next requests are read and
// answered meanwhile, and reach the handler in the order they came. Requests already
// answered still reach it when the listener stops.
TEST_F(ListenerTest, RequestsAreAnsweredWhileAHandlerIsBusy)
{
    std::promise<void> release;
    g_release = release.get_future().share();
    setVehicleInfoHandler(OnVehicleSlowFirst);
    std::vector<std::string> requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(evt::HttpRequest(evt::kStructurePath, "{\"n\":" + std::to_string(i) + "}"));
    for (const std::string &strRequest : requests)
        EXPECT_EQ(devsim::Device::SendRaw(ListenerPort(), strRequest, 3000), evt::PreparedReply());
    ExpectServing();
    EXPECT_EQ(g_calls.Size(), 0u) << "the first handler is still busy";

    // Stop while the handler still holds the first: the rest are handled before it ends.
    auto cleanup = std::async(std::launch::async, [] { QUELMAR_Cleanup(); });
    JThread::SleepMs(50);
    release.set_value();
    cleanup.get();
    ASSERT_EQ(g_calls.Size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g_calls.Items()[i].strText, requests[i]);
    ASSERT_EQ(QUELMAR_Init(), 1);   // for the fixture's own cleanup
}

// The answer as a real HTTP client reads it.
TEST_F(ListenerTest, HttpClientReadsTheReply)
{
    InstallHandlers(true, true, true);
    devsim::Device client;
    devsim::PostResult r = client.PostNotification(ListenerPort(), evt::kStructurePath, "{\"a\":{}}", 3000);
    EXPECT_EQ(r.curlCode, 0);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "{\n\t\"Result\":\t1\n}");
    r = client.PostNotification(ListenerPort(), evt::kAlarmPath, "{\"a\":{}}", 3000);
    EXPECT_EQ(r.status, 0) << "a general notification is not answered";
    EXPECT_TRUE(g_calls.WaitFor(2, 2000));
}

// A client that holds its body back until "100 Continue" (libcurl does above 1 MiB) gets
// it once the head is in; one that does not ask, or sends its body at once, gets nothing
// before the reply.
TEST_F(ListenerTest, ExpectContinueIsAnsweredBeforeTheBody)
{
    const std::string strBody = "{\"Notification\":{\"n\":1}}";
    const struct {
        const char *pszName;
        const char *pszExpect;   // the header line, or null
        bool bBodyWithHead;
        bool bContinue;
    } cases[] = {
        {"asked", "Expect: 100-continue", false, true},
        {"asked in other case, blanks", "expect:   100-Continue", false, true},
        {"not asked", nullptr, false, false},
        {"another expectation", "Expect: something-else", false, false},
        {"asked, body sent at once", "Expect: 100-continue", true, false},
    };
    InstallHandlers(true, true, true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string strRequest = evt::HttpRequest(evt::kStructurePath, strBody);
        const size_t nHeadEnd = strRequest.find("\r\n\r\n");
        std::string strHead = strRequest.substr(0, nHeadEnd + 2);
        if (c.pszExpect != nullptr)
            strHead += std::string(c.pszExpect) + "\r\n";
        strHead += "\r\n";
        const size_t nBefore = g_calls.Size();
        RawClient client(ListenerPort());
        ASSERT_TRUE(client.Connected());
        if (c.bBodyWithHead) {
            client.Send(strHead + strBody);
        } else {
            // The head in two pieces, its blank line split, as a slow client may send it.
            client.Send(strHead.substr(0, strHead.size() - 1));
            EXPECT_EQ(client.ReadFor(200, 64), "") << "nothing before the head is complete";
            client.Send(strHead.substr(strHead.size() - 1));
            EXPECT_EQ(client.ReadFor(c.bContinue ? 3000 : 300, 25), c.bContinue ? "HTTP/1.1 100 Continue\r\n\r\n" : "");
            client.Send(strBody);
        }
        EXPECT_EQ(client.ReadAll(), evt::PreparedReply());
        ASSERT_TRUE(g_calls.WaitFor(nBefore + 1, 3000));
    }
}

// The request ends where its braces balance: the listener does not wait for the peer.
TEST_F(ListenerTest, RequestEndsWhereItsBracesBalance)
{
    InstallHandlers(false, false, true);
    RawClient client(ListenerPort());
    ASSERT_TRUE(client.Connected());
    const std::string strHead = "POST /KEPO/V1.0/System/Event/Notification/Alarm HTTP/1.1\r\nHost: x\r\n\r\n";
    const Clock::time_point t0 = Clock::now();
    client.Send(strHead + "{\"AlarmInfo\":{\"AlarmType\":");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(g_calls.Size(), 0u) << "still one brace open";
    client.Send("\"x\"}}");
    ASSERT_TRUE(g_calls.WaitFor(1, 2000));
    EXPECT_LT(g_calls.Items()[0].t - t0, std::chrono::milliseconds(2000));
    EXPECT_EQ(g_calls.Items()[0].strText, strHead + "{\"AlarmInfo\":{\"AlarmType\":\"x\"}}");
    EXPECT_EQ(client.ReadAll(), "") << "closed after the one request";
}

// Requests whose braces never balance are given up 5 s after they began, then dispatched
// with what came; the next device is served meanwhile.
struct IdleCase {
    const char *pszName;
    std::string strBytes;
};
void PrintTo(const IdleCase &c, std::ostream *os)
{
    *os << c.pszName;
}

class IdleRequestTest : public ListenerTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleRequestTest, GivenUpAfterFiveSecondsAndTheListenerGoesOn)
{
    const std::string &strBytes = GetParam().strBytes;
    InstallHandlers(false, false, true);
    RawClient stalled(ListenerPort());
    ASSERT_TRUE(stalled.Connected());
    const Clock::time_point t0 = Clock::now();
    stalled.Send(strBytes);
    // A second device posts meanwhile and is served at once.
    Clock::time_point tServed;
    auto next = std::async(std::launch::async, [&tServed] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::string strReply = devsim::Device::SendRaw(ListenerPort(), evt::HttpRequest(evt::kKeepAlivePath, "{}"), 30000);
        tServed = Clock::now();
        return strReply;
    });
    // Long waits: they only keep a fault from hanging the run. The bounds below are what
    // is checked, and a loaded machine (Wine's server above all) may delay the listener.
    ASSERT_TRUE(g_calls.WaitFor(1, 30000));
    const Call call = g_calls.Items()[0];
    EXPECT_EQ(next.get(), evt::PreparedReply());
    EXPECT_LT(tServed, call.t);   // the second device is served while the first still stalls
    EXPECT_GE(call.t - t0, std::chrono::milliseconds(4800));
    // The listener reads the first request (where its 5 s begin) no later than the second,
    // which it read before the second device had its answer: so the given-up request comes
    // within 5 s of that answer and some slack, however late a busy listener was to read.
    EXPECT_LT(call.t - tServed, std::chrono::milliseconds(6800));
    EXPECT_EQ(call.strText, strBytes);
    ExpectServing();
}

INSTANTIATE_TEST_SUITE_P(
    Framing, IdleRequestTest,
    ::testing::Values(IdleCase{"NothingSent", ""},
                      IdleCase{"NoBrace", "POST /KEPO/V1.0/System/Event/Notification/Alarm HTTP/1.1\r\nHost: x\r\n\r\n"},
                      IdleCase{"UnbalancedBraces",
                               evt::HttpRequest(evt::kAlarmPath, "{\"AlarmInfo\":{\"AlarmSrcName\":\"x\"}")}),
    [](const ::testing::TestParamInfo<IdleCase> &info) { return std::string(info.param.pszName); });

// One byte past the limit: an error status, read to its end so that the peer gets the
// answer rather than a reset, a log line naming the peer and size, and nothing dispatched.
TEST_F(ListenerTest, RequestBeyondTheLimitIsRefused)
{
    InstallHandlers(true, true, true);
    const auto mark = LogTail::Instance().Mark();
    const std::string strRequest =
        evt::HttpRequest(evt::kStructurePath, "{\"Data\":\"" + std::string(17 * 1024 * 1024, 'x') + "\"}");
    const std::string strReply = devsim::Device::SendRaw(ListenerPort(), strRequest, 9000);
    EXPECT_EQ(strReply.substr(0, strReply.find("\r\n")), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(LogTail::Instance().Count(mark, "Request too large, peer : 127.0.0.1, size : " +
                                                  std::to_string(ALARM_REQUEST_MAX + 1)),
              1);
    ExpectServing();
    EXPECT_EQ(g_calls.Size(), 0u);
}

// Stop is seen within a fraction of a second even while a peer holds a connection.
TEST_F(ListenerTest, CleanupIsPromptWhileAPeerStalls)
{
    InstallHandlers(false, false, true);
    RawClient stalled(ListenerPort());
    ASSERT_TRUE(stalled.Connected());
    stalled.Send("POST / HTTP/1.1\r\n{");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point t0 = Clock::now();
    QUELMAR_Cleanup();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_EQ(stalled.ReadAll(), "");
    ASSERT_EQ(QUELMAR_Init(), 1) << "and a new listener starts again";
    ExpectServing();
}

namespace {

// What the vehicle parser made of a request on the handler thread, and the text after it.
struct Parsed {
    int32_t nResult = -1;
    std::string strPlate;
    uint32_t dwPictureSize = 0;
    bool bInLent = false;
    std::string strTextAfter;
};
evt::Inbox<Parsed> g_parsed;

void OnVehicleParse(const char *, int32_t, char *pszBuf, size_t nLen, bool bNoBackslash)
{
    Parsed p;
    VehicleInfoData st{};
    const LentRequest lent = {pszBuf, nLen, bNoBackslash};
    p.nResult = parseVehicleInfoData(pszBuf, &st, &lent);
    p.bInLent = LastParseWasInLentTextForTest();
    p.strPlate = st.PlateAttributeInfo.szPlateNo;
    p.dwPictureSize = st.udwImageNum > 0 ? st.ImageInfoList[0].Size : 0;
    freeVehicleInfo(st);
    p.strTextAfter = pszBuf;
    g_parsed.Put(p);
}

} // namespace

// The handler parses a passage where the listener received it when its text has no
// escapes, and in a copy when it has; either way it reads the same record and the text is
// whole again once the parse is done.
TEST_F(ListenerTest, HandlerParsesThePassageWhereItLiesUnlessItHasEscapes)
{
    g_parsed.Clear();
    setVehicleInfoHandler(OnVehicleParse);
    const std::string strPicture = evt::Picture(70000, 5);
    const struct {
        const char *pszName;
        std::string strPlate;   // as sent
        const char *pszPlate;   // as parsed
        bool bInLent;
    } cases[] = {
        {"no escapes", "QM1234", "QM1234", true},
        {"an escape in the plate", "QM\\u0031234", "QM1234", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        const size_t nBefore = g_parsed.Size();
        const std::string strRequest =
            evt::HttpRequest(evt::kStructurePath, evt::VehicleBody(c.strPlate, 2, {evt::GoodPicture(strPicture, 1)}));
        EXPECT_EQ(devsim::Device::SendRaw(ListenerPort(), strRequest, 3000), evt::PreparedReply());
        ASSERT_TRUE(g_parsed.WaitFor(nBefore + 1, 3000));
        const Parsed p = g_parsed.Items().back();
        EXPECT_EQ(p.nResult, 0);
        EXPECT_EQ(p.strPlate, c.pszPlate);
        EXPECT_EQ(p.dwPictureSize, strPicture.size());
        EXPECT_EQ(p.bInLent, c.bInLent);
        EXPECT_EQ(p.strTextAfter, strRequest);
    }
}

} // namespace
