// The simulated device as a tool: command line, pictures, the passages it posts on a timer
// or through its control path, and the JSON-lines request record.
#include "devsim/tool.h"

#include "devsim/routes.h"

#include <curl/curl.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

namespace devsim {

namespace {

// Runs a Device as a stand-alone tool: it reads the command line, loads pictures, logs requests
// and posts notifications to subscribed listeners. ParseToolOptions fills ToolOptions, the Tool
// constructor hands credentials, mode and lock to the device, and Start adds the control route and
// the timer thread. The route and the timer meet in PostEvent, which builds a body and gives it to
// PostToAll. One mutex guards the counters, the record file and the stop flag, and it is released
// before anything is posted. LoadPictures and OpenRecord belong before Start.
const char kStructurePath[] = "/KEPO/V1.0/System/Event/Notification/Structure";
const char kGatePath[] = "/KEPO/V1.0/System/Event/Notification/GateEventInfo";
const char kAlarmPath[] = "/KEPO/V1.0/System/Event/Notification/Alarm";
const char kCameraId[] = "DEVSIM-0001";
// The library takes no picture of 2 MiB or more.
const size_t kPictureLimit = 2097152;

// Ranges and defaults quoted here are written again in ApplyOption and ToolOptions, so a change on
// one side needs the other.
const char kHelp[] =
    "usage: quelmar-devsim [options]\n"
    "A simulated car-park device on 127.0.0.1: the device's REST interface with its state, and\n"
    "notifications posted to the library's listener once the library has subscribed. Prints\n"
    "the port on the first line of standard output, logs each request on standard error, and\n"
    "runs until SIGINT or SIGTERM.\n"
    "\n"
    "  --port N         port to listen on (8082; 0 picks a free one)\n"
    "  --user NAME      user name (admin)\n"
    "  --password TEXT  password (admin123)\n"
    "  --auth MODE      digest: libmicrohttpd judges every answer (default);\n"
    "                   digest-lenient: a nonce this device issued is good again;\n"
    "                   basic (the library logs in with Digest only, so this serves\n"
    "                   other clients and calls after a login); none\n"
    "  --lock-after N   a login with a wrong user or password is refused with 11201 and\n"
    "                   the refusals left (\"RemainLockTimes\"); the N-th in a row locks\n"
    "                   every login with 11211 (5; 1 to 1000)\n"
    "  --lock-seconds SEC\n"
    "                   how long the lock lasts (\"RemainUnlockTime\"; 300; 1 to 86400)\n"
    "  --pictures DIR   send the files of DIR with the passages, two per passage (scene,\n"
    "                   plate) in name order; each must be below 2 MiB. Without it, two\n"
    "                   small BMP pictures of its own\n"
    "  --passages SEC   post a vehicle passage every SEC seconds while a listener is\n"
    "                   subscribed, the first one second after it subscribed\n"
    "  --plates LIST    comma-separated plates of the passages, in turn (QM1234,ZX9876)\n"
    "  --record FILE    write one JSON object per request to FILE (\"-\": standard output)\n"
    "  --help           this text\n"
    "The old form quelmar-devsim [port [user [password]]] still works.\n"
    "\n"
    "Control path, authenticated like every request of the device:\n"
    "  POST /devsim/post?kind=vehicle[&plate=P]            a vehicle passage with pictures\n"
    "  POST /devsim/post?kind=gate[&event=N]               a gate alarm (EventType N, 1)\n"
    "  POST /devsim/post?kind=alarm[&type=T&src=N&level=L] a general alarm\n"
    "                                                      (MotionAlarmOn, 1, 1)\n"
    "  for example: curl --digest -u admin:admin123 -X POST \\\n"
    "                 'http://127.0.0.1:8082/devsim/post?kind=vehicle&plate=QM1234'\n"
    "  It answers {\"kind\":..,\"posted\":n,\"listeners\":[{\"port\":p,\"status\":s},..]}:\n"
    "  200 when a listener took it, 409 when none is subscribed, 502 when none answered,\n"
    "  400 for an unknown kind.\n"
    "\n"
    "Record lines: {\"time\":ms since 1970,\"method\":..,\"uri\":..,\"status\":..,\n"
    "  \"authenticated\":bool,\"auth\":scheme,\"body\":text}; a body that is no UTF-8 text\n"
    "  comes as \"bodyBase64\". Credentials are never written.\n";

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit indexes; missing
// bytes count as zero and their places become =. The single byte M is 0x4D0000, which gives
// indexes 19 and 16 and so TQ==.
std::string Base64(const std::string &strBytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    strOut.reserve((strBytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < strBytes.size(); i += 3) {
        // char may be signed, so without uint8_t a byte from 0x80 up would set the higher bits
        // too.
        uint32_t v = uint32_t(uint8_t(strBytes[i])) << 16;
        if (i + 1 < strBytes.size())
            v |= uint32_t(uint8_t(strBytes[i + 1])) << 8;
        if (i + 2 < strBytes.size())
            v |= uint8_t(strBytes[i + 2]);
        strOut += kAlphabet[(v >> 18) & 63];
        strOut += kAlphabet[(v >> 12) & 63];
        strOut += i + 1 < strBytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        strOut += i + 2 < strBytes.size() ? kAlphabet[v & 63] : '=';
    }
    return strOut;
}

// Reads the sequence length off each lead byte and wants that many bytes of the form 10xxxxxx
// after it. RecordLine uses the answer to choose between text and Base64; an empty body counts as
// text.
bool ValidUtf8(const std::string &strText)
{
    size_t i = 0;
    while (i < strText.size()) {
        const uint8_t c = uint8_t(strText[i]);
        // 4 marks a byte that cannot lead a sequence. 0xC3 >> 5 is 6, so one byte follows; 0x80
        // fits none of the patterns and ends as 4.
        size_t nMore = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        // The second test catches a sequence cut off by the end of the text: with one byte left
        // and nMore 1, 1 <= 1 refuses it before the loop can read past the end.
        if (nMore == 4 || strText.size() - i <= nMore)
            return false;
        for (size_t k = 1; k <= nMore; ++k)
            if ((uint8_t(strText[i + k]) >> 6) != 2)
                return false;
        i += nMore + 1;
    }
    return true;
}

// A 24-bit BMP of one colour with a darker band across the middle.
ToolPicture Bitmap(const std::string &strName, uint32_t dwWidth, uint32_t dwHeight, uint8_t r, uint8_t g, uint8_t b)
{
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and (9 + 3) & ~3 makes
    // 12, while 140 pixels take 420 and stay at 420.
    const uint32_t dwRow = (dwWidth * 3 + 3) & ~3u;
    const uint32_t dwPixels = dwRow * dwHeight;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the header fields not set below.
    std::string s(54 + dwPixels, '\0');
    auto put32 = [&s](size_t nAt, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            s[nAt + size_t(k)] = char((v >> (8 * k)) & 0xff);
    };
    s[0] = 'B';
    s[1] = 'M';
    put32(2, uint32_t(s.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, dwWidth);
    put32(22, dwHeight);
    s[26] = 1;    // planes
    s[28] = 24;   // bits per pixel
    put32(34, dwPixels);
    for (uint32_t y = 0; y < dwHeight; ++y) {
        // In the 180-row scene the band is rows 61 to 119, in the 40-row plate rows 14 to 25.
        const bool bBand = y > dwHeight / 3 && y < dwHeight * 2 / 3;
        for (uint32_t x = 0; x < dwWidth; ++x) {
            size_t n = 54 + size_t(y) * dwRow + size_t(x) * 3;
            s[n] = char(bBand ? b / 3 : b);
            s[n + 1] = char(bBand ? g / 3 : g);
            s[n + 2] = char(bBand ? r / 3 : r);
        }
    }
    return ToolPicture{strName, s, dwWidth, dwHeight};
}

bool ParsePort(const std::string &strText, uint16_t &wPort)
{
    char *pszEnd = nullptr;
    errno = 0;
    unsigned long ul = std::strtoul(strText.c_str(), &pszEnd, 10);
    // strtoul accepts a minus sign and wraps the value round, so a huge negative number could land
    // in the port range; hence the test of the first character. errno is cleared beforehand
    // because strtoul sets it on overflow but does not reset it.
    if (strText.empty() || errno != 0 || *pszEnd != '\0' || ul > 65535 || strText[0] == '-')
        return false;
    wPort = uint16_t(ul);
    return true;
}

// A whole number from 1 to nMax.
bool ParseCount(const std::string &strText, long nMax, int &nOut)
{
    char *pszEnd = nullptr;
    long l = std::strtol(strText.c_str(), &pszEnd, 10);
    // On overflow strtol returns LONG_MAX or LONG_MIN, which the range test refuses for an nMax
    // below LONG_MAX, so errno is not needed.
    if (strText.empty() || *pszEnd != '\0' || l < 1 || l > nMax)
        return false;
    nOut = int(l);
    return true;
}

bool ParseAuth(const std::string &strText, AuthMode &mode)
{
    static const std::pair<const char *, AuthMode> kModes[] = {
        {"digest", AuthMode::DigestStrict}, {"digest-lenient", AuthMode::DigestLenient},
        {"basic", AuthMode::Basic},         {"none", AuthMode::None}};
    for (const auto &m : kModes) {
        if (strText == m.first) {
            mode = m.second;
            return true;
        }
    }
    return false;
}

std::vector<std::string> SplitPlates(const std::string &strList)
{
    std::vector<std::string> plates;
    std::stringstream in(strList);
    std::string strPlate;
    // Empty pieces are dropped: QM1234,,ZX9876 gives two plates and a lone comma gives none.
    while (std::getline(in, strPlate, ','))
        if (!strPlate.empty())
            plates.push_back(strPlate);
    return plates;
}

// The value of one option taking a value; false when it is the last argument.
bool OptionValue(int argc, const char *const *argv, int &i, std::string &strValue)
{
    if (i + 1 >= argc)
        return false;
    // Stepping i makes the caller's loop skip the value, which is taken as it is even when it
    // starts with --.
    strValue = argv[++i];
    return true;
}

// Success is judged by strError still being empty, so the caller must pass it in empty. A refused
// number leaves the earlier value in opt.
bool ApplyOption(const std::string &strOpt, const std::string &strValue, ToolOptions &opt, std::string &strError)
{
    if (strOpt == "--port") {
        if (!ParsePort(strValue, opt.port))
            strError = "--port takes a number from 0 to 65535";
    } else if (strOpt == "--user") {
        opt.user = strValue;
    } else if (strOpt == "--password") {
        opt.password = strValue;
    } else if (strOpt == "--auth") {
        if (!ParseAuth(strValue, opt.auth))
            strError = "--auth takes digest, digest-lenient, basic or none";
    } else if (strOpt == "--pictures") {
        opt.pictureDir = strValue;
    } else if (strOpt == "--passages") {
        if (!ParseCount(strValue, 86400, opt.passageSeconds))
            strError = "--passages takes a number of seconds from 1 to 86400";
    } else if (strOpt == "--lock-after") {
        if (!ParseCount(strValue, 1000, opt.lockAfter))
            strError = "--lock-after takes a number from 1 to 1000";
    } else if (strOpt == "--lock-seconds") {
        if (!ParseCount(strValue, 86400, opt.lockSeconds))
            strError = "--lock-seconds takes a number of seconds from 1 to 86400";
    } else if (strOpt == "--plates") {
        opt.plates = SplitPlates(strValue);
        // NextPlate divides by the size of this list, so an empty one must not get through.
        if (opt.plates.empty())
            strError = "--plates takes a comma-separated list of plates";
    } else if (strOpt == "--record") {
        opt.recordPath = strValue;
    } else {
        strError = "unknown option " + strOpt;
    }
    return strError.empty();
}

std::string Now(const char *pszFormat)
{
    std::time_t t = std::time(nullptr);
    std::tm stTm{};
#ifdef _WIN32
    localtime_s(&stTm, &t);
#else
    localtime_r(&t, &stTm);
#endif
    // The formatted text and its final zero must fit in 32 characters; the format PostEvent passes
    // needs 20.
    char sz[32];
    std::strftime(sz, sizeof(sz), pszFormat, &stTm);
    return sz;
}

long long MillisecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply JsonReply(int nStatus, const std::string &strBody)
{
    Reply r;
    r.status = nStatus;
    r.body = strBody;
    r.contentType = "application/json";
    return r;
}

} // namespace

const char *ToolHelp()
{
    return kHelp;
}

// Stops at the first wrong argument, with the options before it already in opt. The named and the
// positional form both end in ApplyOption and so share their checks.
bool ParseToolOptions(int argc, const char *const *argv, ToolOptions &opt, std::string &strError)
{
    int nPositional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        std::string strValue;
        if (strArg == "--help" || strArg == "-h") {
            opt.help = true;
            // Nothing after --help is checked.
            return true;
        }
        if (strArg.compare(0, 2, "--") != 0) {
            // The old positional form: port, user, password.
            static const char *const kNames[] = {"--port", "--user", "--password"};
            if (nPositional == 3) {
                strError = "unexpected argument " + strArg;
                return false;
            }
            if (!ApplyOption(kNames[nPositional++], strArg, opt, strError))
                return false;
            continue;
        }
        if (!OptionValue(argc, argv, i, strValue)) {
            strError = strArg + " needs a value";
            return false;
        }
        if (!ApplyOption(strArg, strValue, opt, strError))
            return false;
    }
    return true;
}

// The device is held by reference and must outlive the tool, while the options are copied.
// opt.port is not applied here: starting the device is left to the caller.
Tool::Tool(Device &dev, const ToolOptions &opt) : m_dev(dev), m_opt(opt)
{
    m_dev.SetCredentials(opt.user, opt.password);
    m_dev.SetAuthMode(opt.auth);
    m_dev.SetLoginLock(opt.lockAfter, opt.lockSeconds);
}

Tool::~Tool()
{
    Stop();
    if (m_pRecord != nullptr && m_pRecord != stdout)
        std::fclose(m_pRecord);
}

bool Tool::LoadPictures(std::string &strError)
{
    if (m_opt.pictureDir.empty()) {
        // The order matters: VehicleBody types the pictures of a passage by position, scene first
        // and plate second.
        m_pictures.push_back(Bitmap("scene.bmp", 320, 180, 90, 140, 200));
        m_pictures.push_back(Bitmap("plate.bmp", 140, 40, 240, 200, 40));
        return true;
    }
    DIR *pDir = opendir(m_opt.pictureDir.c_str());
    if (pDir == nullptr) {
        strError = "cannot read the folder " + m_opt.pictureDir + ": " + std::strerror(errno);
        return false;
    }
    // readdir gives no fixed order; the set sorts the names by their bytes, so 10.jpg comes before
    // 2.jpg.
    std::set<std::string> names;
    while (const dirent *pEntry = readdir(pDir)) {
        struct stat st;
        const std::string strPath = m_opt.pictureDir + "/" + pEntry->d_name;
        // Leaves out hidden files and the . and .. entries. stat follows links, so a link to a
        // regular file counts.
        if (pEntry->d_name[0] != '.' && stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.insert(pEntry->d_name);
    }
    closedir(pDir);
    for (const std::string &strName : names) {
        std::ifstream in(m_opt.pictureDir + "/" + strName, std::ios::binary);
        std::string strBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also reads as empty and is refused here.
        if (strBytes.empty() || strBytes.size() >= kPictureLimit) {
            strError = strName + ": a picture must have from 1 byte to just below 2 MiB";
            return false;
        }
        m_pictures.push_back(ToolPicture{strName, strBytes, 0, 0});
    }
    if (m_pictures.empty()) {
        strError = "the folder " + m_opt.pictureDir + " holds no file";
        return false;
    }
    return true;
}

bool Tool::OpenRecord(std::string &strError)
{
    if (m_opt.recordPath == "-") {
        m_pRecord = stdout;
    } else if (!m_opt.recordPath.empty()) {
        m_pRecord = std::fopen(m_opt.recordPath.c_str(), "w");
        if (m_pRecord == nullptr) {
            strError = "cannot write " + m_opt.recordPath + ": " + std::strerror(errno);
            return false;
        }
    }
    // Installed without a record too, because the lines on standard error come from here.
    // m_pRecord must be set first, since the observer tests it before taking the lock.
    m_dev.SetObserver([this](const Request &req) {
        std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), req.uri.c_str(), req.status);
        if (m_pRecord == nullptr)
            return;
        const std::string strLine = RecordLine(req) + "\n";
        // The line is built before the lock is taken and written with its newline in one call, so
        // lines from different threads do not mix; the flush lets a reader follow the file live.
        std::lock_guard<std::mutex> lock(m_mutex);
        std::fwrite(strLine.data(), 1, strLine.size(), m_pRecord);
        std::fflush(m_pRecord);
    });
    return true;
}

void Tool::Start()
{
    m_dev.Route("POST", kControlPath, [this](const Request &req) { return PostEvent(req); });
    // Call Start once: assigning over a joinable std::thread ends the program, and m_bStop is
    // never reset, so a timer started after Stop would quit at once.
    if (m_opt.passageSeconds > 0)
        m_timer = std::thread([this] { RunTimer(); });
}

void Tool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    // A passage being posted is finished before join returns. A second Stop finds nothing to join,
    // so the destructor may follow an explicit call.
    if (m_timer.joinable())
        m_timer.join();
}

