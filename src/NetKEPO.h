// The device object: CQUELMARice is the device interface, CNetKEPO its one implementation
// over the REST interface. The host's device handle is the object's address.
#ifndef QUELMAR_SRC_NETKEPO_H
#define QUELMAR_SRC_NETKEPO_H

#include <atomic>
#include <map>
#include <string>

#include "QUELMARSDK.h"
#include "base/lock.h"
#include "src/kepo_area.h"
#include "src/kepo_manager.h"
#include "src/parkApi_thread.h"

namespace ns_Marobi {

// What a find handle owns; nothing in the library creates one yet.
class CFindObject {
public:
    virtual ~CFindObject() = default;
};

class CQUELMARice : public CRefObject {
public:
    ~CQUELMARice() override = default;
    virtual int32_t setLoginInfo(const KepoLoginInfo &stLogin) = 0;
    virtual void setAuthCache(KepoAuthCache *pCache) = 0;
    virtual KepoLoginInfo getLoginInfo() = 0;
    virtual void reservedOp(void *p1, void *p2) = 0;
    virtual int32_t addFindHandle(void *lpHandle, CFindObject *pObject) = 0;
    virtual int32_t closeAllFindHandles() = 0;
    virtual void findClose(void *lpHandle) = 0;
    virtual CFindObject *getFindHandle(void *lpHandle) = 0;
    virtual int32_t fetchRSAPublicKey(KepoLoginInfo &stLogin) = 0;
    // event callbacks
    virtual int32_t setAlarmCBFunc_V30(AlarmMessCallBack_PF pfCallBack, void *pUser) = 0;
    virtual AlarmMessCallBack_PF getAlarmCallBack() = 0;
    virtual void *getAlarmUserData() = 0;
    virtual void setVehicleInfoCallBack(VehicleInfoCallBack_PF pfCallBack, void *pUser) = 0;
    virtual VehicleInfoCallBack_PF getVehicleInfoCallBack() = 0;
    virtual void *getVehicleInfoUserData() = 0;
    virtual void setGateAlarmCallBack(GateAlarmCallBack_PF pfCallBack, void *pUser) = 0;
    virtual GateAlarmCallBack_PF getGateAlarmCallBack() = 0;
    virtual void *getGateAlarmUserData() = 0;
    virtual void setIOInputAlarmCallBack(IOInAlarmMessCallBack_PF pfCallBack, void *pUser) = 0;
    virtual IOInAlarmMessCallBack_PF getIOInputAlarmCallBack() = 0;
    virtual void *getIOInputAlarmUserData() = 0;

    virtual int32_t loginDevice(const KepoLoginInfo &stLogin, int32_t nIgnored, LoginLockInfo *pstLockInfo) = 0;
    virtual int32_t logoutDevice() = 0;
    virtual int32_t keepAliveDevice(uint32_t &dwSession) = 0;
    virtual int32_t subscribeEvent(int32_t nIgnored) = 0;
    virtual int32_t unsubscribeEvent() = 0;
    virtual int32_t renewEvent() = 0;
    virtual int32_t subscribeAlarmInfo() = 0;
    virtual int32_t unsubscribeAlarmInfo() = 0;
    virtual int32_t resubscribeEvent() = 0;
    virtual void getKeepAliveUrl(std::string &strUrl) = 0;
    // channel list
    virtual int32_t updateChannelList() = 0;
    // media: the live-stream URL (with the stream's own credentials, if any) and the talk URL
    virtual int32_t getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                                     std::string &strPassword) = 0;
    virtual int32_t getAudioComUrl(int32_t nChannel, std::string &strUrl) = 0;

