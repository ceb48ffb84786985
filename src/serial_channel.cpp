// The serial channel's start, send and stop over the device's transparent-channel list
// and the global object's registry, and the per-entry configuration choice.
#include "src/serial_channel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/bp/bp_log.h"
#include "platform/net.h"
#include "platform/udp.h"
#include "src/NetKEPO.h"
#include "src/TransChanel_thread.h"
#include "src/sdk_codes.h"
#include "src/sigleObject.h"

namespace ns_Marobi {

namespace {

constexpr uint32_t UDP_PORT_MAX = 65535;

// One reference held for the length of a step and released on every path.
template <class T>
class CHeldRef {
public:
    explicit CHeldRef(T *p) : m_p(p) {}
    ~CHeldRef()
    {
        if (m_p != nullptr)
            m_p->Release();
    }
    CHeldRef(const CHeldRef &) = delete;
    CHeldRef &operator=(const CHeldRef &) = delete;
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T *release()
    {
        T *p = m_p;
        m_p = nullptr;
        return p;
    }
private:
    T *m_p;
};

// The entries a list read can have filled: its Num, but never beyond the room.
int32_t EntriesOf(const DeviceSerialTransInfo &stList)
{
    if (stList.pstSerialTransInfo == nullptr)
        return 0;
    return static_cast<int32_t>(std::min<uint32_t>(stList.Num, QUELMAR_SERIAL_TRANS_MAX));
}

int32_t FindBySerialID(const DeviceSerialTransInfo &stList, int32_t nSerialID)
{
    for (int32_t i = 0; i < EntriesOf(stList); ++i)
        if (stList.pstSerialTransInfo[i].TransPortCfg.SerialID == nSerialID)
            return i;
    return -1;
}

} // namespace

SerialTransRoom::SerialTransRoom() : entries(), stList()
{
    stList.pstSerialTransInfo = entries;
}

int32_t findSerialTransIndex(int32_t nChannelID, const DeviceSerialTransInfo &stList, int32_t &nIndex)
{
    for (int32_t i = 0; i < EntriesOf(stList); ++i) {
        if (stList.pstSerialTransInfo[i].ChannelID == nChannelID) {
            nIndex = i;
            return 1;
        }
    }
    nIndex = -1;
    return 0;
}

void MarkSerialTransStarted(SerialTransInfo &stEntry, const KepoLoginInfo &stLogin, uint32_t dwPort)
{
    SerialTransAddress &stLocal = stEntry.TransPortCfg.LocalAddress;
    stEntry.TransPortCfg.Enabled = 1;
    stLocal.Port = dwPort;
    const size_t n = std::min(stLogin.strLocalIp.size(), sizeof(stLocal.IPAddress) - 1);
    memcpy(stLocal.IPAddress, stLogin.strLocalIp.data(), n);
    stLocal.IPAddress[n] = '\0';
    stLocal.AddressType = stLogin.nAddrType;
}

int32_t StartSerialChannel(CSigleObject &global, CNetKEPO &device, const SerialStart &stStart,
                           SerialDataCallBack_PF pfCallBack, void *pUser, void *&lpSerialHandle)
{
    lpSerialHandle = nullptr;
    // Without a bound port the device would be pointed at port 0.
    const uint32_t dwPort = getBoundTransChanelPort();
    if (dwPort == 0) {
        WRITE_LOG(4, "QUELMAR_SerialStart. TransChanel receive port not bound, userID : %p",
                  static_cast<void *>(&device));
        return QUELMAR_ERR_SERIAL_NO_PORT;
    }
    CHeldRef<CNetTransChanel> channel(new (std::nothrow)
                                          CNetTransChanel(&device, stStart.ChannelID, pfCallBack, pUser));
    if (channel.get() == nullptr) {
        WRITE_LOG(4, "getSerialTrans new buffer fail, userID : %p", static_cast<void *>(&device));
        return QUELMAR_ERR_NO_MEMORY;
    }
    SerialTransRoom room;
    int32_t nRet = device.getSerialTrans(&room.stList);
    if (nRet != 0) {
        WRITE_LOG(4, " getSerialTrans. Fail ");
        return nRet;
    }
    int32_t nIndex = -1;
    if (findSerialTransIndex(stStart.ChannelID, room.stList, nIndex) == 0) {
        WRITE_LOG(4, " QUELMAR_SerialStart TransChanel not exist ");
        return CODE_FAILED_KEEP_ERROR;
    }
    SerialTransInfo &stEntry = room.entries[nIndex];
    MarkSerialTransStarted(stEntry, device.getLoginInfo(), dwPort);
    nRet = device.setSerialTrans(&room.stList);
    if (nRet != 0) {
        WRITE_LOG(4, " setSerialTrans. Fail ");
        return nRet;
    }
    channel->setSerialTransInfo(stEntry);
    CNetTransChanel *pChannel = channel.release();
    global.addTransChanel(pChannel);   // the registry now holds its one reference
    // A logout that ran meanwhile did not see this channel: detach it here instead.
    CHeldRef<CNetKEPO> stillThere(global.findDevice(&device));
    if (stillThere.get() == nullptr)
        pChannel->clearUserID();
    lpSerialHandle = pChannel;
    return 0;
}

int32_t SendSerialData(CSigleObject &global, void *lpSerialHandle, const char *pData, int32_t nLen)
{
    if (nLen < 0 || nLen > QUELMAR_SERIAL_SEND_MAX) {
        WRITE_LOG(4, "QUELMAR_SerialSend. Invalid param, dwBufSize : %d", nLen);
        return QUELMAR_ERR_INVALID_PARAM;
    }
    CHeldRef<CNetTransChanel> channel(global.findTransChanel(lpSerialHandle));
    if (channel.get() == nullptr) {
        WRITE_LOG(4, "QUELMAR_SerialSend. Not find the Serial handle : %p", lpSerialHandle);
        return QUELMAR_ERR_GENERAL;
    }
    const SerialTransAddress &stPeer = channel->getSerialTransInfo().TransPortCfg.PeerAddress;
    uint32_t dwAddr = 0;
    if (stPeer.Port > UDP_PORT_MAX || plat::ParseIPv4(stPeer.IPAddress, dwAddr) != 0) {
        WRITE_LOG(4, "QUELMAR_SerialSend. Invalid peer address : %s, port : %u", stPeer.IPAddress, stPeer.Port);
        return QUELMAR_ERR_SERIAL_BAD_PEER;
    }
    int fd = plat::UdpSocket();
    if (fd < 0) {
        WRITE_LOG(4, "QUELMAR_SerialSend. sock_sendfd fail : %d", fd);
        return CODE_FAILED_KEEP_ERROR;
    }
    int nSent = plat::UdpSendTo(fd, pData, static_cast<size_t>(nLen), dwAddr, static_cast<uint16_t>(stPeer.Port));
    plat::CloseSocket(fd);
    if (nSent < 0) {
        WRITE_LOG(4, "QUELMAR_SerialSend. send_num : %d", nSent);
        return CODE_FAILED_KEEP_ERROR;
    }
    return 0;
}

int32_t StopSerialChannel(CSigleObject &global, void *lpSerialHandle)
{
    CHeldRef<CNetTransChanel> channel(global.takeTransChanel(lpSerialHandle));
    if (channel.get() == nullptr) {
        WRITE_LOG(4, "QUELMAR_SerialStop. Not find the Serial handle : %p", lpSerialHandle);
        return QUELMAR_ERR_GENERAL;
    }
    CHeldRef<CNetKEPO> device(global.findDevice(channel->getUserID()));
    if (device.get() == nullptr) {
        WRITE_LOG(4, "QUELMAR_SerialStop. Not find the device userID : %p", channel->getUserID());
        return QUELMAR_ERR_DEVICE_NOT_FOUND;
    }
    SerialTransRoom room;
    int32_t nRet = device->getSerialTrans(&room.stList);
    if (nRet != 0) {
        WRITE_LOG(4, " getSerialTrans. Fail ");
        return nRet;
    }
    int32_t nIndex = -1;
    if (findSerialTransIndex(channel->getChannelID(), room.stList, nIndex) == 0) {
        WRITE_LOG(4, " QUELMAR_SerialStop TransChanel not exist ");
        return QUELMAR_ERR_SERIAL_ENTRY_GONE;
    }
    room.entries[nIndex].TransPortCfg.Enabled = 0;
    nRet = device->setSerialTrans(&room.stList);
    if (nRet != 0) {
        WRITE_LOG(4, " setSerialTrans. Fail ");
        return nRet;
    }
    return 0;
}

void DetachSerialChannels(CSigleObject &global, const void *lpUserID)
{
    global.m_transChanels.visit([&](CNetTransChanel &channel) {
        if (channel.getUserID() == lpUserID)
            channel.clearUserID();
    });
}

bool ReadSerialTransCfg(const DeviceSerialTransInfo &stList, int32_t nSerialID, SerialTransCfgInfo &stCfg)
{
    const int32_t nIndex = FindBySerialID(stList, nSerialID);
    if (nIndex < 0)
        return false;
    const SerialTransInfo &stEntry = stList.pstSerialTransInfo[nIndex];
    stCfg.Enabled = stEntry.TransPortCfg.Enabled;
    stCfg.SerialID = stEntry.ChannelID;
    stCfg.TransMode = stEntry.TransPortCfg.TransMode;
    CopySerialTransAddress(stEntry.TransPortCfg.LocalAddress, stCfg.LocalAddress);
    CopySerialTransAddress(stEntry.TransPortCfg.PeerAddress, stCfg.PeerAddress);
    return true;
}

bool WriteSerialTransCfg(DeviceSerialTransInfo &stList, const SerialTransCfgInfo &stCfg)
{
    const int32_t nIndex = FindBySerialID(stList, stCfg.SerialID);
    if (nIndex < 0)
        return false;
    SerialTransInfo &stEntry = stList.pstSerialTransInfo[nIndex];
    stEntry.TransPortCfg.Enabled = stCfg.Enabled;
    stEntry.ChannelID = stCfg.SerialID;
    stEntry.TransPortCfg.TransMode = stCfg.TransMode;
    CopySerialTransAddress(stCfg.LocalAddress, stEntry.TransPortCfg.LocalAddress);
    CopySerialTransAddress(stCfg.PeerAddress, stEntry.TransPortCfg.PeerAddress);
    return true;
}

} // namespace ns_Marobi
