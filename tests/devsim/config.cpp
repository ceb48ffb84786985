// The configuration paths of the simulated device: clock, device ID, network interface, OSD,
// serial ports and lamp keep what was set; PTZ, serial data and reboots are recorded; an
// upgrade announcement opens a task that a multipart firmware upload completes.
#include "devsim/config.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "devsim/routes.h"

namespace devsim {

namespace config {
namespace {

const char kDefaultTime[] =
    "{\"TimeZone\":8,\"LocalTime\":{\"Year\":2024,\"Month\":1,\"MonthDay\":15,\"Hour\":10,\"Minute\":20,"
    "\"Second\":30}}";
const char kDefaultDeviceId[] = "{\"DeviceID\":\"SIM-CAM-0001\",\"Location\":\"Lane 1\"}";
// The device writes its address families in capitals; the library's PUT writes "IPv4".
const char kDefaultNetwork[] =
    "{\"ID\":1,\"Name\":\"eth0\",\"MTU\":1500,\"MAC\":\"00:1a:2b:3c:4d:5e\",\"NegotiationMode\":0,"
    "\"IPV4\":{\"IPGetType\":0,\"PPPoE\":{\"LoginName\":\"pppuser\"},\"AddressNum\":2,\"AddressList\":["
    "{\"Address\":\"192.168.1.64\",\"Netmask\":\"255.255.255.0\",\"Gateway\":\"192.168.1.1\"},"
    "{\"Address\":\"10.0.0.64\",\"Netmask\":\"255.0.0.0\",\"Gateway\":\"10.0.0.1\"}]},"
    "\"IPV6\":{\"IPGetType\":1,\"AddressNum\":1,\"AddressList\":["
    "{\"PrefixLenth\":64,\"Address\":\"fe80::21a:2bff:fe3c:4d5e\",\"Gateway\":\"fe80::1\"}]}}";
const char kDefaultOsdStyle[] =
    "{\"FontStyle\":1,\"FontSize\":2,\"Color\":255,\"DateFormat\":1,\"TimeFormat\":0,"
    "\"FontAlignList\":[0,0,0,0,0,0,0,0],\"Margin\":2}";
const char kDefaultSerialPorts[] =
    "{\"Num\":2,\"SerialPortList\":["
    "{\"ChannelID\":1,\"Mode\":0,\"SerialParam\":{\"BaudRate\":9600,\"DataBit\":8,\"FlowCtrl\":0,\"Parity\":0,"
    "\"StopBit\":1}},"
    "{\"ChannelID\":2,\"Mode\":1,\"SerialParam\":{\"BaudRate\":115200,\"DataBit\":8,\"FlowCtrl\":1,\"Parity\":2,"
    "\"StopBit\":1}}]}";
const char kDefaultLamp[] = "{\"Enable\":0,\"Type\":1,\"Mode\":0,\"Num\":1,\"LampList\":[]}";

constexpr int kOsdAreas = 8;

// One OSD area as the device writes it: "Enable" a JSON flag.
std::string OsdArea(int nIndex, bool bEnable, int nType, const std::string &strValue, int nX, int nY)
{
    std::string strItems = "{\"InfoType\":" + std::to_string(nType) + ",\"Value\":" + JsonQuote(strValue) + "}";
    for (int i = 1; i < 8; ++i)
        strItems += ",{\"InfoType\":0,\"Value\":\"\"}";
    return "{\"Index\":" + std::to_string(nIndex) + ",\"Enable\":" + (bEnable ? "true" : "false") +
           ",\"InfoParam\":[" + strItems + "],\"Area\":{\"TopLeft\":{\"X\":" + std::to_string(nX) +
           ",\"Y\":" + std::to_string(nY) + "},\"BotRight\":{\"X\":0,\"Y\":0}}}";
}

std::string DefaultOsdContent()
{
    std::string strAreas = OsdArea(0, true, 2, "", 10, 10) + "," + OsdArea(1, true, 1, "Entrance", 10, 50);
    for (int n = 2; n < kOsdAreas; ++n)
        strAreas += "," + OsdArea(n, false, 1, "", 0, 0);
    return "{\"AreaNum\":" + std::to_string(kOsdAreas) + ",\"InfoOSD\":[" + strAreas + "]}";
}

struct ConfigState {
    std::map<std::string, JsonPtr> docs;
    std::vector<SerialBlock> serial;
    std::vector<int> ptz;
    int reboots = 0;
    std::vector<UpgradeTask> tasks;
    int nextTask = 1;
    std::string nextTaskId;
    std::vector<FirmwareUpload> uploads;
    std::string loseFile;   // removed by the next upload, which challenges

