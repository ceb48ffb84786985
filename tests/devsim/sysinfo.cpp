// The device-information request of the simulated device, answering a "Data" object that
// tests may replace whole or member by member.
#include "devsim/routes.h"

namespace devsim {

namespace {

// Answers the device-information request from a JSON object kept as device state, which tests can
// swap whole, edit member by member or thin out. RegisterSystemRoutes binds a handler that prints
// the state anew for each request, so a change shows in the next reply. The setters, the remover
// and the printer reach the object through WithState.
const char kDeviceInfo[] = "/KEPO/V1.0/System/DeviceInfo";

const char kDefaultInfo[] =
    "{\"ID\":1,\"DeviceName\":\"Lane 1 entrance\",\"DeviceType\":4,\"DeviceCode\":2001,"
    "\"DeviceModel\":\"LPR-C200\",\"SerialNumber\":\"SIM2023092600001\",\"VIIDVersion\":\"V1.0\","
    "\"CurrentLang\":1,\"SoftwareVersion\":\"V3.0.5 build 230926\",\"FirmwareVersion\":\"V2.1.7\","
    "\"HardewareID\":\"HW-C200-A\",\"Manufacturer\":\"Simulated\",\"UbootVersion\":\"U-Boot 2016.11\","
    "\"BuildDate\":{\"Year\":2023,\"Month\":9,\"Day\":26,\"Hour\":14,\"Minute\":30}}";

struct InfoState {
    JsonPtr data = ParseJson(kDefaultInfo);
};

std::string Print(const cJSON *p)
{
    char *psz = cJSON_PrintUnformatted(p);
    std::string str = psz ? psz : "{}";
    cJSON_free(psz);
    return str;
}

} // namespace

void RegisterSystemRoutes(Device &dev)
{
    Device *pDev = &dev;
    dev.Route("GET", kDeviceInfo, [pDev](const Request &) { return EnvelopeReply(0, pDev->DeviceInfo()); });
}

bool Device::SetDeviceInfo(const std::string &strDataJson)
{
    JsonPtr doc = ParseJson(strDataJson);
    // Anything but a JSON object, unparsable text included, returns false and leaves the earlier
    // answer in place.
    if (!cJSON_IsObject(doc.get()))
        return false;
    WithState<InfoState>([&](InfoState &s) { s.data = std::move(doc); });
    return true;
}

void Device::SetDeviceInfoField(const std::string &strName, const std::string &strJsonValue)
{
    JsonPtr value = ParseJson(strJsonValue);
    // Text that does not parse, such as a lone {, is kept raw and printed as it stands, so a test
    // can have a malformed reply sent. In both cases the item passes to the state's object.
    cJSON *pItem = value ? value.release() : cJSON_CreateRaw(strJsonValue.c_str());
    WithState<InfoState>([&](InfoState &s) {
        // Adding without this lookup would leave two members of the same name.
        if (cJSON_GetObjectItemCaseSensitive(s.data.get(), strName.c_str()))
            cJSON_ReplaceItemInObjectCaseSensitive(s.data.get(), strName.c_str(), pItem);
        else
            cJSON_AddItemToObject(s.data.get(), strName.c_str(), pItem);
    });
}

void Device::RemoveDeviceInfoField(const std::string &strName)
{
    WithState<InfoState>([&](InfoState &s) { cJSON_DeleteItemFromObjectCaseSensitive(s.data.get(), strName.c_str()); });
}

std::string Device::DeviceInfo() const
{
    return WithState<InfoState>([](InfoState &s) { return Print(s.data.get()); });
}

} // namespace devsim
