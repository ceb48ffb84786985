// The global object: its registries (devices, media sessions, serial channels), the
// worker pointers and pools it starts, and the last error.
#include "src/sigleObject.h"

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/NetMedia.h"
#include "src/TransChanel_thread.h"
#include "src/alarmThread_KEPO.h"
#include "src/keepAlive_thread.h"
#include "src/sdk_codes.h"
#include "src/test_hooks.h"

namespace ns_Marobi {

CGlobalPointer g_pSigleObject;

namespace {

std::atomic<int32_t> g_nKeepAlivePeriodMs{KEEPALIVE_PERIOD_MS};   // changed by tests only

// Queues a record on a report thread; without the thread the record is not taken.
template <class Thread, class... Args>
int32_t PostReport(Thread *pThread, const Args &...args)
{
    return pThread != nullptr ? pThread->pushReport(args...) : CODE_NO_THREAD;
}

} // namespace

CSigleObject::CSigleObject() : m_nLastError(0)
{
    SetNonceLock(&m_rwNonce);
}

CSigleObject::~CSigleObject()
{
    // Objects still registered are not released: the host closes them before cleanup.
    stopKeepAliveThread();   // its threads look devices up in the registries below
    SetNonceLock(nullptr);
}

CNetKEPO *CSigleObject::findDevice(const void *lpUserID)
{
    return lpUserID == nullptr ? nullptr : m_devices.find(lpUserID);
}

void CSigleObject::releaseObject(CRefObject *pObject)
{
    if (pObject != nullptr)
        pObject->Release();
}

void CSigleObject::addDevice(CNetKEPO *pDevice)
{
    m_devices.add(pDevice);
}

CNetKEPO *CSigleObject::takeDevice(const void *lpUserID)
{
    return m_devices.take(lpUserID);
}

CNetKEPO *CSigleObject::findDeviceByLogin(const std::function<bool(const KepoLoginInfo &)> &fnMatch)
{
    return m_devices.findFirst([&](CNetKEPO &device) { return fnMatch(device.getLoginInfo()); });
}

CNetKEPO *CSigleObject::findDeviceByAddr(const char *pszAddr, int32_t nPort)
{
    if (pszAddr == nullptr)
        return nullptr;
    return findDeviceByLogin([&](const KepoLoginInfo &stLogin) {
        return stLogin.strDevIp == pszAddr && (nPort == 0 || stLogin.nHttpPort == nPort);
    });
}

size_t CSigleObject::deviceCount()
{
    return m_devices.size();
}

void CSigleObject::logNotStarted(const char *pszNotStarted)
{
    if (pszNotStarted != nullptr)
        WRITE_LOG(5, "%s", pszNotStarted);
}

int32_t CSigleObject::setExceptionReportCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    CExceptionReportThread *pThread = m_pExceptionThread.load();
    if (pThread == nullptr)
        return CODE_NO_THREAD;
    return pThread->setCallBack(pfCallBack, pUser);
}

int32_t CSigleObject::postExceptionReport(void *lpUserID, uint32_t dwType, const ExceptionInfo &stInfo)
{
    return PostReport(m_pExceptionThread.load(), lpUserID, dwType, stInfo);
}

int32_t CSigleObject::postAlarmReport(void *lpUserID, AlarmMessCallBack_PF pfCallBack, void *pUser,
                                      const KepoReportInfo &stInfo)
{
    return PostReport(m_pAlarmReportThread.load(), lpUserID, pfCallBack, pUser, stInfo);
}

int32_t CSigleObject::postVehicleReport(void *lpUserID, VehicleInfoCallBack_PF pfCallBack, void *pUser,
                                        const VehicleInfoData &stInfo)
{
    return PostReport(m_pVehicleReportThread.load(), lpUserID, pfCallBack, pUser, stInfo);
}

int32_t CSigleObject::postGateAlarmReport(void *lpUserID, GateAlarmCallBack_PF pfCallBack, void *pUser,
                                          const GateAlarmInfo &stInfo)
{
    return PostReport(m_pGateAlarmReportThread.load(), lpUserID, pfCallBack, pUser, stInfo);
}

void CSigleObject::removeReSubscribeDevice(const void *lpUserID)
{
    CReSubScribeThread *pThread = m_pReSubscribeThread.load();
    if (pThread != nullptr && pThread->hasDevice(lpUserID) == 0)
        pThread->removeDevice(lpUserID);
}

void CSigleObject::addMedia(CNetMedia *pSession)
{
    m_media.add(pSession);
}

void CSigleObject::eraseMediaHandle(CNetMedia *pSession)
{
    // A session already taken out (a stop or a logout on another thread) has had its
    // registry reference dropped there: dropping it again would free it under its holder.
    if (!m_media.erase(pSession)) {
        WRITE_LOG(4, "eraseMediaHandle. Not find the play handle : %p", static_cast<void *>(pSession));
        return;
    }
    releaseObject(pSession);
}

CNetMedia *CSigleObject::findMedia(const void *lpUserID, int32_t nKind)
{
    return m_media.findFirst([&](CNetMedia &m) { return m.getUserID() == lpUserID && m.getMediaKind() == nKind; });
}

CNetMedia *CSigleObject::takeMedia(const void *lpUserID, int32_t nKind)
{
    return m_media.takeFirst([&](CNetMedia &m) { return m.getUserID() == lpUserID && m.getMediaKind() == nKind; });
}

std::vector<CNetMedia *> CSigleObject::takeAllMedia()
{
    return m_media.takeAll();
}