std::string Tool::RecordLine(const Request &req)
{
    // Keeps what precedes the first space: an authorization of Digest username=... is recorded as
    // Digest, and an empty one gives an empty string.
    const std::string strScheme = req.authorization.substr(0, req.authorization.find(' '));
    std::string s = "{\"time\":" + std::to_string(MillisecondsSinceEpoch()) + ",\"method\":" + JsonQuote(req.method) +
                    ",\"uri\":" + JsonQuote(req.uri) + ",\"status\":" + std::to_string(req.status) +
                    ",\"authenticated\":" + (req.authenticated ? "true" : "false") + ",\"auth\":" + JsonQuote(strScheme);
    // JSON strings hold Unicode text, so other bytes go under a different name that tells the
    // reader to decode them.
    if (ValidUtf8(req.body))
        s += ",\"body\":" + JsonQuote(req.body);
    else
        s += ",\"bodyBase64\":\"" + Base64(req.body) + "\"";
    return s + "}";
}

std::string Tool::VehicleBody(uint32_t dwSeq, const std::string &strPlate,
                              const std::vector<const ToolPicture *> &pictures)
{
    // Whole seconds here, whereas the general alarm in PostEvent sends milliseconds.
    const long long llNow = MillisecondsSinceEpoch() / 1000;
    // root owns the tree: items added to it are freed with it, so the raw pointers below need no
    // cleanup.
    JsonPtr root(cJSON_CreateObject());
    cJSON_AddStringToObject(root.get(), "Reference", ("devsim-" + std::to_string(dwSeq)).c_str());
    cJSON_AddStringToObject(root.get(), "DeviceID", kCameraId);
    cJSON_AddNumberToObject(root.get(), "NotificationType", 1);
    cJSON_AddNumberToObject(root.get(), "TimeStamp", double(llNow));
    cJSON *pStructure = cJSON_AddObjectToObject(root.get(), "StructureInfo");
    cJSON *pObj = cJSON_AddObjectToObject(pStructure, "ObjInfo");
    cJSON_AddNumberToObject(pObj, "VehicleNum", 1);
    cJSON *pVehicle = cJSON_CreateObject();
    cJSON_AddItemToArray(cJSON_AddArrayToObject(pObj, "VehicleInfoList"), pVehicle);
    cJSON_AddStringToObject(pVehicle, "Position", "400,300,1500,1000");
    cJSON_AddNumberToObject(pVehicle, "TriggerType", 1);
    cJSON *pAttr = cJSON_AddObjectToObject(pVehicle, "VehicleAttributeInfo");
    for (const char *pszName : {"Type", "Color", "SpeedUnit", "SpeedValue", "SpeedType", "ImageDirection", "DriveStatus"})
        cJSON_AddNumberToObject(pAttr, pszName, 1);
    cJSON_AddStringToObject(pAttr, "VehicleBrand", "Devsim");
    cJSON *pPlate = cJSON_AddObjectToObject(pVehicle, "PlateAttributeInfo");
    cJSON_AddStringToObject(pPlate, "PlateNo", strPlate.c_str());
    cJSON_AddNumberToObject(pPlate, "Color", 1);
    cJSON_AddNumberToObject(pPlate, "Type", 1);
    cJSON_AddNumberToObject(pStructure, "ImageNum", double(pictures.size()));
    cJSON *pImages = cJSON_AddArrayToObject(pStructure, "ImageInfoList");
    for (size_t i = 0; i < pictures.size(); ++i) {
        cJSON *pImage = cJSON_CreateObject();
        cJSON_AddItemToArray(pImages, pImage);
        cJSON_AddNumberToObject(pImage, "Index", double(i + 1));
        cJSON_AddNumberToObject(pImage, "Type", double(i + 1));   // 1 scene, 2 plate
        cJSON_AddNumberToObject(pImage, "Format", 1);
        cJSON_AddNumberToObject(pImage, "Width", pictures[i]->width);
        cJSON_AddNumberToObject(pImage, "Height", pictures[i]->height);
        cJSON_AddNumberToObject(pImage, "CaptureTime", double(llNow));
        // Size counts the raw bytes, not the Base64 text: the built-in scene has 54 + 960 * 180 =
        // 172854 bytes, which become 230472 characters in Data.
        cJSON_AddNumberToObject(pImage, "Size", double(pictures[i]->bytes.size()));
        cJSON_AddStringToObject(pImage, "Data", Base64(pictures[i]->bytes).c_str());
    }
    char *pszText = cJSON_PrintUnformatted(root.get());
    // cJSON returns null when it cannot allocate the text, and a std::string must not be built
    // from null.
    std::string strBody = pszText != nullptr ? pszText : "";
    cJSON_free(pszText);
    return strBody;
}

