// The notification listener: binds the first free port of its range and serves its
// connections side by side on one thread, one poll over non-blocking sockets. Each reads one
// request until its JSON braces balance, is answered by kind and handed to its handler.
#include "src/eventServer_thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <cstdio>
#include <cctype>
#include <cstring>

#include <cjson/cJSON.h>

#include "common/bp/bp_log.h"
#include "platform/net.h"
#include "src/kepo_body.h"
#include "src/lent_request.h"
#include "src/test_hooks.h"

namespace ns_Marobi {

namespace {

CRWLock &ListenerSingletonLock()
{
    static CRWLock *s_pLock = new CRWLock();   // lives as long as the process
    return *s_pLock;
}

CAlarmServerThreadKEPO_Old *g_pListener = nullptr;
std::atomic<uint32_t> g_dwListenerPort{0};
std::atomic<NotificationHandler> g_pfAlarmMsgHandler{nullptr};
std::atomic<NotificationHandler> g_pfVehicleInfoHandler{nullptr};
std::atomic<NotificationHandler> g_pfGateAlarmHandler{nullptr};

constexpr int LISTEN_BACKLOG = 100;
// Socket waits are cut into slices so that Stop is seen within a fraction of a second.
constexpr int WAIT_SLICE_MS = 200;

// What a new connection's buffer starts with; most notifications fit in it.
constexpr size_t FIRST_SLICE = 64 * 1024;
// Reads per connection and wake-up, so that one fast sender cannot starve the others.
constexpr int READS_PER_WAKE = 8;
// Accepts per wake-up, for the same reason.
constexpr int ACCEPTS_PER_WAKE = 64;
// A request one byte past the limit is refused with this, never with a reset.
constexpr char TOO_LARGE_REPLY[] = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// A client that announces "Expect: 100-continue" (libcurl does for bodies over 1 MiB)
// holds its body back until this interim answer, or for a second without it.
constexpr char CONTINUE_REPLY[] = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr char HEAD_END[] = "\r\n\r\n";

bool SameTextNoCase(const char *p, const char *pszLower, size_t nLen)
{
    for (size_t i = 0; i < nLen; ++i) {
        if (std::tolower(static_cast<unsigned char>(p[i])) != pszLower[i])
            return false;
    }
    return true;
}

// Whether the request head [pHead, pHead + nLen) carries "Expect: 100-continue" (names and
// value without regard to case, blanks around the value allowed).
bool ExpectsContinue(const char *pHead, size_t nLen)
{
    static const char s_szName[] = "\r\nexpect:";
    static const char s_szValue[] = "100-continue";
    const size_t nName = sizeof(s_szName) - 1;
    const size_t nValue = sizeof(s_szValue) - 1;
    for (size_t i = 0; i + nName <= nLen; ++i) {
        if (!SameTextNoCase(pHead + i, s_szName, nName))
            continue;
        size_t j = i + nName;
        while (j < nLen && (pHead[j] == ' ' || pHead[j] == '\t'))
            ++j;
        if (j + nValue <= nLen && SameTextNoCase(pHead + j, s_szValue, nValue))
            return true;
    }
    return false;
}

} // namespace

// The handlers run here, off the listener thread: a passage's parse takes about as long as
// reading it, and while it runs the listener is already reading the next camera's request.
// One thread, so that the handlers see the requests in the order they were finished. It
// also keeps the buffers of handled requests for the listener to reuse.
class CNotificationWorker : public JThread {
public:
    struct CItem {
        NotificationHandler pfHandler = nullptr;
        std::string strPeer;
        std::unique_ptr<char[]> pText;   // nLen bytes, the terminator, the lent text's slack
        size_t nCap = 0;
        size_t nLen = 0;
        bool bNoBackslash = false;
    };

    ~CNotificationWorker() override { Stop(); }

