// The keep-alive cycle and its outcome rules: refused sessions, three failures in a row and
// a rebooted device become exception events; every 16th success renews the subscription.
#include "src/keepAlive_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "QUELMARSDK.h"
#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/sdk_codes.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

using ns_Marobi::CNetKEPO;
using ns_Marobi::CReadGuard;
using ns_Marobi::CSigleObject;
using ns_Marobi::CWriteGuard;

namespace {

// Successes counted before the one that renews the subscription.
constexpr int32_t RENEW_AFTER = 15;
constexpr int32_t MAX_SLEEP_MS = 1000;

std::atomic<int64_t (*)()> g_pfClockForTest{nullptr};

// Calendar time, so that a clock set back starts a cycle at the next wake.
int64_t NowMs()
{
    if (int64_t (*pfNowMs)() = g_pfClockForTest.load())
        return pfNowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void PostException(void *lpUserID, uint32_t dwType)
{
    ExceptionInfo stInfo;
    memset(&stInfo, 0, sizeof(stInfo));
    CSigleObject *pGlobal = ns_Marobi::g_pSigleObject;
    if (pGlobal != nullptr)
        pGlobal->postExceptionReport(lpUserID, dwType, stInfo);   // dropped while no exception thread
}

} // namespace

int32_t keepAlive(const KeepAliveItem &stItem, uint32_t &dwSession)
{
    CSigleObject *pGlobal = ns_Marobi::g_pSigleObject;
    CNetKEPO *pDevice = pGlobal != nullptr ? pGlobal->findDevice(stItem.lpDevice) : nullptr;
    if (pDevice == nullptr) {
        WRITE_LOG(4, "keepAlive. Not find the device userID : %p", stItem.lpDevice);
        return QUELMAR_ERR_DEVICE_NOT_FOUND;
    }
    int32_t nRet = pDevice->keepAliveDevice(dwSession);
    pGlobal->releaseObject(pDevice);
    if (nRet != 0)
        WRITE_LOG(4, "Device keep alive fail, retcode : %d, url : %s, userID : %p", nRet, stItem.strUrl.c_str(),
                  stItem.lpDevice);
    return nRet;
}

void setKeepAliveClockForTest(int64_t (*pfNowMs)())
{
    g_pfClockForTest.store(pfNowMs);
}

CKeepAliveThread::CKeepAliveThread(int32_t nPeriodMs) : m_nPeriodMs(nPeriodMs), m_nFailLimit(KEEPALIVE_FAIL_LIMIT)
{
}

CKeepAliveThread::~CKeepAliveThread()
{
    Stop();
}

int32_t CKeepAliveThread::addDevice(CNetKEPO *pDevice)
{
    CWriteGuard guard(m_rwLock);
    if (m_mapDevice.count(pDevice) != 0) {
        WRITE_LOG(2, "The keep device is exist, userID : %p", static_cast<void *>(pDevice));
        return -1;
    }
    m_mapDevice[pDevice] = Entry{pDevice, m_nNextEntry++};
    return 0;
}

int32_t CKeepAliveThread::removeDevice(const void *lpUserID)
{
    CWriteGuard guard(m_rwLock);
    if (m_mapDevice.erase(lpUserID) == 0) {
        WRITE_LOG(2, "The keep device is not exit, userID : %p", lpUserID);
        return -1;
    }
    return 0;
}

int32_t CKeepAliveThread::hasDevice(const void *lpUserID)
{
    CReadGuard guard(m_rwLock);
    if (m_mapDevice.count(lpUserID) == 0)
        return -1;
    WRITE_LOG(2, "The keep device is exist, userID : %p", lpUserID);
    return 0;
}

bool CKeepAliveThread::stopping()
{
    return m_bStopAsked.load() || !IsRunning();
}

int32_t CKeepAliveThread::Thread()
{
    // Set back by the slot's share of a period, so the ten first cycles are spread out.
    int64_t t0 = NowMs() - static_cast<int64_t>(m_nPeriodMs.load()) * m_nSlot / m_nSlots;
    while (!stopping()) {
        const int32_t nPeriodMs = m_nPeriodMs.load();
        const int64_t now = NowMs();
        if (std::llabs(now - t0) >= nPeriodMs) {
            runCycle();
            t0 = now;   // the next cycle is due one period after this one began
        }
        if (!WaitForStop(static_cast<uint32_t>(std::min(nPeriodMs, MAX_SLEEP_MS))))
            break;
    }
    return 0;
}

void CKeepAliveThread::runCycle()
{
    CSigleObject *pGlobal = ns_Marobi::g_pSigleObject;
    if (pGlobal == nullptr)
        return;
    m_listWork.clear();
    {
        CReadGuard guard(m_rwLock);
        for (const auto &entry : m_mapDevice) {
            CNetKEPO *pDevice = pGlobal->findDevice(entry.first);
            if (pDevice == nullptr)
                continue;
            KeepAliveItem stItem;
            pDevice->getKeepAliveUrl(stItem.strUrl);
            stItem.setDevice(pDevice);
            stItem.nEntry = entry.second.nEntry;
            m_listWork.push_back(std::move(stItem));
            pGlobal->releaseObject(pDevice);
        }
    }
    // The requests run with no lock held, so a logout never waits for a silent device.
    for (const KeepAliveItem &stItem : m_listWork) {
        // Leaving a cycle early on stop keeps cleanup to the one request in flight.
        if (stopping())
            break;
        // A device that a logout took out while earlier requests of this cycle ran gets no
        // request afterwards; only one already under way may still reach it.
        if (!holds(stItem))
            continue;
        uint32_t dwSession = 0;
        int32_t nRet = keepAlive(stItem, dwSession);
        applyOutcome(stItem, nRet, dwSession);
    }
    m_listWork.clear();
}

bool CKeepAliveThread::holds(const KeepAliveItem &stItem)
{
    CReadGuard guard(m_rwLock);
    auto it = m_mapDevice.find(stItem.lpDevice);
    return it != m_mapDevice.end() && it->second.nEntry == stItem.nEntry;
}

void CKeepAliveThread::applyOutcome(const KeepAliveItem &stItem, int32_t nRet, uint32_t dwSession)
{
    // Under the exclusive lock, and only while the same placement of the device is still
    // here: a logout that took it out meanwhile has removed it under this lock, and the
    // object stays alive as long as it is in the map.
    CWriteGuard guard(m_rwLock);
    auto it = m_mapDevice.find(stItem.lpDevice);
    if (it == m_mapDevice.end() || it->second.nEntry != stItem.nEntry)
        return;
    CNetKEPO *pDevice = it->second.pDevice;
    void *lpUserID = stItem.lpDevice;
    auto deviceIp = [pDevice]() { return pDevice->getLoginInfo().strDevIp; };

    if (nRet == ns_Marobi::CODE_REPLY_NO_USER || nRet == ns_Marobi::CODE_KEEPALIVE_INVALID_PERIOD ||
        nRet == ns_Marobi::CODE_KEEPALIVE_INVALID_TIME) {
        const std::string strIp = deviceIp();
        uint32_t dwType = QUELMAR_EXCEPTION_SESSION_LOST;
        if (nRet == ns_Marobi::CODE_REPLY_NO_USER) {
            WRITE_LOG(4, "Device %s keepalive faild, No user", strIp.c_str());
        } else if (nRet == ns_Marobi::CODE_KEEPALIVE_INVALID_PERIOD) {
            WRITE_LOG(4, "Device %s keepalive faild, Not Valid Period", strIp.c_str());
            dwType = QUELMAR_EXCEPTION_INVALID_PERIOD;
        } else {
            WRITE_LOG(4, "Device %s keepalive faild, Not Valid Time", strIp.c_str());
            dwType = QUELMAR_EXCEPTION_INVALID_TIME;
        }
        PostException(lpUserID, dwType);
        m_mapDevice.erase(it);
        return;
    }
    if (nRet != 0) {
        const int32_t nFailures = pDevice->getKeepAliveFailCount() + 1;
        if (nFailures < m_nFailLimit) {
            pDevice->setKeepAliveFailCount(nFailures);
            return;
        }
        WRITE_LOG(4, "Device keep alive fail, IP : %s, userID : %p", deviceIp().c_str(), lpUserID);
        pDevice->setKeepAliveFailCount(m_nFailLimit);
        PostException(lpUserID, QUELMAR_EXCEPTION_SESSION_LOST);
        m_mapDevice.erase(it);
        return;
    }
    // The stored Session is the login's; a Session of 0 on either side proves nothing.
    int32_t nStored = 0;
    pDevice->getSession(nStored);
    const uint32_t dwStored = static_cast<uint32_t>(nStored);
    if (dwStored != 0 && dwSession != 0 && dwStored != dwSession) {
        WRITE_LOG(4, "Device %s keepalive faild, Device reboot", deviceIp().c_str());
        PostException(lpUserID, QUELMAR_EXCEPTION_SESSION_LOST);
        m_mapDevice.erase(it);
        return;
    }
    int32_t nCount = pDevice->getKeepAliveCount();
    if (nCount > RENEW_AFTER) {
        nCount = 0;
        pDevice->setKeepAliveCount(0);
        // Under this lock on purpose: a logout waits for the renewal instead of racing it.
        pDevice->resubscribeEvent();
    }
    pDevice->setKeepAliveFailCount(0);
    pDevice->setKeepAliveCount(nCount + 1);
}
