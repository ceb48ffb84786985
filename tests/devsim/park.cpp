// The parking paths of the simulated device: gate, capture, recognition area, plate
// identification, white-list rule, LED and IO switches, each keeping what was set.
#include "devsim/park.h"

#include <map>

#include "devsim/routes.h"

namespace devsim {

namespace {

const char kTrigger[] = "/KEPO/V1.0/Smart/CaptureExecution";
const char kGateOpen[] = "/KEPO/V1.0/Intelligent/GateContrl";
const char kGateControl[] = "/KEPO/V1.0/ParkingLots/Entrances/Lanes/0/GateControl";
const char kPlateCapture[] = "/KEPO/V1.0/INTELLIGENT/PlateCapture";
const char kSdkProgram[] = "/KEPO/V1.0/System/OpenSDKProgram";
const char kDetectArea[] = "/KEPO/V1.0/Intelligent/DetectArea";
const char kPlateIdentify[] = "/KEPO/V1.0/Intelligent/PlateIdentify";
const char kWhiteList[] = "/KEPO/V1.0/Intelligent/CarPlateList/WhiteList";
const char kLedVoice[] = "/KEPO/V1.0/Intelligent/LEDVoiceBroadcast";
const char kLedContent[] = "/KEPO/V1.0/INTELLIGENT/ParkingLED";
const char kLedAudio[] = "/KEPO/V1.0/System/Publishing/VqLedAudio";
const char kOutputs[] = "/KEPO/V1.0/IO/OutputSwitches/";
const char kInputs[] = "/KEPO/V1.0/IO/InputSwitches/";
const char kInputStatus[] = "/KEPO/V1.0/IO/InputSwitches/Status";

constexpr int kSwitches = 8;   // outputs and inputs 1 to 8

const char kDefaultDetectArea[] =
    "{\"AreaNum\":1,\"Area\":[{\"AreaType\":0,\"Enable\":1,\"DetectMode\":0,\"PointNum\":4,\"Point\":["
    "{\"X\":1000,\"Y\":2000},{\"X\":9000,\"Y\":2000},{\"X\":9000,\"Y\":8000},{\"X\":1000,\"Y\":8000}]}]}";

std::string IdentifyArea(int nId)
{
    const std::string strId = std::to_string(nId);
    return "{\"AreaID\":" + strId + ",\"IdentifyLocation\":{\"TopLeft\":{\"X\":" + strId + "0,\"Y\":1},"
           "\"TopRight\":{\"X\":" + strId + "1,\"Y\":2},\"BotLeft\":{\"X\":" + strId + "2,\"Y\":3},"
           "\"BotRight\":{\"X\":" + strId + "3,\"Y\":4}}}";
}

std::string DefaultPlateIdentify()
{
    return "{\"MinLprWidthPix\":80,\"MaxLprWidthPix\":400,\"IdentifyArea\":[" + IdentifyArea(1) + "," +
           IdentifyArea(2) + "," + IdentifyArea(3) + "," + IdentifyArea(4) +
           "],\"PlateConfidThrld\":75,\"NorthKoreaPlate\":0,\"AgroPlate\":1,\"VehicleLogo\":1,"
           "\"VehicleColor\":1,\"CabImageRecognition\":0,\"DefaultProvince\":11,\"DefaultLetter\":2,"
           "\"PlateRectify0\":3,\"PlateRectify1\":4,\"SpecialPlate\":5,\"PlateParam\":6,"
           "\"PriorityPlateType\":7,\"CheckRepeatTime\":30,\"NewPlateParam\":8,\"MultiPlateIdentifyMode\":9,"
           "\"YellowLabelDet\":10,\"CarPendantDet\":11,\"CarPasteDet\":12,\"CarDangerDet\":13,\"FaceFRDet\":14,"
           "\"CoverPlate\":15,\"SideSeatBelt\":16,\"MultiDetCount\":17,\"NoPlateCarsaveNum\":18,"
           "\"PlateBestWight\":19,\"NonMontorPlateRegion\":\"NMR\"}";
}

struct ParkState {
    std::map<std::string, std::string> docs;   // path -> JSON object text
    std::map<std::string, int> actions;
    std::map<uint32_t, uint32_t> inputStatus;

