// What the configuration requests share: one table row per request (method, path, log
// texts checked at compile time), its call through the REST template, and body helpers.
#ifndef QUELMAR_SRC_KEPO_CONFIG_REQUEST_H
#define QUELMAR_SRC_KEPO_CONFIG_REQUEST_H

#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "src/kepo_area.h"
#include "src/kepo_body.h"
#include "src/log_format.h"

namespace ns_Marobi {

struct ConfigRequest {
    KepoMethod enMethod;
    const char *pszPath;
    LogFormat<'d', 's'> fail;          // exchange failed: code and URL (null: failUrlOnly)
    LogFormat<'s'> failUrlOnly;        // exchange failed: the URL alone
    LogFormat<'d', 's'> failResend;    // resend failed, where its text differs (null: fail)
    LogFormat<'d', 's', 's'> parseFail;
};

constexpr const char *PARSE_FAIL_TEXT = "Parse responce fail, retcode : %d, url : %s, response : %s";

// The row's texts in the template's form; the slots were checked when the row was built.
constexpr KepoRestTexts RestTexts(const ConfigRequest &req)
{
    return {{req.failUrlOnly, req.fail}, {nullptr, req.failResend}, req.parseFail};
}

// One REST template call of the row.
inline int32_t ConfigCall(CKepoArea &area, const ConfigRequest &req, const std::string *pstrBody, KepoReply &reply,
                          CKepoArea::CallInfo *pInfo = nullptr)
{
    return area.restCall(req.enMethod, req.pszPath, pstrBody, RestTexts(req), reply, pInfo);
}

// Prints the body (cJSON's formatted print or its unformatted one) and frees it.
inline std::string PrintConfigBody(cJSON *pRoot, bool bFormatted)
{
    return bFormatted ? PrintFormatted(pRoot) : PrintUnformatted(pRoot);
}

// The row's call with the body built in pRoot, printed formatted or not (and freed).
inline int32_t ConfigSend(CKepoArea &area, const ConfigRequest &req, cJSON *pRoot, bool bFormatted)
{
    const std::string strBody = PrintConfigBody(pRoot, bFormatted);
    KepoReply reply;
    return ConfigCall(area, req, &strBody, reply);
}


// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, for a text inside a URL's query.
std::string PercentEncode(const std::string &strText);

} // namespace ns_Marobi

#endif
