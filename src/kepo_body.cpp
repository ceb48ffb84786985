// Body helpers shared by the REST areas and the listener's answer.
#include "src/kepo_body.h"

#include <cjson/cJSON.h>
#include <cstring>

namespace ns_Marobi {

namespace {

std::string Take(char *psz, cJSON *pRoot)
{
    std::string str = psz != nullptr ? psz : "";
    cJSON_free(psz);
    cJSON_Delete(pRoot);
    return str;
}

} // namespace

void AddText(cJSON *pObject, const char *pszName, const char *pszText, size_t nField)
{
    const std::string strText(pszText, strnlen(pszText, nField));
    cJSON_AddStringToObject(pObject, pszName, strText.c_str());
}

std::string PrintUnformatted(cJSON *pRoot)
{
    return Take(cJSON_PrintUnformatted(pRoot), pRoot);
}

std::string PrintFormatted(cJSON *pRoot)
{
    return Take(cJSON_Print(pRoot), pRoot);
}

} // namespace ns_Marobi