// Takes up to two pictures and goes round the list. Files a, b, c give a b, then c a, then b c, so
// the scene and plate types follow the place in the passage, not the file; a single file is sent
// alone. The pointers lead into m_pictures, which must not change after Start.
std::vector<const ToolPicture *> Tool::NextPictures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<const ToolPicture *> out;
    for (size_t k = 0; k < std::min<size_t>(2, m_pictures.size()); ++k)
        out.push_back(&m_pictures[m_nNextPicture++ % m_pictures.size()]);
    return out;
}

std::string Tool::NextPlate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With the default plates the counter values 0, 1, 2 give QM1234, ZX9876, QM1234.
    return m_opt.plates[m_nNextPlate++ % m_opt.plates.size()];
}

// Checks the kind, then the subscriptions, then takes a sequence number and builds the body. The
// control path and RunTimer both call it, so calls may overlap. The caller must not hold m_mutex,
// because this method, NextPlate and NextPictures lock it themselves.
Reply Tool::PostEvent(const Request &req)
{
    const std::string strKind = req.Query("kind");
    if (strKind != "vehicle" && strKind != "gate" && strKind != "alarm")
        return JsonReply(400, "{\"error\":\"kind must be vehicle, gate or alarm\"}");
    // Nobody to post to takes no plate, picture or number from the turn.
    if (m_dev.Subscriptions().empty())
        return JsonReply(409, "{\"kind\":" + JsonQuote(strKind) + ",\"posted\":0,\"listeners\":[]}");
    uint32_t dwSeq;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One counter serves the three kinds. A gate alarm takes a number although its body does
        // not carry it, so the numbers in passages and general alarms can have gaps.
        dwSeq = ++m_dwSeq;
    }
    if (strKind == "vehicle") {
        // A plate given in the request leaves the turn where it is.
        const std::string strPlate = req.Query("plate").empty() ? NextPlate() : req.Query("plate");
        return PostToAll(kStructurePath, VehicleBody(dwSeq, strPlate, NextPictures()), strKind);
    }
    if (strKind == "gate") {
        // atol turns text that is no number into 0, so event=abc sends EventType 0 and the body
        // stays valid JSON. src and level below work the same way.
        const std::string strEvent = req.Query("event").empty() ? "1" : req.Query("event");
        return PostToAll(kGatePath,
                         "{\"CameraID\":\"" + std::string(kCameraId) + "\",\"CurrentTime\":\"" +
                             Now("%Y-%m-%d %H:%M:%S") + "\",\"EventType\":" + std::to_string(std::atol(strEvent.c_str())) +
                             "}",
                         strKind);
    }
    const std::string strType = req.Query("type").empty() ? "MotionAlarmOn" : req.Query("type");
    const long lSrc = req.Query("src").empty() ? 1 : std::atol(req.Query("src").c_str());
    const long lLevel = req.Query("level").empty() ? 1 : std::atol(req.Query("level").c_str());
    return PostToAll(kAlarmPath,
                     "{\"AlarmInfo\":{\"AlarmType\":" + JsonQuote(strType) +
                         ",\"TimeStamp\":" + std::to_string(MillisecondsSinceEpoch()) +
                         ",\"AlarmLevel\":" + std::to_string(lLevel) + ",\"AlarmSeq\":" + std::to_string(dwSeq) +
                         ",\"AlarmSrcID\":" + std::to_string(lSrc) + ",\"AlarmSrcName\":\"Input " +
                         std::to_string(lSrc) + "\"}}",
                     strKind);
}

