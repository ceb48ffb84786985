// Configuration and maintenance exports: clock and device ID, network interface, OSD, lamp,
// PTZ, reboot, firmware upgrade with upload and status, serial ports and serial data.
#include "QUELMARSDK.h"

#include <cstring>
#include <string>

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/NetKEPO.h"

using namespace ns_Marobi;

namespace {

// The OSD steps that report with their own lines.
constexpr FailFormat GET_STYLE_FAIL = "getOSDContentStyle fail, retcode : %d, userID : %p";
constexpr FailFormat GET_CONTENT_FAIL = "getOSDContent fail, retcode : %d, userID : %p";
constexpr FailFormat SET_CONTENT_FAIL = "setOSDContent fail, retcode : %d, userID : %p";
constexpr FailFormat SET_STYLE_FAIL = "setOSDContentStyle fail, retcode : %d, userID : %p";
constexpr LogFormat<'p'> SERIAL_DATA_NULL = "QUELMAR_SetSerialDataTrans. Invalid param, Data : %p";

// A text of the short network record to or from a list entry: at most its last byte is
// the terminator, so a host text that fills its field is cut, never read past.
template <size_t N, size_t M>
void CopyNetworkText(char (&szTo)[N], const char (&szFrom)[M])
{
    static_assert(N == M, "the short record's texts are the list entry's size");
    const size_t nLen = strnlen(szFrom, N - 1);
    memcpy(szTo, szFrom, nLen);
    szTo[nLen] = '\0';
}

// The device's OSD in its two steps, content first: the style follows only a kept content.
ExportStatus SendOSD(CNetKEPO &dev, const KepoOSDContentStyle &stStyle, const KepoOSDContent &stContent)
{
    const int32_t nRet = dev.setOSDContent(&stContent);
    if (nRet != 0)
        return ExportStatus(nRet, SET_CONTENT_FAIL);
    return ExportStatus(dev.setOSDContentStyle(&stStyle), SET_STYLE_FAIL);
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSystemTimeCfg(void *lpUserID, SystemTimeInfo *pstSystemTimeInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetSystemTimeCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_GetSystemTimeCfg. Invalid param, pstSystemTimeInfo : %p"}, nullptr,
        "QUELMAR_GetSystemTimeCfg. Not find the device userID : %p",
        "QUELMAR_GetSystemTimeCfg fail, retcode : %d, userID : %p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstSystemTimeInfo},
                           [&](CNetKEPO &dev) { return dev.getSystemTimeCfg(pstSystemTimeInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSystemTimeCfg(void *lpUserID, SystemTimeInfo *pstSystemTimeInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetSystemTimeCfg. Invalid param, lpUserID : %p",
        {"QUELMAR_SetSystemTimeCfg. Invalid param, pstSystemTimeInfo : %p"}, nullptr,
        "QUELMAR_SetSystemTimeCfg. Not find the device userID : %p",
        "Set system time cfg fail, retcode : %d, userID : %p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstSystemTimeInfo},
                           [&](CNetKEPO &dev) { return dev.setSystemTimeCfg(pstSystemTimeInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDeviceID(void *lpUserID, char *CameraID)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetDeviceID. Invalid param, lpUserID : %p", {"QUELMAR_GetDeviceID. Invalid param, CameraID : %p"},
        "GetDeviceID start lpUserID:%p", "QUELMAR_GetDeviceID. Not find the device userID : %p",
        "GetDeviceID fail, retcode : %d, userID : %p", "GetDeviceID end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {CameraID}, [&](CNetKEPO &dev) {
        DeviceIDInfo stInfo{};
        const int32_t nRet = dev.getDeviceID(&stInfo);
        if (nRet == 0)   // the request reads at most QUELMAR_CAMERA_ID_LEN - 1 characters
            memcpy(CameraID, stInfo.DeviceID, strlen(stInfo.DeviceID) + 1);
        return nRet;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDeviceID(void *lpUserID, const char *pszDeviceID)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetDeviceID. Invalid param, lpUserID : %p", {"QUELMAR_SetDeviceID. Invalid param, pszDeviceID : %p"},
        "SetDeviceID start lpUserID:%p", "QUELMAR_SetDeviceID. Not find the device userID : %p",
        "QUELMAR_SetDeviceID fail, retcode : %d, userID : %p", "SetDeviceID end lpUserID:%p"};
    DeviceIDInfo stInfo;
    return RunDeviceExport(
        lpUserID, TEXTS, {pszDeviceID},
        [&] {
            // A text that does not fit the field is refused (and logged) rather than cut.
            const int32_t nRet = FillDeviceIDInfo(pszDeviceID, stInfo);
            return nRet == 0 ? ExportStatus(0) : ExportStatus::Logged(nRet);
        },
        [&](CNetKEPO &dev) { return dev.setDeviceID(&stInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetNetworkConfig(void *lpUserID, NetworkConfigInfo *pstNetworkConfigInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetNetworkConfig. Invalid param, lpUserID : %p",
        {"QUELMAR_GetNetworkConfig. Invalid param, pstNetworkConfigInfo : %p"}, "GetNetworkConfig start lpUserID:%p",
        "QUELMAR_GetNetworkConfig. Not find the device userID : %p", nullptr, "GetNetworkConfig end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstNetworkConfigInfo}, [&](CNetKEPO &dev) {
        const int32_t nRet = dev.getNetworkConfig(pstNetworkConfigInfo);
        if (nRet == 0)
            return ExportStatus(0);
        WRITE_LOG(4, "GetNetworkConfig fail, retcode : %d", nRet);
        return ExportStatus::Logged(nRet);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyNetworkConfig(void *lpUserID,
                                                            NetworkConfigInfo *pstNetworkConfigInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_ModifyNetworkConfig. Invalid param, lpUserID : %p",
        {"QUELMAR_ModifyNetworkConfig. Invalid param, pstNetworkConfigInfo : %p"},
        "ModifyNetworkConfig start lpUserID:%p", "QUELMAR_ModifyNetworkConfig. Not find the device userID : %p",
        nullptr, "ModifyNetworkConfig end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstNetworkConfigInfo}, [&](CNetKEPO &dev) {
        const int32_t nRet = dev.modifyNetworkConfig(pstNetworkConfigInfo);
        if (nRet == 0)
            return ExportStatus(0);
        WRITE_LOG(4, "ModifyNetworkConfig fail, retcode : %d", nRet);
        return ExportStatus::Logged(nRet);
    });
}

// The short form goes through the full-record exports, which check the handle and store
// their codes; a failure of theirs is only passed on.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetNetworkCfgInfo(void *lpUserID, NetworkInfo *pstNetworkInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_GetNetworkCfgInfo. Invalid param, pstNetworkInfo : %p"}};
    return RunExport(TEXTS, {pstNetworkInfo}, [&] {
        WRITE_LOG(2, "GetNetworkCfgInfo start lpUserID:%p", lpUserID);
        NetworkConfigInfo stConfig{};
        const int32_t nRet = QUELMAR_GetNetworkConfig(lpUserID, &stConfig);
        if (nRet == 1) {
            const NetworkIPv4Address &addr = stConfig.IPv4.AddressList[0];
            CopyNetworkText(pstNetworkInfo->IPAddress, addr.Address);
            CopyNetworkText(pstNetworkInfo->Gateway, addr.Gateway);
            CopyNetworkText(pstNetworkInfo->Netmask, addr.Netmask);
        }
        WRITE_LOG(2, "GetNetworkCfgInfo end lpUserID:%p", lpUserID);
        return nRet == 1 ? ExportStatus(0) : ExportStatus::Refused();
    });
}

// Read, change entry 0, write back: everything else goes back as the device reported it.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetNetworkCfgInfo(void *lpUserID, NetworkInfo *pstNetworkInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_SetNetworkCfgInfo. Invalid param, pstNetworkInfo : %p"}};
    return RunExport(TEXTS, {pstNetworkInfo}, [&] {
        WRITE_LOG(2, "SetNetworkCfgInfo start lpUserID:%p", lpUserID);
        NetworkConfigInfo stConfig{};
        int32_t nRet = QUELMAR_GetNetworkConfig(lpUserID, &stConfig);
        if (nRet == 1) {
            NetworkIPv4Address &addr = stConfig.IPv4.AddressList[0];
            CopyNetworkText(addr.Address, pstNetworkInfo->IPAddress);
            CopyNetworkText(addr.Gateway, pstNetworkInfo->Gateway);
            CopyNetworkText(addr.Netmask, pstNetworkInfo->Netmask);
            nRet = QUELMAR_ModifyNetworkConfig(lpUserID, &stConfig);
        }
        WRITE_LOG(2, "SetNetworkCfgInfo end lpUserID:%p", lpUserID);
        return nRet == 1 ? ExportStatus(0) : ExportStatus::Refused();
    });
}

// The host's style is filled before the content is read, so it stays filled when the
// content read fails.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDevOSDInfo(void *lpUserID, OSDContentStyle *pstOSDContentStyle,
                                                      OSDContent *pstOSDContent)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_GetDevOSDInfo Invalid param, lpUserID : %p",
        {"QUELMAR_GetDevOSDInfo Invalid param, pstOSDContentStyle : %p",
         "QUELMAR_GetDevOSDInfo Invalid param, pstOSDContent : %p"},
        nullptr, "QUELMAR_GetDevOSDInfo Not find the device userID : %p", GET_CONTENT_FAIL};
    return RunDeviceExport(lpUserID, TEXTS, {pstOSDContentStyle, pstOSDContent}, [&](CNetKEPO &dev) {
        KepoOSDContentStyle stStyle{};
        KepoOSDContent stContent{};
        int32_t nRet = dev.getOSDContentStyle(&stStyle);
        if (nRet != 0)
            return ExportStatus(nRet, GET_STYLE_FAIL);
        HostOSDStyle(stStyle, *pstOSDContentStyle);
        nRet = dev.getOSDContent(&stContent);
        if (nRet != 0)
            return ExportStatus(nRet);
        return ExportStatus(HostOSDContent(stStyle, stContent, *pstOSDContent));
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDevOSDInfo(void *lpUserID, OSDContentStyle *pstOSDContentStyle,
                                                      OSDContent *pstOSDContent)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_SetDevOSDInfo Invalid param, lpUserID : %p",
        {"QUELMAR_SetDevOSDInfo Invalid param, pstOSDContentStyle : %p",
         "QUELMAR_SetDevOSDInfo Invalid param, pstOSDContent : %p"},
        nullptr, "QUELMAR_SetDevOSDInfo Not find the device userID : %p", SET_CONTENT_FAIL};
    return RunDeviceExport(lpUserID, TEXTS, {pstOSDContentStyle, pstOSDContent}, [&](CNetKEPO &dev) {
        KepoOSDContentStyle stStyle;
        KepoOSDContent stContent;
        BuildDeviceOSD(*pstOSDContentStyle, *pstOSDContent, stStyle, stContent);
        return SendOSD(dev, stStyle, stContent);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ClearDevOSDInfo(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_ClearDevOSDInfo Invalid param, lpUserID : %p", {}, "QUELMAR_ClearDevOSDInfo start lpUserID:%p",
        "QUELMAR_ClearDevOSDInfo Not find the device userID : %p", SET_CONTENT_FAIL,
        "QUELMAR_ClearDevOSDInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [](CNetKEPO &dev) {
        KepoOSDContentStyle stStyle;
        KepoOSDContent stContent;
        BuildClearedOSD(stStyle, stContent);
        return SendOSD(dev, stStyle, stContent);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_LampCtrl(void *lpUserID, LampCtrlInfo *pstLampCtrlInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_LampCtrl. Invalid param, lpUserID : %p", {"QUELMAR_LampCtrl. Invalid param, pstLampCtrlInfo : %p"},
        "LampCtrl start lpUserID:%p", "QUELMAR_LampCtrl. Not find the device userID : %p",
        "LampCtrl fail, retcode : %d, userID : %p", "LampCtrl end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstLampCtrlInfo},
                           [&](CNetKEPO &dev) { return dev.lampCtrl(pstLampCtrlInfo); });
}

// Every command value is sent; its start and failure lines carry the command too.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CtrlZoomFocus(void *lpUserID, uint32_t dwPTZCommand)
{
    static constexpr ExportTexts<> TEXTS = {"QUELMAR_CtrlZoomFocus Invalid param, lpUserID : %p", {}, nullptr,
                                            "QUELMAR_CtrlZoomFocus Not find the device userID : %p", nullptr,
                                            "CtrlZoomFocus end lpUserID:%p"};
    const int32_t nCommand = static_cast<int32_t>(dwPTZCommand);
    return frame::RunDevice(
        lpUserID, TEXTS, nullptr,
        [&] {
            WRITE_LOG(2, "CtrlZoomFocus start lpUserID:%p dwPTZCommand:%d", lpUserID, nCommand);
            return ExportStatus(0);
        },
        [&](CNetKEPO &dev) {
            const int32_t nRet = dev.ctrlZoomFocus(nCommand);
            if (nRet == 0)
                return ExportStatus(0);
            WRITE_LOG(4, "ctrlZoomFocus Fail, retcode : %d, userID : %p, commond : %d", nRet, lpUserID, nCommand);
            return ExportStatus::Logged(nRet);
        });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Reboot(void *lpUserID)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_Reboot Invalid param, lpUserID : %p", {}, "QUELMAR_Reboot start lpUserID:%p",
        "QUELMAR_Reboot Not find the device userID : %p", "Reboot fail, retcode : %d, userID : %p",
        "QUELMAR_Reboot end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [](CNetKEPO &dev) { return dev.reboot(); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UpgradeDevice(void *lpUserID, uint32_t dwUpgradeType, char *pszTaskNo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_UpgradeDevice Invalid param, lpUserID : %p", {"QUELMAR_UpgradeDevice Invalid param, pszTaskNo : %p"},
        "UpgradeDevice start lpUserID:%p", "QUELMAR_UpgradeDevice Not find the device userID : %p",
        "UpgradeDevice Fail, retcode : %d, userID : %p", "UpgradeDevice end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pszTaskNo}, [&](CNetKEPO &dev) {
        std::string strTaskId;
        const int32_t nRet = dev.upgradeDevice(static_cast<int32_t>(dwUpgradeType), strTaskId);
        if (nRet == 0)
            CopyTaskId(strTaskId, pszTaskNo);   // bounded by QUELMAR_TASK_ID_LEN
        return nRet;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UploadDeviceFirmware(void *lpUserID, const char *pszPath,
                                                             const char *pszTaskNo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_UploadDeviceFirmware Invalid param, lpUserID : %p",
        {"QUELMAR_UploadDeviceFirmware Invalid param, pszPath : %p",
         "QUELMAR_UploadDeviceFirmware Invalid param, pszTaskNo : %p"},
        "UploadDeviceFirmware start lpUserID:%p", "QUELMAR_UploadDeviceFirmware Not find the device userID : %p",
        "uploadDevFirmware Fail, retcode : %d, userID : %p", "UploadDeviceFirmware end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pszPath, pszTaskNo},
                           [&](CNetKEPO &dev) { return dev.uploadDeviceFirmware(pszPath, pszTaskNo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UpDateDevStatus(void *lpUserID, int32_t *piUploadDevStatus)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_UpDateDevStatus Invalid param, lpUserID : %p",
        {"QUELMAR_UpDateDevStatus Invalid param, piUploadDevStatus : %p"}, "UpDateDevStatus start lpUserID:%p",
        "QUELMAR_UpDateDevStatus Not find the device userID : %p", "upDateDevStatus Fail, retcode : %d, userID : %p",
        "UpDateDevStatus end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {piUploadDevStatus},
                           [&](CNetKEPO &dev) { return dev.upDateDevStatus(piUploadDevStatus); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialPort(void *lpUserID, SerialPortsInfo *pstSerialPortsInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_GetSerialPort. Invalid param, lpUserID : %p",
        {"QUELMAR_GetSerialPort. Invalid param, pstSerialPortsInfo : %p"}, "GetSerialPort start lpUserID:%p",
        "QUELMAR_GetSerialPort. Not find the device userID : %p", "GetSerialPort fail, retcode : %d, userID : %p",
        "GetSerialPort end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstSerialPortsInfo},
                           [&](CNetKEPO &dev) { return dev.getSerialPort(pstSerialPortsInfo); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialPort(void *lpUserID, SerialPortsInfo *pstSerialPortsInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetSerialPort. Invalid param, lpUserID : %p",
        {"QUELMAR_SetSerialPort. Invalid param, pstSerialPortsInfo : %p"}, "SetSerialPort start lpUserID:%p",
        "QUELMAR_SetSerialPort. Not find the device userID : %p", "SetSerialPort fail, retcode : %d, userID : %p",
        "SetSerialPort end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstSerialPortsInfo},
                           [&](CNetKEPO &dev) { return dev.setSerialPort(pstSerialPortsInfo); });
}

// The per-entry forms read the whole list through QUELMAR_GetSerialPort, which checks the
// handle and stores its codes; a ChannelID the device does not list is told by 0 alone.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialPortCfgInfo(void *lpUserID, int32_t nChannelID,
                                                             SerialPortCfgInfo *pstSerialPortCfgInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {
        {"QUELMAR_GetSerialPortCfgInfo. Invalid param, pstSerialPortCfgInfo : %p"}};
    return RunExport(TEXTS, {pstSerialPortCfgInfo}, [&] {
        SerialPortsInfo stPorts{};
        if (QUELMAR_GetSerialPort(lpUserID, &stPorts) != 1)
            return ExportStatus::Refused();
        const SerialPortCfgInfo *pstPort = CKepoIo::findSerialPort(stPorts, nChannelID);
        if (pstPort == nullptr)
            return ExportStatus::Refused();
        *pstSerialPortCfgInfo = *pstPort;
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialPortCfgInfo(void *lpUserID, SerialPortCfgInfo *pstSerialPortCfgInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {
        {"QUELMAR_SetSerialPortCfgInfo. Invalid param, pstSerialPortCfgInfo : %p"}};
    return RunExport(TEXTS, {pstSerialPortCfgInfo}, [&] {
        SerialPortsInfo stPorts{};
        if (QUELMAR_GetSerialPort(lpUserID, &stPorts) != 1)
            return ExportStatus::Refused();
        SerialPortCfgInfo *pstPort = CKepoIo::findSerialPort(stPorts, pstSerialPortCfgInfo->ChannelID);
        if (pstPort == nullptr)
            return ExportStatus::Refused();
        *pstPort = *pstSerialPortCfgInfo;
        return QUELMAR_SetSerialPort(lpUserID, &stPorts) == 1 ? ExportStatus(0) : ExportStatus::Refused();
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialDataTrans(void *lpUserID,
                                                           SerialDataTransInfo *pstSerialDataTransInfo)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_SetSerialDataTrans. Invalid param, lpUserID : %p",
        {"QUELMAR_SetSerialDataTrans. Invalid param, pstSerialDataTransInfo : %p"}, nullptr,
        "QUELMAR_SetSerialDataTrans. Not find the device userID : %p",
        "QUELMAR_SetSerialDataTrans fail, retcode : %d, userID : %p"};
    return RunDeviceExport(
        lpUserID, TEXTS, {pstSerialDataTransInfo},
        [&] {
            // The text is a required argument too: nothing is sent without it.
            if (frame::Present(pstSerialDataTransInfo->Data, SERIAL_DATA_NULL))
                return ExportStatus(0);
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        },
        [&](CNetKEPO &dev) { return dev.setSerialDataTrans(pstSerialDataTransInfo); });
}

} // extern "C"
