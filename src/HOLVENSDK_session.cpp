// Session exports: login, logout and device information, with the internal login and the
// subscription glue the login and logout use.
#include "QUELMARSDK.h"

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/HOLVENSDK_session.h"
#include "src/NetKEPO.h"
#include "src/NetMedia.h"
#include "src/alarmThread_KEPO.h"
#include "src/serial_channel.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace ns_Marobi {

int32_t QUELMAR_Subscribe(void *lpUserID, int32_t nIgnored, int32_t *pnCode)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_Subscribe. Invalid param, lpUserID : %p", {}, nullptr,
                                            "QUELMAR_Subscribe. Not find the device userID : %p",
                                            "QUELMAR_Subscribe fail, retcode : %d, userID : %p",
                                            "QUELMAR_Subscribe success, userID : %p"};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        const int32_t nRet = dev.subscribeEvent(nIgnored);
        if (pnCode != nullptr)
            *pnCode = nRet;
        return nRet;
    });
}

int32_t QUELMAR_Unsubscribe(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_Unsubscribe. Invalid param, lpUserID : %p", {}, nullptr,
                                            "QUELMAR_Unsubscribe. Not find the device userID : %p",
                                            "QUELMAR_Unsubscribe fail, retcode : %d, userID : %p",
                                            "QUELMAR_Unsubscribe success, userID : %p"};
    return RunDeviceExport(lpUserID, TEXTS, [](CNetKEPO &dev) { return dev.unsubscribeEvent(); });
}

CNetKEPO *_login_(const char *pszDevIP, int32_t dwPort, const char *pszUserName, const char *pszPassword,
                  int32_t nLoginType, const DeviceInfo *pstDevInfo, int32_t &nError)
{
    (void)pstDevInfo;
    CSigleObject *pGlobal = g_pSigleObject;
    const uint16_t wPort = static_cast<uint16_t>(dwPort);
    CNetKEPO *pSame = pGlobal->findDeviceByLogin([&](const KepoLoginInfo &stOther) {
        return stOther.strDevIp == pszDevIP && stOther.nHttpPort == wPort && stOther.strUserName == pszUserName &&
               stOther.strPassword == pszPassword;
    });
    if (pSame != nullptr) {
        // A second session gets its own object all the same.
        WRITE_LOG(2, "The device is exist, userID : %p", static_cast<void *>(pSame));
        pSame->Release();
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
    if (pDevice->fetchRSAPublicKey(stLogin) == QUELMAR_ERR_TIMEOUT) {
        pDevice->Release();
        nError = QUELMAR_ERR_TIMEOUT;
        return nullptr;
    }
    pGlobal->addKeepAliveDevice(pDevice);
    pGlobal->addDevice(pDevice);
    return pDevice;
}

} // namespace ns_Marobi

