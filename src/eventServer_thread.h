// The notification listener the devices post their events to: one thread on the first
// free TCP port of its range, serving its connections side by side, a handler per kind.
#ifndef QUELMAR_SRC_EVENTSERVER_THREAD_H
#define QUELMAR_SRC_EVENTSERVER_THREAD_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/jthread.h"
#include "base/lock.h"
#include "src/listener_framing.h"

namespace ns_Marobi {

// Called on the listener's handler thread, one request after the other in the order they
// were finished, with the peer's dotted address, 0 (any port) and the whole request text,
// valid only during the call.
// A handler gets the request the listener lends it: nLen bytes, the terminator and
// LENT_TEXT_SLACK zeros, and whether no backslash is in it (src/lent_request.h).
using NotificationHandler = void (*)(const char *pszAddr, int32_t nPort, char *pszBuf, size_t nLen,
                                     bool bNoBackslash);

constexpr uint16_t ALARM_SERVER_FIRST_PORT = 55000;
constexpr uint16_t ALARM_SERVER_LAST_PORT = 55998;
// A connection must send its first byte this long after it was accepted, and its request
// must be whole this long after that byte; then it is dispatched with what came. A fixed
// deadline, not an idle timer: a peer trickling a byte at a time cannot hold on for ever.
constexpr int ALARM_RECV_TIMEOUT_MS = 5000;
// Connections held at once; a new one beyond them pushes out the one that has been quiet
// the longest (see acceptPending).
constexpr size_t ALARM_MAX_CONNECTIONS = 512;
// Bytes all request buffers may hold together beyond their first slice; a connection that
// would grow past it waits, unread, until others have finished.
constexpr size_t ALARM_BUFFER_BUDGET = 4 * ALARM_REQUEST_MAX;
// Bytes of answered requests waiting for their handlers; beyond it the listener waits.
constexpr size_t ALARM_QUEUE_BUDGET = 2 * ALARM_REQUEST_MAX + 4;
// The largest finished request buffer kept for the next connection.
constexpr size_t ALARM_SPARE_MAX = 4 * 1024 * 1024;
// The receive buffer a connection asks of the system while fewer than ALARM_WIDE_CONNECTIONS
// others are open: a passage with its pictures then comes in without waiting for the
// system's window to grow, one wake-up instead of many. Beyond that number the system's
// default: idle peers can pin no more than that many wide buffers.
constexpr int ALARM_WIDE_RECV_BUFFER = 2 * 1024 * 1024;
constexpr size_t ALARM_WIDE_CONNECTIONS = 16;

constexpr const char *NOTIFY_STRUCTURE_PATH = "/KEPO/V1.0/System/Event/Notification/Structure";
constexpr const char *NOTIFY_GATE_PATH = "/KEPO/V1.0/System/Event/Notification/GateEventInfo";
constexpr const char *NOTIFY_KEEPALIVE_PATH = "/KEPO/V1.0/System/Event/Notification/OpenSDKKeepLive";

class CNotificationWorker;

class CAlarmServerThreadKEPO_Old : public JThread {
public:
    // Creates and starts the listener once; returns when its socket is listening or its
    // set-up has failed, so that the port is published before anyone subscribes.
    static CAlarmServerThreadKEPO_Old *GetInstance();
    static int32_t ReleaseInstance();

    ~CAlarmServerThreadKEPO_Old() override;

protected:
    int32_t Thread() override;

private:
    using Clock = std::chrono::steady_clock;
    struct CConnection;
    friend bool WaitListenerHandlersIdleForTest(int nTimeoutMs);   // src/test_hooks.h

    CAlarmServerThreadKEPO_Old();
    int openListener();
    void buildReply();
    void finishSetUp();
    void waitSetUp();
    void serve(int fdListen);
    int waitTime(Clock::time_point tNow) const;
    void expire(Clock::time_point tNow);
    void acceptPending(int fdListen);
    void dropQuietest();
    bool wantsInput(const CConnection &conn) const;
    void readFrom(CConnection &conn);
    void answerExpect(CConnection &conn, size_t nBefore);
    bool growBuffer(CConnection &conn);
    void finish(CConnection &conn);
    void refuseTooLarge(CConnection &conn);
    void close(CConnection &conn);
    static NotificationHandler route(const char *pszText, bool &bAnswer);
    void sendReply(int fd);

    // Listener thread only.
    std::vector<std::unique_ptr<CConnection>> m_conns;
    size_t m_nBuffered = 0;   // bytes of all request buffers beyond their first slice
    std::unique_ptr<CNotificationWorker> m_pWorker;   // runs the handlers
    bool m_bWorker = false;
    Clock::time_point m_tAcceptAgain;
    char m_szReply[1024];
    size_t m_nReplyLen = 0;
    CCriticalSection m_csSetUp;
    CCondition m_condSetUp;
    bool m_bSetUpDone = false;
};

// Handler slots, each replaced by the next call and kept for the life of the process; a
// slot takes any handler, null included, so each setter answers 0.
int32_t setAlarmMsgHandler(NotificationHandler pfHandler);
int32_t setVehicleInfoHandler(NotificationHandler pfHandler);
int32_t setGateAlarmHandler(NotificationHandler pfHandler);

// The listener's TCP port: the last one bound, 0 before the first bind.
uint32_t getAlarmServerPort();

} // namespace ns_Marobi

#endif
