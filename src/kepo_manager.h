// CKepoManager: the REST side of one device, owning its six REST areas and forwarding each
// device request to the area that serves it.
#ifndef QUELMAR_SRC_KEPO_MANAGER_H
#define QUELMAR_SRC_KEPO_MANAGER_H

#include <vector>

#include "src/io_KEPO.h"
#include "src/kepo_area.h"
#include "src/media_KEPO.h"
#include "src/network_KEPO.h"
#include "src/park_KEPO.h"
#include "src/security_KEPO.h"
#include "src/system_KEPO.h"

namespace ns_Marobi {

class CKepoManager : public CKepoBase {
public:
    void setLoginInfo(const KepoLoginInfo &stLogin);
    void setAuthCache(KepoAuthCache *pCache);

    std::string getSecurityRealm() { return m_security.getRealm(); }
    std::string getSecurityDeviceIP() { return m_security.getDeviceIP(); }
    std::string getSecurityLocalIP() { return m_security.getLocalIP(); }

    // security
    int32_t loginDevice(KepoLoginInfo &stLogin, LoginLockInfo *pstLockInfo, uint32_t &dwSession)
    {
        return m_security.Login(stLogin, pstLockInfo, dwSession);
    }
    int32_t logoutDevice() { return m_security.Logout(); }
    int32_t keepAliveDevice(uint32_t &dwSession) { return m_security.KeepAlive(dwSession); }
    int32_t fetchRSAPublicKeyEx(KepoLoginInfo &stLogin, const KepoDigestValues &digest)
    {
        return m_security.getRSAPublicKeyEx(stLogin, digest);
    }
    int32_t fetchRSAPublicKey(KepoLoginInfo &stLogin, const KepoDigestValues &digest)
    {
        return m_security.getRSAPublicKey(stLogin, digest);
    }

    // system
    int32_t subscribeEvent(uint32_t dwListenerPort) { return m_system.Subscribe(dwListenerPort); }
    int32_t renewEvent() { return m_system.reNew(); }
    int32_t unsubscribeEvent() { return m_system.UnSubscribe(); }
    int32_t getDeviceBaseInfo(DeviceInfo *pstDeviceInfo) { return m_system.getDeviceInfo(pstDeviceInfo); }

    // system: configuration and maintenance
    int32_t getNetworkConfig(NetworkConfigInfo *pstInfo) { return m_system.getNetworkConfig(pstInfo); }
    int32_t modifyNetworkConfig(const NetworkConfigInfo *pstInfo) { return m_system.ModifyNetWorkConfig(pstInfo); }
    int32_t getSystemTimeCfg(SystemTimeInfo *pstInfo) { return m_system.getSystemTimeCfg(pstInfo); }
    int32_t setSystemTimeCfg(const SystemTimeInfo *pstInfo) { return m_system.setSystemTimeCfg(pstInfo); }
    int32_t getDeviceID(DeviceIDInfo *pstInfo) { return m_system.getDeviceIDInfo(pstInfo); }
    int32_t setDeviceID(const DeviceIDInfo *pstInfo) { return m_system.setDeviceIDInfo(pstInfo); }
    int32_t reboot() { return m_system.reboot(); }
    int32_t upgradeDevice(int32_t nType, std::string &strTaskId) { return m_system.upgradeDevice(nType, strTaskId); }
    // Copies of both texts travel on.
    int32_t uploadDeviceFirmware(std::string strPath, std::string strTaskId)
    {
        return m_system.uploadDevFirmware(strPath, strTaskId);
    }
    int32_t upDateDevStatus(int32_t *piStatus) { return m_system.uploadDevStatus(piStatus); }
    int32_t ctrlZoomFocus(int32_t nCommand) { return m_system.ctrlZoomFocus(nCommand); }
    int32_t getOSDContentStyle(KepoOSDContentStyle *pstStyle) { return m_system.getOSDContentStyle(pstStyle); }
    int32_t setOSDContentStyle(const KepoOSDContentStyle *pstStyle) { return m_system.setOSDContentStyle(pstStyle); }
    int32_t getOSDContent(KepoOSDContent *pstContent) { return m_system.getOSDContent(pstContent); }
    int32_t setOSDContent(const KepoOSDContent *pstContent) { return m_system.setOSDContent(pstContent); }
    int32_t lampCtrl(const LampCtrlInfo *pstInfo) { return m_system.lampCtrl(pstInfo); }

