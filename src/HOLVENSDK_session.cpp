// Session exports: login, logout and device information, with the internal login and the
// subscription glue the login and logout use.
#include "QUELMARSDK.h"

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/HOLVENSDK_session.h"
#include "src/NetKEPO.h"
#include "src/alarmThread_KEPO.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace ns_Marobi {

int32_t QUELMAR_Subscribe(void *lpUserID, int32_t nIgnored, int32_t *pnCode)
{
    static const ExportTexts texts = {"QUELMAR_Subscribe. Invalid param, lpUserID : %p",
                                      "QUELMAR_Subscribe. Not find the device userID : %p",
                                      "QUELMAR_Subscribe fail, retcode : %d, userID : %p", nullptr,
                                      "QUELMAR_Subscribe success, userID : %p", ERR_DEVICE_NOT_FOUND};
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        const int32_t nRet = dev.subscribeEvent(nIgnored);
        if (pnCode != nullptr)
            *pnCode = nRet;
        return nRet;
    });
}

int32_t QUELMAR_Unsubscribe(void *lpUserID)
{
    static const ExportTexts texts = {"QUELMAR_Unsubscribe. Invalid param, lpUserID : %p",
                                      "QUELMAR_Unsubscribe. Not find the device userID : %p",
                                      "QUELMAR_Unsubscribe fail, retcode : %d, userID : %p", nullptr,
                                      "QUELMAR_Unsubscribe success, userID : %p", ERR_DEVICE_NOT_FOUND};
    return RunDeviceExport(lpUserID, texts, [](CNetKEPO &dev) { return dev.unsubscribeEvent(); });
}

CNetKEPO *_login_(const char *pszDevIP, int32_t dwPort, const char *pszUserName, const char *pszPassword,
                  int32_t nLoginType, const DeviceInfo *pstDevInfo, int32_t &nError)
{
    (void)pstDevInfo;
    CSigleObject *pGlobal = g_pSigleObject;
    const uint16_t wPort = static_cast<uint16_t>(dwPort);
    {
        CReadGuard guard(pGlobal->m_rwDevice);
        for (auto &entry : pGlobal->m_mapDevice) {
            KepoLoginInfo stOther = entry.second->getLoginInfo();
            if (stOther.strDevIp == pszDevIP && stOther.nHttpPort == wPort && stOther.strUserName == pszUserName &&
                stOther.strPassword == pszPassword) {
                WRITE_LOG(2, "The device is exist, userID : %p", static_cast<void *>(entry.second));
                break;   // a second session gets its own object all the same
            }
        }
    }
    CNetKEPO *pDevice = createDevice(1, 0);
    if (pDevice == nullptr)
        return nullptr;
    KepoLoginInfo stLogin;
    stLogin.strDevIp = pszDevIP;
    stLogin.nAddrType = 0;
    stLogin.nHttpPort = wPort;
    stLogin.strUserName = pszUserName;
    stLogin.strPassword = pszPassword;
    stLogin.nLoginType = nLoginType;

    int32_t nRet = pDevice->loginDevice(stLogin, 0, nullptr);
    if (nRet != 0) {
        WRITE_LOG(4, "_login_ fail, retcode : %d , IP : %s, port : %d", nRet, pszDevIP, static_cast<int>(wPort));
        pDevice->Release();
        nError = nRet;
        return nullptr;
    }
    // The key only proves the device answers within time; it is not kept.
    if (pDevice->fetchRSAPublicKey(stLogin) == 114) {
        pDevice->Release();
        nError = 114;
        return nullptr;
    }
    pGlobal->addKeepAliveDevice(pDevice);
    {
        CWriteGuard guard(pGlobal->m_rwDevice);
        pGlobal->m_mapDevice[pDevice] = pDevice;
    }
    return pDevice;
}

} // namespace ns_Marobi