// Every subscribed listener once, however often it renewed or subscribed.
Reply Tool::PostToAll(const std::string &strPath, const std::string &strBody, const std::string &strKind)
{
    std::set<uint16_t> ports;
    for (const Subscription &sub : m_dev.Subscriptions())
        ports.insert(sub.port);
    std::string strList;
    int nPosted = 0;
    // Listeners are served one after another in ascending port order, so a slow one holds up those
    // after it.
    for (uint16_t wPort : ports) {
        PostResult r = m_dev.PostNotification(wPort, strPath, strBody, 5000);
        // The listener answers passages and gate alarms, and closes on a general alarm.
        nPosted += r.curlCode == CURLE_OK || r.curlCode == CURLE_GOT_NOTHING ? 1 : 0;
        strList += std::string(strList.empty() ? "" : ",") + "{\"port\":" + std::to_string(wPort) +
                   ",\"status\":" + std::to_string(r.status) + "}";
    }
    // ports can be empty despite PostEvent's check, when the last subscription ends in between.
    // With two listeners one success is enough for 200, and none gives 502.
    const int nStatus = ports.empty() ? 409 : nPosted == 0 ? 502 : 200;
    return JsonReply(nStatus, "{\"kind\":" + JsonQuote(strKind) + ",\"posted\":" + std::to_string(nPosted) +
                                  ",\"listeners\":[" + strList + "]}");
}

