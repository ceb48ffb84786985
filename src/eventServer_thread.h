// The notification listener the devices post their events to: one thread on the first
// free TCP port of its range, one connection at a time, a handler per kind of notification.
#ifndef QUELMAR_SRC_EVENTSERVER_THREAD_H
#define QUELMAR_SRC_EVENTSERVER_THREAD_H

#include <cstddef>
#include <cstdint>

#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {

// Called on the listener thread with the peer's dotted address, 0 (any port) and the whole
// request text, valid only during the call.
using NotificationHandler = void (*)(const char *pszAddr, int32_t nPort, const char *pszBuf);

constexpr uint16_t ALARM_SERVER_FIRST_PORT = 55000;
constexpr uint16_t ALARM_SERVER_LAST_PORT = 55998;
constexpr size_t ALARM_REQUEST_MAX = 4194304;        // longer requests are cut here
constexpr int ALARM_RECV_TIMEOUT_MS = 5000;          // a connection idle this long is given up

constexpr const char *NOTIFY_STRUCTURE_PATH = "/KEPO/V1.0/System/Event/Notification/Structure";
constexpr const char *NOTIFY_GATE_PATH = "/KEPO/V1.0/System/Event/Notification/GateEventInfo";
constexpr const char *NOTIFY_KEEPALIVE_PATH = "/KEPO/V1.0/System/Event/Notification/OpenSDKKeepLive";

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
    CAlarmServerThreadKEPO_Old();
    int openListener();
    void buildReply();
    void finishSetUp();
    void waitSetUp();
    size_t readRequest(int fd);
    void dispatch(int fd, const char *pszPeer);
    void sendReply(int fd);

    char *m_pszRequest;          // ALARM_REQUEST_MAX bytes and a terminator; listener thread only
    char m_szReply[1024];
    size_t m_nReplyLen = 0;
    CCriticalSection m_csSetUp;
    CCondition m_condSetUp;
    bool m_bSetUpDone = false;
};

// Handler slots, each replaced by the next call and kept for the life of the process.
int32_t setAlarmMsgHandler(NotificationHandler pfHandler);
int32_t setVehicleInfoHandler(NotificationHandler pfHandler);
int32_t setGateAlarmHandler(NotificationHandler pfHandler);

// The listener's TCP port: the last one bound, 0 before the first bind.
uint32_t getAlarmServerPort();

} // namespace ns_Marobi

#endif
