// Vehicle-list exports: adding, changing, deleting and emptying allow and block list
// entries, single and paged queries, and the download and upload of a list file.
#include "QUELMARSDK.h"

#include <cstring>
#include <memory>
#include <new>

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/list_file_name.h"
#include "src/sdk_codes.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

// The file exports test the path before the device lookup, so a bad path fails with 102
// even for a handle that names no device.
ExportStatus ListFileNamed(const char *pcFile)
{
    static constexpr LogFormat<'s'> UNKNOWN_NAME = "FileName error : FileName:%s ";
    const int32_t nRet = CheckListFile(pcFile, UNKNOWN_NAME);
    if (nRet != CODE_OK)
        return ExportStatus::Logged(nRet);
    WRITE_LOG(2, "FileName:%s ", pcFile);
    return 0;
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_AddBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                          VehicleRecordExtern *pstVehicleRecordExtern,
                                                          VehicleResultInfo *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_AddBlockAllowList. Invalid param, lpUserID : %p",
        {"QUELMAR_AddBlockAllowList. Invalid param, pstVehicleRecordExtern : %p",
         "QUELMAR_AddBlockAllowList. Invalid param, pstVehicleResultInfo : %p"},
        "AddBlockAllowList start lpUserID:%p", "QUELMAR_AddVehicleRecord. Not find the device userID : %p",
        "AddBlockAllowList fail, retcode : %d, userID : %p", "AddBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecordExtern, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        // The device takes full records; the short ones become full ones with the rest zero.
        const uint32_t dwNum = pstVehicleRecordExtern->Num;
        const VehicleRecord *pShort = pstVehicleRecordExtern->pstVehicleRecord;
        // No room is taken for a count without its array, which the request refuses.
        const uint32_t dwRoom = dwNum > 0 && pShort != nullptr ? dwNum : 1;
        std::unique_ptr<VehicleRecordEx[]> pCopies(new (std::nothrow) VehicleRecordEx[dwRoom]());
        if (!pCopies) {
            WRITE_LOG(4, "AddBlockAllowList No Memory!!!");
            return QUELMAR_ERR_NO_MEMORY;
        }
        for (uint32_t i = 0; i < dwNum && pShort != nullptr; ++i) {
            memcpy(pCopies[i].Plate, pShort[i].Plate, sizeof(pCopies[i].Plate));
            pCopies[i].BeginTime = pShort[i].BeginTime;
            pCopies[i].EndTime = pShort[i].EndTime;
        }
        // A missing array stays missing, for the request to refuse.
        const VehicleRecordExternEx stCopy = {dwNum, pShort != nullptr ? pCopies.get() : nullptr};
        return dev.addBlockAllowList(dwListType, &stCopy, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_AddBlockAllowInfoList(void *lpUserID, uint32_t dwListType,
                                                              VehicleRecordExternEx *pstVehicleRecordExternEx,
                                                              VehicleResultInfoEx *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_AddBlockAllowInfoList. Invalid param, lpUserID : %p",
        {"QUELMAR_AddBlockAllowInfoList. Invalid param, pstVehicleRecordExternEx : %p",
         "QUELMAR_AddBlockAllowInfoList. Invalid param, pstVehicleResultInfo : %p"},
        "AddBlockAllowInfoList start lpUserID:%p", "QUELMAR_AddBlockAllowInfoList. Not find the device userID : %p",
        "AddBlockAllowInfoList fail, retcode : %d, userID : %p", "AddBlockAllowInfoList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecordExternEx, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        return dev.addBlockAllowInfoList(dwListType, pstVehicleRecordExternEx, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             VehicleRecord *pstVehicleRecord,
                                                             VehicleResult *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_ModifyBlockAllowList. Invalid param, lpUserID : %p",
        {"QUELMAR_ModifyBlockAllowList. Invalid param, pstVehicleRecord : %p",
         "QUELMAR_ModifyBlockAllowList. Invalid param, pstVehicleResultInfo : %p"},
        "ModifyBlockAllowList start lpUserID:%p", "QUELMAR_ModifyAllowVehicleRecord. Not find the device userID : %p",
        "ModifyBlockAllowList fail, retcode : %d, userID : %p", "ModifyBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecord, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        // A short record changes the entry's other members to zero and an empty comment.
        VehicleRecordEx stFull;
        memset(&stFull, 0, sizeof(stFull));
        stFull.ID = pstVehicleRecord->ID;
        memcpy(stFull.Plate, pstVehicleRecord->Plate, sizeof(stFull.Plate));
        stFull.BeginTime = pstVehicleRecord->BeginTime;
        stFull.EndTime = pstVehicleRecord->EndTime;
        return dev.modifyBlockAllowList(dwListType, &stFull, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowListByID(void *lpUserID, uint32_t dwListType,
                                                                 VehicleRecordEx *pstVehicleRecord,
                                                                 VehicleResult *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_ModifyBlockAllowListByID. Invalid param, lpUserID : %p",
        {"QUELMAR_ModifyBlockAllowListByID. Invalid param, pstVehicleRecord : %p",
         "QUELMAR_ModifyBlockAllowListByID. Invalid param, pstVehicleResultInfo : %p"},
        "ModifyBlockAllowListByID start lpUserID:%p",
        "QUELMAR_ModifyBlockAllowListByID. Not find the device userID : %p",
        "ModifyBlockAllowListByID fail, retcode : %d, userID : %p", "ModifyBlockAllowListByID end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecord, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        return dev.modifyBlockAllowList(dwListType, pstVehicleRecord, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowListByPlate(
    void *lpUserID, uint32_t dwListType, VehicleRecordEx *pstVehicleRecord,
    VehiclePlateResultInfo *pstVehiclePlateResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_ModifyBlockAllowListByPlate. Invalid param, lpUserID : %p",
        {"QUELMAR_ModifyBlockAllowListByPlate. Invalid param, pstVehicleRecord : %p",
         "QUELMAR_ModifyBlockAllowListByPlate. Invalid param, pstVehiclePlateResultInfo : %p"},
        "ModifyBlockAllowListByPlate start lpUserID:%p",
        "QUELMAR_ModifyBlockAllowListByPlate. Not find the device userID : %p",
        "ModifyBlockAllowListByPlate fail, retcode : %d, userID : %p", "ModifyBlockAllowListByPlate end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecord, pstVehiclePlateResultInfo}, [&](CNetKEPO &dev) {
        return dev.modifyBlockAllowListByPlate(dwListType, pstVehicleRecord, pstVehiclePlateResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_DeleteBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             int32_t dwVehicleID)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_DeleteBlockAllowList. Invalid param, lpUserID : %p", {}, "DeleteBlockAllowList start lpUserID:%p",
        "QUELMAR_DeleteBlockAllowList. Not find the device userID : %p",
        "DeleteBlockAllowList fail, retcode : %d, userID : %p", "DeleteBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) {
        // One ID through the batch delete; the device's code for it decides.
        int32_t nId = dwVehicleID;
        VehicleResult stResults[QUELMAR_VEHICLE_RESULT_MAX];
        memset(stResults, 0, sizeof(stResults));
        const VehicleRecordIdList stIds = {1, &nId};
        VehicleResultInfo stResultList = {1, stResults};
        int32_t nRet = dev.batchDelBlockAllowList(dwListType, &stIds, &stResultList);
        if (nRet != 0)
            return nRet;
        return stResults[0].ResultCode != 0 ? QUELMAR_ERR_ENTRY_REFUSED : 0;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                               VehicleRecordIdList *pstVehicleRecordIdList,
                                                               VehicleResultInfo *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchDelBlockAllowList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchDelBlockAllowList. Invalid param, pstVehicleRecordIdList : %p",
         "QUELMAR_BatchDelBlockAllowList. Invalid param, pstVehicleResultInfo : %p"},
        "BatchDelBlockAllowList start lpUserID:%p", "QUELMAR_BatchDelBlockAllowList. Not find the device userID : %p",
        "BatchDelBlockAllowList fail, retcode : %d, userID : %p", "BatchDelBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecordIdList, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowList(dwListType, pstVehicleRecordIdList, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByIDList(
    void *lpUserID, uint32_t dwListType, VehicleRecordIdList *pstVehicleRecordIdList,
    VehicleResultInfo *pstVehicleResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchDelBlockAllowListByIDList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchDelBlockAllowListByIDList. Invalid param, pstVehicleRecordIdList : %p",
         "QUELMAR_BatchDelBlockAllowListByIDList. Invalid param, pstVehicleResultInfo : %p"},
        "BatchDelBlockAllowListByIDList start lpUserID:%p",
        "QUELMAR_BatchDelBlockAllowListByIDList. Not find the device userID : %p",
        "BatchDelBlockAllowListByIDList fail, retcode : %d, userID : %p",
        "BatchDelBlockAllowListByIDList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecordIdList, pstVehicleResultInfo}, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowList(dwListType, pstVehicleRecordIdList, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByPlateList(
    void *lpUserID, uint32_t dwListType, VehicleRecordPlateList *pstVehicleRecordPlateList,
    VehiclePlateResultList *pstVehiclePlateResultList)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchDelBlockAllowListByPlateList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchDelBlockAllowListByPlateList. Invalid param, pstVehicleRecordPlateList : %p",
         "QUELMAR_BatchDelBlockAllowListByPlateList. Invalid param, pstVehiclePlateResultList : %p"},
        "BatchDelBlockAllowListByPlateList start lpUserID:%p",
        "QUELMAR_BatchDelBlockAllowListByPlateList. Not find the device userID : %p",
        "BatchDelBlockAllowListByPlateList fail, retcode : %d, userID : %p",
        "BatchDelBlockAllowListByPlateList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecordPlateList, pstVehiclePlateResultList}, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowListByPlateList(dwListType, pstVehicleRecordPlateList, pstVehiclePlateResultList);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_EmptyBlockAllowList(void *lpUserID, uint32_t dwListType)
{
    static constexpr ExportTexts<> TEXTS = {
        "QUELMAR_EmptyBlockAllowList. Invalid param, lpUserID : %p", {}, "EmptyBlockAllowList start lpUserID:%p",
        "QUELMAR_EmptyBlockAllowList. Not find the device userID : %p",
        "QUELMAR_EmptyRecordsList fail, retcode : %d, userID : %p", "EmptyBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, [&](CNetKEPO &dev) { return dev.emptyBlockAllowList(dwListType); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfo(void *lpUserID, uint32_t dwListType,
                                                            int32_t dwVehicleID, VehicleRecord *pstVehicleRecord)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_QueryBlockAllowInfo. Invalid param, lpUserID : %p",
        {"QUELMAR_QueryBlockAllowInfo. Invalid param, pstVehicleRecord : %p"}, "QueryBlockAllowInfo start lpUserID:%p",
        "QueryBlockAllowInfo. Not find the device userID : %p", "QueryBlockAllowInfo fail, retcode : %d, userID : %p",
        "QueryBlockAllowInfo end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecord}, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfo(dwListType, dwVehicleID, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByID(void *lpUserID, uint32_t dwListType,
                                                                int32_t dwVehicleID,
                                                                VehicleRecordEx *pstVehicleRecord)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_QueryBlockAllowInfoByID. Invalid param, lpUserID : %p",
        {"QUELMAR_QueryBlockAllowInfoByID. Invalid param, pstVehicleRecord : %p"},
        "QueryBlockAllowInfoByID start lpUserID:%p", "QueryBlockAllowInfoByID. Not find the device userID : %p",
        "QueryBlockAllowInfoByID fail, retcode : %d, userID : %p", "QueryBlockAllowInfoByID end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstVehicleRecord}, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfoByID(dwListType, dwVehicleID, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByPlate(void *lpUserID, uint32_t dwListType,
                                                                   const char *pszPlateNo,
                                                                   VehicleRecordEx *pstVehicleRecord)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_QueryBlockAllowInfoByPlate. Invalid param, lpUserID : %p",
        {"QUELMAR_QueryBlockAllowInfoByPlate. Invalid param, pszPlateNo : %p",
         "QUELMAR_QueryBlockAllowInfoByPlate. Invalid param, pstVehicleRecord : %p"},
        "QueryBlockAllowInfoByPlate start lpUserID:%p", "QueryBlockAllowInfoByPlate. Not find the device userID : %p",
        "QueryBlockAllowInfoByPlate fail, retcode : %d, userID : %p", "QueryBlockAllowInfoByPlate end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pszPlateNo, pstVehicleRecord}, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfoByPlate(dwListType, pszPlateNo, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                                 BatchQueryRuleInfo *pstBatchQueryRuleInfo,
                                                                 BatchQueryResultInfo *pstBatchQueryResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchQueryBlockAllowList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchQueryBlockAllowList. Invalid param, pstBatchQueryRuleInfo : %p",
         "QUELMAR_BatchQueryBlockAllowList. Invalid param, pstBatchQueryResultInfo : %p"},
        "BatchQueryBlockAllowList start lpUserID:%p",
        "QUELMAR_BatchQueryBlockAllowList. Not find the device userID : %p",
        "BatchQueryBlockAllowList fail, retcode : %d, userID : %p", "BatchQueryBlockAllowList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstBatchQueryRuleInfo, pstBatchQueryResultInfo}, [&](CNetKEPO &dev) {
        return dev.batchQueryBlockAllowList(dwListType, pstBatchQueryRuleInfo, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleList(void *lpUserID, uint32_t dwListType,
                                                              BatchQueryRuleList *pstBatchQueryRuleList,
                                                              BatchQueryResultInfo *pstBatchQueryResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchQueryVehicleList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchQueryVehicleList. Invalid param, pstBatchQueryRuleList : %p",
         "QUELMAR_BatchQueryVehicleList. Invalid param, pstBatchQueryResultInfo : %p"},
        "BatchQueryVehicleList start lpUserID:%p", "QUELMAR_BatchQueryVehicleList. Not find the device userID : %p",
        "BatchQueryVehicleList fail, retcode : %d, userID : %p", "BatchQueryVehicleList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstBatchQueryRuleList, pstBatchQueryResultInfo}, [&](CNetKEPO &dev) {
        return dev.batchQueryVehicleList(dwListType, pstBatchQueryRuleList, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleInfoList(void *lpUserID, uint32_t dwListType,
                                                                  BatchQueryRuleList *pstBatchQueryRuleList,
                                                                  BatchQueryResultInfoEx *pstBatchQueryResultInfo)
{
    static constexpr ExportTexts<2> TEXTS = {
        "QUELMAR_BatchQueryVehicleInfoList. Invalid param, lpUserID : %p",
        {"QUELMAR_BatchQueryVehicleInfoList. Invalid param, pstBatchQueryRuleList : %p",
         "QUELMAR_BatchQueryVehicleInfoList. Invalid param, pstBatchQueryResultInfo : %p"},
        "BatchQueryVehicleInfoList start lpUserID:%p",
        "QUELMAR_BatchQueryVehicleInfoList. Not find the device userID : %p",
        "BatchQueryVehicleInfoList fail, retcode : %d, userID : %p", "BatchQueryVehicleInfoList end lpUserID:%p"};
    return RunDeviceExport(lpUserID, TEXTS, {pstBatchQueryRuleList, pstBatchQueryResultInfo}, [&](CNetKEPO &dev) {
        return dev.batchQueryVehicleInfoList(dwListType, pstBatchQueryRuleList, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ExportBlockAllowListFile(void *lpUserID, const char *pcFile)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_ExportBlackWhiteListFile. Invalid param, lpUserID : %p",
        {"QUELMAR_ExportBlackWhiteListFile. Invalid param, pcFile : %p"}, nullptr,
        "QUELMAR_ExportBlackWhiteListFile. Not find the device userID : %p",
        "ExportBlackWhiteListFile fail, retcode : %d, userID : %p", "ExportBlackWhiteListFile end lpUserID:%p"};
    return RunDeviceExport(
        lpUserID, TEXTS, {pcFile},
        [&] {
            WRITE_LOG(2, "ExportBlackWhiteListFile start lpUserID:%p, pcFile:%s", lpUserID, pcFile);
            return ListFileNamed(pcFile);
        },
        [&](CNetKEPO &dev) { return dev.exportBlockAllowListFile(lpUserID, pcFile); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ImportBlockAllowListFile(void *lpUserID, const char *pcFile)
{
    static constexpr ExportTexts<1> TEXTS = {
        "QUELMAR_ImportBlackWhiteListFile. Invalid param, lpUserID : %p",
        {"QUELMAR_ImportBlackWhiteListFile. Invalid param, pcFile : %p"}, nullptr,
        "QUELMAR_ImportBlackWhiteListFile. Not find the device userID : %p",
        "ImportBlackWhiteListFile fail, retcode : %d, userID : %p", "ImportBlackWhiteListFile end lpUserID:%p"};
    return RunDeviceExport(
        lpUserID, TEXTS, {pcFile},
        [&] {
            WRITE_LOG(2, "ImportBlackWhiteListFile start lpUserID:%p,pcFile:%s", lpUserID, pcFile);
            return ListFileNamed(pcFile);
        },
        [&](CNetKEPO &dev) { return dev.importBlockAllowListFile(lpUserID, pcFile); });
}

} // extern "C"
