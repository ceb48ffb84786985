// Vehicle-list exports: adding, changing, deleting and emptying allow and block list
// entries, single and paged queries, and the download and upload of a list file.
#include "QUELMARSDK.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "common/bp/bp_log.h"
#include "src/export_frame.h"
#include "src/NetKEPO.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

constexpr int32_t ERR_NO_MEMORY = 105;
constexpr int32_t ERR_REFUSED = 208;

struct Arg {
    const void *p;
    const char *pszFormat;   // "%p"
};

// The pointer checks after the handle's: only the first missing argument is logged. A null
// handle is left to the frame, which reports it first.
bool ArgsPresent(const void *lpUserID, std::initializer_list<Arg> args)
{
    if (lpUserID == nullptr)
        return true;
    for (const Arg &arg : args) {
        if (InvalidPointer(arg.p, arg.pszFormat))
            return false;
    }
    return true;
}

// The log texts of an export named by its operation word, as "AddBlockAllowList"; the
// lookup failure may name another operation.
#define LIST_TEXTS(word, notFound)                                                                       \
    ExportTexts{"QUELMAR_" word ". Invalid param, lpUserID : %p", notFound,                               \
                word " fail, retcode : %d, userID : %p", word " start lpUserID:%p", word " end lpUserID:%p", \
                ERR_DEVICE_NOT_FOUND}
#define NOT_FOUND(name) name ". Not find the device userID : %p"
#define ARG(word, param) Arg{param, "QUELMAR_" word ". Invalid param, " #param " : %p"}

