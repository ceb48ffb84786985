// The system area of a device: event subscription (system_KEPO_subscribe.cpp), device
// information (system_KEPO_info.cpp), configuration and maintenance, and the OSD.
#ifndef QUELMAR_SRC_SYSTEM_KEPO_H
#define QUELMAR_SRC_SYSTEM_KEPO_H

#include <atomic>

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

// ---- configuration records between the exports and the system area's requests ----
struct DeviceIDInfo {
    char DeviceID[QUELMAR_DEVICE_ID_MAX];   // zeroed before each use
};
// Zeroes the record and copies the host's text with its terminator; 102 for a text that
// does not fit, which is then not copied at all.
int32_t FillDeviceIDInfo(const char *pszDeviceID, DeviceIDInfo &stInfo);
// Copies a task ID into the host's buffer of QUELMAR_TASK_ID_LEN bytes, cut to fit and
// always terminated; an empty ID leaves the buffer untouched.
void CopyTaskId(const std::string &strTaskId, char *pszTaskNo);

constexpr size_t OSD_ALIGN_MAX = 8;
constexpr size_t OSD_AREA_MAX = 32;
constexpr size_t OSD_ITEM_MAX = 8;
constexpr size_t OSD_VALUE_LEN = 68;
// Item types the library writes itself: none, a text (areas 1 to 7), date and time (the clear).
constexpr uint32_t OSD_ITEM_NONE = 0;
constexpr uint32_t OSD_ITEM_TEXT = 1;
constexpr uint32_t OSD_ITEM_DATE_TIME = 2;

struct KepoOSDContentStyle {
    uint32_t FontStyle;
    uint32_t FontSize;
    uint32_t Color;
    uint32_t DateFormat;
    uint32_t TimeFormat;
    int32_t FontAlignList[OSD_ALIGN_MAX];
    uint32_t Margin;
};

struct KepoOSDPoint {
    uint32_t X;
    uint32_t Y;
};

struct KepoOSDInfoParam {
    uint32_t InfoType;
    char Value[OSD_VALUE_LEN];
};

struct KepoOSDArea {
    int32_t Enable;
    uint32_t Index;
    uint32_t InfoParamNum;   // items in use when writing
    KepoOSDPoint TopLeft;
    KepoOSDPoint BotRight;
    KepoOSDInfoParam InfoParam[OSD_ITEM_MAX];
};

struct KepoOSDContent {
    uint32_t AreaNum;
    KepoOSDArea InfoOSD[OSD_AREA_MAX];
};

// Between the host's OSD records and the device's: what the set sends (eight areas, text
// items of type 1 in areas 1 to 7), what the clear sends, and what a read gives the host.
void BuildDeviceOSD(const OSDContentStyle &stHostStyle, const OSDContent &stHost, KepoOSDContentStyle &stStyle,
                    KepoOSDContent &stContent);
void BuildClearedOSD(KepoOSDContentStyle &stStyle, KepoOSDContent &stContent);
void HostOSDStyle(const KepoOSDContentStyle &stStyle, OSDContentStyle &stHostStyle);
// 31 when the device's date area carries a text item, which the host's record cannot show.
int32_t HostOSDContent(const KepoOSDContentStyle &stStyle, const KepoOSDContent &stContent, OSDContent &stHost);

class CKepoSystem : public CKepoArea {
public:
    // The subscription names the listener's port, which the caller hands in.
    int32_t Subscribe(uint32_t dwListenerPort);
    int32_t reNew();
    int32_t UnSubscribe();
    int32_t getDeviceInfo(DeviceInfo *pstDeviceInfo);

    // ---- configuration and maintenance ----
    int32_t getSystemTimeCfg(SystemTimeInfo *pstInfo);
    int32_t setSystemTimeCfg(const SystemTimeInfo *pstInfo);
    int32_t getDeviceIDInfo(DeviceIDInfo *pstInfo);
    int32_t setDeviceIDInfo(const DeviceIDInfo *pstInfo);
    int32_t getNetworkConfig(NetworkConfigInfo *pstInfo);
    int32_t ModifyNetWorkConfig(const NetworkConfigInfo *pstInfo);
    int32_t getOSDContentStyle(KepoOSDContentStyle *pstStyle);
    int32_t setOSDContentStyle(const KepoOSDContentStyle *pstStyle);
    int32_t getOSDContent(KepoOSDContent *pstContent);
    int32_t setOSDContent(const KepoOSDContent *pstContent);
    int32_t lampCtrl(const LampCtrlInfo *pstInfo);
    int32_t ctrlZoomFocus(int32_t nCommand);
    // A failed exchange gives 201 whatever the HTTP function said.
    int32_t reboot();
    // strTaskId takes the device's "UpgradeTaskID" (empty when the reply has none).
    int32_t upgradeDevice(int32_t nType, std::string &strTaskId);
    // The task ID is percent-encoded into the query; a file that cannot be opened or a task
    // ID that does not fit the URL is refused with 102 before anything is sent. The reply's
    // envelope gives the result.
    int32_t uploadDevFirmware(const std::string &strPath, const std::string &strTaskId);
    // The upload's path and query for a task ID (none for an empty one).
    static std::string uploadFirmwareUri(const std::string &strTaskId);
    int32_t uploadDevStatus(int32_t *piStatus);

    uint32_t getSubscriptionId() const { return m_dwSubscriptionId.load(); }
private:
    std::atomic<uint32_t> m_dwSubscriptionId{0};
};

} // namespace ns_Marobi

#endif
