// The notification listener: binds the first free port of its range, reads one request per
// connection until its JSON braces balance, answers the kinds that expect an answer and
// hands the request to the handler of its kind.
#include "src/eventServer_thread.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <cjson/cJSON.h>

#include "common/bp/bp_log.h"
#include "platform/net.h"
#include "src/kepo_body.h"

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

// Braces are rare in a request that is mostly pictures: memchr skips to each of them.
size_t CountChar(const char *p, size_t n, char c)
{
    size_t nCount = 0;
    for (const char *pEnd = p + n; (p = static_cast<const char *>(memchr(p, c, static_cast<size_t>(pEnd - p)))) != nullptr;
         ++p)
        ++nCount;
    return nCount;
}

} // namespace

CAlarmServerThreadKEPO_Old::CAlarmServerThreadKEPO_Old() : m_pszRequest(new char[ALARM_REQUEST_MAX + 1])
{
    m_pszRequest[0] = '\0';
    m_szReply[0] = '\0';
    m_csSetUp.Init();
    m_condSetUp.Init(&m_csSetUp);
}

CAlarmServerThreadKEPO_Old::~CAlarmServerThreadKEPO_Old()
{
    Stop();
    delete[] m_pszRequest;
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
    finishSetUp();
    if (fdListen < 0)
        return -1;
    buildReply();

    while (IsRunning()) {
        std::string strPeer;
        int fd = plat::AcceptTimeout(fdListen, WAIT_SLICE_MS, strPeer);
        if (fd == -2)
            continue;
        if (fd < 0) {
            WRITE_LOG(4, "KepoAlarmServerThread. Create recv socket failed.");
            WaitForStop(WAIT_SLICE_MS);   // an accept that keeps failing must not spin
            continue;
        }
        if (strPeer.empty()) {
            WRITE_LOG(4, "KepoAlarmServerThread. Invalid param, pszStrAddr : %p", static_cast<void *>(nullptr));
            plat::CloseSocket(fd);
            continue;
        }
        WRITE_LOG(2, "Peer IP address : %s", strPeer.c_str());
        readRequest(fd);
        if (IsRunning())   // a request cut short by Stop goes nowhere
            dispatch(fd, strPeer.c_str());
        plat::CloseSocket(fd);
    }
    plat::CloseSocket(fdListen);
    return 0;
}

// Reads one request until its '{' and '}' counts are equal and not zero, the peer closes,
// no data comes for ALARM_RECV_TIMEOUT_MS, or the buffer is full. There is no HTTP
// parsing: the braces of the JSON body are the request's end.
size_t CAlarmServerThreadKEPO_Old::readRequest(int fd)
{
    size_t nLen = 0;
    size_t nOpen = 0;
    size_t nClose = 0;
    int nIdleMs = 0;
    m_pszRequest[0] = '\0';
    while (nLen < ALARM_REQUEST_MAX && IsRunning()) {
        int n = plat::RecvTimeout(fd, m_pszRequest + nLen, ALARM_REQUEST_MAX - nLen, WAIT_SLICE_MS);
        if (n == -2) {
            nIdleMs += WAIT_SLICE_MS;
            if (nIdleMs >= ALARM_RECV_TIMEOUT_MS)
                break;
            continue;
        }
        if (n <= 0)
            break;
        nIdleMs = 0;
        nOpen += CountChar(m_pszRequest + nLen, static_cast<size_t>(n), '{');
        nClose += CountChar(m_pszRequest + nLen, static_cast<size_t>(n), '}');
        nLen += static_cast<size_t>(n);
        m_pszRequest[nLen] = '\0';
        if (nOpen == nClose && nOpen != 0)
            break;
    }
    return nLen;
}

void CAlarmServerThreadKEPO_Old::sendReply(int fd)
{
    int n = plat::SendOnce(fd, m_szReply, m_nReplyLen);
    if (n == -1)
        WRITE_LOG(4, "CAlarmServerThreadKEPO_Old. send data fail : %d", n);
}

// The first match wins: vehicle and gate alarm (when their handler is installed), the
// keep-alive, which is answered and goes nowhere, then the general handler, unanswered.
void CAlarmServerThreadKEPO_Old::dispatch(int fd, const char *pszPeer)
{
    const char *pszText = m_pszRequest;
    NotificationHandler pfVehicle = g_pfVehicleInfoHandler.load();
    NotificationHandler pfGate = g_pfGateAlarmHandler.load();
    NotificationHandler pfGeneral = g_pfAlarmMsgHandler.load();
    if (pfVehicle != nullptr && strstr(pszText, NOTIFY_STRUCTURE_PATH) != nullptr) {
        sendReply(fd);
        pfVehicle(pszPeer, 0, pszText);
    } else if (pfGate != nullptr && strstr(pszText, NOTIFY_GATE_PATH) != nullptr) {
        sendReply(fd);
        pfGate(pszPeer, 0, pszText);
    } else if (strstr(pszText, NOTIFY_KEEPALIVE_PATH) != nullptr) {
        sendReply(fd);
    } else if (pfGeneral != nullptr) {
        pfGeneral(pszPeer, 0, pszText);
    }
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
