// The device object's vehicle-list operations: list editing, queries and list files, each
// handed unchanged to the REST manager.
#include "src/NetKEPO.h"

namespace ns_Marobi {

int32_t CNetKEPO::exportBlockAllowListFile(const void *lpIgnored, const char *pcFile)
{
    return m_manager.exportBlockAllowListFile(lpIgnored, pcFile);
}

int32_t CNetKEPO::importBlockAllowListFile(const void *lpIgnored, const char *pcFile)
{
    return m_manager.importBlockAllowListFile(lpIgnored, pcFile);
}

int32_t CNetKEPO::addBlockAllowListBasic(uint32_t dwListType, const VehicleRecordExtern *pstRecords,
                                         VehicleResultInfo *pstResults)
{
    return m_manager.addBlockAllowListBasic(dwListType, pstRecords, pstResults);
}

int32_t CNetKEPO::addBlockAllowInfoList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                        VehicleResultInfoEx *pstResults)
{
    return m_manager.addBlockAllowInfoList(dwListType, pstRecords, pstResults);
}

int32_t CNetKEPO::addBlockAllowList(uint32_t dwListType, const VehicleRecordExternEx *pstRecords,
                                    VehicleResultInfo *pstResults)
{
    return m_manager.addBlockAllowList(dwListType, pstRecords, pstResults);
}

int32_t CNetKEPO::modifyBlockAllowListBasic(uint32_t dwListType, const VehicleRecord *pstRecord,
                                            VehicleResult *pstResult)
{
    return m_manager.modifyBlockAllowListBasic(dwListType, pstRecord, pstResult);
}

int32_t CNetKEPO::modifyBlockAllowList(uint32_t dwListType, const VehicleRecordEx *pstRecord, VehicleResult *pstResult)
{
    return m_manager.modifyBlockAllowList(dwListType, pstRecord, pstResult);
}

int32_t CNetKEPO::modifyBlockAllowListByPlate(uint32_t dwListType, const VehicleRecordEx *pstRecord,
                                              VehiclePlateResultInfo *pstResult)
{
    return m_manager.modifyBlockAllowListByPlate(dwListType, pstRecord, pstResult);
}

int32_t CNetKEPO::deleteBlockAllowListEx(uint32_t dwListType, int32_t dwVehicleID)
{
    return m_manager.deleteBlockAllowListEx(dwListType, dwVehicleID);
}

int32_t CNetKEPO::deleteBlockAllowListByPlateNo(uint32_t dwListType, const char *pszPlateNo)
{
    return m_manager.deleteBlockAllowListByPlateNo(dwListType, pszPlateNo);
}

int32_t CNetKEPO::batchDelBlockAllowList(uint32_t dwListType, const VehicleRecordIdList *pstIds,
                                         VehicleResultInfo *pstResults)
{
    return m_manager.batchDelBlockAllowList(dwListType, pstIds, pstResults);
}

int32_t CNetKEPO::batchDelBlockAllowListByPlateList(uint32_t dwListType, const VehicleRecordPlateList *pstPlates,
                                                    VehiclePlateResultList *pstResults)
{
    return m_manager.batchDelBlockAllowListByPlateList(dwListType, pstPlates, pstResults);
}

int32_t CNetKEPO::queryBlockAllowInfo(uint32_t dwListType, int32_t dwVehicleID, VehicleRecord *pstRecord)
{
    return m_manager.queryBlockAllowInfo(dwListType, dwVehicleID, pstRecord);
}

int32_t CNetKEPO::queryBlockAllowInfoByID(uint32_t dwListType, int32_t dwVehicleID, VehicleRecordEx *pstRecord)
{
    return m_manager.queryBlockAllowInfoByID(dwListType, dwVehicleID, pstRecord);
}

int32_t CNetKEPO::queryBlockAllowInfoByPlate(uint32_t dwListType, const char *pszPlateNo, VehicleRecordEx *pstRecord)
{
    return m_manager.queryBlockAllowInfoByPlate(dwListType, pszPlateNo, pstRecord);
}

int32_t CNetKEPO::batchQueryBlockAllowList(uint32_t dwListType, const BatchQueryRuleInfo *pstRule,
                                           BatchQueryResultInfo *pstResult)
{
    return m_manager.batchQueryBlockAllowList(dwListType, pstRule, pstResult);
}

int32_t CNetKEPO::batchQueryVehicleList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                        BatchQueryResultInfo *pstResult)
{
    return m_manager.batchQueryVehicleList(dwListType, pstRules, pstResult);
}

int32_t CNetKEPO::batchQueryVehicleInfoList(uint32_t dwListType, const BatchQueryRuleList *pstRules,
                                            BatchQueryResultInfoEx *pstResult)
{
    return m_manager.batchQueryVehicleInfoList(dwListType, pstRules, pstResult);
}

int32_t CNetKEPO::emptyBlockAllowList(uint32_t dwListType)
{
    return m_manager.emptyBlockAllowList(dwListType);
}

} // namespace ns_Marobi