    virtual int32_t getDeviceBaseInfo(DeviceInfo *pstDeviceInfo) = 0;
    // configuration: network interface, time, device ID, serial ports and serial data
    virtual int32_t getNetworkConfig(NetworkConfigInfo *pstInfo) = 0;
    virtual int32_t modifyNetworkConfig(const NetworkConfigInfo *pstInfo) = 0;
    virtual int32_t getSystemTimeCfg(SystemTimeInfo *pstInfo) = 0;
    virtual int32_t setSystemTimeCfg(const SystemTimeInfo *pstInfo) = 0;
    virtual int32_t getDeviceID(DeviceIDInfo *pstInfo) = 0;
    virtual int32_t setDeviceID(const DeviceIDInfo *pstInfo) = 0;
    virtual int32_t getSerialPort(SerialPortsInfo *pstInfo) = 0;
    virtual int32_t setSerialPort(const SerialPortsInfo *pstInfo) = 0;
    virtual int32_t setSerialDataTrans(const SerialDataTransInfo *pstInfo) = 0;
    // IO: serial transparent channel
    virtual int32_t getSerialTrans(DeviceSerialTransInfo *pstInfo) = 0;
    virtual int32_t setSerialTrans(const DeviceSerialTransInfo *pstInfo) = 0;
    // parking: gate, trigger, capture test
    virtual int32_t setOpenSDKProgram(int32_t nMode) = 0;
    virtual int32_t trigger() = 0;
    virtual int32_t plateCaptureTest(const PlateCaptureParam *pstParam) = 0;
    virtual int32_t gateControl(uint32_t dwCommand) = 0;
    virtual int32_t setInfoWhiteList(const InfoMatchRule *pstRule) = 0;