    // IO: serial ports and serial data
    int32_t getSerialPort(SerialPortsInfo *pstInfo) { return m_io.getSerialPort(pstInfo); }
    int32_t setSerialPort(const SerialPortsInfo *pstInfo) { return m_io.setSerialPort(pstInfo); }
    int32_t setSerialDataTrans(const SerialDataTransInfo *pstInfo) { return m_io.setSerialDataTrans(pstInfo); }

    // network
    int32_t updateChannelList() { return m_network.getChannel(); }
    CKepoNetwork &network() { return m_network; }

    // media; the talk channel is mapped by the device type first
    int32_t getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                             std::string &strPassword)
    {
        return m_media.getLiveStreamURL(stPreview, strUrl, strUserName, strPassword);
    }
    int32_t getAudioComUrl(int32_t nChannel, std::string &strUrl)
    {
        return m_media.GetAudioComUrl(mapTalkChannel(nChannel), strUrl);
    }
    // Devices of types 1 to 3 count their talk channels from 0.
    int32_t mapTalkChannel(int32_t nChannel)
    {
        const int32_t nType = getLoginInfo().nDeviceType;
        if (nType < 1 || nType > 3)
            return nChannel;
        return nChannel > 0 ? nChannel - 1 : 0;
    }

    // IO: serial transparent channel
    int32_t getSerialTrans(DeviceSerialTransInfo *pstInfo) { return m_io.getSerialTrans(pstInfo); }
    int32_t setSerialTrans(const DeviceSerialTransInfo *pstInfo) { return m_io.setSerialTrans(pstInfo); }

