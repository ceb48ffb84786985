// The event records of the public header (alarms, vehicle passages, gate and IO-input
// alarms, exceptions), checked at build time: the host reads them byte for byte, so a member
// that moves or changes its size must fail the build.
#include <cstddef>
#include <cstdint>

#include "QUELMARSDK.h"

// The figures are those of 64-bit platforms with natural alignment (8-byte pointers and
// int64).
#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(KepoResInfo) == 32, "KepoResInfo layout");
static_assert(offsetof(KepoAlarmInfo, TimeStamp) == 24 && offsetof(KepoAlarmInfo, AlarmLevel) == 100 &&
                  sizeof(KepoAlarmInfo) == 584,
              "alarm group layout");
static_assert(offsetof(KepoEventInfo, Action) == 4 + 1024 * 32 && offsetof(KepoEventInfo, pstExtraResInfos) == 32776 &&
                  sizeof(KepoEventInfo) == 32816,
              "event group layout");
static_assert(offsetof(KepoReportInfo, stAlarmInfo) == 8 && offsetof(KepoReportInfo, stEventInfo) == 592 &&
                  sizeof(KepoReportInfo) == 33408,
              "KepoReportInfo layout");
static_assert(offsetof(ImageInfo, Data) == 32 && sizeof(ImageInfo) == 168, "ImageInfo layout");
static_assert(sizeof(KepoVehicleAttribute) == 252 && sizeof(KepoPlateAttribute) == 172, "vehicle and plate groups");
static_assert(offsetof(VehicleInfoData, VehicleAttributeInfo) == 108 &&
                  offsetof(VehicleInfoData, PlateAttributeInfo) == 360 && offsetof(VehicleInfoData, udwImageNum) == 532 &&
                  offsetof(VehicleInfoData, ImageInfoList) == 536 && sizeof(VehicleInfoData) == 672,
              "VehicleInfoData layout");
static_assert(offsetof(GateAlarmInfo, EventType) == 52 && sizeof(GateAlarmInfo) == 184, "GateAlarmInfo layout");
static_assert(offsetof(IOInputAlarmInfo, TimeStamp) == 72 && offsetof(IOInputAlarmInfo, dwValue) == 80 &&
                  sizeof(IOInputAlarmInfo) == 184,
              "IOInputAlarmInfo layout");
static_assert(offsetof(ExceptionInfo, ullValue) == 8 && sizeof(ExceptionInfo) == 144, "ExceptionInfo layout");
#endif