    ParkState()
    {
        docs[kDetectArea] = kDefaultDetectArea;
        docs[kPlateIdentify] = DefaultPlateIdentify();
        docs[kLedAudio] = "{\"VolumeLevel\":5}";
        docs[kWhiteList] =
            "{\"MatchRule\":{\"MatchMode\":0,\"ChineseIgnored\":0,\"LetterFuzzyMatchLevel\":0},\"Enabled\":0}";
        for (int i = 1; i <= kSwitches; ++i) {
            const std::string strId = std::to_string(i);
            docs[kOutputs + strId + "/BasicInfos"] = "{\"ID\":" + strId + ",\"Name\":\"Output " + strId +
                                                     "\",\"RunMode\":0,\"Duration\":5,\"RelayMode\":0}";
            docs[kOutputs + strId + "/LockStatus"] = "{\"ID\":" + strId + ",\"LockStatus\":0}";
            docs[kOutputs + strId + "/PutAuto"] = "{\"ID\":" + strId + ",\"Duration\":5}";
            docs[kInputs + strId + "/BasicInfos"] =
                "{\"ID\":" + strId + ",\"Name\":\"Input " + strId + "\",\"RunMode\":0,\"Enabled\":1}";
            inputStatus[static_cast<uint32_t>(i)] = 0;
        }
    }
};

Reply NotFound()
{
    return EnvelopeReply(kStatusNotFound, "");
}

// A PUT or POST that keeps its body as the path's document; a switch the device does not
// have is refused.
Reply Store(const Device &dev, const Request &req)
{
    JsonPtr doc = ParseJson(req.body);
    if (!cJSON_IsObject(doc.get()))
        return EnvelopeReply(park::kStatusBadBody);
    return dev.WithState<ParkState>([&](ParkState &s) {
        auto it = s.docs.find(req.path);
        if (it == s.docs.end() && req.path.compare(0, sizeof(kOutputs) - 1, kOutputs) == 0)
            return NotFound();
        if (it == s.docs.end() && req.path.compare(0, sizeof(kInputs) - 1, kInputs) == 0)
            return NotFound();
        s.docs[req.path] = req.body;
        return EnvelopeReply(0);
    });
}

Reply Answer(const Device &dev, const Request &req)
{
    return dev.WithState<ParkState>([&](ParkState &s) {
        auto it = s.docs.find(req.path);
        return it == s.docs.end() ? NotFound() : EnvelopeReply(0, it->second);
    });
}

// An action named by its query text, with an empty body.
Handler Action(const Device &dev, const char *pszQuery)
{
    const Device *pDev = &dev;
    const std::string strQuery = pszQuery;
    return [pDev, strQuery](const Request &req) {
        if (req.query != strQuery)
            return NotFound();
        if (!req.body.empty())
            return EnvelopeReply(park::kStatusBadBody);
        pDev->WithState<ParkState>([&](ParkState &s) { ++s.actions[req.path]; });
        return EnvelopeReply(0);
    };
}

std::string InputStatuses(const ParkState &s)
{
    std::string strList;
    for (const auto &entry : s.inputStatus) {
        if (!strList.empty())
            strList += ",";
        strList += "{\"ID\":" + std::to_string(entry.first) + ",\"Status\":" + std::to_string(entry.second) + "}";
    }
    return "{\"Nums\":" + std::to_string(s.inputStatus.size()) + ",\"Statuses\":[" + strList + "]}";
}

} // namespace

void RegisterParkRoutes(Device &dev)
{
    const Device *pDev = &dev;
    auto store = [pDev](const Request &req) { return Store(*pDev, req); };
    auto answer = [pDev](const Request &req) { return Answer(*pDev, req); };

    dev.Route("PUT", kTrigger, Action(dev, "IA_TRIGGER_FORMAL"));
    dev.Route("PUT", kGateOpen, Action(dev, "Open"));
    dev.Route("POST", kGateControl, store);
    for (const char *pszPath : {kPlateCapture, kSdkProgram, kLedVoice, kLedContent})
        dev.Route("PUT", pszPath, store);
    for (const char *pszPath : {kDetectArea, kPlateIdentify, kWhiteList, kLedAudio}) {
        dev.Route("GET", pszPath, answer);
        dev.Route("PUT", pszPath, store);
    }
    dev.RoutePrefix("GET", kOutputs, answer);
    dev.RoutePrefix("PUT", kOutputs, store);
    dev.RoutePrefix("GET", kInputs, answer);
    dev.RoutePrefix("PUT", kInputs, store);
    dev.Route("GET", kInputStatus, [pDev](const Request &) {
        return EnvelopeReply(0, pDev->WithState<ParkState>([](ParkState &s) { return InputStatuses(s); }));
    });
}

namespace park {

std::string Document(const Device &dev, const std::string &strPath)
{
    return dev.WithState<ParkState>([&](ParkState &s) {
        auto it = s.docs.find(strPath);
        return it == s.docs.end() ? std::string() : it->second;
    });
}

bool SetDocument(Device &dev, const std::string &strPath, const std::string &strJson)
{
    JsonPtr doc = ParseJson(strJson);
    if (!cJSON_IsObject(doc.get()))
        return false;
    dev.WithState<ParkState>([&](ParkState &s) { s.docs[strPath] = strJson; });
    return true;
}

int ActionCount(const Device &dev, const std::string &strPath)
{
    return dev.WithState<ParkState>([&](ParkState &s) {
        auto it = s.actions.find(strPath);
        return it == s.actions.end() ? 0 : it->second;
    });
}

void SetInputStatus(Device &dev, uint32_t dwId, uint32_t dwStatus)
{
    dev.WithState<ParkState>([&](ParkState &s) { s.inputStatus[dwId] = dwStatus; });
}

} // namespace park

} // namespace devsim
