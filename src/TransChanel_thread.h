// The serial transparent channel's objects: CNetTransChanel, one open channel (its address
// is the host's serial handle), and CNetTransChanelRevThread, the one UDP receiver of all.
#ifndef QUELMAR_SRC_TRANSCHANEL_THREAD_H
#define QUELMAR_SRC_TRANSCHANEL_THREAD_H

#include <atomic>
#include <cstdint>
#include <string>

#include "QUELMARSDK.h"
#include "base/jthread.h"
#include "base/lock.h"

namespace ns_Marobi {

class CSigleObject;

// The receive thread binds the first free port of this range.
constexpr uint16_t TRANS_CHANEL_PORT_FIRST = 57000;
constexpr uint16_t TRANS_CHANEL_PORT_LAST = 57998;
// A datagram longer than this is dropped whole.
constexpr int32_t TRANS_CHANEL_RECV_MAX = 2048;
// How long the starter waits for the body to bind, so a start right after it sees the port.
constexpr int32_t TRANS_CHANEL_BIND_WAIT_MS = 1000;
// The longest single wait of the receive loop, so a stop is seen within it.
constexpr int32_t TRANS_CHANEL_WAIT_MS = 100;

// The members are set before the channel enters the registry and only read after it, so
// the registry's lock is all the guarding they need; only the owning device may be cleared
// later, by its logout.
class CNetTransChanel : public CRefObject {
public:
    CNetTransChanel(void *lpUserID, int32_t nChannelID, SerialDataCallBack_PF pfCallBack, void *pUser);
    ~CNetTransChanel() override = default;

    void *getUserID() const { return m_lpUserID.load(); }
    // The device is logged out: a later device at the same address is not this one, so the
    // stop must not look it up.
    void clearUserID() { m_lpUserID.store(nullptr); }
    void setChannelID(int32_t nChannelID) { m_nChannelID = nChannelID; }
    int32_t getChannelID() const { return m_nChannelID; }
    // Copies what the start wrote to the device: ChannelID, Enabled, SerialID, TransMode and
    // both addresses' type, text and port; the reserved blocks stay zero.
    void setSerialTransInfo(const SerialTransInfo &stInfo);
    const SerialTransInfo &getSerialTransInfo() const { return m_stInfo; }
    void setDataCallBack(SerialDataCallBack_PF pfCallBack, void *pUser);
    SerialDataCallBack_PF getDataCallBack() const { return m_pfCallBack; }
    void *getUserData() const { return m_pUser; }

private:
    std::atomic<void *> m_lpUserID;   // the owning device; no reference is held on it
    int32_t m_nChannelID;
    SerialTransInfo m_stInfo;
    SerialDataCallBack_PF m_pfCallBack;
    void *m_pUser;
};

// Copies an address block's type, text (cut to its field) and port; the reserved block
// is left alone.
void CopySerialTransAddress(const SerialTransAddress &stFrom, SerialTransAddress &stTo);

// The receive port: the last port a receive thread bound, 0 before any; it keeps its
// value after that thread has stopped.
uint32_t getTransChanelPort();
// The port while a receive thread holds it bound, else 0: what a start may point a
// device at.
uint32_t getBoundTransChanelPort();

} // namespace ns_Marobi

class CNetTransChanelRevThread : public JThread {
public:
    explicit CNetTransChanelRevThread(ns_Marobi::CSigleObject &global);
    ~CNetTransChanelRevThread() override;
    // True once the body has bound its port or given up; for the starter's short wait.
    bool bindSettled() const;

protected:
    int32_t Thread() override;

private:
    int bindFirstFree(int fd);
    void deliver(const char *pBuf, int32_t nLen, const std::string &strPeer, uint16_t wPeerPort);

    ns_Marobi::CSigleObject &m_global;
    std::atomic<bool> m_bBindSettled{false};
};

#endif