CNetMedia *CSigleObject::findMediaBySessionNo(int32_t nSessionNo)
{
    return m_media.findFirst([&](CNetMedia &m) { return m.ownsSessionNo(nSessionNo); });
}

CNetMedia *CSigleObject::findMediaByPort(int32_t nPort)
{
    return m_media.findFirst([&](CNetMedia &m) { return m.ownsPort(nPort); });
}

bool CSigleObject::findMediaPortBySessionNo(int32_t nSessionNo, int32_t &nPort)
{
    return m_media.readFirst([&](CNetMedia &m) { return m.ownsSessionNo(nSessionNo); },
                             [&](CNetMedia &m) { nPort = m.getPort(); });
}

int32_t CSigleObject::startTransChanelThread()
{
    if (m_pTransChanelThread)
        return 0;
    m_pTransChanelThread.reset(new CNetTransChanelRevThread(*this));
    int32_t nRet = m_pTransChanelThread->Start();
    if (nRet != 0)
        return nRet;
    for (int32_t nWaited = 0; nWaited < TRANS_CHANEL_BIND_WAIT_MS && !m_pTransChanelThread->bindSettled(); ++nWaited)
        JThread::SleepMs(1);
    return 0;
}

void CSigleObject::stopTransChanelThread()
{
    m_pTransChanelThread.reset();
}

void CSigleObject::CTransChanelThreadDeleter::operator()(CNetTransChanelRevThread *pThread) const
{
    delete pThread;   // its destructor stops it first
}

void CSigleObject::addTransChanel(CNetTransChanel *pChannel)
{
    m_transChanels.add(pChannel);
}

CNetTransChanel *CSigleObject::findTransChanel(const void *lpSerialHandle)
{
    return m_transChanels.find(lpSerialHandle);
}

CNetTransChanel *CSigleObject::takeTransChanel(const void *lpSerialHandle)
{
    return m_transChanels.take(lpSerialHandle);
}

std::vector<CNetTransChanel *> CSigleObject::findTransChanelsByPeer(const std::string &strIp, uint32_t dwPort)
{
    return m_transChanels.findAll([&](CNetTransChanel &channel) {
        const SerialTransAddress &stPeer = channel.getSerialTransInfo().TransPortCfg.PeerAddress;
        return stPeer.Port == dwPort && strIp == stPeer.IPAddress;
    });
}

void CSigleObject::startKeepAliveThread()
{
    if (m_pKeepAlivePool)
        return;
    m_nRoundRobin = 0;
    m_pKeepAlivePool.reset(new CKeepAliveThread[KEEPALIVE_POOL_SIZE]);
    for (int32_t i = 0; i < KEEPALIVE_POOL_SIZE; ++i) {
        m_pKeepAlivePool[i].setPeriod(g_nKeepAlivePeriodMs.load());
        m_pKeepAlivePool[i].setSlot(i, KEEPALIVE_POOL_SIZE);
        m_pKeepAlivePool[i].Start();
    }
}

void CSigleObject::stopKeepAliveThread()
{
    if (!m_pKeepAlivePool)
        return;
    // All ten leave their cycles at once; each join then waits at most for its own
    // request in flight, which overlaps with the others'.
    for (int32_t i = 0; i < KEEPALIVE_POOL_SIZE; ++i)
        m_pKeepAlivePool[i].requestStop();
    for (int32_t i = 0; i < KEEPALIVE_POOL_SIZE; ++i)
        m_pKeepAlivePool[i].Stop();
    m_pKeepAlivePool.reset();
}

void CSigleObject::addKeepAliveDevice(CNetKEPO *pDevice)
{
    if (!m_pKeepAlivePool)
        return;
    for (int32_t i = 0; i < KEEPALIVE_POOL_SIZE; ++i) {
        if (m_pKeepAlivePool[i].hasDevice(pDevice) == 0) {
            WRITE_LOG(2, "the device is exist");
            return;
        }
    }
    CWriteGuard guard(m_rwRoundRobin);
    if (m_nRoundRobin > KEEPALIVE_POOL_SIZE - 1)
        m_nRoundRobin = 0;
    m_pKeepAlivePool[m_nRoundRobin].addDevice(pDevice);
    ++m_nRoundRobin;
}

void CSigleObject::removeKeepAliveDevice(const void *lpUserID)
{
    if (!m_pKeepAlivePool)
        return;
    for (int32_t i = 0; i < KEEPALIVE_POOL_SIZE; ++i) {
        if (m_pKeepAlivePool[i].hasDevice(lpUserID) == 0) {
            m_pKeepAlivePool[i].removeDevice(lpUserID);
            return;
        }
    }
}

CKeepAliveThread *CSigleObject::keepAliveThreadAt(int32_t nSlot)
{
    if (!m_pKeepAlivePool || nSlot < 0 || nSlot >= KEEPALIVE_POOL_SIZE)
        return nullptr;
    return &m_pKeepAlivePool[nSlot];
}

void setKeepAlivePeriodForTest(int32_t nPeriodMs)
{
    g_nKeepAlivePeriodMs.store(nPeriodMs);
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal == nullptr)
        return;
    for (int32_t i = 0; i < CSigleObject::KEEPALIVE_POOL_SIZE; ++i)
        if (CKeepAliveThread *pThread = pGlobal->keepAliveThreadAt(i))
            pThread->setPeriod(nPeriodMs);
}

} // namespace ns_Marobi