    // Queues a finished request; while the queue holds its limit the listener waits, as it
    // did when it ran the handlers itself, so that a slow handler costs reading, never
    // requests already answered.
    void post(CItem item)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cvRoom.wait(lock, [&] { return m_queue.empty() || m_nQueued + item.nCap <= ALARM_QUEUE_BUDGET; });
            m_nQueued += item.nCap;
            m_nPosted++;
            m_queue.push_back(std::move(item));
        }
        Wake();
    }

    // Lends the request to its handler for parsing in place, then keeps its buffer.
    void run(CItem &item)
    {
        item.pfHandler(item.strPeer.c_str(), 0, item.pText.get(), item.nLen, item.bNoBackslash);
        keepSpare(std::move(item.pText), item.nCap);
    }

    // A buffer a handled request left, or null.
    std::unique_ptr<char[]> takeSpare(size_t &nCap)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spares.empty())
            return nullptr;
        nCap = m_spares.back().second;
        std::unique_ptr<char[]> pBuf = std::move(m_spares.back().first);
        m_spares.pop_back();
        return pBuf;
    }

    // Keeps a buffer for the next connection: growing a fresh one to a passage's size costs
    // copies and page faults that take longer than the parse. Two at most, of a bounded size.
    void keepSpare(std::unique_ptr<char[]> pBuf, size_t nCap)
    {
        if (pBuf == nullptr || nCap > ALARM_SPARE_MAX)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spares.size() < SPARES) {
            m_spares.emplace_back(std::move(pBuf), nCap);
            return;
        }
        auto pSmallest = std::min_element(m_spares.begin(), m_spares.end(),
                                          [](const auto &a, const auto &b) { return a.second < b.second; });
        if (pSmallest->second < nCap)
            *pSmallest = std::make_pair(std::move(pBuf), nCap);
    }

protected:
    // What is queued when Stop comes is still handled; then the body ends.
    int32_t Thread() override
    {
        for (;;) {
            CItem item;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_queue.empty()) {
                    item = std::move(m_queue.front());
                    m_queue.pop_front();
                    m_nQueued -= item.nCap;
                }
            }
            if (item.pfHandler == nullptr) {
                if (!WaitForWork() && queueEmpty())
                    return 0;
                continue;
            }
            m_cvRoom.notify_all();
            run(item);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_nDone++;
            }
            m_cvRoom.notify_all();
        }
    }

public:
    // Whether every request queued so far has been handled within nTimeoutMs.
    bool waitIdle(int nTimeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t nTarget = m_nPosted;
        return m_cvRoom.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_nDone >= nTarget; });
    }

private:
    bool queueEmpty()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.empty();
    }

    static constexpr size_t SPARES = 2;
    std::mutex m_mutex;
    std::condition_variable m_cvRoom;   // room in the queue, and requests handled
    std::deque<CItem> m_queue;
    size_t m_nQueued = 0;
    uint64_t m_nPosted = 0;   // requests queued and handled, for waitIdle
    uint64_t m_nDone = 0;
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> m_spares;
};

// One peer's connection: its request as it grows, and the time it has left.
struct CAlarmServerThreadKEPO_Old::CConnection {
    int fd = -1;
    std::string strPeer;
    std::unique_ptr<char[]> pBuf;   // nCap bytes for the request and its terminator, then the lent text's slack
    size_t nCap = 0;
    size_t nLen = 0;
    CRequestFraming framing;
    Clock::time_point tDeadline;    // from the accept, then from the first byte
    Clock::time_point tLastByte;    // the accept or the last read: the quietest goes first
    bool bDraining = false;         // refused: read and dropped until the peer closes
    bool bHeadSeen = false;         // the head's end has been found (and an Expect answered)
};

CAlarmServerThreadKEPO_Old::CAlarmServerThreadKEPO_Old() : m_pWorker(new CNotificationWorker())
{
    m_szReply[0] = '\0';
    m_csSetUp.Init();
    m_condSetUp.Init(&m_csSetUp);
}

CAlarmServerThreadKEPO_Old::~CAlarmServerThreadKEPO_Old()
{
    Stop();
}

CAlarmServerThreadKEPO_Old *CAlarmServerThreadKEPO_Old::GetInstance()
{
    CWriteGuard guard(ListenerSingletonLock());
    if (g_pListener == nullptr) {
        g_pListener = new CAlarmServerThreadKEPO_Old();
        if (g_pListener->Start() != 0)
            WRITE_LOG(5, "KepoAlarmServerThread not start");
        else
            g_pListener->waitSetUp();
    }
    return g_pListener;
}

int32_t CAlarmServerThreadKEPO_Old::ReleaseInstance()
{
    CWriteGuard guard(ListenerSingletonLock());
    delete g_pListener;   // the destructor stops the thread first
    g_pListener = nullptr;
    return 1;
}

void CAlarmServerThreadKEPO_Old::finishSetUp()
{
    CCriticalSectionGuard guard(m_csSetUp);
    m_bSetUpDone = true;
    m_condSetUp.WakeAll();
}

void CAlarmServerThreadKEPO_Old::waitSetUp()
{
    CCriticalSectionGuard guard(m_csSetUp);
    while (!m_bSetUpDone)
        m_condSetUp.WaitFor(WAIT_SLICE_MS);
}

