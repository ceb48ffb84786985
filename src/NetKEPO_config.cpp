// The device object's configuration and maintenance operations, each forwarded to the REST
// manager: network interface, time, device ID, serial ports, reboot, upgrade, PTZ, OSD, lamp.
#include "src/NetKEPO.h"

#include "common/bp/bp_log.h"

namespace ns_Marobi {

int32_t CNetKEPO::getNetworkConfig(NetworkConfigInfo *pstInfo)
{
    return m_manager.getNetworkConfig(pstInfo);
}

int32_t CNetKEPO::modifyNetworkConfig(const NetworkConfigInfo *pstInfo)
{
    return m_manager.modifyNetworkConfig(pstInfo);
}

int32_t CNetKEPO::getSystemTimeCfg(SystemTimeInfo *pstInfo)
{
    return m_manager.getSystemTimeCfg(pstInfo);
}

int32_t CNetKEPO::setSystemTimeCfg(const SystemTimeInfo *pstInfo)
{
    return m_manager.setSystemTimeCfg(pstInfo);
}

int32_t CNetKEPO::getDeviceID(DeviceIDInfo *pstInfo)
{
    return m_manager.getDeviceID(pstInfo);
}

int32_t CNetKEPO::setDeviceID(const DeviceIDInfo *pstInfo)
{
    return m_manager.setDeviceID(pstInfo);
}

int32_t CNetKEPO::getSerialPort(SerialPortsInfo *pstInfo)
{
    return m_manager.getSerialPort(pstInfo);
}

int32_t CNetKEPO::setSerialPort(const SerialPortsInfo *pstInfo)
{
    return m_manager.setSerialPort(pstInfo);
}

int32_t CNetKEPO::setSerialDataTrans(const SerialDataTransInfo *pstInfo)
{
    return m_manager.setSerialDataTrans(pstInfo);
}

int32_t CNetKEPO::reboot()
{
    return m_manager.reboot();
}

int32_t CNetKEPO::upgradeDevice(int32_t nType, std::string &strTaskId)
{
    const int32_t nRet = m_manager.upgradeDevice(nType, strTaskId);
    if (nRet != 0)
        WRITE_LOG(4, "Upgrade device fail, retcode : %d, IP : %s, userID : %p", nRet, getLoginInfo().strDevIp.c_str(),
                  static_cast<void *>(this));
    return nRet;
}

int32_t CNetKEPO::uploadDeviceFirmware(const std::string &strPath, const std::string &strTaskId)
{
    return m_manager.uploadDeviceFirmware(strPath, strTaskId);
}

int32_t CNetKEPO::upDateDevStatus(int32_t *piStatus)
{
    return m_manager.upDateDevStatus(piStatus);
}

int32_t CNetKEPO::ctrlZoomFocus(int32_t nCommand)
{
    return m_manager.ctrlZoomFocus(nCommand);
}

int32_t CNetKEPO::getOSDContentStyle(KepoOSDContentStyle *pstStyle)
{
    return m_manager.getOSDContentStyle(pstStyle);
}

int32_t CNetKEPO::setOSDContentStyle(const KepoOSDContentStyle *pstStyle)
{
    return m_manager.setOSDContentStyle(pstStyle);
}

int32_t CNetKEPO::getOSDContent(KepoOSDContent *pstContent)
{
    return m_manager.getOSDContent(pstContent);
}

int32_t CNetKEPO::setOSDContent(const KepoOSDContent *pstContent)
{
    return m_manager.setOSDContent(pstContent);
}

int32_t CNetKEPO::lampCtrl(const LampCtrlInfo *pstInfo)
{
    return m_manager.lampCtrl(pstInfo);
}

} // namespace ns_Marobi