    // parking: gate, trigger, capture test, recognition, white list, LED, IO
    int32_t setOpenSDKProgram(int32_t nMode) { return m_park.setOPenSDKProgram(nMode); }
    int32_t trigger() { return m_park.triggerManualAlarm(); }
    int32_t plateCaptureTest(const PlateCaptureParam *pstParam) { return m_park.setPlateCapture(pstParam); }
    int32_t gateControl(uint32_t dwCommand) { return m_park.setGateContrl(dwCommand); }
    int32_t gateOpen() { return m_park.GateOpen(); }
    int32_t setInfoWhiteList(const InfoMatchRule *pstRule) { return m_park.setInfoWhiteList(pstRule); }
    int32_t getRecogArea(DetectAreaList &stList) { return m_park.GetRecogArea(stList); }
    int32_t setRecogArea(const AreaInfo *pstAreaInfo) { return m_park.SetRecogArea(pstAreaInfo); }
    int32_t getPlateIdentify(PlateIdentifyInfo &stInfo) { return m_park.GetPlateIdentify(stInfo); }
    int32_t setPlateIdentify(const PlateIdentifyInfo &stInfo) { return m_park.SetPlateIdentify(stInfo); }
    int32_t setLEDContentInfo(const LedListCfgs *pstCfgs) { return m_park.setLEDContentInfo(pstCfgs); }
    int32_t setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo) { return m_park.setLEDVoiceBroadcast(pstInfo); }
    int32_t getLEDAudioLevel(uint32_t *pdwLevel) { return m_park.GetLEDAudioLevel(pdwLevel); }
    int32_t setLEDAudioLevel(uint32_t dwLevel) { return m_park.SetLEDAudioLevel(dwLevel); }
    int32_t getIOOutPutCfg(int32_t nChannel, IOOutputInfo *pstInfo) { return m_park.getIOOutPutStatus(nChannel, pstInfo); }
    int32_t setIOOutPutCfg(int32_t nChannel, const IOOutputInfo *pstInfo)
    {
        return m_park.setIOOutPutStatus(nChannel, pstInfo);
    }
    int32_t getIOInPutCfg(int32_t nChannel, IOInputInfo *pstInfo) { return m_park.getIOInPutStatus(nChannel, pstInfo); }
    int32_t setIOInPutCfg(int32_t nChannel, const IOInputInfo *pstInfo) { return m_park.setIOInPutStatus(nChannel, pstInfo); }
    int32_t setIOOutPutAuto(const IOOutputAutoInfo *pstInfo) { return m_park.setIOOutPutAuto(pstInfo); }
    int32_t setIOOutPutLock(const IOOutputLockInfo *pstInfo) { return m_park.setIOOutPutLock(pstInfo); }
    int32_t getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo) { return m_park.getIOOutPutLock(nChannel, pstInfo); }
    int32_t getIOInPutValue(int32_t nChannel, uint32_t *pdwValue) { return m_park.getIOInPutValue(nChannel, pdwValue); }

    // parking: vehicle lists
    int32_t exportBlockAllowListFile(const void *lpIgnored, const char *pcFile)
    {
        return m_park.exportBlockAllowListFile(lpIgnored, pcFile);
    }
    int32_t importBlockAllowListFile(const void *lpIgnored, const char *pcFile)
    {
        return m_park.importBlockAllowListFile(lpIgnored, pcFile);
    }
    int32_t addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                   VehicleResultInfo *pstResults)
    {
        return m_park.addBlockAllowListBasic(dwListType, pstRecords, pstResults);
    }
    int32_t addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                  VehicleResultInfoEx *pstResults)
    {
        return m_park.addBlockAllowInfoList(dwListType, pstRecords, pstResults);
    }
    int32_t addBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                              VehicleResultInfo *pstResults)
    {
        return m_park.AddBlockAllowList(dwListType, pstRecords, pstResults);
    }
    int32_t modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord, VehicleResult *pstResult)
    {
        return m_park.modifyBlockAllowListBasic(dwListType, pstRecord, pstResult);
    }
    int32_t modifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord, VehicleResult *pstResult)
    {
        return m_park.ModifyBlockAllowList(dwListType, pstRecord, pstResult);
    }
    int32_t modifyBlockAllowListByPlate(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                        VehiclePlateResultInfo *pstResult)
    {
        return m_park.ModifyBlockAllowListByPlateNo(dwListType, pstRecord, pstResult);
    }
    int32_t deleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID)
    {
        return m_park.DeleteBlockAllowListEx(dwListType, dwVehicleID);
    }
    int32_t deleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo)
    {
        return m_park.DeleteBlockAllowListByPlateNo(dwListType, pszPlateNo);
    }
    int32_t batchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                   VehicleResultInfo *pstResults)
    {
        return m_park.BatchDelBlockAllowList(dwListType, pstIds, pstResults);
    }
    int32_t batchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                              VehiclePlateResultList *pstResults)
    {
        return m_park.BatchDelBlockAllowListByPlateList(dwListType, pstPlates, pstResults);
    }
    int32_t queryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord)
    {
        return m_park.QueryBlockAllowInfo(dwListType, dwVehicleID, pstRecord);
    }
    int32_t queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord)
    {
        return m_park.queryBlockAllowInfoByID(dwListType, dwVehicleID, pstRecord);
    }
    int32_t queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo, VehicleRecordEx *pstRecord)
    {
        return m_park.queryBlockAllowInfoByPlate(dwListType, pszPlateNo, pstRecord);
    }
    int32_t batchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                     BatchQueryResultInfo *pstResult)
    {
        return m_park.BatchQueryBlockAllowList(dwListType, pstRule, pstResult);
    }
    int32_t batchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                  BatchQueryResultInfo *pstResult)
    {
        return m_park.BatchQueryVehicleList(dwListType, pstRules, pstResult);
    }
    int32_t batchQueryVehicleInfoList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                      BatchQueryResultInfoEx *pstResult)
    {
        return m_park.BatchQueryVehicleListEx(dwListType, pstRules, pstResult);
    }
    int32_t emptyBlockAllowList(uint32_t dwListType)
    {
        return m_park.EmptyRecordsList(dwListType);
    }


    CKepoSystem &system() { return m_system; }
    // The six areas' record copies in member order, so a test can see that they agree.
    std::vector<KepoLoginInfo> areaLoginInfos()
    {
        return {m_park.getLoginInfo(), m_security.getLoginInfo(), m_network.getLoginInfo(),
                m_media.getLoginInfo(), m_io.getLoginInfo(), m_system.getLoginInfo()};
    }

private:
    // Members in this order: built park first, destroyed system first.
    CKepoPark m_park;
    CKepoSecurity m_security;
    CKepoNetwork m_network;
    CKepoMedia m_media;
    CKepoIo m_io;
    CKepoSystem m_system;
};

} // namespace ns_Marobi

#endif