// The file exports test the path before the device lookup, so a bad path fails with 102
// even for a handle that names no device.
bool ListFileNamed(const char *pcFile)
{
    const char *pszBase = CKepoPark::listFileBaseName(pcFile);
    if (pszBase == nullptr) {
        WRITE_LOG(4, "FilePath error, pcName is %s", pcFile);
        StoreLastError(ERR_INVALID_PARAM);
        return false;
    }
    if (CKepoPark::findListFile(pszBase) == nullptr) {
        WRITE_LOG(4, "FileName error : FileName:%s ", pszBase);
        StoreLastError(ERR_INVALID_PARAM);
        return false;
    }
    WRITE_LOG(2, "FileName:%s ", pcFile);
    return true;
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_AddBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                          VehicleRecordExtern *pstVehicleRecordExtern,
                                                          VehicleResultInfo *pstVehicleResultInfo)
{
    static const ExportTexts texts = LIST_TEXTS("AddBlockAllowList", NOT_FOUND("QUELMAR_AddVehicleRecord"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("AddBlockAllowList", pstVehicleRecordExtern),
                                ARG("AddBlockAllowList", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        // The device takes full records; the short ones become full ones with the rest zero.
        const uint32_t dwNum = pstVehicleRecordExtern->Num;
        const VehicleRecord *pShort = pstVehicleRecordExtern->pstVehicleRecord;
        // No room is taken for a count without its array, which the request refuses.
        const uint32_t dwRoom = dwNum > 0 && pShort != nullptr ? dwNum : 1;
        std::unique_ptr<VehicleRecordEx[]> pCopies(new (std::nothrow) VehicleRecordEx[dwRoom]());
        if (!pCopies) {
            WRITE_LOG(4, "AddBlockAllowList No Memory!!!");
            return ERR_NO_MEMORY;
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
    static const ExportTexts texts = LIST_TEXTS("AddBlockAllowInfoList", NOT_FOUND("QUELMAR_AddBlockAllowInfoList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("AddBlockAllowInfoList", pstVehicleRecordExternEx),
                                ARG("AddBlockAllowInfoList", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.addBlockAllowInfoList(dwListType, pstVehicleRecordExternEx, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             VehicleRecord *pstVehicleRecord,
                                                             VehicleResult *pstVehicleResultInfo)
{
    static const ExportTexts texts = LIST_TEXTS("ModifyBlockAllowList", NOT_FOUND("QUELMAR_ModifyAllowVehicleRecord"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("ModifyBlockAllowList", pstVehicleRecord),
                                ARG("ModifyBlockAllowList", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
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
    static const ExportTexts texts =
        LIST_TEXTS("ModifyBlockAllowListByID", NOT_FOUND("QUELMAR_ModifyBlockAllowListByID"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("ModifyBlockAllowListByID", pstVehicleRecord),
                                ARG("ModifyBlockAllowListByID", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.modifyBlockAllowList(dwListType, pstVehicleRecord, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowListByPlate(
    void *lpUserID, uint32_t dwListType, VehicleRecordEx *pstVehicleRecord,
    VehiclePlateResultInfo *pstVehiclePlateResultInfo)
{
    static const ExportTexts texts =
        LIST_TEXTS("ModifyBlockAllowListByPlate", NOT_FOUND("QUELMAR_ModifyBlockAllowListByPlate"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("ModifyBlockAllowListByPlate", pstVehicleRecord),
                                ARG("ModifyBlockAllowListByPlate", pstVehiclePlateResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.modifyBlockAllowListByPlate(dwListType, pstVehicleRecord, pstVehiclePlateResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_DeleteBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             int32_t dwVehicleID)
{
    static const ExportTexts texts = LIST_TEXTS("DeleteBlockAllowList", NOT_FOUND("QUELMAR_DeleteBlockAllowList"));
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        // One ID through the batch delete; the device's code for it decides.
        int32_t nId = dwVehicleID;
        VehicleResult stResults[QUELMAR_VEHICLE_RESULT_MAX];
        memset(stResults, 0, sizeof(stResults));
        const VehicleRecordIdList stIds = {1, &nId};
        VehicleResultInfo stResultList = {1, stResults};
        int32_t nRet = dev.batchDelBlockAllowList(dwListType, &stIds, &stResultList);
        if (nRet != 0)
            return nRet;
        return stResults[0].ResultCode != 0 ? ERR_REFUSED : 0;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                               VehicleRecordIdList *pstVehicleRecordIdList,
                                                               VehicleResultInfo *pstVehicleResultInfo)
{
    static const ExportTexts texts = LIST_TEXTS("BatchDelBlockAllowList", NOT_FOUND("QUELMAR_BatchDelBlockAllowList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchDelBlockAllowList", pstVehicleRecordIdList),
                                ARG("BatchDelBlockAllowList", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowList(dwListType, pstVehicleRecordIdList, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByIDList(
    void *lpUserID, uint32_t dwListType, VehicleRecordIdList *pstVehicleRecordIdList,
    VehicleResultInfo *pstVehicleResultInfo)
{
    static const ExportTexts texts =
        LIST_TEXTS("BatchDelBlockAllowListByIDList", NOT_FOUND("QUELMAR_BatchDelBlockAllowListByIDList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchDelBlockAllowListByIDList", pstVehicleRecordIdList),
                                ARG("BatchDelBlockAllowListByIDList", pstVehicleResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowList(dwListType, pstVehicleRecordIdList, pstVehicleResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByPlateList(
    void *lpUserID, uint32_t dwListType, VehicleRecordPlateList *pstVehicleRecordPlateList,
    VehiclePlateResultList *pstVehiclePlateResultList)
{
    static const ExportTexts texts =
        LIST_TEXTS("BatchDelBlockAllowListByPlateList", NOT_FOUND("QUELMAR_BatchDelBlockAllowListByPlateList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchDelBlockAllowListByPlateList", pstVehicleRecordPlateList),
                                ARG("BatchDelBlockAllowListByPlateList", pstVehiclePlateResultList)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchDelBlockAllowListByPlateList(dwListType, pstVehicleRecordPlateList, pstVehiclePlateResultList);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_EmptyBlockAllowList(void *lpUserID, uint32_t dwListType)
{
    static const ExportTexts texts = {"QUELMAR_EmptyBlockAllowList. Invalid param, lpUserID : %p",
                                      NOT_FOUND("QUELMAR_EmptyBlockAllowList"),
                                      "QUELMAR_EmptyRecordsList fail, retcode : %d, userID : %p",
                                      "EmptyBlockAllowList start lpUserID:%p", "EmptyBlockAllowList end lpUserID:%p",
                                      ERR_DEVICE_NOT_FOUND};
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) { return dev.emptyBlockAllowList(dwListType); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfo(void *lpUserID, uint32_t dwListType,
                                                            int32_t dwVehicleID, VehicleRecord *pstVehicleRecord)
{
    static const ExportTexts texts = LIST_TEXTS("QueryBlockAllowInfo", NOT_FOUND("QueryBlockAllowInfo"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("QueryBlockAllowInfo", pstVehicleRecord)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfo(dwListType, dwVehicleID, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByID(void *lpUserID, uint32_t dwListType,
                                                                int32_t dwVehicleID,
                                                                VehicleRecordEx *pstVehicleRecord)
{
    static const ExportTexts texts = LIST_TEXTS("QueryBlockAllowInfoByID", NOT_FOUND("QueryBlockAllowInfoByID"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("QueryBlockAllowInfoByID", pstVehicleRecord)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfoByID(dwListType, dwVehicleID, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByPlate(void *lpUserID, uint32_t dwListType,
                                                                   const char *pszPlateNo,
                                                                   VehicleRecordEx *pstVehicleRecord)
{
    static const ExportTexts texts = LIST_TEXTS("QueryBlockAllowInfoByPlate", NOT_FOUND("QueryBlockAllowInfoByPlate"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("QueryBlockAllowInfoByPlate", pszPlateNo),
                                ARG("QueryBlockAllowInfoByPlate", pstVehicleRecord)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.queryBlockAllowInfoByPlate(dwListType, pszPlateNo, pstVehicleRecord);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                                 BatchQueryRuleInfo *pstBatchQueryRuleInfo,
                                                                 BatchQueryResultInfo *pstBatchQueryResultInfo)
{
    static const ExportTexts texts =
        LIST_TEXTS("BatchQueryBlockAllowList", NOT_FOUND("QUELMAR_BatchQueryBlockAllowList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchQueryBlockAllowList", pstBatchQueryRuleInfo),
                                ARG("BatchQueryBlockAllowList", pstBatchQueryResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchQueryBlockAllowList(dwListType, pstBatchQueryRuleInfo, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleList(void *lpUserID, uint32_t dwListType,
                                                              BatchQueryRuleList *pstBatchQueryRuleList,
                                                              BatchQueryResultInfo *pstBatchQueryResultInfo)
{
    static const ExportTexts texts = LIST_TEXTS("BatchQueryVehicleList", NOT_FOUND("QUELMAR_BatchQueryVehicleList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchQueryVehicleList", pstBatchQueryRuleList),
                                ARG("BatchQueryVehicleList", pstBatchQueryResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchQueryVehicleList(dwListType, pstBatchQueryRuleList, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleInfoList(void *lpUserID, uint32_t dwListType,
                                                                  BatchQueryRuleList *pstBatchQueryRuleList,
                                                                  BatchQueryResultInfoEx *pstBatchQueryResultInfo)
{
    static const ExportTexts texts =
        LIST_TEXTS("BatchQueryVehicleInfoList", NOT_FOUND("QUELMAR_BatchQueryVehicleInfoList"));
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("BatchQueryVehicleInfoList", pstBatchQueryRuleList),
                                ARG("BatchQueryVehicleInfoList", pstBatchQueryResultInfo)}))
        return 0;
    return RunDeviceExport(lpUserID, texts, [&](CNetKEPO &dev) {
        return dev.batchQueryVehicleInfoList(dwListType, pstBatchQueryRuleList, pstBatchQueryResultInfo);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ExportBlockAllowListFile(void *lpUserID, const char *pcFile)
{
    static const ExportTexts texts = {"QUELMAR_ExportBlackWhiteListFile. Invalid param, lpUserID : %p",
                                      NOT_FOUND("QUELMAR_ExportBlackWhiteListFile"),
                                      "ExportBlackWhiteListFile fail, retcode : %d, userID : %p", nullptr,
                                      "ExportBlackWhiteListFile end lpUserID:%p", ERR_DEVICE_NOT_FOUND};
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("ExportBlackWhiteListFile", pcFile)}))
        return 0;
    if (lpUserID != nullptr) {
        WRITE_LOG(2, "ExportBlackWhiteListFile start lpUserID:%p, pcFile:%s", lpUserID, pcFile);
        if (!ListFileNamed(pcFile))
            return 0;
    }
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.exportBlockAllowListFile(lpUserID, pcFile); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ImportBlockAllowListFile(void *lpUserID, const char *pcFile)
{
    static const ExportTexts texts = {"QUELMAR_ImportBlackWhiteListFile. Invalid param, lpUserID : %p",
                                      NOT_FOUND("QUELMAR_ImportBlackWhiteListFile"),
                                      "ImportBlackWhiteListFile fail, retcode : %d, userID : %p", nullptr,
                                      "ImportBlackWhiteListFile end lpUserID:%p", ERR_DEVICE_NOT_FOUND};
    if (g_pSigleObject == nullptr ||
        !ArgsPresent(lpUserID, {ARG("ImportBlackWhiteListFile", pcFile)}))
        return 0;
    if (lpUserID != nullptr) {
        WRITE_LOG(2, "ImportBlackWhiteListFile start lpUserID:%p,pcFile:%s", lpUserID, pcFile);
        if (!ListFileNamed(pcFile))
            return 0;
    }
    return RunDeviceExport(lpUserID, texts,
                           [&](CNetKEPO &dev) { return dev.importBlockAllowListFile(lpUserID, pcFile); });
}

} // extern "C"
