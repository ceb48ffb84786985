// libFuzzer target for the notification parsers: any bytes a peer may post, as the request
// text the listener hands over. A record must only ever point at what it owns.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "src/alarmParse_KEPO.h"

using namespace ns_Marobi;

namespace {

// Touches every byte a record announces, so the sanitizer sees a stray pointer.
void CheckVehicle(const VehicleInfoData &st)
{
    Check((st.ImageInfoList != nullptr) == (st.udwImageNum > 0));
    for (uint32_t i = 0; i < st.udwImageNum; ++i) {
        const ImageInfo &img = st.ImageInfoList[i];
        Check((img.Data != nullptr) == (img.Size > 0));
        volatile uint8_t sum = 0;
        for (uint32_t k = 0; img.Data != nullptr && k <= img.Size; ++k)
            sum = static_cast<uint8_t>(sum + img.Data[k]);
        Check(img.Data == nullptr || img.Data[img.Size] == 0);
    }
    CheckTerminated(st.PlateAttributeInfo.szPlateNo);
}

void CheckReport(const KepoReportInfo &st)
{
    const KepoEventInfo &ev = st.stEventInfo;
    Check(ev.Num >= 0);
    Check((ev.pstExtraResInfos != nullptr) == (ev.Num > QUELMAR_RES_INFO_INLINE));
    volatile int32_t sum = 0;
    for (int32_t i = QUELMAR_RES_INFO_INLINE; i < ev.Num; ++i)
        sum = sum + ev.pstExtraResInfos[i - QUELMAR_RES_INFO_INLINE].ResID;
    CheckTerminated(st.stAlarmInfo.AlarmSrcName);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);   // the listener's terminator

    VehicleInfoData stVehicle{};
    if (parseVehicleInfoData(strText.c_str(), &stVehicle) == 0)
        CheckVehicle(stVehicle);
    freeVehicleInfo(stVehicle);

    KepoReportInfo stReport{};
    if (ParseKEPOEventMsg(strText.c_str(), &stReport) == 0)
        CheckReport(stReport);
    freeReportInfo(stReport);

    GateAlarmInfo stGate{};
    if (parseGateAlarmInfo(strText.c_str(), &stGate) == 0) {
        CheckTerminated(stGate.CurrentTime);
        CheckTerminated(stGate.CameraID);
    }
    return 0;
}