// The listening socket, or -1 after the set-up failure has been logged.
int CAlarmServerThreadKEPO_Old::openListener()
{
    int fd = plat::TcpSocket();
    if (fd < 0) {
        WRITE_LOG(4, "KepoAlarmServerThread. Create socket failed.");
        return -1;
    }
    // No SO_REUSEADDR: an exclusive bind is what tells a free port from one that another
    // listener, of this process or another, has bound but not yet put to listening.
    uint32_t dwPort = ALARM_SERVER_FIRST_PORT;
    while (dwPort <= ALARM_SERVER_LAST_PORT && plat::BindAny(fd, static_cast<uint16_t>(dwPort)) != 0)
        ++dwPort;
    if (dwPort > ALARM_SERVER_LAST_PORT) {
        WRITE_LOG(4, "KepoAlarmServerThread. Bind port failed.");
        plat::CloseSocket(fd);
        return -1;
    }
    g_dwListenerPort.store(dwPort);
    WRITE_LOG(2, "KepoAlarmServerThread bind to port %d", static_cast<int>(dwPort));
    if (plat::Listen(fd, LISTEN_BACKLOG) != 0) {
        WRITE_LOG(4, "KepoAlarmServerThread. Listen port failed.");
        plat::CloseSocket(fd);
        return -1;
    }
    return fd;
}

// "200 OK" with the body {"Result":1} printed formatted; the CR LF CR LF after the body
// is sent but not counted.
void CAlarmServerThreadKEPO_Old::buildReply()
{
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Result", 1);
    const std::string strBody = PrintFormatted(pRoot);
    int n = snprintf(m_szReply, sizeof(m_szReply),
                     "HTTP/1.1 200 OK\r\nContent-Length: %d\r\nContent-Type: application/json;charset=UTF-8\r\n\r\n%s\r\n\r\n",
                     static_cast<int>(strBody.size()), strBody.c_str());
    m_nReplyLen = n > 0 && static_cast<size_t>(n) < sizeof(m_szReply) ? static_cast<size_t>(n) : 0;
}

int32_t CAlarmServerThreadKEPO_Old::Thread()
{
    int fdListen = openListener();
    // Started before the set-up is reported, so that the listener is whole once it is there.
    m_bWorker = fdListen >= 0 && m_pWorker->Start() == 0;   // without it the handlers run here
    finishSetUp();
    if (fdListen < 0)
        return -1;
    buildReply();
    if (plat::SetNonBlocking(fdListen, true) != 0)
        WRITE_LOG(4, "KepoAlarmServerThread. Create recv socket failed.");
    serve(fdListen);
    for (auto &pConn : m_conns)   // requests cut short by Stop go nowhere
        close(*pConn);
    m_conns.clear();
    plat::CloseSocket(fdListen);
    if (m_bWorker)
        m_pWorker->Stop();   // requests already answered still reach their handlers
    return 0;
}

// One wait over the listening socket and every connection that can take input; then the
// reads, the accepts, and the deadlines that passed.
void CAlarmServerThreadKEPO_Old::serve(int fdListen)
{
    std::vector<plat::PollItem> items;
    while (IsRunning()) {
        const Clock::time_point tNow = Clock::now();
        expire(tNow);
        items.clear();
        items.push_back({tNow >= m_tAcceptAgain ? fdListen : -1, false});
        for (const auto &pConn : m_conns)
            items.push_back({wantsInput(*pConn) ? pConn->fd : -1, false});
        if (plat::PollReadable(items.data(), items.size(), waitTime(tNow)) < 0) {
            WaitForStop(WAIT_SLICE_MS);   // a wait that keeps failing must not spin
            continue;
        }
        if (!IsRunning())
            break;
        const size_t nPolled = items.size() - 1;   // accepts below add to m_conns
        for (size_t i = 0; i < nPolled; ++i)
            if (items[i + 1].bReady && m_conns[i]->fd >= 0)
                readFrom(*m_conns[i]);
        if (items[0].bReady)
            acceptPending(fdListen);
        m_conns.erase(std::remove_if(m_conns.begin(), m_conns.end(), [](const auto &p) { return p->fd < 0; }),
                      m_conns.end());
    }
}