// Polls about every 200 ms and posts when a passage is due. With --passages 5 and a listener
// noticed at 10.0 s, the first is due at 11.0; if the poll at 11.1 sends it, the next is due at
// 16.1. The steady clock keeps changes of the system time out of this.
void Tool::RunTimer()
{
    using Clock = std::chrono::steady_clock;
    bool bArmed = false;
    Clock::time_point next;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop) {
        // No predicate is needed: an early wake-up only polls sooner, and the notify in Stop cuts
        // the wait short.
        m_cv.wait_for(lock, std::chrono::milliseconds(200));
        if (m_bStop)
            break;
        // PostEvent locks m_mutex, which is not recursive, so calling it with the lock held would
        // deadlock.
        lock.unlock();
        const bool bSubscribed = !m_dev.Subscriptions().empty();
        const Clock::time_point now = Clock::now();
        if (!bSubscribed) {
            // Forgetting the schedule gives a later subscription its one-second delay again.
            bArmed = false;
        } else if (!bArmed) {
            bArmed = true;
            next = now + std::chrono::seconds(1);
        } else if (now >= next) {
            Request req;
            // PostEvent reads nothing but the query; without a plate in it, the next in turn is
            // used.
            req.query = "kind=vehicle";
            PostEvent(req);
            // Counted from the time read before posting, so the posting time is not added to the
            // interval, and missed passages are not made up.
            next = now + std::chrono::seconds(m_opt.passageSeconds);
        }
        lock.lock();
    }
}

} // namespace devsim
