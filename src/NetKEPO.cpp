// The device object: session state, login and subscription steps, and the forwarding of
// each device request to the REST manager.
#include "src/NetKEPO.h"

#include <new>

#include "common/bp/bp_log.h"
#include "src/alarmThread_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/event_handlers.h"
#include "src/sdk_codes.h"
#include "src/sigleObject.h"

namespace ns_Marobi {

CNetKEPO *createDevice(int32_t nDeviceType, int32_t nIgnored)
{
    (void)nIgnored;
    if (nDeviceType != 1)
        return nullptr;
    return new (std::nothrow) CNetKEPO();
}

CNetKEPO::~CNetKEPO()
{
    // LED requests still queued for this object go with it: a later device may be given
    // the same address, and so the same handle. Each is dropped as a logged-out device's is.
    for (size_t n = dropParkApiRequests(this); n > 0; --n)
        WRITE_LOG(4, "ParkApiCallBackEx_PF failed ,lpUserID:%p find pDevice is null.", static_cast<void *>(this));
    m_pParkApiThread = nullptr;
    CWriteGuard guard(m_rwFindHandle);
    for (auto &entry : m_mapFindHandle)
        delete entry.second;
    m_mapFindHandle.clear();
}

int32_t CNetKEPO::setLoginInfo(const KepoLoginInfo &stLogin)
{
    CWriteGuard guard(m_rwOwnLogin);
    m_stOwnLogin = stLogin;
    m_manager.setLoginInfo(stLogin);
    return 0;
}

void CNetKEPO::setAuthCache(KepoAuthCache *pCache)
{
    m_manager.setAuthCache(pCache);
}

KepoLoginInfo CNetKEPO::getLoginInfo()
{
    KepoLoginInfo stLogin = m_manager.getLoginInfo();
    CWriteGuard guard(m_rwOwnLogin);
    m_stOwnLogin = stLogin;
    return stLogin;
}

void CNetKEPO::reservedOp(void *p1, void *p2)
{
    (void)p1;
    (void)p2;
}

int32_t CNetKEPO::addFindHandle(void *lpHandle, CFindObject *pObject)
{
    CWriteGuard guard(m_rwFindHandle);
    m_mapFindHandle.emplace(lpHandle, pObject);
    return 0;
}

int32_t CNetKEPO::closeAllFindHandles()
{
    CWriteGuard guard(m_rwFindHandle);
    for (auto &entry : m_mapFindHandle)
        delete entry.second;
    m_mapFindHandle.clear();
    return 0;
}

void CNetKEPO::findClose(void *lpHandle)
{
    CWriteGuard guard(m_rwFindHandle);
    auto it = m_mapFindHandle.find(lpHandle);
    if (it == m_mapFindHandle.end())
        return;
    if (it->second == nullptr) {
        WRITE_LOG(4, "QUELMAR_FindClose. Find handle not exist : %p", lpHandle);
        return;
    }
    delete it->second;
    m_mapFindHandle.erase(it);
}

CFindObject *CNetKEPO::getFindHandle(void *lpHandle)
{
    CReadGuard guard(m_rwFindHandle);
    auto it = m_mapFindHandle.find(lpHandle);
    return it == m_mapFindHandle.end() ? nullptr : it->second;
}

int32_t CNetKEPO::fetchRSAPublicKey(KepoLoginInfo &stLogin)
{
    const KepoDigestValues digest = readAuthCache(&m_stAuthCache);
    int32_t nRet = m_manager.fetchRSAPublicKeyEx(stLogin, digest);
    if (nRet == 0)
        return 0;
    WRITE_LOG(4, "getRSAPublicKeyEx failed ,retcode : %d", nRet);
    return m_manager.fetchRSAPublicKey(stLogin, digest);
}

// Makes sure the listener and the threads a general alarm needs exist, then renews the
// device's subscription (or only cancels it without a callback).
int32_t CNetKEPO::prepareAlarmCallBack(bool bWithCallBack)
{
    CSigleObject *pGlobal = g_pSigleObject;
    setAlarmMsgHandler(reportAlarmMsg);
    if (!pGlobal->startThread(&CSigleObject::m_pAlarmServerThread, "setAlarmCBFunc_V30, thread not start") ||
        !pGlobal->startThread(&CSigleObject::m_pAlarmReportThread,
                              "setAlarmCBFunc_V30, KEPO Alarm report thread not start") ||
        !pGlobal->startThread(&CSigleObject::m_pReSubscribeThread,
                              "setAlarmCBFunc_V30, ReSubScribe thread thread not start."))
        return CODE_NO_THREAD;
    int32_t nRet = unsubscribeEvent();
    if (bWithCallBack) {
        if (nRet != 0)
            WRITE_LOG(4, "setAlarmCBFunc_V30 UnSubscribe and Subscribe failed, retcode: %d, userID: %p", nRet,
                      static_cast<void *>(this));
        nRet = subscribeEvent(0);
        if (nRet != 0)
            WRITE_LOG(4, "setAlarmCBFunc_V30 Subscribe failed, retcode: %d, userID: %p", nRet,
                      static_cast<void *>(this));
    } else if (nRet != 0) {
        WRITE_LOG(4, "setAlarmCBFunc_V30 failed, retcode: %d, userID: %p", nRet, static_cast<void *>(this));
    }
    return nRet;
}

// The callback is stored only when every step went through.
int32_t CNetKEPO::setAlarmCBFunc_V30(AlarmMessCallBack_PF pfCallBack, void *pUser)
{
    const int32_t nRet = prepareAlarmCallBack(pfCallBack != nullptr);
    if (nRet == 0)
        m_alarmCB.set(pfCallBack, pUser);
    return nRet;
}

int32_t CNetKEPO::setIOInputAlarmCBFunc(IOInAlarmMessCallBack_PF pfCallBack, void *pUser)
{
    const int32_t nRet = prepareAlarmCallBack(true);
    if (nRet != 0)
        return nRet;
    // The IO-input pair first: once the filter is the general callback, the next alarm
    // reads it, and it must then be the new one.
    m_ioInputCB.set(pfCallBack, pUser);
    m_alarmCB.set(IOInAlarmMessCallBack, pUser);
    return 0;
}

int32_t CNetKEPO::loginDevice(const KepoLoginInfo &stLogin, int32_t nIgnored, LoginLockInfo *pstLockInfo)
{
    (void)nIgnored;
    setLoginInfo(stLogin);
    setAuthCache(&m_stAuthCache);

    KepoLoginInfo stOwn;
    {
        CReadGuard guard(m_rwOwnLogin);
        stOwn = m_stOwnLogin;
    }
    uint32_t dwSession = 0;
    int32_t nRet = m_manager.loginDevice(stOwn, pstLockInfo, dwSession);
    if (nRet != 0) {
        WRITE_LOG(4, "login failed, retcode: %d, Ip : %s, port :%d, user : %s", nRet, stOwn.strDevIp.c_str(),
                  stOwn.nHttpPort, stLogin.strUserName.c_str());
        return nRet;
    }
    setSession(dwSession);

    const std::string strNonce = readAuthCache(&m_stAuthCache).strNonce;
    stOwn.strDevIp = m_manager.getSecurityDeviceIP();
    stOwn.strRealm = m_manager.getSecurityRealm();
    stOwn.strLocalIp = m_manager.getSecurityLocalIP();
    stOwn.strAuthLine = buildNonceHeader(strNonce);
    setLoginInfo(stOwn);

    if (m_pParkApiThread == nullptr) {
        m_pParkApiThread = startParkApiThread();
        if (m_pParkApiThread == nullptr) {
            WRITE_LOG(4, "ParkApiThread report thread not start");
            return QUELMAR_ERR_NO_PARK_THREAD;
        }
    }
    m_pParkApiThread->setCallBack(ParkApiCallBackEx_PF);
    return 0;
}

int32_t CNetKEPO::logoutDevice()
{
    return m_manager.logoutDevice();
}

int32_t CNetKEPO::keepAliveDevice(uint32_t &dwSession)
{
    return m_manager.keepAliveDevice(dwSession);
}

int32_t CNetKEPO::subscribeEvent(int32_t nIgnored)
{
    (void)nIgnored;
    m_nSubscribed.store(1);   // stays 1 on failure, so a later cancel or renewal still acts
    return m_manager.subscribeEvent(getAlarmServerPort());
}

int32_t CNetKEPO::unsubscribeEvent()
{
    if (m_nSubscribed.load() != 1)
        return 0;
    m_nSubscribed.store(0);
    return m_manager.unsubscribeEvent();
}

int32_t CNetKEPO::renewEvent()
{
    return m_manager.renewEvent();
}

int32_t CNetKEPO::subscribeAlarmInfo()
{
    int32_t nRet = m_manager.subscribeEvent(getAlarmServerPort());
    if (nRet != 0) {
        WRITE_LOG(4, "Subscribe KEPO Alarm info fail, retcode : %d, IP : %s, userID : %p", nRet,
                  getLoginInfo().strDevIp.c_str(), static_cast<void *>(this));
        return nRet;
    }
    m_nSubscribed.store(1);
    return 0;
}

int32_t CNetKEPO::unsubscribeAlarmInfo()
{
    if (isSubscribed()) {
        int32_t nRet = m_manager.unsubscribeEvent();
        if (nRet != 0) {
            WRITE_LOG(4, "unSubscribe KEPO Alarm info fail, retcode : %d, IP : %s, userID : %p", nRet,
                      getLoginInfo().strDevIp.c_str(), static_cast<void *>(this));
            return nRet;
        }
    }
    m_nSubscribed.store(0);
    return 0;
}

int32_t CNetKEPO::resubscribeEvent()
{
    if (m_nSubscribed.load() != 1)
        return 0;
    if (m_manager.renewEvent() == 0)
        return 0;
    int32_t nRet = m_manager.unsubscribeEvent();
    if (nRet != 0)
        WRITE_LOG(4, "unSubscribe KEPO Alarm  failed, retcode: %d, IP: %s, userID: %p", nRet,
                  getLoginInfo().strDevIp.c_str(), static_cast<void *>(this));
    nRet = m_manager.subscribeEvent(getAlarmServerPort());
    if (nRet == 0)
        return 0;
    m_nSubscribed.store(0);
    WRITE_LOG(4, "Subscribe KEPO Alarm failed, retcode: %d, IP: %s, userID: %p", nRet,
              getLoginInfo().strDevIp.c_str(), static_cast<void *>(this));
    return nRet;
}

void CNetKEPO::getKeepAliveUrl(std::string &strUrl)
{
    (void)strUrl;   // devices need no keep-alive URL of their own; the text stays empty
}

int32_t CNetKEPO::updateChannelList()
{
    return m_manager.updateChannelList();
}

int32_t CNetKEPO::getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                                   std::string &strPassword)
{
    return m_manager.getLiveStreamURL(stPreview, strUrl, strUserName, strPassword);
}

