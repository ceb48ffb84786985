// libFuzzer target for the notification parsers: any bytes a peer may post, as the request
// text the listener hands over, in a copy and lent as the listener lends its buffer. A
// record must only ever point at what it owns, both give the same record, and a lent text
// is as it was after each parse.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "src/alarmParse_KEPO.h"
#include "src/lent_request.h"
#include "src/listener_framing.h"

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

// The plate and picture sizes of the vehicle record parsed from pszText (pLent: as lent).
std::string VehicleSummary(const char *pszText, const LentRequest *pLent = nullptr)
{
    VehicleInfoData st{};
    std::string strSummary = std::to_string(parseVehicleInfoData(pszText, &st, pLent));
    if (strSummary == "0")
        CheckVehicle(st);
    strSummary += std::string("|") + st.PlateAttributeInfo.szPlateNo;
    for (uint32_t i = 0; i < st.udwImageNum; ++i)
        strSummary += "|" + std::to_string(st.ImageInfoList[i].Size);
    freeVehicleInfo(st);
    return strSummary;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);   // the listener's terminator

    VehicleSummary(strText.c_str());
    {
        // As the listener hands it over: cut where its framing ended it, in a buffer of its own.
        CRequestFraming framing;
        framing.Feed(strText.data(), nSize);
        const size_t nLen = framing.State() == CRequestFraming::FRAME_COMPLETE ? framing.Length() : nSize;
        const std::string strRequest = strText.substr(0, nLen);
        const std::string strVehicle = VehicleSummary(strRequest.c_str());
        std::vector<char> lent(strRequest.begin(), strRequest.end());
        lent.resize(nLen + 1 + LENT_TEXT_SLACK, '\0');
        const LentRequest lending = {lent.data(), nLen, !framing.SawBackslash()};
        Check(VehicleSummary(lent.data(), &lending) == strVehicle);
        Check(memcmp(lent.data(), strRequest.data(), nLen) == 0);
        KepoReportInfo stReport{};
        ParseKEPOEventMsg(lent.data(), &stReport, &lending);
        freeReportInfo(stReport);
        Check(memcmp(lent.data(), strRequest.data(), nLen) == 0);
    }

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