    // parking: vehicle lists
    virtual int32_t exportBlockAllowListFile(const void *lpIgnored, const char *pcFile) = 0;
    virtual int32_t importBlockAllowListFile(const void *lpIgnored, const char *pcFile) = 0;
    virtual int32_t addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                           VehicleResultInfo *pstResults) = 0;
    virtual int32_t addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                          VehicleResultInfoEx *pstResults) = 0;
    virtual int32_t addBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                      VehicleResultInfo *pstResults) = 0;
    virtual int32_t modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord,
                                              VehicleResult *pstResult) = 0;
    virtual int32_t modifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                         VehicleResult *pstResult) = 0;
    virtual int32_t modifyBlockAllowListByPlate(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                                VehiclePlateResultInfo *pstResult) = 0;
    virtual int32_t deleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID) = 0;
    virtual int32_t deleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo) = 0;
    virtual int32_t batchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                           VehicleResultInfo *pstResults) = 0;
    virtual int32_t batchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                                      VehiclePlateResultList *pstResults) = 0;
    virtual int32_t queryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord) = 0;
    virtual int32_t queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord) = 0;
    virtual int32_t queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo,
                                               VehicleRecordEx *pstRecord) = 0;
    virtual int32_t batchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                             BatchQueryResultInfo *pstResult) = 0;
    virtual int32_t batchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                          BatchQueryResultInfo *pstResult) = 0;
    virtual int32_t batchQueryVehicleInfoList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                              BatchQueryResultInfoEx *pstResult) = 0;
    virtual int32_t emptyBlockAllowList(uint32_t dwListType) = 0;

    // parking: recognition area, plate identification
    virtual int32_t getRecogArea(DetectAreaList &stList) = 0;
    virtual int32_t setRecogArea(const AreaInfo *pstAreaInfo) = 0;
    virtual int32_t getPlateIdentify(PlateIdentifyInfo &stInfo) = 0;
    virtual int32_t setPlateIdentify(const PlateIdentifyInfo &stInfo) = 0;

    // maintenance: reboot, firmware upgrade, PTZ, OSD, lamp
    virtual int32_t reboot() = 0;
    virtual int32_t upgradeDevice(int32_t nType, std::string &strTaskId) = 0;
    virtual int32_t uploadDeviceFirmware(const std::string &strPath, const std::string &strTaskId) = 0;
    virtual int32_t upDateDevStatus(int32_t *piStatus) = 0;
    virtual int32_t ctrlZoomFocus(int32_t nCommand) = 0;
    virtual int32_t getOSDContentStyle(KepoOSDContentStyle *pstStyle) = 0;
    virtual int32_t setOSDContentStyle(const KepoOSDContentStyle *pstStyle) = 0;
    virtual int32_t getOSDContent(KepoOSDContent *pstContent) = 0;
    virtual int32_t setOSDContent(const KepoOSDContent *pstContent) = 0;
    virtual int32_t lampCtrl(const LampCtrlInfo *pstInfo) = 0;

    // parking: LED
    virtual int32_t setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo) = 0;
    virtual int32_t postParkApi(void *lpUserID, const ParkApiParam &stParam) = 0;
    virtual int32_t setLEDContentInfo(const LedListCfgs *pstCfgs) = 0;
    virtual int32_t getLEDAudioLevel(uint32_t *pdwLevel) = 0;
    virtual int32_t setLEDAudioLevel(uint32_t dwLevel) = 0;
    virtual int32_t gateOpen() = 0;
    // parking: IO
    virtual int32_t getIOOutPutCfg(int32_t nChannel, IOOutputInfo *pstInfo) = 0;
    virtual int32_t setIOOutPutCfg(int32_t nChannel, const IOOutputInfo *pstInfo) = 0;
    virtual int32_t getIOInPutCfg(int32_t nChannel, IOInputInfo *pstInfo) = 0;
    virtual int32_t setIOInPutCfg(int32_t nChannel, const IOInputInfo *pstInfo) = 0;
    virtual int32_t setIOOutPutAuto(const IOOutputAutoInfo *pstInfo) = 0;
    virtual int32_t setIOOutPutLock(const IOOutputLockInfo *pstInfo) = 0;
    virtual int32_t getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo) = 0;
    virtual int32_t getIOInPutValue(int32_t nChannel, uint32_t *pdwValue) = 0;

    virtual int32_t getKeepAliveFailCount() = 0;
    virtual void setKeepAliveFailCount(int32_t nCount) = 0;
    virtual int32_t getKeepAliveCount() = 0;
    virtual void setKeepAliveCount(int32_t nCount) = 0;
    virtual int32_t getReservedValue1() = 0;
    virtual void setReservedValue1(int32_t nValue) = 0;
    virtual int32_t getReservedValue2() = 0;
    virtual void getSession(int32_t &nSession) = 0;
    virtual void setSession(uint32_t dwSession) = 0;
    virtual int32_t getResubscribeState() = 0;
};

class CNetKEPO : public CQUELMARice {
public:
    CNetKEPO() = default;
    ~CNetKEPO() override;