int32_t CNetKEPO::getAudioComUrl(int32_t nChannel, std::string &strUrl)
{
    return m_manager.getAudioComUrl(nChannel, strUrl);
}

int32_t CNetKEPO::getDeviceBaseInfo(DeviceInfo *pstDeviceInfo)
{
    int32_t nRet = m_manager.getDeviceBaseInfo(pstDeviceInfo);
    if (nRet != 0)
        return nRet;
    CWriteGuard guard(m_rwOwnLogin);
    m_stOwnLogin.nDeviceType = pstDeviceInfo->DeviceType;
    KepoLoginInfo stManager = m_manager.getLoginInfo();
    stManager.nDeviceType = pstDeviceInfo->DeviceType;
    m_manager.setLoginInfo(stManager);
    return 0;
}

int32_t CNetKEPO::postParkApi(void *lpUserID, const ParkApiParam &stParam)
{
    if (m_pParkApiThread == nullptr)
        return -1;
    return m_pParkApiThread->pushRequest(lpUserID, stParam);
}

void ParkApiCallBackEx_PF(void *lpUserID, const ParkApiParam &stParam)
{
    CSigleObject *pGlobal = g_pSigleObject;
    CNetKEPO *pDevice = pGlobal != nullptr ? pGlobal->findDevice(lpUserID) : nullptr;
    if (pDevice == nullptr) {
        WRITE_LOG(4, "ParkApiCallBackEx_PF failed ,lpUserID:%p find pDevice is null.", lpUserID);
        return;
    }
    int32_t nRet = 0;
    // The size guard keeps a request of another shape from being read as an LED record.
    if (stParam.udwApiType == 1 && stParam.pData != nullptr && stParam.dwSize == sizeof(LedListCfgs))
        nRet = pDevice->setLEDContentInfo(static_cast<const LedListCfgs *>(stParam.pData));
    else if (stParam.udwApiType == 2 && stParam.pData != nullptr && stParam.dwSize == sizeof(LedVoiceBroadcastInfo))
        nRet = pDevice->setLEDVoiceBroadcast(static_cast<const LedVoiceBroadcastInfo *>(stParam.pData));
    pDevice->Release();
    if (nRet != 0)
        WRITE_LOG(4, "ParkApiCallBackEx_PF failed, udwApiType: %d, retcode: %d", stParam.udwApiType, nRet);
}

