// The serial channel object and the receive thread that hands each datagram to every
// channel naming its sender.
#include "src/TransChanel_thread.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "platform/net.h"
#include "platform/udp.h"
#include "src/sigleObject.h"

namespace ns_Marobi {

namespace {

std::atomic<uint32_t> g_dwTransChanelPort{0};
std::atomic<bool> g_bTransChanelBound{false};

} // namespace

void CopySerialTransAddress(const SerialTransAddress &stFrom, SerialTransAddress &stTo)
{
    const size_t n = strnlen(stFrom.IPAddress, sizeof(stTo.IPAddress) - 1);
    stTo.AddressType = stFrom.AddressType;
    memcpy(stTo.IPAddress, stFrom.IPAddress, n);
    stTo.IPAddress[n] = '\0';
    stTo.Port = stFrom.Port;
}

CNetTransChanel::CNetTransChanel(void *lpUserID, int32_t nChannelID, SerialDataCallBack_PF pfCallBack, void *pUser)
    : m_lpUserID(lpUserID), m_nChannelID(nChannelID), m_stInfo(), m_pfCallBack(pfCallBack), m_pUser(pUser)
{
}

void CNetTransChanel::setSerialTransInfo(const SerialTransInfo &stInfo)
{
    m_stInfo.ChannelID = stInfo.ChannelID;
    const SerialTransCfgInfo &stFrom = stInfo.TransPortCfg;
    SerialTransCfgInfo &stTo = m_stInfo.TransPortCfg;
    stTo.Enabled = stFrom.Enabled;
    stTo.SerialID = stFrom.SerialID;
    stTo.TransMode = stFrom.TransMode;
    CopySerialTransAddress(stFrom.LocalAddress, stTo.LocalAddress);
    CopySerialTransAddress(stFrom.PeerAddress, stTo.PeerAddress);
}

void CNetTransChanel::setDataCallBack(SerialDataCallBack_PF pfCallBack, void *pUser)
{
    m_pfCallBack = pfCallBack;
    m_pUser = pUser;
}

uint32_t getTransChanelPort()
{
    return g_dwTransChanelPort.load();
}

uint32_t getBoundTransChanelPort()
{
    return g_bTransChanelBound.load() ? g_dwTransChanelPort.load() : 0;
}

} // namespace ns_Marobi

using namespace ns_Marobi;

CNetTransChanelRevThread::CNetTransChanelRevThread(CSigleObject &global) : m_global(global)
{
}

CNetTransChanelRevThread::~CNetTransChanelRevThread()
{
    Stop();
}

bool CNetTransChanelRevThread::bindSettled() const
{
    return m_bBindSettled.load();
}

// No address reuse: a port another socket holds is busy, and the next one is tried.
int CNetTransChanelRevThread::bindFirstFree(int fd)
{
    for (uint32_t dwPort = TRANS_CHANEL_PORT_FIRST; dwPort <= TRANS_CHANEL_PORT_LAST; ++dwPort) {
        if (plat::BindAny(fd, static_cast<uint16_t>(dwPort)) == 0)
            return static_cast<int>(dwPort);
    }
    return -1;
}

int32_t CNetTransChanelRevThread::Thread()
{
    int fd = plat::UdpSocket();
    if (fd < 0) {
        m_bBindSettled.store(true);
        return -1;
    }
    int nPort = bindFirstFree(fd);
    if (nPort < 0) {
        WRITE_LOG(4, "Bind port in TransChanelRevThread fail, port invalid : %d", TRANS_CHANEL_PORT_LAST + 1);
        plat::CloseSocket(fd);
        m_bBindSettled.store(true);
        return -1;
    }
    g_dwTransChanelPort.store(static_cast<uint32_t>(nPort));
    g_bTransChanelBound.store(true);
    m_bBindSettled.store(true);

    // The receive reports a datagram's whole length, so one longer than the buffer is seen
    // and dropped rather than delivered cut.
    char szBuf[TRANS_CHANEL_RECV_MAX];
    std::string strPeer;
    uint16_t wPeerPort = 0;
    while (IsRunning()) {
        memset(szBuf, 0, sizeof(szBuf));
        int n = plat::UdpRecvFromTimeout(fd, szBuf, sizeof(szBuf), TRANS_CHANEL_WAIT_MS, strPeer, wPeerPort);
        if (n == -1)
            WaitForStop(TRANS_CHANEL_WAIT_MS / 10);   // a failing socket must not spin
        if (n <= 0 || n > TRANS_CHANEL_RECV_MAX)
            continue;
        deliver(szBuf, n, strPeer, wPeerPort);
    }
    g_bTransChanelBound.store(false);
    plat::CloseSocket(fd);
    return 0;
}

// The channels are collected under the registry's lock, each with a reference, and called
// with no lock held: a callback may start, send on or stop channels.
void CNetTransChanelRevThread::deliver(const char *pBuf, int32_t nLen, const std::string &strPeer,
                                       uint16_t wPeerPort)
{
    for (CNetTransChanel *pChannel : m_global.findTransChanelsByPeer(strPeer, wPeerPort)) {
        SerialDataCallBack_PF pfCallBack = pChannel->getDataCallBack();
        if (pfCallBack != nullptr)
            pfCallBack(pChannel, static_cast<uint32_t>(pChannel->getChannelID()), pBuf, nLen,
                       pChannel->getUserData());
        pChannel->Release();
    }
}