    ConfigState()
    {
        docs[kTimePath] = ParseJson(kDefaultTime);
        docs[kDeviceIdPath] = ParseJson(kDefaultDeviceId);
        docs[kNetworkPath] = ParseJson(kDefaultNetwork);
        docs[kOsdStylePath] = ParseJson(kDefaultOsdStyle);
        docs[kOsdContentPath] = ParseJson(DefaultOsdContent());
        docs[kSerialPortPath] = ParseJson(kDefaultSerialPorts);
        docs[kLampPath] = ParseJson(kDefaultLamp);
    }
};

template <class F>
auto WithConfig(const Device &dev, F &&f) -> decltype(f(std::declval<ConfigState &>()))
{
    return dev.WithState<ConfigState>(std::forward<F>(f));
}

std::string Print(const cJSON *p)
{
    char *psz = cJSON_PrintUnformatted(p);
    std::string str = psz ? psz : "";
    cJSON_free(psz);
    return str;
}

// Sets pTo's member (found without regard to case, as the device reads names) to a copy.
void Put(cJSON *pTo, const cJSON *pItem)
{
    cJSON *pCopy = cJSON_Duplicate(pItem, 1);
    if (cJSON_GetObjectItem(pTo, pItem->string) != nullptr)
        cJSON_ReplaceItemInObject(pTo, pItem->string, pCopy);
    else
        cJSON_AddItemToObject(pTo, pItem->string, pCopy);
}

// The body's members replace the document's one by one; members it lacks stay.
void MergeMembers(cJSON *pDoc, const cJSON *pBody)
{
    for (const cJSON *pItem = pBody->child; pItem != nullptr; pItem = pItem->next)
        Put(pDoc, pItem);
}

void SetNumber(cJSON *pObject, const char *pszName, int nValue)
{
    if (cJSON_GetObjectItem(pObject, pszName) != nullptr)
        cJSON_ReplaceItemInObject(pObject, pszName, cJSON_CreateNumber(nValue));
    else
        cJSON_AddNumberToObject(pObject, pszName, nValue);
}

// Entry i of the body's list replaces entry i of the device's, the others stay, and the
// count follows the device's list whatever the body said.
void MergeAddressFamily(cJSON *pFamily, const cJSON *pBody)
{
    for (const cJSON *pItem = pBody->child; pItem != nullptr; pItem = pItem->next) {
        cJSON *pList = cJSON_GetObjectItem(pFamily, "AddressList");
        if (std::string(pItem->string) != "AddressList" || !cJSON_IsArray(pItem) || !cJSON_IsArray(pList)) {
            Put(pFamily, pItem);
            continue;
        }
        int i = 0;
        for (const cJSON *pEntry = pItem->child; pEntry != nullptr; pEntry = pEntry->next, ++i) {
            if (i < cJSON_GetArraySize(pList))
                cJSON_ReplaceItemInArray(pList, i, cJSON_Duplicate(pEntry, 1));
            else
                cJSON_AddItemToArray(pList, cJSON_Duplicate(pEntry, 1));
        }
    }
    const cJSON *pList = cJSON_GetObjectItem(pFamily, "AddressList");
    if (cJSON_IsArray(pList))
        SetNumber(pFamily, "AddressNum", cJSON_GetArraySize(pList));
}

void MergeNetwork(cJSON *pDoc, const cJSON *pBody)
{
    for (const cJSON *pItem = pBody->child; pItem != nullptr; pItem = pItem->next) {
        cJSON *pFamily = cJSON_GetObjectItem(pDoc, pItem->string);
        if (cJSON_IsObject(pItem) && cJSON_IsObject(pFamily))
            MergeAddressFamily(pFamily, pItem);
        else
            Put(pDoc, pItem);
    }
}

// "Enable" as the device keeps it: a JSON flag.
void FlagEnable(cJSON *pArea)
{
    const cJSON *pEnable = cJSON_GetObjectItem(pArea, "Enable");
    if (cJSON_IsNumber(pEnable))
        cJSON_ReplaceItemInObject(pArea, "Enable", cJSON_CreateBool(pEnable->valueint != 0));
}

// Each area of the body replaces the device's area of the same "Index".
void MergeOsdContent(cJSON *pDoc, const cJSON *pBody)
{
    cJSON *pAreas = cJSON_GetObjectItem(pDoc, "InfoOSD");
    const cJSON *pNew = cJSON_GetObjectItem(pBody, "InfoOSD");
    for (const cJSON *pArea = pNew != nullptr ? pNew->child : nullptr; pArea != nullptr; pArea = pArea->next) {
        cJSON *pCopy = cJSON_Duplicate(pArea, 1);
        FlagEnable(pCopy);
        const int nIndex = JsonInt(pArea, "Index", -1);
        int i = 0;
        cJSON *pOld = pAreas->child;
        while (pOld != nullptr && JsonInt(pOld, "Index", -2) != nIndex) {
            pOld = pOld->next;
            ++i;
        }
        if (pOld != nullptr)
            cJSON_ReplaceItemInArray(pAreas, i, pCopy);
        else
            cJSON_AddItemToArray(pAreas, pCopy);
    }
    SetNumber(pDoc, "AreaNum", cJSON_GetArraySize(pAreas));
}

// Each port of the body replaces the device's port of the same "ChannelID"; ports it does
// not have are refused.
bool MergeSerialPorts(cJSON *pDoc, const cJSON *pBody)
{
    cJSON *pPorts = cJSON_GetObjectItem(pDoc, "SerialPortList");
    const cJSON *pNew = cJSON_GetObjectItem(pBody, "SerialPortList");
    if (!cJSON_IsArray(pNew))
        return false;
    for (const cJSON *pPort = pNew->child; pPort != nullptr; pPort = pPort->next) {
        const int nChannel = JsonInt(pPort, "ChannelID", -1);
        int i = 0;
        const cJSON *pOld = pPorts->child;
        while (pOld != nullptr && JsonInt(pOld, "ChannelID", -2) != nChannel) {
            pOld = pOld->next;
            ++i;
        }
        if (pOld == nullptr)
            return false;
        cJSON_ReplaceItemInArray(pPorts, i, cJSON_Duplicate(pPort, 1));
    }
    return true;
}

Reply BadBody()
{
    return EnvelopeReply(kStatusBadBody);
}

Reply Answer(const Device &dev, const Request &req)
{
    return EnvelopeReply(0, Document(dev, req.path));
}

// A PUT of a kept document: members merged by the path's own rule.
Reply Store(const Device &dev, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    if (!cJSON_IsObject(body.get()))
        return BadBody();
    return WithConfig(dev, [&](ConfigState &s) {
        cJSON *pDoc = s.docs[req.path].get();
        if (req.path == kNetworkPath) {
            MergeNetwork(pDoc, body.get());
        } else if (req.path == kOsdContentPath) {
            if (!cJSON_IsArray(cJSON_GetObjectItem(body.get(), "InfoOSD")))
                return BadBody();
            MergeOsdContent(pDoc, body.get());
        } else if (req.path == kSerialPortPath) {
            JsonPtr probe(cJSON_Duplicate(pDoc, 1));
            if (!MergeSerialPorts(probe.get(), body.get()))
                return BadBody();
            s.docs[req.path] = std::move(probe);
        } else {
            MergeMembers(pDoc, body.get());
        }
        return EnvelopeReply(0);
    });
}

Reply SerialData(const Device &dev, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    const cJSON *pData = cJSON_GetObjectItemCaseSensitive(body.get(), "Data");
    if (!cJSON_IsObject(body.get()) || !cJSON_IsString(pData))
        return BadBody();
    SerialBlock block;
    block.channelId = JsonInt(body.get(), "ChannelID", -1);
    block.dataLen = JsonInt(body.get(), "DataLen", -1);
    block.data = pData->valuestring;
    WithConfig(dev, [&](ConfigState &s) { s.serial.push_back(block); });
    return EnvelopeReply(0);
}

Reply Ptz(const Device &dev, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    if (!cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(body.get(), "PTZCmd")))
        return BadBody();
    WithConfig(dev, [&](ConfigState &s) { s.ptz.push_back(JsonInt(body.get(), "PTZCmd", -1)); });
    return EnvelopeReply(0);
}

Reply Announce(const Device &dev, const Request &req)
{
    JsonPtr body = ParseJson(req.body);
    if (!cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(body.get(), "UpgradeType")))
        return BadBody();
    return WithConfig(dev, [&](ConfigState &s) {
        UpgradeTask task;
        task.id = s.nextTaskId.empty() ? std::to_string(s.nextTask) : s.nextTaskId;
        task.type = JsonInt(body.get(), "UpgradeType", -1);
        ++s.nextTask;
        s.nextTaskId.clear();
        s.tasks.push_back(task);
        return EnvelopeReply(0, "{\"UpgradeTaskID\":" + JsonQuote(task.id) + "}");
    });
}

// A parameter of a header value (boundary=..., name="..."), quoted or not.
std::string HeaderValueParam(const std::string &strHeader, const std::string &strName)
{
    size_t pos = 0;
    const std::string strKey = strName + "=";
    while ((pos = strHeader.find(strKey, pos)) != std::string::npos) {
        const bool bWordStart = pos == 0 || strHeader[pos - 1] == ' ' || strHeader[pos - 1] == ';';
        pos += strKey.size();
        if (!bWordStart)
            continue;
        if (pos < strHeader.size() && strHeader[pos] == '"')
            return strHeader.substr(pos + 1, strHeader.find('"', pos + 1) - pos - 1);
        return strHeader.substr(pos, strHeader.find_first_of("; \r\n", pos) - pos);
    }
    return std::string();
}

// The parts of a multipart/form-data body, each with its own headers and exact bytes.
struct FormPart {
    std::string headers;
    std::string content;
};

std::vector<FormPart> FormParts(const Request &req)
{
    std::vector<FormPart> parts;
    const std::string strBoundary = HeaderValueParam(req.Header("Content-Type"), "boundary");
    if (strBoundary.empty())
        return parts;
    const std::string strDelimiter = "\r\n--" + strBoundary;
    // The first delimiter has no line end before it.
    const std::string strBody = "\r\n" + req.body;
    size_t pos = strBody.find(strDelimiter);
    while (pos != std::string::npos) {
        pos += strDelimiter.size();
        if (strBody.compare(pos, 2, "--") == 0)
            break;   // the closing delimiter
        const size_t nHeaders = strBody.find("\r\n\r\n", pos);
        const size_t nEnd = nHeaders == std::string::npos ? nHeaders : strBody.find(strDelimiter, nHeaders + 4);
        if (nEnd == std::string::npos)
            return {};   // a part without its end: no form
        parts.push_back({strBody.substr(pos, nHeaders - pos), strBody.substr(nHeaders + 4, nEnd - nHeaders - 4)});
        pos = nEnd;
    }
    return parts;
}

Reply LoseFileAndChallenge(const std::string &strPath)
{
    std::remove(strPath.c_str());
    Reply reply;
    reply.status = 401;
    reply.body = "401 Unauthorized";
    reply.contentType = "text/plain";
    reply.headers = {{"WWW-Authenticate", "Digest realm=\"KEPO Device\", nonce=\"lost-file\", qop=\"auth\""}};
    return reply;
}

Reply Upload(const Device &dev, const Request &req)
{
    std::string strLose;
    WithConfig(dev, [&](ConfigState &s) { strLose.swap(s.loseFile); });
    if (!strLose.empty())
        return LoseFileAndChallenge(strLose);
    FirmwareUpload upload;
    upload.uri = req.uri;
    upload.taskId = req.Query("UpgradeTaskID");
    const std::vector<FormPart> parts = FormParts(req);
    if (!parts.empty()) {
        upload.partName = HeaderValueParam(parts[0].headers, "name");
        upload.fileName = HeaderValueParam(parts[0].headers, "filename");
        upload.content = parts[0].content;
    }
    const bool bNamed = req.query.find("UpgradeTaskID=") != std::string::npos;
    return WithConfig(dev, [&](ConfigState &s) {
        UpgradeTask *pTask = nullptr;
        for (UpgradeTask &task : s.tasks)
            if (!bNamed || task.id == upload.taskId)
                pTask = &task;   // without a task ID the latest task
        upload.matched = pTask != nullptr && parts.size() == 1 && upload.partName == "file";
        s.uploads.push_back(upload);
        if (parts.size() != 1 || upload.partName != "file")
            return BadBody();
        if (pTask == nullptr)
            return EnvelopeReply(kStatusNoTask);
        pTask->firmware = upload.content;
        pTask->uploaded = true;
        pTask->status = 0;
        return EnvelopeReply(0);
    });
}

// The latest task's status; after its upload each request advances it.
Reply UpdateStatus(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) {
        int nStatus = 0;
        if (!s.tasks.empty()) {
            UpgradeTask &task = s.tasks.back();
            if (task.uploaded && task.status < kUpgradeDone)
                task.status += kUpgradeStep;
            nStatus = task.status;
        }
        return EnvelopeReply(0, "{\"UpdateStatus\":" + std::to_string(nStatus) + "}");
    });
}

} // namespace

