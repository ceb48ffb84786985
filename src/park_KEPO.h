// The parking area: gate, trigger, lists, recognition, LED and IO requests.
#ifndef QUELMAR_SRC_PARK_KEPO_H
#define QUELMAR_SRC_PARK_KEPO_H

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoPark : public CKepoArea {
public:
    // gate, trigger, capture test, recognition area, plate identification, white list,
    // LED, IO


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

    // The list file a path names: its base name follows the last backslash, or else the last
    // slash (null: neither); the paths of the two list files by their exact base names.
    struct ListFilePaths {
        const char *pszBaseName;
        const char *pszDownload;
        const char *pszUpload;
    };
    static const char *listFileBaseName(const char *pcFile);
    static const ListFilePaths *findListFile(const char *pszBaseName);

};

} // namespace ns_Marobi

#endif
