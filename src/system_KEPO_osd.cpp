// The system area's OSD requests (content style and content areas) and the conversions
// between the host's OSD records and the device's, including the cleared OSD.
#include "src/system_KEPO.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

// "Channels" and "OSDs" in the style's path, "Channel" and "OSD" in the content's.
const char STYLE_PATH[] = "/KEPO/V1.0/Channels/0/Media/OSDs/ContentStyle";
const char CONTENT_PATH[] = "/KEPO/V1.0/Channel/0/Media/OSD/0";

constexpr KepoRequest GET_STYLE = {KepoMethod::Get, STYLE_PATH,
    CodeUrlText("Get Device OSD Content Style fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_STYLE = {KepoMethod::Put, STYLE_PATH,
    CodeUrlText("HTTP PUT setOSDContentStyle fail, retcode: %d, url : %s"),
    CodeUrlText("Set Device OSD Content Style fail, retcode: %d, url : %s"),
    KEPO_PARSE_FAIL};
constexpr KepoRequest GET_CONTENT = {KepoMethod::Get, CONTENT_PATH,
    CodeUrlText("Http get getOSDContent fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_CONTENT = {KepoMethod::Put, CONTENT_PATH,
    CodeUrlText("HTTP PUT OSD Content fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};

// The host's record shows device areas 0 (date and time) to 7.
constexpr uint32_t HOST_AREAS = 8;

// The cleared OSD's style.
constexpr uint32_t CLEAR_FONT_STYLE = 3;
constexpr uint32_t CLEAR_FONT_SIZE = 1;
constexpr uint32_t CLEAR_COLOR = 0xFFFFFF;
constexpr uint32_t CLEAR_MARGIN = 1;

size_t Bounded(const cJSON *pArray, size_t nMax)
{
    const int n = cJSON_GetArraySize(pArray);
    return n > 0 ? std::min(static_cast<size_t>(n), nMax) : 0;
}

void ReadPoint(const cJSON *pArea, const char *pszName, KepoOSDPoint &pt)
{
    const cJSON *pPoint = cJSON_GetObjectItem(pArea, pszName);
    if (pPoint == nullptr)
        return;
    GetJsonUInt32(pPoint, "X", pt.X);
    GetJsonUInt32(pPoint, "Y", pt.Y);
}

cJSON *PointObject(uint32_t dwX, uint32_t dwY)
{
    cJSON *pPoint = cJSON_CreateObject();
    cJSON_AddNumberToObject(pPoint, "X", dwX);
    cJSON_AddNumberToObject(pPoint, "Y", dwY);
    return pPoint;
}

// One area of the reply into the record's; false when it has no "InfoParam".
bool ReadArea(const cJSON *pEntry, KepoOSDArea &area, const KepoCall &info)
{
    GetJsonUInt32(pEntry, "Index", area.Index);
    // JSON true reads as 1, so an enabled area reads as enabled.
    ReadBool(pEntry, "Enable", area.Enable);
    const cJSON *pItems = cJSON_GetObjectItem(pEntry, "InfoParam");
    if (pItems == nullptr) {
        WRITE_LOG(4, "Content Info is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return false;
    }
    const size_t nItems = Bounded(pItems, OSD_ITEM_MAX);
    for (size_t i = 0; i < nItems; ++i) {
        const cJSON *pItem = cJSON_GetArrayItem(pItems, static_cast<int>(i));
        GetJsonUInt32(pItem, "InfoType", area.InfoParam[i].InfoType);
        GetJsonString(pItem, "Value", area.InfoParam[i].Value, sizeof(area.InfoParam[i].Value));
    }
    const cJSON *pBox = cJSON_GetObjectItem(pEntry, "Area");
    if (pBox != nullptr) {
        ReadPoint(pBox, "TopLeft", area.TopLeft);
        ReadPoint(pBox, "BotRight", area.BotRight);
    }
    return true;
}

cJSON *AreaObject(const KepoOSDArea &area)
{
    cJSON *pArea = cJSON_CreateObject();
    cJSON_AddNumberToObject(pArea, "Index", area.Index);
    cJSON_AddNumberToObject(pArea, "Enable", area.Enable);
    cJSON *pItems = cJSON_AddArrayToObject(pArea, "InfoParam");
    const size_t nItems = std::min(static_cast<size_t>(area.InfoParamNum), OSD_ITEM_MAX);
    for (size_t i = 0; i < nItems; ++i) {
        cJSON *pItem = cJSON_CreateObject();
        cJSON_AddNumberToObject(pItem, "InfoType", area.InfoParam[i].InfoType);
        AddText(pItem, "Value", area.InfoParam[i].Value, sizeof(area.InfoParam[i].Value));
        cJSON_AddItemToArray(pItems, pItem);
    }
    // The device's bottom-right corner is not the host's to set.
    cJSON *pBox = cJSON_AddObjectToObject(pArea, "Area");
    cJSON_AddItemToObject(pBox, "TopLeft", PointObject(area.TopLeft.X, area.TopLeft.Y));
    cJSON_AddItemToObject(pBox, "BotRight", PointObject(0, 0));
    return pArea;
}

// Every area Index n, disabled at (0, 0), with eight items of type 0 and empty texts.
void BlankContent(KepoOSDContent &stContent)
{
    memset(&stContent, 0, sizeof(stContent));
    stContent.AreaNum = HOST_AREAS;
    for (uint32_t n = 0; n < HOST_AREAS; ++n) {
        stContent.InfoOSD[n].Index = n;
        stContent.InfoOSD[n].InfoParamNum = OSD_ITEM_MAX;
        stContent.InfoOSD[n].InfoParam[0].InfoType = n == 0 ? OSD_ITEM_NONE : OSD_ITEM_TEXT;
    }
}

void CopyText(char *pszTo, size_t nTo, const char *pszFrom, size_t nFrom)
{
    const size_t n = std::min(strnlen(pszFrom, nFrom), nTo - 1);
    memcpy(pszTo, pszFrom, n);
    pszTo[n] = '\0';
}

} // namespace

int32_t CKepoSystem::getOSDContentStyle(KepoOSDContentStyle *pstStyle)
{
    if (pstStyle == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = restCall(GET_STYLE, GET_STYLE.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != CODE_OK)
        return nRet;
    const cJSON *pData = reply.pData;
    GetJsonUInt32(pData, "FontStyle", pstStyle->FontStyle);
    GetJsonUInt32(pData, "FontSize", pstStyle->FontSize);
    GetJsonUInt32(pData, "Color", pstStyle->Color);
    GetJsonUInt32(pData, "DateFormat", pstStyle->DateFormat);
    GetJsonUInt32(pData, "TimeFormat", pstStyle->TimeFormat);
    const cJSON *pAligns = cJSON_GetObjectItem(pData, "FontAlignList");
    if (cJSON_IsArray(pAligns)) {
        const size_t nAligns = Bounded(pAligns, OSD_ALIGN_MAX);
        for (size_t i = 0; i < nAligns; ++i) {
            const cJSON *pAlign = cJSON_GetArrayItem(pAligns, static_cast<int>(i));
            if (pAlign == nullptr) {
                WRITE_LOG(4, "Parse Font Align List fail");
                return QUELMAR_ERR_OSD_ALIGN_LIST;
            }
            pstStyle->FontAlignList[i] = static_cast<int32_t>(JsonItemToUInt32(pAlign));
        }
    } else {
        WRITE_LOG(4, "Font Align List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
    }
    GetJsonUInt32(pData, "Margin", pstStyle->Margin);
    return CODE_OK;
}

int32_t CKepoSystem::setOSDContentStyle(const KepoOSDContentStyle *pstStyle)
{
    if (pstStyle == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "FontStyle", pstStyle->FontStyle);
    cJSON_AddNumberToObject(pRoot, "FontSize", pstStyle->FontSize);
    cJSON_AddNumberToObject(pRoot, "Color", pstStyle->Color);
    cJSON_AddNumberToObject(pRoot, "DateFormat", pstStyle->DateFormat);
    cJSON_AddNumberToObject(pRoot, "TimeFormat", pstStyle->TimeFormat);
    cJSON *pAligns = cJSON_AddArrayToObject(pRoot, "FontAlignList");
    for (int32_t nAlign : pstStyle->FontAlignList)
        cJSON_AddItemToArray(pAligns, cJSON_CreateNumber(nAlign));
    cJSON_AddNumberToObject(pRoot, "Margin", pstStyle->Margin);
    return sendBody(SET_STYLE, SET_STYLE.pszPath, pRoot);
}

int32_t CKepoSystem::getOSDContent(KepoOSDContent *pstContent)
{
    if (pstContent == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = restCall(GET_CONTENT, GET_CONTENT.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != CODE_OK)
        return nRet;
    GetJsonUInt32(reply.pData, "AreaNum", pstContent->AreaNum);
    const cJSON *pAreas = cJSON_GetObjectItem(reply.pData, "InfoOSD");
    if (pAreas == nullptr) {
        WRITE_LOG(4, "Content List is NULL, url : %s, response : %s", info.strUrl.c_str(), info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    pstContent->AreaNum = static_cast<uint32_t>(Bounded(pAreas, OSD_AREA_MAX));
    for (uint32_t n = 0; n < pstContent->AreaNum; ++n) {
        if (!ReadArea(cJSON_GetArrayItem(pAreas, static_cast<int>(n)), pstContent->InfoOSD[n], info))
            return QUELMAR_ERR_GENERAL;
    }
    return CODE_OK;
}

int32_t CKepoSystem::setOSDContent(const KepoOSDContent *pstContent)
{
    if (pstContent == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "AreaNum", pstContent->AreaNum);
    cJSON *pAreas = cJSON_AddArrayToObject(pRoot, "InfoOSD");
    const size_t nAreas = std::min(static_cast<size_t>(pstContent->AreaNum), OSD_AREA_MAX);
    for (size_t n = 0; n < nAreas; ++n)
        cJSON_AddItemToArray(pAreas, AreaObject(pstContent->InfoOSD[n]));
    const int32_t nRet = sendBody(SET_CONTENT, SET_CONTENT.pszPath, pRoot);
    if (nRet == CODE_OK)
        WRITE_LOG(4, "set OSDContent succeed");
    return nRet;
}

void BuildDeviceOSD(const OSDContentStyle &stHostStyle, const OSDContent &stHost, KepoOSDContentStyle &stStyle,
                    KepoOSDContent &stContent)
{
    BlankContent(stContent);
    KepoOSDArea &date = stContent.InfoOSD[0];
    date.Enable = stHost.Enable;
    if (stHost.Enable != 0) {
        date.TopLeft = {stHost.X, stHost.Y};
        date.InfoParam[0].InfoType = stHost.InfoType;
    }
    for (uint32_t n = 1; n < HOST_AREAS; ++n) {
        const OSDContentItem &item = stHost.ItemList[n - 1];
        KepoOSDArea &area = stContent.InfoOSD[n];
        area.Enable = item.Enable;
        if (item.Enable != 0) {
            area.TopLeft = {item.X, item.Y};
            CopyText(area.InfoParam[0].Value, sizeof(area.InfoParam[0].Value), item.Text, sizeof(item.Text));
        }
    }
    memset(&stStyle, 0, sizeof(stStyle));
    stStyle.FontStyle = stHostStyle.FontStyle;
    stStyle.FontSize = stHostStyle.FontSize;
    stStyle.Color = stHostStyle.Color;
    stStyle.Margin = stHostStyle.Margin;
    stStyle.DateFormat = stHost.DateFormat;
    stStyle.TimeFormat = stHost.TimeFormat;
}

void BuildClearedOSD(KepoOSDContentStyle &stStyle, KepoOSDContent &stContent)
{
    BlankContent(stContent);
    stContent.InfoOSD[0].InfoParam[0].InfoType = OSD_ITEM_DATE_TIME;
    memset(&stStyle, 0, sizeof(stStyle));
    stStyle.FontStyle = CLEAR_FONT_STYLE;
    stStyle.FontSize = CLEAR_FONT_SIZE;
    stStyle.Color = CLEAR_COLOR;
    stStyle.Margin = CLEAR_MARGIN;
}

void HostOSDStyle(const KepoOSDContentStyle &stStyle, OSDContentStyle &stHostStyle)
{
    stHostStyle.FontStyle = stStyle.FontStyle;
    stHostStyle.FontSize = stStyle.FontSize;
    stHostStyle.Color = stStyle.Color;
    stHostStyle.Margin = stStyle.Margin;
}

int32_t HostOSDContent(const KepoOSDContentStyle &stStyle, const KepoOSDContent &stContent, OSDContent &stHost)
{
    const KepoOSDArea &date = stContent.InfoOSD[0];
    if (date.InfoParam[0].InfoType == OSD_ITEM_TEXT)
        return QUELMAR_ERR_OSD_DATE_AREA_TEXT;
    stHost.Enable = date.Enable;
    stHost.DateFormat = stStyle.DateFormat;
    stHost.TimeFormat = stStyle.TimeFormat;
    stHost.InfoType = date.InfoParam[0].InfoType;
    stHost.X = date.TopLeft.X;
    stHost.Y = date.TopLeft.Y;
    const uint32_t nAreas = std::min(stContent.AreaNum, HOST_AREAS);
    for (uint32_t n = 1; n < nAreas; ++n) {
        const KepoOSDArea &area = stContent.InfoOSD[n];
        OSDContentItem &item = stHost.ItemList[n - 1];
        item.Enable = area.Enable;
        item.X = area.TopLeft.X;
        item.Y = area.TopLeft.Y;
        CopyText(item.Text, sizeof(item.Text), area.InfoParam[0].Value, sizeof(area.InfoParam[0].Value));
    }
    return CODE_OK;
}

} // namespace ns_Marobi