// IO: the serial transparent-channel list.

int32_t CNetKEPO::getSerialTrans(DeviceSerialTransInfo *pstInfo)
{
    return m_manager.getSerialTrans(pstInfo);
}

int32_t CNetKEPO::setSerialTrans(const DeviceSerialTransInfo *pstInfo)
{
    return m_manager.setSerialTrans(pstInfo);
}

// Parking: gate, capture trigger and test, recognition area and plate identification,
// white-list rule, LED display and voice, IO switches; each forwards to the manager.

int32_t CNetKEPO::setOpenSDKProgram(int32_t nMode)
{
    return m_manager.setOpenSDKProgram(nMode);
}

int32_t CNetKEPO::trigger()
{
    return m_manager.trigger();
}

int32_t CNetKEPO::plateCaptureTest(const PlateCaptureParam *pstParam)
{
    return m_manager.plateCaptureTest(pstParam);
}

int32_t CNetKEPO::gateControl(uint32_t dwCommand)
{
    return m_manager.gateControl(dwCommand);
}

int32_t CNetKEPO::setInfoWhiteList(const InfoMatchRule *pstRule)
{
    return m_manager.setInfoWhiteList(pstRule);
}

int32_t CNetKEPO::getRecogArea(DetectAreaList &stList)
{
    return m_manager.getRecogArea(stList);
}