    int32_t setLoginInfo(const KepoLoginInfo &stLogin) override;
    void setAuthCache(KepoAuthCache *pCache) override;
    KepoLoginInfo getLoginInfo() override;
    void reservedOp(void *p1, void *p2) override;
    int32_t addFindHandle(void *lpHandle, CFindObject *pObject) override;
    int32_t closeAllFindHandles() override;
    void findClose(void *lpHandle) override;
    CFindObject *getFindHandle(void *lpHandle) override;
    int32_t fetchRSAPublicKey(KepoLoginInfo &stLogin) override;
    // event callbacks
    // 0 once the callback is stored; else the code of the step that stopped it (101 for a
    // thread that could not be had, or the subscription's failure), the old pair kept.
    int32_t setAlarmCBFunc_V30(AlarmMessCallBack_PF pfCallBack, void *pUser) override;
    AlarmMessCallBack_PF getAlarmCallBack() override { return m_alarmCB.callBack(); }
    void *getAlarmUserData() override { return m_alarmCB.userData(); }
    void setVehicleInfoCallBack(VehicleInfoCallBack_PF pfCallBack, void *pUser) override
    {
        m_vehicleCB.set(pfCallBack, pUser);
    }
    VehicleInfoCallBack_PF getVehicleInfoCallBack() override { return m_vehicleCB.callBack(); }
    void *getVehicleInfoUserData() override { return m_vehicleCB.userData(); }
    void setGateAlarmCallBack(GateAlarmCallBack_PF pfCallBack, void *pUser) override { m_gateCB.set(pfCallBack, pUser); }
    GateAlarmCallBack_PF getGateAlarmCallBack() override { return m_gateCB.callBack(); }
    void *getGateAlarmUserData() override { return m_gateCB.userData(); }
    void setIOInputAlarmCallBack(IOInAlarmMessCallBack_PF pfCallBack, void *pUser) override
    {
        m_ioInputCB.set(pfCallBack, pUser);
    }
    IOInAlarmMessCallBack_PF getIOInputAlarmCallBack() override { return m_ioInputCB.callBack(); }
    void *getIOInputAlarmUserData() override { return m_ioInputCB.userData(); }
    // The IO-input pair, with the library's filter as the general alarm callback: the steps
    // of setAlarmCBFunc_V30, and both pairs stored only when they went through, so that a
    // failure leaves the host's previous pairs as they were.
    int32_t setIOInputAlarmCBFunc(IOInAlarmMessCallBack_PF pfCallBack, void *pUser);
    // A callback with the user data stored with it, read in one go for the report.
    AlarmMessCallBack_PF getAlarmCallBackPair(void *&pUser) { return m_alarmCB.get(pUser); }
    VehicleInfoCallBack_PF getVehicleInfoCallBackPair(void *&pUser) { return m_vehicleCB.get(pUser); }
    GateAlarmCallBack_PF getGateAlarmCallBackPair(void *&pUser) { return m_gateCB.get(pUser); }
    IOInAlarmMessCallBack_PF getIOInputAlarmCallBackPair(void *&pUser) { return m_ioInputCB.get(pUser); }

