// The parking area's requests for the gate, capture trigger and test, recognition area,
// plate identification, white-list rule, LED display and voice.
#include "src/park_KEPO.h"

#include <cjson/cJSON.h>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

constexpr KepoRequest TRIGGER = {KepoMethod::Put, "/KEPO/V1.0/Smart/CaptureExecution?IA_TRIGGER_FORMAL",
    CodeUrlText("HTTP PUT trigger Manual Alarm fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GATE_CONTROL = {KepoMethod::Post, "/KEPO/V1.0/ParkingLots/Entrances/Lanes/0/GateControl",
    CodeUrlText("HTTP POST GateContrl fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest PLATE_CAPTURE = {KepoMethod::Put, "/KEPO/V1.0/INTELLIGENT/PlateCapture",
    CodeUrlText("HTTP PUT setPlateCapture fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP PUT  setPlateCapture fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest GATE_OPEN = {KepoMethod::Put, "/KEPO/V1.0/Intelligent/GateContrl?Open",
    CodeUrlText("HTTP PUT GateOpen Alarm fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SDK_PROGRAM = {KepoMethod::Put, "/KEPO/V1.0/System/OpenSDKProgram",
    CodeUrlText("HTTP PUT setOPenSDKProgram fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_RECOG_AREA = {KepoMethod::Get, "/KEPO/V1.0/Intelligent/DetectArea",
    CodeUrlText("HTTP GET GetRecogArea fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  GetRecogArea fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest SET_RECOG_AREA = {KepoMethod::Put, "/KEPO/V1.0/Intelligent/DetectArea",
    CodeUrlText("HTTP PUT SetRecogArea fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_PLATE_IDENTIFY = {KepoMethod::Get, "/KEPO/V1.0/Intelligent/PlateIdentify",
    CodeUrlText("HTTP GET GetPlateIdentify fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  GetPlateIdentify fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest SET_PLATE_IDENTIFY = {KepoMethod::Put, "/KEPO/V1.0/Intelligent/PlateIdentify",
    CodeUrlText("HTTP PUT SetPlateIdentify fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP PUT  SetPlateIdentify fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest WHITE_LIST = {KepoMethod::Put, "/KEPO/V1.0/Intelligent/CarPlateList/WhiteList",
    CodeUrlText("HTTP PUT setInfoWhiteList fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest LED_VOICE = {KepoMethod::Put, "/KEPO/V1.0/Intelligent/LEDVoiceBroadcast",
    CodeUrlText("HTTP PUT SetLEDVoiceBroadcast fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest LED_CONTENT = {KepoMethod::Put, "/KEPO/V1.0/INTELLIGENT/ParkingLED",
    CodeUrlText("HTTP PUT setLEDContentInfo fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest GET_LED_AUDIO = {KepoMethod::Get, "/KEPO/V1.0/System/Publishing/VqLedAudio",
    CodeUrlText("HTTP GET GetLEDAudioLevel fail, retcode: %d, url : %s"),
    CodeUrlText("HTTP GET  GetLEDAudioLevel fail, retcode: %d, url : %s"), KEPO_PARSE_FAIL};
constexpr KepoRequest SET_LED_AUDIO = {KepoMethod::Put, "/KEPO/V1.0/System/Publishing/VqLedAudio",
    CodeUrlText("HTTP PUT SetLEDAudioLevel fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr uint32_t MAX_DETECT_AREAS = 32;
constexpr int IDENTIFY_AREAS = 4;
constexpr int AREA_POINTS = 4;

// The trigger and the gate opening are PUTs with an empty body, sent like any other body.
const std::string EMPTY_BODY;

void ReadCorner(const cJSON *pLocation, const char *pszName, int32_t &nX, int32_t &nY)
{
    const cJSON *pCorner = cJSON_GetObjectItem(pLocation, pszName);
    if (pCorner == nullptr)
        return;
    GetJsonInt32(pCorner, "X", nX);
    GetJsonInt32(pCorner, "Y", nY);
}

cJSON *Corner(int32_t nX, int32_t nY)
{
    cJSON *pCorner = cJSON_CreateObject();
    AddInt(pCorner, "X", nX);
    AddInt(pCorner, "Y", nY);
    return pCorner;
}

// The int32 settings around the identify areas, in the record's order.
struct NamedField {
    const char *pszName;
    int32_t PlateIdentifyInfo::*pField;
};

const NamedField IDENTIFY_MIDDLE[] = {
    {"PlateConfidThrld", &PlateIdentifyInfo::PlateConfidThrld},
    {"NorthKoreaPlate", &PlateIdentifyInfo::NorthKoreaPlate},
    {"AgroPlate", &PlateIdentifyInfo::AgroPlate},
    {"VehicleLogo", &PlateIdentifyInfo::VehicleLogo},
    {"VehicleColor", &PlateIdentifyInfo::VehicleColor},
    {"CabImageRecognition", &PlateIdentifyInfo::CabImageRecognition},
    {"DefaultProvince", &PlateIdentifyInfo::DefaultProvince},
    {"DefaultLetter", &PlateIdentifyInfo::DefaultLetter},
    {"PlateRectify0", &PlateIdentifyInfo::PlateRectify0},
    {"PlateRectify1", &PlateIdentifyInfo::PlateRectify1},
};

const NamedField IDENTIFY_TAIL[] = {
    {"PlateParam", &PlateIdentifyInfo::PlateParam},
    {"PriorityPlateType", &PlateIdentifyInfo::PriorityPlateType},
    {"CheckRepeatTime", &PlateIdentifyInfo::CheckRepeatTime},
    {"NewPlateParam", &PlateIdentifyInfo::NewPlateParam},
    {"MultiPlateIdentifyMode", &PlateIdentifyInfo::MultiPlateIdentifyMode},
    {"YellowLabelDet", &PlateIdentifyInfo::YellowLabelDet},
    {"CarPendantDet", &PlateIdentifyInfo::CarPendantDet},
    {"CarPasteDet", &PlateIdentifyInfo::CarPasteDet},
    {"CarDangerDet", &PlateIdentifyInfo::CarDangerDet},
    {"FaceFRDet", &PlateIdentifyInfo::FaceFRDet},
    {"CoverPlate", &PlateIdentifyInfo::CoverPlate},
    {"SideSeatBelt", &PlateIdentifyInfo::SideSeatBelt},
    {"MultiDetCount", &PlateIdentifyInfo::MultiDetCount},
    {"NoPlateCarsaveNum", &PlateIdentifyInfo::NoPlateCarsaveNum},
    {"PlateBestWight", &PlateIdentifyInfo::PlateBestWight},
};

template <size_t N>
void ReadFields(const cJSON *pData, const NamedField (&fields)[N], PlateIdentifyInfo &stInfo)
{
    for (const NamedField &f : fields)
        GetJsonInt32(pData, f.pszName, stInfo.*f.pField);
}

template <size_t N>
void AddFields(cJSON *pRoot, const NamedField (&fields)[N], const PlateIdentifyInfo &stInfo)
{
    for (const NamedField &f : fields)
        AddInt(pRoot, f.pszName, stInfo.*f.pField);
}

} // namespace

int32_t CKepoPark::triggerManualAlarm()
{
    KepoReply reply;
    return restCall(TRIGGER, TRIGGER.pszPath, KepoTransfer::text(&EMPTY_BODY), reply);
}

int32_t CKepoPark::setGateContrl(uint32_t dwCommand)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "Command", dwCommand);
    return sendBody(GATE_CONTROL, GATE_CONTROL.pszPath, pRoot);
}

int32_t CKepoPark::setPlateCapture(const PlateCaptureParam *pstParam)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddInt(pRoot, "Enable", pstParam->Enable);
    AddInt(pRoot, "VehicleColor", pstParam->VehicleColor);
    AddInt(pRoot, "lVehicleType", pstParam->lVehicleType);
    AddText(pRoot, "szPlate", pstParam->szPlate, sizeof(pstParam->szPlate));
    return sendBody(PLATE_CAPTURE, PLATE_CAPTURE.pszPath, pRoot);
}

int32_t CKepoPark::GateOpen()
{
    KepoReply reply;
    return restCall(GATE_OPEN, GATE_OPEN.pszPath, KepoTransfer::text(&EMPTY_BODY), reply);
}

int32_t CKepoPark::setOPenSDKProgram(int32_t nMode)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddInt(pRoot, "ModeSwitch", nMode);
    return sendBody(SDK_PROGRAM, SDK_PROGRAM.pszPath, pRoot);
}

int32_t CKepoPark::GetRecogArea(DetectAreaList &stList)
{
    KepoReply reply;
    KepoCall info;
    int32_t nRet = restCall(GET_RECOG_AREA, GET_RECOG_AREA.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "AreaNum", stList.Num);
    const cJSON *pAreas = cJSON_GetObjectItem(reply.pData, "Area");
    if (pAreas == nullptr) {
        WRITE_LOG(4, "Area List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    uint32_t dwNum = 0;
    for (const cJSON *p = FirstEntry(pAreas); p != nullptr && dwNum < MAX_DETECT_AREAS; p = p->next)
        ++dwNum;
    stList.Num = dwNum;

    uint32_t dwIndex = 0;
    for (const cJSON *pArea = FirstEntry(pAreas); dwIndex < dwNum; pArea = pArea->next, ++dwIndex) {
        DetectArea stArea{};
        GetJsonUInt32(pArea, "AreaType", stArea.AreaType);
        ReadBool(pArea, "Enable", stArea.Enable);
        GetJsonUInt32(pArea, "DetectMode", stArea.DetectMode);
        GetJsonUInt32(pArea, "PointNum", stArea.PointNum);
        const cJSON *pPoints = cJSON_GetObjectItem(pArea, "Point");
        if (pPoints == nullptr) {
            WRITE_LOG(4, "Point List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
            return QUELMAR_ERR_GENERAL;
        }
        int nPoint = 0;
        for (const cJSON *pPoint = FirstEntry(pPoints); pPoint != nullptr && nPoint < AREA_POINTS;
             pPoint = pPoint->next, ++nPoint) {
            GetJsonInt32(pPoint, "X", stArea.Point[nPoint].X);
            GetJsonInt32(pPoint, "Y", stArea.Point[nPoint].Y);
        }
        if (dwIndex == 0 && stList.pArea != nullptr)
            *stList.pArea = stArea;
    }
    return CODE_OK;
}

int32_t CKepoPark::SetRecogArea(const AreaInfo *pstAreaInfo)
{
    // The device keys every area and point by its decimal index, not by array position.
    cJSON *pPoints = cJSON_CreateObject();
    for (int i = 0; i < AREA_POINTS; ++i) {
        const char szKey[2] = {static_cast<char>('0' + i), '\0'};
        cJSON_AddItemToObject(pPoints, szKey, Corner(pstAreaInfo->Point[i].X, pstAreaInfo->Point[i].Y));
    }
    cJSON *pArea = cJSON_CreateObject();
    cJSON_AddItemToObject(pArea, "Point", pPoints);
    AddInt(pArea, "PointNum", AREA_POINTS);
    AddInt(pArea, "DetectMode", 0);
    AddInt(pArea, "Enable", 1);
    AddInt(pArea, "AreaType", 0);
    cJSON *pAreas = cJSON_CreateObject();
    cJSON_AddItemToObject(pAreas, "0", pArea);
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddItemToObject(pRoot, "Area", pAreas);
    AddInt(pRoot, "AreaNum", 1);
    return sendBody(SET_RECOG_AREA, SET_RECOG_AREA.pszPath, pRoot);
}

int32_t CKepoPark::GetPlateIdentify(PlateIdentifyInfo &stInfo)
{
    KepoReply reply;
    KepoCall info;
    int32_t nRet = restCall(GET_PLATE_IDENTIFY, GET_PLATE_IDENTIFY.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != 0)
        return nRet;
    const cJSON *pData = reply.pData;
    GetJsonInt32(pData, "MinLprWidthPix", stInfo.MinLprWidthPix);
    GetJsonInt32(pData, "MaxLprWidthPix", stInfo.MaxLprWidthPix);
    const cJSON *pAreas = cJSON_GetObjectItem(pData, "IdentifyArea");
    if (pAreas == nullptr) {
        WRITE_LOG(4, "IdentifyArea List is NULL, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    int nArea = 0;
    for (const cJSON *pArea = FirstEntry(pAreas); pArea != nullptr && nArea < IDENTIFY_AREAS;
         pArea = pArea->next, ++nArea) {
        IdentifyArea &st = stInfo.IdentifyAreas[nArea];
        GetJsonInt32(pArea, "AreaID", st.AreaID);
        const cJSON *pLocation = cJSON_GetObjectItem(pArea, "IdentifyLocation");
        if (pLocation == nullptr)
            continue;
        ReadCorner(pLocation, "TopLeft", st.TopLeftX, st.TopLeftY);
        ReadCorner(pLocation, "TopRight", st.TopRightX, st.TopRightY);
        ReadCorner(pLocation, "BotLeft", st.BotLeftX, st.BotLeftY);
        ReadCorner(pLocation, "BotRight", st.BotRightX, st.BotRightY);
    }
    ReadFields(pData, IDENTIFY_MIDDLE, stInfo);
    // The device may answer the special plate as a number or as a text: read it as both.
    GetJsonInt32(pData, "SpecialPlate", stInfo.SpecialPlate);
    GetJsonString(pData, "SpecialPlate", stInfo.szSpecialPlate, sizeof(stInfo.szSpecialPlate));
    ReadFields(pData, IDENTIFY_TAIL, stInfo);
    GetJsonString(pData, "NonMontorPlateRegion", stInfo.NonMontorPlateRegion, sizeof(stInfo.NonMontorPlateRegion));
    return CODE_OK;
}

int32_t CKepoPark::SetPlateIdentify(const PlateIdentifyInfo &stInfo)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddInt(pRoot, "MinLprWidthPix", stInfo.MinLprWidthPix);
    AddInt(pRoot, "MaxLprWidthPix", stInfo.MaxLprWidthPix);
    cJSON *pAreas = cJSON_CreateArray();
    for (const IdentifyArea &st : stInfo.IdentifyAreas) {
        cJSON *pLocation = cJSON_CreateObject();
        cJSON_AddItemToObject(pLocation, "TopLeft", Corner(st.TopLeftX, st.TopLeftY));
        cJSON_AddItemToObject(pLocation, "TopRight", Corner(st.TopRightX, st.TopRightY));
        cJSON_AddItemToObject(pLocation, "BotLeft", Corner(st.BotLeftX, st.BotLeftY));
        cJSON_AddItemToObject(pLocation, "BotRight", Corner(st.BotRightX, st.BotRightY));
        cJSON *pArea = cJSON_CreateObject();
        AddInt(pArea, "AreaID", st.AreaID);
        cJSON_AddItemToObject(pArea, "IdentifyLocation", pLocation);
        cJSON_AddItemToArray(pAreas, pArea);
    }
    cJSON_AddItemToObject(pRoot, "IdentifyArea", pAreas);
    AddFields(pRoot, IDENTIFY_MIDDLE, stInfo);
    // The device reads the special plate under one key twice: the number, then the text.
    AddInt(pRoot, "SpecialPlate", stInfo.SpecialPlate);
    AddText(pRoot, "SpecialPlate", stInfo.szSpecialPlate, sizeof(stInfo.szSpecialPlate));
    AddFields(pRoot, IDENTIFY_TAIL, stInfo);
    AddText(pRoot, "NonMontorPlateRegion", stInfo.NonMontorPlateRegion, sizeof(stInfo.NonMontorPlateRegion));
    return sendBody(SET_PLATE_IDENTIFY, SET_PLATE_IDENTIFY.pszPath, pRoot);
}

int32_t CKepoPark::setInfoWhiteList(const InfoMatchRule *pstRule)
{
    cJSON *pRule = cJSON_CreateObject();
    AddUInt(pRule, "MatchMode", pstRule->MatchMode);
    AddUInt(pRule, "ChineseIgnored", pstRule->ChineseIgnored);
    AddUInt(pRule, "LetterFuzzyMatchLevel", pstRule->LetterFuzzyMatchLevel);
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddItemToObject(pRoot, "MatchRule", pRule);
    AddUInt(pRoot, "Enabled", pstRule->Enabled);
    return sendBody(WHITE_LIST, WHITE_LIST.pszPath, pRoot);
}

int32_t CKepoPark::setLEDVoiceBroadcast(const LedVoiceBroadcastInfo *pstInfo)
{
    WRITE_LOG(2, "setLEDVoiceBroadcast Put");
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "voiceLevel", pstInfo->voiceLevel);
    AddText(pRoot, "ContentText", pstInfo->ContentText, sizeof(pstInfo->ContentText));
    return sendBody(LED_VOICE, LED_VOICE.pszPath, pRoot);
}

int32_t CKepoPark::setLEDContentInfo(const LedListCfgs *pstCfgs)
{
    WRITE_LOG(2, "setLEDContentInfo Put");
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "msgType", pstCfgs->msgType);
    AddUInt(pRoot, "showTime", pstCfgs->showTime);
    AddUInt(pRoot, "scenseType", 0);
    AddUInt(pRoot, "voiceLevel", pstCfgs->voiceLevel);
    AddUInt(pRoot, "scenseNum", 4);
    cJSON *pScenes = cJSON_CreateArray();
    for (const LedSceneInfo &st : pstCfgs->scenes) {
        cJSON *pScene = cJSON_CreateObject();
        AddUInt(pScene, "runType", st.runType);
        AddUInt(pScene, "isBroadcast", st.isBroadcast);
        AddUInt(pScene, "colorType", st.colorType);
        AddText(pScene, "customContext", st.customContext, sizeof(st.customContext));
        cJSON_AddItemToArray(pScenes, pScene);
    }
    cJSON_AddItemToObject(pRoot, "scenseInfoList", pScenes);
    return sendBody(LED_CONTENT, LED_CONTENT.pszPath, pRoot);
}

int32_t CKepoPark::GetLEDAudioLevel(uint32_t *pdwLevel)
{
    KepoReply reply;
    int32_t nRet = restCall(GET_LED_AUDIO, GET_LED_AUDIO.pszPath, KepoTransfer::text(nullptr), reply);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "VolumeLevel", *pdwLevel);
    return CODE_OK;
}

int32_t CKepoPark::SetLEDAudioLevel(uint32_t dwLevel)
{
    cJSON *pRoot = cJSON_CreateObject();
    AddUInt(pRoot, "VolumeLevel", dwLevel);
    return sendBody(SET_LED_AUDIO, SET_LED_AUDIO.pszPath, pRoot);
}

} // namespace ns_Marobi
