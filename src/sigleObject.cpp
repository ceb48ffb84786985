// The global object: registry lookups and the last error.
#include "src/sigleObject.h"

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/NetMedia.h"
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
    if (lpUserID == nullptr)
        return nullptr;
    CReadGuard guard(m_rwDevice);
    auto it = m_mapDevice.find(lpUserID);
    if (it == m_mapDevice.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

void CSigleObject::releaseObject(CRefObject *pObject)
{
    if (pObject != nullptr)
        pObject->Release();
}

void CSigleObject::addDevice(CNetKEPO *pDevice)
{
    CWriteGuard guard(m_rwDevice);
    m_mapDevice[pDevice] = pDevice;
}

CNetKEPO *CSigleObject::takeDevice(const void *lpUserID)
{
    CWriteGuard guard(m_rwDevice);
    auto it = m_mapDevice.find(lpUserID);
    if (it == m_mapDevice.end())
        return nullptr;
    CNetKEPO *pDevice = it->second;
    m_mapDevice.erase(it);
    return pDevice;
}

CNetKEPO *CSigleObject::findDeviceByLogin(const std::function<bool(const KepoLoginInfo &)> &fnMatch)
{
    CReadGuard guard(m_rwDevice);
    for (auto &entry : m_mapDevice) {
        if (fnMatch(entry.second->getLoginInfo())) {
            entry.second->AddRef();
            return entry.second;
        }
    }
    return nullptr;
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
    CReadGuard guard(m_rwDevice);
    return m_mapDevice.size();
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
    CWriteGuard guard(m_rwMedia);
    m_mapMedia[pSession] = pSession;
}

void CSigleObject::eraseMediaHandle(CNetMedia *pSession)
{
    size_t nErased = 0;
    {
        CWriteGuard guard(m_rwMedia);
        nErased = m_mapMedia.erase(pSession);
    }
    // A session already taken out (a stop or a logout on another thread) has had its
    // registry reference dropped there: dropping it again would free it under its holder.
    if (nErased == 0) {
        WRITE_LOG(4, "eraseMediaHandle. Not find the play handle : %p", static_cast<void *>(pSession));
        return;
    }
    releaseObject(pSession);
}

namespace {

// The first session of the registry, in its order, that the test accepts.
template <class Match>
std::map<const void *, CNetMedia *>::iterator FirstMedia(std::map<const void *, CNetMedia *> &map, Match fnMatch)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (fnMatch(*it->second))
            return it;
    }
    return map.end();
}

} // namespace

CNetMedia *CSigleObject::findMedia(const void *lpUserID, int32_t nKind)
{
    CReadGuard guard(m_rwMedia);
    auto it = FirstMedia(m_mapMedia, [&](CNetMedia &m) { return m.getUserID() == lpUserID && m.getMediaKind() == nKind; });
    if (it == m_mapMedia.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

CNetMedia *CSigleObject::takeMedia(const void *lpUserID, int32_t nKind)
{
    CWriteGuard guard(m_rwMedia);
    auto it = FirstMedia(m_mapMedia, [&](CNetMedia &m) { return m.getUserID() == lpUserID && m.getMediaKind() == nKind; });
    if (it == m_mapMedia.end())
        return nullptr;
    CNetMedia *pSession = it->second;
    m_mapMedia.erase(it);
    return pSession;
}

std::vector<CNetMedia *> CSigleObject::takeAllMedia()
{
    CWriteGuard guard(m_rwMedia);
    std::vector<CNetMedia *> vecSessions;
    for (auto &entry : m_mapMedia)
        vecSessions.push_back(entry.second);
    m_mapMedia.clear();
    return vecSessions;
}

CNetMedia *CSigleObject::findMediaBySessionNo(int32_t nSessionNo)
{
    CReadGuard guard(m_rwMedia);
    auto it = FirstMedia(m_mapMedia, [&](CNetMedia &m) { return m.ownsSessionNo(nSessionNo); });
    if (it == m_mapMedia.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

CNetMedia *CSigleObject::findMediaByPort(int32_t nPort)
{
    CReadGuard guard(m_rwMedia);
    auto it = FirstMedia(m_mapMedia, [&](CNetMedia &m) { return m.ownsPort(nPort); });
    if (it == m_mapMedia.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

bool CSigleObject::findMediaPortBySessionNo(int32_t nSessionNo, int32_t &nPort)
{
    CReadGuard guard(m_rwMedia);
    auto it = FirstMedia(m_mapMedia, [&](CNetMedia &m) { return m.ownsSessionNo(nSessionNo); });
    if (it == m_mapMedia.end())
        return false;
    nPort = it->second->getPort();
    return true;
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