// Until the nearest deadline, rounded up so that it has passed when the wait ends; never
// longer than a slice, so that Stop is seen.
int CAlarmServerThreadKEPO_Old::waitTime(Clock::time_point tNow) const
{
    Clock::time_point tWake = tNow + std::chrono::milliseconds(WAIT_SLICE_MS);
    for (const auto &pConn : m_conns)
        tWake = std::min(tWake, pConn->tDeadline);
    if (m_tAcceptAgain > tNow)
        tWake = std::min(tWake, m_tAcceptAgain);
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(tWake - tNow).count() + 1;
    return static_cast<int>(std::max<decltype(nMs)>(0, std::min<decltype(nMs)>(nMs, WAIT_SLICE_MS)));
}

// A request whose time is up is dispatched with what came; a refused one is closed.
void CAlarmServerThreadKEPO_Old::expire(Clock::time_point tNow)
{
    for (auto &pConn : m_conns) {
        if (pConn->fd < 0 || pConn->tDeadline > tNow)
            continue;
        if (pConn->bDraining)
            close(*pConn);
        else
            finish(*pConn);
    }
}

void CAlarmServerThreadKEPO_Old::acceptPending(int fdListen)
{
    for (int i = 0; i < ACCEPTS_PER_WAKE; ++i) {
        std::string strPeer;
        int fd = plat::AcceptNow(fdListen, strPeer);
        if (fd == plat::NET_NOTHING_CAME)
            return;
        if (fd < 0) {
            // Out of descriptors, most likely: the listening socket stays readable, so it
            // is left out of the wait for a slice instead of being retried at once.
            WRITE_LOG(4, "KepoAlarmServerThread. Create recv socket failed.");
            m_tAcceptAgain = Clock::now() + std::chrono::milliseconds(WAIT_SLICE_MS);
            return;
        }
        if (strPeer.empty()) {
            WRITE_LOG(4, "KepoAlarmServerThread. Invalid param, pszStrAddr : %p", static_cast<void *>(nullptr));
            plat::CloseSocket(fd);
            continue;
        }
        WRITE_LOG(2, "Peer IP address : %s", strPeer.c_str());
        const size_t nOpen = static_cast<size_t>(
            std::count_if(m_conns.begin(), m_conns.end(), [](const auto &p) { return p->fd >= 0; }));
        if (nOpen >= ALARM_MAX_CONNECTIONS)
            dropQuietest();
        if (nOpen < ALARM_WIDE_CONNECTIONS)
            (void)plat::SetReceiveBuffer(fd, ALARM_WIDE_RECV_BUFFER);   // refused: the default serves
        auto pConn = std::make_unique<CConnection>();
        pConn->fd = fd;
        pConn->strPeer = strPeer;
        pConn->tLastByte = Clock::now();
        pConn->tDeadline = pConn->tLastByte + std::chrono::milliseconds(ALARM_RECV_TIMEOUT_MS);
        m_conns.push_back(std::move(pConn));
    }
}

// Full: the connection quiet the longest makes room. Refusing the newcomer instead would
// let anyone who holds the limit in idle connections shut every camera out; a camera
// sends its notification at once, so it is never the quietest.
void CAlarmServerThreadKEPO_Old::dropQuietest()
{
    CConnection *pQuietest = nullptr;
    for (auto &pConn : m_conns)
        if (pConn->fd >= 0 && (pQuietest == nullptr || pConn->tLastByte < pQuietest->tLastByte))
            pQuietest = pConn.get();
    if (pQuietest == nullptr)
        return;
    WRITE_LOG(4, "KepoAlarmServerThread. Too many connections, dropped the quietest, peer : %s",
              pQuietest->strPeer.c_str());
    close(*pQuietest);
}

bool CAlarmServerThreadKEPO_Old::wantsInput(const CConnection &conn) const
{
    if (conn.fd < 0)
        return false;
    if (conn.bDraining || conn.nLen + 1 < conn.nCap || conn.nCap == 0)
        return true;
    const size_t nNewCap = std::min(conn.nCap * 2, ALARM_REQUEST_MAX + 2);
    return m_nBuffered + (nNewCap - conn.nCap) <= ALARM_BUFFER_BUDGET;
}

