// The notification parsers: the request text a device posts to the listener, turned into
// the fixed-layout records the host's callbacks receive, and the release of what they own.
#ifndef QUELMAR_SRC_ALARMPARSE_KEPO_H
#define QUELMAR_SRC_ALARMPARSE_KEPO_H

#include <cstdint>

#include "QUELMARSDK.h"

namespace ns_Marobi {

// Each takes the whole request text and fills a record the caller has cleared to zero.
// 0 on success; QUELMAR_ERR_INVALID_PARAM for a null argument; QUELMAR_ERR_BAD_REPLY
// (general) or QUELMAR_ERR_GENERAL (vehicle, gate) for a text without a JSON body;
// CODE_EMPTY_EVENT_LIST for an empty resource list.
int32_t ParseKEPOEventMsg(const char *pszBuf, KepoReportInfo *pstReportInfo);
int32_t parseVehicleInfoData(const char *pszBuf, VehicleInfoData *pstVehicleInfo);
int32_t parseGateAlarmInfo(const char *pszBuf, GateAlarmInfo *pstAlarmInfo);

// The alarm type code of a device's "AlarmType" text; QUELMAR_ALARM_UNKNOWN when unknown.
int32_t getAlarmTypeCode(const char *pszAlarmType);

// For tests only: switch the in-place parser off (every text then goes to cJSON_Parse), and
// tell whether the last parse on this thread was read in place, and whether in the text a
// listener lent (see src/lent_request.h) rather than in a copy.
void SetJsonFastPathForTest(bool bOn);
bool LastParseWasFastForTest();
bool LastParseWasInLentTextForTest();

// Free what a parsed record owns and empty its pointers; safe on a record owning nothing.
void freeReportInfo(KepoReportInfo &stReportInfo);
void freeVehicleInfo(VehicleInfoData &stVehicleInfo);

} // namespace ns_Marobi

#endif
