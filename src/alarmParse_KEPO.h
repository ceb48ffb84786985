// The notification parsers: the request text a device posts to the listener, turned into
// the fixed-layout records the host's callbacks receive, and the release of what they own.
#ifndef QUELMAR_SRC_ALARMPARSE_KEPO_H
#define QUELMAR_SRC_ALARMPARSE_KEPO_H

#include <cstdint>

#include "QUELMARSDK.h"
#include "src/lent_request.h"

namespace ns_Marobi {

// Each takes the whole request text and fills a record the caller has cleared to zero;
// pLent is that text as the listener lent it, to be read where it lies when it may be
// (null: any other text, read in a copy). 0 on success; QUELMAR_ERR_INVALID_PARAM for a
// null argument; QUELMAR_ERR_BAD_REPLY (general) or QUELMAR_ERR_GENERAL (vehicle, gate)
// for a text without a JSON body; CODE_EMPTY_EVENT_LIST for an empty resource list.
int32_t ParseKEPOEventMsg(const char *pszBuf, KepoReportInfo *pstReportInfo, const LentRequest *pLent = nullptr);
int32_t parseVehicleInfoData(const char *pszBuf, VehicleInfoData *pstVehicleInfo, const LentRequest *pLent = nullptr);
int32_t parseGateAlarmInfo(const char *pszBuf, GateAlarmInfo *pstAlarmInfo, const LentRequest *pLent = nullptr);

// The alarm type code of a device's "AlarmType" text; QUELMAR_ALARM_UNKNOWN when unknown.
int32_t getAlarmTypeCode(const char *pszAlarmType);

// Free what a parsed record owns and empty its pointers; safe on a record owning nothing.
void freeReportInfo(KepoReportInfo &stReportInfo);
void freeVehicleInfo(VehicleInfoData &stVehicleInfo);

} // namespace ns_Marobi

#endif