extern "C" {

QUELMAR_API void *QUELMAR_CALL QUELMAR_Login(const char *pszDevIP, int32_t dwPort, const char *pszUserName,
                                             const char *pszPassword, DeviceInfo *pstDevInfo)
{
    if (g_pSigleObject == nullptr)
        return nullptr;
    if (InvalidPointer(pszDevIP, "QUELMAR_Login. Invalid param, pszDevIP : %p") ||
        InvalidPointer(pszUserName, "QUELMAR_Login. Invalid param, pszUserName : %p") ||
        InvalidPointer(pszPassword, "QUELMAR_Login. Invalid param, pszPassword : %p") ||
        InvalidPointer(pstDevInfo, "QUELMAR_Login. Invalid param, pstDevInfo : %p"))
        return nullptr;
    if (*pszUserName == '\0') {
        WRITE_LOG(4, "QUELMAR_Login. Invalid param, pszUserName : %s", pszUserName);
        StoreLastError(ERR_INVALID_PARAM);
        return nullptr;
    }
    int32_t nError = -1;
    CNetKEPO *pDevice = _login_(pszDevIP, dwPort, pszUserName, pszPassword, 1, pstDevInfo, nError);
    if (pDevice == nullptr) {
        WRITE_LOG(4, "QUELMAR_Login. Login fail,IP : %s", pszDevIP);
        StoreLastError(nError);
        return nullptr;
    }
    int32_t nSubscribeError = ERR_DEVICE_NOT_FOUND;
    if (QUELMAR_Subscribe(pDevice, 1024, &nSubscribeError) == 1) {
        WRITE_LOG(4, "QUELMAR_Login. Login succeed, IP : %s, userID : %p", pszDevIP, static_cast<void *>(pDevice));
        return pDevice;
    }
    WRITE_LOG(4, "QUELMAR_Subscribe fail, IP : %s, port : %d", pszDevIP, static_cast<int>(static_cast<uint16_t>(dwPort)));
    QUELMAR_Logout(pDevice);
    StoreLastError(nSubscribeError);
    return nullptr;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Logout(void *lpUserID)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal == nullptr)
        return 0;
    if (InvalidPointer(lpUserID, "QUELMAR_Logout. Invalid param, lpUserID : %p"))
        return 0;
    WRITE_LOG(4, "QUELMAR_Logout. start logout device userID : %p", lpUserID);
    // First of all: from here on no keep-alive outcome acts on the device.
    pGlobal->removeKeepAliveDevice(lpUserID);
    pGlobal->removeReSubscribeDevice(lpUserID);
    QUELMAR_Unsubscribe(lpUserID);
    CNetKEPO *pDevice = nullptr;
    {
        CWriteGuard guard(pGlobal->m_rwDevice);
        auto it = pGlobal->m_mapDevice.find(lpUserID);
        if (it != pGlobal->m_mapDevice.end()) {
            pDevice = it->second;
            pGlobal->m_mapDevice.erase(it);
        }
    }
    if (pDevice == nullptr) {
        WRITE_LOG(4, "QUELMAR_Logout. Not find the device userID : %p", lpUserID);
        StoreLastError(ERR_DEVICE_NOT_FOUND);
        return 0;
    }
    pDevice->closeAllFindHandles();
    pDevice->logoutDevice();   // its failure does not keep the device
    WRITE_LOG(4, "Login out succeed, userID : %p", lpUserID);
    pGlobal->releaseObject(pDevice);
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDeviceBaseInfo(void *lpUserID, DeviceInfo *pstDeviceInfo)
{
    static const ExportTexts texts = {"QUELMAR_GetVMSDeviceInfo. Invalid param, lpUserID: %p",
                                      "QUELMAR_GetVMSDeviceInfo. Not find the device userID : %p",
                                      "QUELMAR_GetVMSDeviceInfo fail, retcode: %d, userID: %p", nullptr, nullptr,
                                      ERR_DEVICE_NOT_FOUND};
    if (g_pSigleObject == nullptr)
        return 0;
    if (lpUserID != nullptr && InvalidPointer(pstDeviceInfo, "QUELMAR_GetVMSDeviceInfo. Invalid param, pstDeviceInfo: %p"))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.getDeviceBaseInfo(pstDeviceInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetExceptionCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal == nullptr)
        return 0;
    if (pGlobal->m_pExceptionThread.load() == nullptr)
        pGlobal->m_pExceptionThread.store(CExceptionReportThread::GetInstance());
    if (pGlobal->m_pExceptionThread.load() == nullptr) {
        WRITE_LOG(5, "QUELMAR_SetExceptionCallBack, Exception thread not start");
        return 0;
    }
    pGlobal->setExceptionReportCallBack(pfCallBack, pUser);
    return 1;
}

} // extern "C"
