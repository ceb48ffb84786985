// What the configuration requests share: one table row per request (method, path, log
// texts checked at compile time), its call through the REST template, and body helpers.
#ifndef QUELMAR_SRC_KEPO_CONFIG_REQUEST_H
#define QUELMAR_SRC_KEPO_CONFIG_REQUEST_H

#include <cjson/cJSON.h>

#include <cstring>
#include <string>

#include "src/kepo_area.h"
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

inline KepoRestTexts RestTexts(const ConfigRequest &req)
{
    const bool bWithCode = !req.fail.empty();
    const char *pszFail = bWithCode ? req.fail.get() : req.failUrlOnly.get();
    const bool bResendOwn = !req.failResend.empty();
    return {pszFail, bResendOwn ? req.failResend.get() : nullptr, req.parseFail.get(), bWithCode,
            bResendOwn || bWithCode};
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
    char *psz = bFormatted ? cJSON_Print(pRoot) : cJSON_PrintUnformatted(pRoot);
    std::string strBody = psz != nullptr ? psz : "";
    cJSON_free(psz);
    cJSON_Delete(pRoot);
    return strBody;
}

// The row's call with the body built in pRoot, printed formatted or not (and freed).
inline int32_t ConfigSend(CKepoArea &area, const ConfigRequest &req, cJSON *pRoot, bool bFormatted)
{
    const std::string strBody = PrintConfigBody(pRoot, bFormatted);
    KepoReply reply;
    return ConfigCall(area, req, &strBody, reply);
}

// A text of a host record, read no further than its field even when it lacks its terminator.
inline void AddFieldText(cJSON *pObject, const char *pszName, const char *pszField, size_t nField)
{
    cJSON_AddItemToObject(pObject, pszName, cJSON_CreateString(std::string(pszField, strnlen(pszField, nField)).c_str()));
}

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, for a text inside a URL's query.
std::string PercentEncode(const std::string &strText);

} // namespace ns_Marobi

#endif