extern "C" {

QUELMAR_API void *QUELMAR_CALL QUELMAR_Login(const char *pszDevIP, int32_t dwPort, const char *pszUserName,
                                             const char *pszPassword, DeviceInfo *pstDevInfo)
{
    static constexpr NoDeviceTexts<4> TEXTS = {{"QUELMAR_Login. Invalid param, pszDevIP : %p",
                                                "QUELMAR_Login. Invalid param, pszUserName : %p",
                                                "QUELMAR_Login. Invalid param, pszPassword : %p",
                                                "QUELMAR_Login. Invalid param, pstDevInfo : %p"}};
    CNetKEPO *pDevice = nullptr;
    RunExport(TEXTS, {pszDevIP, pszUserName, pszPassword, pstDevInfo}, [&]() -> ExportStatus {
        if (*pszUserName == '\0') {
            WRITE_LOG(4, "QUELMAR_Login. Invalid param, pszUserName : %s", pszUserName);
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        }
        int32_t nError = -1;
        pDevice = _login_(pszDevIP, dwPort, pszUserName, pszPassword, 1, pstDevInfo, nError);
        if (pDevice == nullptr) {
            WRITE_LOG(4, "QUELMAR_Login. Login fail,IP : %s", pszDevIP);
            return ExportStatus::Logged(nError);
        }
        int32_t nSubscribeError = QUELMAR_ERR_DEVICE_NOT_FOUND;
        if (QUELMAR_Subscribe(pDevice, 1024, &nSubscribeError) == 1) {
            WRITE_LOG(4, "QUELMAR_Login. Login succeed, IP : %s, userID : %p", pszDevIP, static_cast<void *>(pDevice));
            return 0;
        }
        WRITE_LOG(4, "QUELMAR_Subscribe fail, IP : %s, port : %d", pszDevIP,
                  static_cast<int>(static_cast<uint16_t>(dwPort)));
        QUELMAR_Logout(pDevice);
        pDevice = nullptr;
        return ExportStatus::Logged(nSubscribeError);
    });
    return pDevice;
}

// The logout takes the device out of the registry rather than looking it up, and only
// after the keep-alive and the subscription have let go of it; so its handle is checked
// as a record of an export without a device.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Logout(void *lpUserID)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_Logout. Invalid param, lpUserID : %p"}};
    return RunExport(TEXTS, {lpUserID}, [&] {
        CSigleObject *pGlobal = g_pSigleObject;
        WRITE_LOG(4, "QUELMAR_Logout. start logout device userID : %p", lpUserID);
        // First of all: from here on no keep-alive outcome acts on the device.
        pGlobal->removeKeepAliveDevice(lpUserID);
        pGlobal->removeReSubscribeDevice(lpUserID);
        QUELMAR_Unsubscribe(lpUserID);
        CNetKEPO *pDevice = pGlobal->takeDevice(lpUserID);
        if (pDevice == nullptr) {
            WRITE_LOG(4, "QUELMAR_Logout. Not find the device userID : %p", lpUserID);
            return ExportStatus::Logged(QUELMAR_ERR_DEVICE_NOT_FOUND);
        }
        // Every media session of the device ends here, once the device has left the
        // registry: a start running meanwhile has its session found here or sees the device
        // gone and closes it itself. A device without sessions keeps the last error.
        stopMediaForLogout(lpUserID);
        DetachSerialChannels(*pGlobal, lpUserID);   // they stay open until the host stops them
        pDevice->closeAllFindHandles();
        pDevice->logoutDevice();   // its failure does not keep the device
        WRITE_LOG(4, "Login out succeed, userID : %p", lpUserID);
        pGlobal->releaseObject(pDevice);
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDeviceBaseInfo(void *lpUserID, DeviceInfo *pstDeviceInfo)
{
    static constexpr ExportTexts<1> TEXTS = {"QUELMAR_GetVMSDeviceInfo. Invalid param, lpUserID: %p",
                                             {"QUELMAR_GetVMSDeviceInfo. Invalid param, pstDeviceInfo: %p"}, nullptr,
                                             "QUELMAR_GetVMSDeviceInfo. Not find the device userID : %p",
                                             "QUELMAR_GetVMSDeviceInfo fail, retcode: %d, userID: %p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstDeviceInfo},
                           [&](CNetKEPO &dev) { return dev.getDeviceBaseInfo(pstDeviceInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetExceptionCallBack(ExceptionCallBack_PF pfCallBack, void *pUser)
{
    static constexpr NoDeviceTexts<> TEXTS = {};
    return RunExport(TEXTS, [&] {
        CSigleObject *pGlobal = g_pSigleObject;
        if (pGlobal->startThread(&CSigleObject::m_pExceptionThread,
                                 "QUELMAR_SetExceptionCallBack, Exception thread not start") == nullptr)
            return ExportStatus::Refused();
        pGlobal->setExceptionReportCallBack(pfCallBack, pUser);
        return ExportStatus(0);
    });
}

} // extern "C"