std::string Document(const Device &dev, const std::string &strPath)
{
    return WithConfig(dev, [&](ConfigState &s) {
        auto it = s.docs.find(strPath);
        return it == s.docs.end() ? std::string() : Print(it->second.get());
    });
}

bool SetDocument(Device &dev, const std::string &strPath, const std::string &strJson)
{
    JsonPtr doc = ParseJson(strJson);
    if (!cJSON_IsObject(doc.get()))
        return false;
    WithConfig(dev, [&](ConfigState &s) { s.docs[strPath] = std::move(doc); });
    return true;
}

std::vector<SerialBlock> SerialBlocks(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) { return s.serial; });
}

std::vector<int> PtzCommands(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) { return s.ptz; });
}

int RebootCount(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) { return s.reboots; });
}

void RebootWithoutReply(Device &dev, int nTimes)
{
    dev.AddOverride("PUT", kRebootPath, Override::Close().Times(nTimes));
}

std::vector<UpgradeTask> UpgradeTasks(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) { return s.tasks; });
}

void SetNextTaskId(Device &dev, const std::string &strId)
{
    WithConfig(dev, [&](ConfigState &s) { s.nextTaskId = strId; });
}

std::vector<FirmwareUpload> FirmwareUploads(const Device &dev)
{
    return WithConfig(dev, [](ConfigState &s) { return s.uploads; });
}