// Doubles the buffer, up to the limit and one byte past it (to tell a request of exactly
// the limit from a longer one) and the terminator; false when the budget has no room.
bool CAlarmServerThreadKEPO_Old::growBuffer(CConnection &conn)
{
    if (conn.nCap == 0) {
        size_t nSpareCap = 0;
        std::unique_ptr<char[]> pSpare = m_pWorker->takeSpare(nSpareCap);
        if (pSpare != nullptr && m_nBuffered + (nSpareCap - FIRST_SLICE) <= ALARM_BUFFER_BUDGET) {
            conn.pBuf = std::move(pSpare);
            conn.nCap = nSpareCap;
            m_nBuffered += nSpareCap - FIRST_SLICE;
            return true;
        }
        m_pWorker->keepSpare(std::move(pSpare), nSpareCap);
    }
    const size_t nNewCap = conn.nCap == 0 ? FIRST_SLICE : std::min(conn.nCap * 2, ALARM_REQUEST_MAX + 2);
    const size_t nMore = conn.nCap == 0 ? 0 : nNewCap - conn.nCap;
    if (nNewCap <= conn.nCap || m_nBuffered + nMore > ALARM_BUFFER_BUDGET)
        return false;
    std::unique_ptr<char[]> pNew(new char[nNewCap + LENT_TEXT_SLACK]);
    if (conn.nLen != 0)
        memcpy(pNew.get(), conn.pBuf.get(), conn.nLen);
    conn.pBuf = std::move(pNew);
    conn.nCap = nNewCap;
    m_nBuffered += nMore;
    return true;
}

// Takes what has arrived. The request is whole when its braces balance; the peer closing,
// or an error, ends it with what came, as its time running out does.
void CAlarmServerThreadKEPO_Old::readFrom(CConnection &conn)
{
    static char s_szDrop[FIRST_SLICE];   // what a refused peer still sends; listener thread only
    for (int i = 0; i < READS_PER_WAKE && conn.fd >= 0; ++i) {
        if (conn.bDraining) {
            const int n = plat::RecvNow(conn.fd, s_szDrop, sizeof(s_szDrop));
            if (n == plat::NET_NOTHING_CAME)
                return;
            if (n <= 0)
                close(conn);   // the peer has read the answer and gone
            continue;
        }
        if (conn.nLen + 1 >= conn.nCap && !growBuffer(conn))
            return;
        const int n = plat::RecvNow(conn.fd, conn.pBuf.get() + conn.nLen, conn.nCap - 1 - conn.nLen);
        if (n == plat::NET_NOTHING_CAME)
            return;
        if (n <= 0) {
            finish(conn);
            return;
        }
        const Clock::time_point tNow = Clock::now();
        if (conn.nLen == 0)
            conn.tDeadline = tNow + std::chrono::milliseconds(ALARM_RECV_TIMEOUT_MS);
        conn.tLastByte = tNow;
        const CRequestFraming::EState eState = conn.framing.Feed(conn.pBuf.get() + conn.nLen, static_cast<size_t>(n));
        const size_t nBefore = conn.nLen;
        conn.nLen += static_cast<size_t>(n);
        if (!conn.bHeadSeen && eState == CRequestFraming::FRAME_NEED_MORE)
            answerExpect(conn, nBefore);
        if (eState == CRequestFraming::FRAME_COMPLETE) {
            conn.nLen = conn.framing.Length();   // anything after the balancing brace is not read
            finish(conn);
        } else if (eState == CRequestFraming::FRAME_TOO_LARGE) {
            refuseTooLarge(conn);
        }
    }
}

// Once the head has arrived, a client waiting for leave to send its body gets it; the
// search resumes where the last read ended, so a trickled head is not scanned again.
void CAlarmServerThreadKEPO_Old::answerExpect(CConnection &conn, size_t nBefore)
{
    const char *pBuf = conn.pBuf.get();
    const size_t nFrom = nBefore >= sizeof(HEAD_END) - 1 ? nBefore - (sizeof(HEAD_END) - 2) : 0;
    const char *pEnd = pBuf + conn.nLen;
    const char *pHeadEnd = std::search(pBuf + nFrom, pEnd, HEAD_END, HEAD_END + sizeof(HEAD_END) - 1);
    if (pHeadEnd == pEnd)
        return;
    conn.bHeadSeen = true;
    if (ExpectsContinue(pBuf, static_cast<size_t>(pHeadEnd - pBuf) + 2) &&
        plat::SendOnce(conn.fd, CONTINUE_REPLY, sizeof(CONTINUE_REPLY) - 1) == -1)
        WRITE_LOG(4, "KepoAlarmServerThread send 100 Continue fail, peer : %s", conn.strPeer.c_str());
}

