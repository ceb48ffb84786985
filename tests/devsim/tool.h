// The simulated device as a tool for host developers: its command line, the passages it
// posts on a timer or on demand (POST /devsim/post), and its request record as JSON lines.
#ifndef QUELMAR_TESTS_DEVSIM_TOOL_H
#define QUELMAR_TESTS_DEVSIM_TOOL_H

#include "devsim/devsim.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

struct ToolOptions {
    uint16_t port = 8082;               // 0 picks a free port
    std::string user = "admin";
    std::string password = "admin123";
    AuthMode auth = AuthMode::DigestStrict;
    int lockAfter = Device::kDefaultLockFailures;    // refused logins in a row that lock it
    int lockSeconds = Device::kDefaultLockSeconds;   // how long the lock lasts
    std::string pictureDir;             // "" sends two pictures of our own
    int passageSeconds = 0;             // 0: passages only on demand
    std::vector<std::string> plates = {"QM1234", "ZX9876"};
    std::string recordPath;             // "" no record, "-" standard output
    bool help = false;
};

// The whole --help text.
const char *ToolHelp();
// False with a one-line reason when the command line is wrong.
bool ParseToolOptions(int argc, const char *const *argv, ToolOptions &opt, std::string &strError);

// One picture sent with passages.
struct ToolPicture {
    std::string name;
    std::string bytes;
    uint32_t width = 0;    // 0 when not known
    uint32_t height = 0;
};

// The control path: POST /devsim/post?kind=vehicle|gate|alarm (see ToolHelp).
constexpr const char *kControlPath = "/devsim/post";

class Tool {
public:
    // Sets the device's credentials and mode. Start adds a route that calls this tool:
    // stop the device before the tool goes.
    Tool(Device &dev, const ToolOptions &opt);
    ~Tool();
    Tool(const Tool &) = delete;
    Tool &operator=(const Tool &) = delete;

    // Reads the picture folder (regular files in name order); false with a reason.
    bool LoadPictures(std::string &strError);
    // Opens the record file; false with a reason. Installs the device's observer.
    bool OpenRecord(std::string &strError);
    // The control path and, with passageSeconds, the timer thread.
    void Start();
    void Stop();

    // Posts to every subscribed listener; the reply text lists the results.
    Reply PostEvent(const Request &req);

    // One line of the record, without the newline.
    static std::string RecordLine(const Request &req);
    // The body of a vehicle passage with the given plate and pictures.
    static std::string VehicleBody(uint32_t dwSeq, const std::string &strPlate,
                                   const std::vector<const ToolPicture *> &pictures);

private:
    std::vector<const ToolPicture *> NextPictures();
    std::string NextPlate();
    Reply PostToAll(const std::string &strPath, const std::string &strBody, const std::string &strKind);
    void RunTimer();

    Device &m_dev;
    ToolOptions m_opt;
    std::vector<ToolPicture> m_pictures;
    std::mutex m_mutex;               // the counters, the record file and the stop flag
    std::condition_variable m_cv;
    uint32_t m_dwSeq = 0;
    size_t m_nNextPicture = 0;
    size_t m_nNextPlate = 0;
    FILE *m_pRecord = nullptr;
    bool m_bStop = false;
    std::thread m_timer;
};

} // namespace devsim

#endif