void LoseFileOnNextUpload(Device &dev, const std::string &strPath)
{
    WithConfig(dev, [&](ConfigState &s) { s.loseFile = strPath; });
}

} // namespace config

void RegisterConfigRoutes(Device &dev)
{
    const Device *pDev = &dev;
    auto answer = [pDev](const Request &req) { return config::Answer(*pDev, req); };
    auto store = [pDev](const Request &req) { return config::Store(*pDev, req); };
    for (const char *pszPath : {config::kTimePath, config::kDeviceIdPath, config::kNetworkPath, config::kOsdStylePath,
                                config::kOsdContentPath, config::kSerialPortPath}) {
        dev.Route("GET", pszPath, answer);
        dev.Route("PUT", pszPath, store);
    }
    // The lamp has only its V1.1 path; a V1.0 request finds no route.
    dev.Route("PUT", config::kLampPath, store);
    dev.Route("PUT", config::kSerialDataPath, [pDev](const Request &req) { return config::SerialData(*pDev, req); });
    dev.Route("PUT", config::kPtzPath, [pDev](const Request &req) { return config::Ptz(*pDev, req); });
    dev.Route("PUT", config::kRebootPath, [pDev](const Request &) {
        config::WithConfig(*pDev, [](config::ConfigState &s) { ++s.reboots; });
        return EnvelopeReply(0);
    });
    dev.Route("PUT", config::kUpgradePath, [pDev](const Request &req) { return config::Announce(*pDev, req); });
    dev.Route("POST", config::kUploadPath, [pDev](const Request &req) { return config::Upload(*pDev, req); });
    dev.Route("GET", config::kUpdateStatusPath, [pDev](const Request &) { return config::UpdateStatus(*pDev); });
}

} // namespace devsim