void CAlarmServerThreadKEPO_Old::finish(CConnection &conn)
{
    if (conn.pBuf == nullptr)
        growBuffer(conn);   // the first slice is always within the budget
    conn.pBuf[conn.nLen] = '\0';
    memset(conn.pBuf.get() + conn.nLen + 1, 0, LENT_TEXT_SLACK);
    if (!IsRunning()) {
        close(conn);
        return;
    }
    bool bAnswer = false;
    NotificationHandler pfHandler = route(conn.pBuf.get(), bAnswer);
    if (bAnswer)
        sendReply(conn.fd);
    if (pfHandler == nullptr) {
        close(conn);
        return;
    }
    // The peer is let go before the parse: it has had its answer, and the next camera's
    // request can come in while this one is parsed.
    CNotificationWorker::CItem item;
    item.pfHandler = pfHandler;
    item.pText = std::move(conn.pBuf);
    item.nCap = conn.nCap;
    item.nLen = conn.nLen;
    item.bNoBackslash = !conn.framing.SawBackslash();
    item.strPeer = std::move(conn.strPeer);
    close(conn);
    if (m_bWorker)
        m_pWorker->post(std::move(item));
    else
        m_pWorker->run(item);
}

// Answered with an error status, then read to its end and dropped: closing a socket with
// unread bytes would reset the connection before the peer has read the answer.
void CAlarmServerThreadKEPO_Old::refuseTooLarge(CConnection &conn)
{
    WRITE_LOG(4, "KepoAlarmServerThread. Request too large, peer : %s, size : %zu bytes and more, limit : %zu",
              conn.strPeer.c_str(), conn.nLen, ALARM_REQUEST_MAX);
    if (plat::SendOnce(conn.fd, TOO_LARGE_REPLY, sizeof(TOO_LARGE_REPLY) - 1) == -1)
        WRITE_LOG(4, "CAlarmServerThreadKEPO_Old. send data fail : %d", -1);
    plat::ShutdownWrite(conn.fd);
    m_nBuffered -= conn.nCap > FIRST_SLICE ? conn.nCap - FIRST_SLICE : 0;
    conn.pBuf.reset();
    conn.nCap = 0;
    conn.nLen = 0;
    conn.bDraining = true;
    conn.tDeadline = Clock::now() + std::chrono::milliseconds(ALARM_RECV_TIMEOUT_MS);
}

void CAlarmServerThreadKEPO_Old::close(CConnection &conn)
{
    plat::CloseSocket(conn.fd);
    conn.fd = -1;
    m_nBuffered -= conn.nCap > FIRST_SLICE ? conn.nCap - FIRST_SLICE : 0;
    m_pWorker->keepSpare(std::move(conn.pBuf), conn.nCap);
    conn.nCap = 0;
}

void CAlarmServerThreadKEPO_Old::sendReply(int fd)
{
    int n = plat::SendOnce(fd, m_szReply, m_nReplyLen);
    if (n == -1)
        WRITE_LOG(4, "CAlarmServerThreadKEPO_Old. send data fail : %d", n);
}

// The first match wins: vehicle and gate alarm (when their handler is installed), the
// keep-alive, which is answered and goes nowhere, then the general handler, unanswered.
NotificationHandler CAlarmServerThreadKEPO_Old::route(const char *pszText, bool &bAnswer)
{
    NotificationHandler pfVehicle = g_pfVehicleInfoHandler.load();
    NotificationHandler pfGate = g_pfGateAlarmHandler.load();
    bAnswer = true;
    if (pfVehicle != nullptr && strstr(pszText, NOTIFY_STRUCTURE_PATH) != nullptr)
        return pfVehicle;
    if (pfGate != nullptr && strstr(pszText, NOTIFY_GATE_PATH) != nullptr)
        return pfGate;
    if (strstr(pszText, NOTIFY_KEEPALIVE_PATH) != nullptr)
        return nullptr;
    bAnswer = false;
    return g_pfAlarmMsgHandler.load();
}

bool WaitListenerHandlersIdleForTest(int nTimeoutMs)
{
    CReadGuard guard(ListenerSingletonLock());
    return g_pListener == nullptr || g_pListener->m_pWorker->waitIdle(nTimeoutMs);
}

int32_t setAlarmMsgHandler(NotificationHandler pfHandler)
{
    g_pfAlarmMsgHandler.store(pfHandler);
    return 0;
}

int32_t setVehicleInfoHandler(NotificationHandler pfHandler)
{
    g_pfVehicleInfoHandler.store(pfHandler);
    return 0;
}

int32_t setGateAlarmHandler(NotificationHandler pfHandler)
{
    g_pfGateAlarmHandler.store(pfHandler);
    return 0;
}

uint32_t getAlarmServerPort()
{
    return g_dwListenerPort.load();
}

} // namespace ns_Marobi
