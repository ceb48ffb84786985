// The configuration paths of the simulated device as tests see them: the documents it keeps
// (time, device ID, network interface, OSD, serial ports, lamp), the commands it recorded
// (PTZ, serial data, reboots) and its firmware upgrade tasks with their uploaded files.
#ifndef QUELMAR_TESTS_DEVSIM_CONFIG_H
#define QUELMAR_TESTS_DEVSIM_CONFIG_H

#include <string>
#include <vector>

#include "devsim/devsim.h"

namespace devsim {
namespace config {

constexpr const char *kTimePath = "/KEPO/V1.0/System/TimePrivate";
constexpr const char *kDeviceIdPath = "/KEPO/V1.0/System/DeviceLocationInfo";
constexpr const char *kNetworkPath = "/KEPO/V1.0/Network/Interfaces/1";
constexpr const char *kOsdStylePath = "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle";
constexpr const char *kOsdContentPath = "/KEPO/V1.0/Channel/0/Media/OSD/0";
constexpr const char *kLampPath = "/KEPO/V1.1/Channels/0/Image/LampCtrl/Video";
constexpr const char *kPtzPath = "/KEPO/V1.0/Channel/0/PTZ/PTZCtrl";
constexpr const char *kRebootPath = "/KEPO/V1.0/System/Reboot";
constexpr const char *kUpgradePath = "/KEPO/V1.0/System/Upgrade";
constexpr const char *kUploadPath = "/KEPO/V1.0/System/UploadFirmware";
constexpr const char *kUpdateStatusPath = "/KEPO/V1.0/System/UpdateStatus";
constexpr const char *kSerialPortPath = "/KEPO/V1.0/IO/SerialPort";
constexpr const char *kSerialDataPath = "/KEPO/V1.0/IO/SerialDataTrans";

constexpr int kStatusBadBody = 60001;    // a body that is not what the path takes
constexpr int kStatusNoTask = 60020;     // an upload for a task the device does not know
constexpr int kUpgradeStep = 25;         // status gained by each status request after the upload
constexpr int kUpgradeDone = 100;

// The "Data" a GET of the path answers, printed unformatted; empty for a path without one.
std::string Document(const Device &dev, const std::string &strPath);
// Replaces the path's document; false when the text is not a JSON object.
bool SetDocument(Device &dev, const std::string &strPath, const std::string &strJson);

struct SerialBlock {
    int channelId = 0;
    int dataLen = 0;
    std::string data;
};
std::vector<SerialBlock> SerialBlocks(const Device &dev);
std::vector<int> PtzCommands(const Device &dev);
int RebootCount(const Device &dev);
// The next reboot requests (after authentication) close the connection with no reply.
void RebootWithoutReply(Device &dev, int nTimes = 1);

struct UpgradeTask {
    std::string id;
    int type = 0;
    int status = 0;
    bool uploaded = false;
    std::string firmware;   // the exact bytes of the file uploaded for it
};
std::vector<UpgradeTask> UpgradeTasks(const Device &dev);
// The ID the next announcement gets (by default "1", "2", ...).
void SetNextTaskId(Device &dev, const std::string &strId);

struct FirmwareUpload {
    std::string uri;        // as on the request line
    std::string taskId;     // the query's UpgradeTaskID, decoded
    std::string partName;   // name of the multipart part
    std::string fileName;
    std::string content;
    bool matched = false;   // it found its task
};
std::vector<FirmwareUpload> FirmwareUploads(const Device &dev);
// The next upload removes the file at strPath and answers with a Digest challenge, so the
// client's resend cannot read the file it is sending.
void LoseFileOnNextUpload(Device &dev, const std::string &strPath);

} // namespace config
} // namespace devsim

#endif
