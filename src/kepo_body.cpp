// Body helpers shared by the REST areas and the listener's answer.
#include "src/kepo_body.h"

#include <cjson/cJSON.h>
#include <cstring>

#include "base/marobi_func.h"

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

void AddUInt(cJSON *pObject, const char *pszName, uint32_t dwValue)
{
    cJSON_AddNumberToObject(pObject, pszName, static_cast<double>(dwValue));
}

void AddInt(cJSON *pObject, const char *pszName, int32_t nValue)
{
    cJSON_AddNumberToObject(pObject, pszName, static_cast<double>(nValue));
}

void ReadBool(const cJSON *pObject, const char *pszName, int32_t &nValue)
{
    uint32_t dwValue = 0;
    if (GetJsonBool(pObject, pszName, dwValue) == 0)
        nValue = static_cast<int32_t>(dwValue);
}

const cJSON *FirstEntry(const cJSON *pList)
{
    return pList->child;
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