    int32_t loginDevice(const KepoLoginInfo &stLogin, int32_t nIgnored, LoginLockInfo *pstLockInfo) override;
    int32_t logoutDevice() override;
    int32_t keepAliveDevice(uint32_t &dwSession) override;
    int32_t subscribeEvent(int32_t nIgnored) override;
    int32_t unsubscribeEvent() override;
    int32_t renewEvent() override;
    int32_t subscribeAlarmInfo() override;
    int32_t unsubscribeAlarmInfo() override;
    int32_t resubscribeEvent() override;
    void getKeepAliveUrl(std::string &strUrl) override;
    // channel list
    int32_t updateChannelList() override;
    // media
    int32_t getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                             std::string &strPassword) override;
    int32_t getAudioComUrl(int32_t nChannel, std::string &strUrl) override;

    int32_t getDeviceBaseInfo(DeviceInfo *pstDeviceInfo) override;
    // configuration: network interface, time, device ID, serial ports and serial data
    int32_t getNetworkConfig(NetworkConfigInfo *pstInfo) override;
    int32_t modifyNetworkConfig(const NetworkConfigInfo *pstInfo) override;
    int32_t getSystemTimeCfg(SystemTimeInfo *pstInfo) override;
    int32_t setSystemTimeCfg(const SystemTimeInfo *pstInfo) override;
    int32_t getDeviceID(DeviceIDInfo *pstInfo) override;
    int32_t setDeviceID(const DeviceIDInfo *pstInfo) override;
    int32_t getSerialPort(SerialPortsInfo *pstInfo) override;
    int32_t setSerialPort(const SerialPortsInfo *pstInfo) override;
    int32_t setSerialDataTrans(const SerialDataTransInfo *pstInfo) override;
    // IO: serial transparent channel
    int32_t getSerialTrans(DeviceSerialTransInfo *pstInfo) override;
    int32_t setSerialTrans(const DeviceSerialTransInfo *pstInfo) override;
    // parking: gate, trigger, capture test
    int32_t setOpenSDKProgram(int32_t nMode) override;
    int32_t trigger() override;
    int32_t plateCaptureTest(const PlateCaptureParam *pstParam) override;
    int32_t gateControl(uint32_t dwCommand) override;
    int32_t setInfoWhiteList(const InfoMatchRule *pstRule) override;

    // parking: vehicle lists
    int32_t exportBlockAllowListFile(const void *lpIgnored, const char *pcFile) override;
    int32_t importBlockAllowListFile(const void *lpIgnored, const char *pcFile) override;
    int32_t addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                   VehicleResultInfo *pstResults) override;
    int32_t addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                  VehicleResultInfoEx *pstResults) override;
    int32_t addBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                              VehicleResultInfo *pstResults) override;
    int32_t modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord,
                                      VehicleResult *pstResult) override;
    int32_t modifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                 VehicleResult *pstResult) override;
    int32_t modifyBlockAllowListByPlate(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                        VehiclePlateResultInfo *pstResult) override;
    int32_t deleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID) override;
    int32_t deleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo) override;
    int32_t batchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                   VehicleResultInfo *pstResults) override;
    int32_t batchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                              VehiclePlateResultList *pstResults) override;
    int32_t queryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord) override;
    int32_t queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord) override;
    int32_t queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo,
                                       VehicleRecordEx *pstRecord) override;
    int32_t batchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                     BatchQueryResultInfo *pstResult) override;
    int32_t batchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                  BatchQueryResultInfo *pstResult) override;
    int32_t batchQueryVehicleInfoList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                      BatchQueryResultInfoEx *pstResult) override;
    int32_t emptyBlockAllowList(uint32_t dwListType) override;

    // parking: recognition area, plate identification
    int32_t getRecogArea(DetectAreaList &stList) override;
    int32_t setRecogArea(const AreaInfo *pstAreaInfo) override;
    int32_t getPlateIdentify(PlateIdentifyInfo &stInfo) override;
    int32_t setPlateIdentify(const PlateIdentifyInfo &stInfo) override;

    // maintenance: reboot, firmware upgrade, PTZ, OSD, lamp
    int32_t reboot() override;
    // A failure is logged with the device's address.
    int32_t upgradeDevice(int32_t nType, std::string &strTaskId) override;
    int32_t uploadDeviceFirmware(const std::string &strPath, const std::string &strTaskId) override;
    int32_t upDateDevStatus(int32_t *piStatus) override;
    int32_t ctrlZoomFocus(int32_t nCommand) override;
    int32_t getOSDContentStyle(KepoOSDContentStyle *pstStyle) override;
    int32_t setOSDContentStyle(const KepoOSDContentStyle *pstStyle) override;
    int32_t getOSDContent(KepoOSDContent *pstContent) override;
    int32_t setOSDContent(const KepoOSDContent *pstContent) override;
    int32_t lampCtrl(const LampCtrlInfo *pstInfo) override;

    // parking: LED
    int32_t setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo) override;
    int32_t postParkApi(void *lpUserID, const ParkApiParam &stParam) override;
    int32_t setLEDContentInfo(const LedListCfgs *pstCfgs) override;
    int32_t getLEDAudioLevel(uint32_t *pdwLevel) override;
    int32_t setLEDAudioLevel(uint32_t dwLevel) override;
    int32_t gateOpen() override;
    // parking: IO
    int32_t getIOOutPutCfg(int32_t nChannel, IOOutputInfo *pstInfo) override;
    int32_t setIOOutPutCfg(int32_t nChannel, const IOOutputInfo *pstInfo) override;
    int32_t getIOInPutCfg(int32_t nChannel, IOInputInfo *pstInfo) override;
    int32_t setIOInPutCfg(int32_t nChannel, const IOInputInfo *pstInfo) override;
    int32_t setIOOutPutAuto(const IOOutputAutoInfo *pstInfo) override;
    int32_t setIOOutPutLock(const IOOutputLockInfo *pstInfo) override;
    int32_t getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo) override;
    int32_t getIOInPutValue(int32_t nChannel, uint32_t *pdwValue) override;

    int32_t getKeepAliveFailCount() override { return m_nKeepAliveFail; }
    void setKeepAliveFailCount(int32_t nCount) override { m_nKeepAliveFail = nCount; }
    int32_t getKeepAliveCount() override { return m_nKeepAliveCount; }
    void setKeepAliveCount(int32_t nCount) override { m_nKeepAliveCount = nCount; }
    int32_t getReservedValue1() override { return m_nReserved1; }
    void setReservedValue1(int32_t nValue) override { m_nReserved1 = nValue; }
    int32_t getReservedValue2() override { return m_nReserved2; }
    void getSession(int32_t &nSession) override { nSession = static_cast<int32_t>(m_dwSession.load()); }
    void setSession(uint32_t dwSession) override { m_dwSession.store(dwSession); }
    int32_t getResubscribeState() override { return m_nResubscribeState; }

    // Whether the subscribed mark is set.
    bool isSubscribed() const { return m_nSubscribed.load() == 1; }
    CKepoManager &manager() { return m_manager; }
    // The own record as it stands; unlike getLoginInfo it does not refresh it first.
    KepoLoginInfo ownLoginInfo()
    {
        CReadGuard guard(m_rwOwnLogin);
        return m_stOwnLogin;
    }

