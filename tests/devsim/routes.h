// What the route modules of the simulated device share: their registration calls, made
// once each from the Device constructor, and small JSON readers for request bodies.
#ifndef QUELMAR_TESTS_DEVSIM_ROUTES_H
#define QUELMAR_TESTS_DEVSIM_ROUTES_H

#include "devsim/devsim.h"

#include <cjson/cJSON.h>

#include <memory>
#include <string>

namespace devsim {

// One call per module; each adds its paths with Device::Route and keeps its own state
// in the device's state area.
void RegisterSecurityRoutes(Device &dev);  // security.cpp
void RegisterEventRoutes(Device &dev);     // event.cpp
void RegisterSystemRoutes(Device &dev);    // sysinfo.cpp
void RegisterParkRoutes(Device &dev);      // park.cpp
void RegisterListRoutes(Device &dev);      // lists.cpp
void RegisterMediaRoutes(Device &dev);     // media.cpp
void RegisterSerialRoutes(Device &dev);    // serial.cpp
void RegisterConfigRoutes(Device &dev);    // config.cpp

void ForgetSubscriptions(const Device &dev);  // a reboot loses them

struct JsonDeleter {
    void operator()(cJSON *p) const { cJSON_Delete(p); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// The body parsed as a JSON document; null when it is none.
inline JsonPtr ParseJson(const std::string &strText)
{
    return JsonPtr(cJSON_ParseWithLength(strText.data(), strText.size()));
}

// A member read as a number (or a decimal text), else the fallback.
inline int JsonInt(const cJSON *pObj, const char *pszName, int nFallback)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pObj, pszName);
    if (cJSON_IsNumber(p))
        return p->valueint;
    if (cJSON_IsString(p) && p->valuestring[0] != '\0')
        return std::atoi(p->valuestring);
    return nFallback;
}

inline std::string JsonText(const cJSON *pObj, const char *pszName)
{
    const cJSON *p = cJSON_GetObjectItemCaseSensitive(pObj, pszName);
    return cJSON_IsString(p) ? std::string(p->valuestring) : std::string();
}

// A JSON string literal (quotes included) for the text.
std::string JsonQuote(const std::string &strText);

} // namespace devsim

#endif
