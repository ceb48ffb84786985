// The parking area: gate, trigger, lists, recognition, LED and IO requests.
#ifndef QUELMAR_SRC_PARK_KEPO_H
#define QUELMAR_SRC_PARK_KEPO_H

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

// One detect area as the device reports it.
struct DetectArea {
    uint32_t AreaType;
    int32_t Enable;
    uint32_t DetectMode;
    uint32_t PointNum;
    AreaPoint Point[4];
};

// The areas a detect-area reply holds: Num counts them (at most 32), only the first is
// stored into pArea, which the caller provides.
struct DetectAreaList {
    uint32_t Num;
    DetectArea *pArea;
};

struct IdentifyArea {
    int32_t AreaID;
    int32_t TopLeftX, TopLeftY;
    int32_t TopRightX, TopRightY;
    int32_t BotLeftX, BotLeftY;
    int32_t BotRightX, BotRightY;
};

// The device's plate identification settings, read and written back whole; the library
// gives them no meaning.
struct PlateIdentifyInfo {
    int32_t MinLprWidthPix;
    int32_t MaxLprWidthPix;
    IdentifyArea IdentifyAreas[4];
    int32_t PlateConfidThrld;
    int32_t NorthKoreaPlate;
    int32_t AgroPlate;
    int32_t VehicleLogo;
    int32_t VehicleColor;
    int32_t CabImageRecognition;
    int32_t DefaultProvince;
    int32_t DefaultLetter;
    int32_t PlateRectify0;
    int32_t PlateRectify1;
    int32_t SpecialPlate;
    char szSpecialPlate[32];
    int32_t PlateParam;
    int32_t PriorityPlateType;
    int32_t CheckRepeatTime;
    int32_t NewPlateParam;
    int32_t MultiPlateIdentifyMode;
    int32_t YellowLabelDet;
    int32_t CarPendantDet;
    int32_t CarPasteDet;
    int32_t CarDangerDet;
    int32_t FaceFRDet;
    int32_t CoverPlate;
    int32_t SideSeatBelt;
    int32_t MultiDetCount;
    int32_t NoPlateCarsaveNum;
    int32_t PlateBestWight;
    char NonMontorPlateRegion[32];
};

class CKepoPark : public CKepoArea {
public:
    // gate, trigger, capture test, recognition area, plate identification, white list,
    // LED, IO switches (park_KEPO_io.cpp)
    int32_t triggerManualAlarm();
    int32_t setGateContrl(uint32_t dwCommand);
    int32_t setPlateCapture(const PlateCaptureParam *pstParam);
    int32_t GateOpen();
    int32_t setOPenSDKProgram(int32_t nMode);
    int32_t GetRecogArea(DetectAreaList &stList);
    int32_t SetRecogArea(const AreaInfo *pstAreaInfo);
    int32_t GetPlateIdentify(PlateIdentifyInfo &stInfo);
    int32_t SetPlateIdentify(const PlateIdentifyInfo &stInfo);
    int32_t setInfoWhiteList(const InfoMatchRule *pstRule);
    int32_t setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo);
    int32_t setLEDContentInfo(const LedListCfgs *pstCfgs);
    int32_t GetLEDAudioLevel(uint32_t *pdwLevel);
    int32_t SetLEDAudioLevel(uint32_t dwLevel);
    int32_t getIOOutPutStatus(int32_t nChannel, IOOutputInfo *pstInfo);
    int32_t setIOOutPutStatus(int32_t nChannel, const IOOutputInfo *pstInfo);
    int32_t getIOInPutStatus(int32_t nChannel, IOInputInfo *pstInfo);
    int32_t setIOInPutStatus(int32_t nChannel, const IOInputInfo *pstInfo);
    int32_t setIOOutPutAuto(const IOOutputAutoInfo *pstInfo);
    int32_t setIOOutPutLock(const IOOutputLockInfo *pstInfo);
    int32_t getIOOutPutLock(int32_t nChannel, IOOutputLockInfo *pstInfo);
    int32_t getIOInPutValue(int32_t nChannel, uint32_t *pdwValue);


    // allow and block vehicle lists and their files
    // A list type other than 1 or 2 fails with 102 before anything is sent.
    int32_t addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                   VehicleResultInfo *pstResults);
    int32_t AddBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                              VehicleResultInfo *pstResults);
    int32_t addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                  VehicleResultInfoEx *pstResults);
    int32_t modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord, VehicleResult *pstResult);
    int32_t ModifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord, VehicleResult *pstResult);
    int32_t ModifyBlockAllowListByPlateNo(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                          VehiclePlateResultInfo *pstResult);
    int32_t DeleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID);
    int32_t DeleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo);
    int32_t BatchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                   VehicleResultInfo *pstResults);
    int32_t BatchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                              VehiclePlateResultList *pstResults);
    int32_t EmptyRecordsList(uint32_t dwListType);
    int32_t QueryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord);
    int32_t queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord);
    int32_t queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo, VehicleRecordEx *pstRecord);
    int32_t BatchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                     BatchQueryResultInfo *pstResult);
    int32_t BatchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                  BatchQueryResultInfo *pstResult);
    int32_t BatchQueryVehicleListEx(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                    BatchQueryResultInfoEx *pstResult);
    int32_t exportBlockAllowListFile(const void *pcUserID, const char *pcFile);
    int32_t importBlockAllowListFile(const void *pcUserID, const char *pcFilePath);
};

} // namespace ns_Marobi

#endif