private:
    // What a general alarm callback needs before it is stored: the threads, and the device's
    // subscription renewed (only cancelled without a callback). 0, or the code that stopped it.
    int32_t prepareAlarmCallBack(bool bWithCallBack);

    // event callbacks and their user data
    // A callback and its user data change together under one lock.
    template <class PF>
    class CCallBackPair {
    public:
        void set(PF pf, void *pUser)
        {
            CWriteGuard guard(m_lock);
            m_pf = pf;
            m_pUser = pUser;
        }
        PF get(void *&pUser)
        {
            CReadGuard guard(m_lock);
            pUser = m_pUser;
            return m_pf;
        }
        PF callBack()
        {
            CReadGuard guard(m_lock);
            return m_pf;
        }
        void *userData()
        {
            CReadGuard guard(m_lock);
            return m_pUser;
        }
    private:
        CRWLock m_lock;
        PF m_pf = nullptr;
        void *m_pUser = nullptr;
    };
    CCallBackPair<AlarmMessCallBack_PF> m_alarmCB;
    CCallBackPair<VehicleInfoCallBack_PF> m_vehicleCB;
    CCallBackPair<GateAlarmCallBack_PF> m_gateCB;
    CCallBackPair<IOInAlarmMessCallBack_PF> m_ioInputCB;

    std::atomic<int32_t> m_nSubscribed{0};
    int32_t m_nResubscribeState = 0;
    CRWLock m_rwFindHandle;
    std::map<void *, CFindObject *> m_mapFindHandle;
    std::atomic<uint32_t> m_dwSession{0};
    int32_t m_nKeepAliveFail = 0;
    int32_t m_nKeepAliveCount = 0;
    int32_t m_nReserved1 = 0;
    int32_t m_nReserved2 = 0;
    CKepoManager m_manager;
    CParkApiThread *m_pParkApiThread = nullptr;
    CRWLock m_rwOwnLogin;
    KepoLoginInfo m_stOwnLogin;
    KepoAuthCache m_stAuthCache;
};

// The device factory: a CNetKEPO for type 1, null otherwise.
CNetKEPO *createDevice(int32_t nDeviceType, int32_t nIgnored);
// Runs one queued LED request on the park API thread.
void ParkApiCallBackEx_PF(void *lpUserID, const ParkApiParam &stParam);

} // namespace ns_Marobi

#endif