int32_t CNetKEPO::setRecogArea(const AreaInfo *pstAreaInfo)
{
    return m_manager.setRecogArea(pstAreaInfo);
}

int32_t CNetKEPO::getPlateIdentify(PlateIdentifyInfo &stInfo)
{
    return m_manager.getPlateIdentify(stInfo);
}

int32_t CNetKEPO::setPlateIdentify(const PlateIdentifyInfo &stInfo)
{
    return m_manager.setPlateIdentify(stInfo);
}

int32_t CNetKEPO::setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo)
{
    return m_manager.setLEDVoiceBroadcast(pstInfo);
}

int32_t CNetKEPO::setLEDContentInfo(const LedListCfgs *pstCfgs)
{
    return m_manager.setLEDContentInfo(pstCfgs);
}

int32_t CNetKEPO::getLEDAudioLevel(uint32_t *pdwLevel)
{
    return m_manager.getLEDAudioLevel(pdwLevel);
}

int32_t CNetKEPO::setLEDAudioLevel(uint32_t dwLevel)
{
    return m_manager.setLEDAudioLevel(dwLevel);
}

int32_t CNetKEPO::gateOpen()
{
    return m_manager.gateOpen();
}

int32_t CNetKEPO::getIOOutPutCfg(int32_t nChannel, IOOutputInfo *pstInfo)
{
    return m_manager.getIOOutPutCfg(nChannel, pstInfo);
}

int32_t CNetKEPO::setIOOutPutCfg(int32_t nChannel, const IOOutputInfo *pstInfo)
{
    return m_manager.setIOOutPutCfg(nChannel, pstInfo);
}

int32_t CNetKEPO::getIOInPutCfg(int32_t nChannel, IOInputInfo *pstInfo)
{
    return m_manager.getIOInPutCfg(nChannel, pstInfo);
}

int32_t CNetKEPO::setIOInPutCfg(int32_t nChannel, const IOInputInfo *pstInfo)
{
    return m_manager.setIOInPutCfg(nChannel, pstInfo);
}

int32_t CNetKEPO::setIOOutPutAuto(const IOOutputAutoInfo *pstInfo)
{
    return m_manager.setIOOutPutAuto(pstInfo);
}

int32_t CNetKEPO::setIOOutPutLock(const IOOutputLockInfo *pstInfo)
{
    return m_manager.setIOOutPutLock(pstInfo);
}

int32_t CNetKEPO::getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo)
{
    return m_manager.getIOOutPutLock(nChannel, pstInfo);
}

int32_t CNetKEPO::getIOInPutValue(int32_t nChannel, uint32_t *pdwValue)
{
    return m_manager.getIOInPutValue(nChannel, pdwValue);
}

} // namespace ns_Marobi
