// The JSON getters: typed reads of one member of an object, found without regard to case,
// with the 32-bit number readings of the device maker's runtime.
#include "base/marobi_func.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <cjson/cJSON.h>

#include "common/bp/bp_log.h"

namespace ns_Marobi {

namespace {

// strtoul with a 32-bit unsigned long, the width the device maker's runtime has: a
// negative value counts modulo 2^32 and a value past the range reads as 4294967295.
uint32_t StrToUInt32(const char *pszText)
{
    const char *p = pszText;
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return 0;
    errno = 0;
    unsigned long long ullValue = strtoull(p, nullptr, 10);
    if (errno == ERANGE || ullValue > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t dwValue = static_cast<uint32_t>(ullValue);
    return bNegative ? 0u - dwValue : dwValue;
}

// atoi with the 32-bit reading it promises: glibc's atoi cuts a 64-bit strtol (so
// "4294967297" would read 1), and C leaves an out-of-range atoi undefined; a value past
// the range is held at its end, as the device maker's runtime does.
int32_t AtoiInt32(const char *pszText)
{
    long long llValue = strtoll(pszText, nullptr, 10);
    if (llValue > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (llValue < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(llValue);
}

} // namespace

uint32_t JsonItemToUInt32(const cJSON *pItem)
{
    if (pItem == nullptr)
        return 0;
    char *pszText = cJSON_Print(pItem);
    if (pszText == nullptr)
        return 0;
    uint32_t dwValue = StrToUInt32(pszText);
    cJSON_free(pszText);
    return dwValue;
}

int32_t GetJsonStdString(const cJSON *pJson, const char *pszItemName, std::string &strValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get Std String. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (!cJSON_IsString(pItem)) {
        WRITE_LOG(4, "Get Std String. Unknown json type : %d", pItem->type);
        return -1;
    }
    if (pItem->valuestring == nullptr) {
        WRITE_LOG(4, "Get Std String. Item->valuestring is NULL");
        return -1;
    }
    strValue = pItem->valuestring;
    return 0;
}

int32_t GetJsonString(const cJSON *pJson, const char *pszItemName, char *pszValue, int32_t nSize)
{
    std::string strValue;
    if (GetJsonStdString(pJson, pszItemName, strValue) != 0)
        return -1;
    if (pszValue == nullptr || nSize <= 0)
        return -1;
    size_t nCopy = strValue.size() < static_cast<size_t>(nSize) ? strValue.size() : static_cast<size_t>(nSize) - 1;
    memcpy(pszValue, strValue.data(), nCopy);
    pszValue[nCopy] = '\0';
    return 0;
}

int32_t GetJsonInt64(const cJSON *pJson, const char *pszItemName, int64_t &llValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get INT64. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (cJSON_IsString(pItem)) {
        if (pItem->valuestring == nullptr) {
            WRITE_LOG(4, "Get INT64. Item->valuestring is NULL");
            return -1;
        }
        llValue = AtoiInt32(pItem->valuestring);
        return 0;
    }
    if (cJSON_IsNumber(pItem)) {
        // Cut toward zero; a value past the int64 range is held at its end, not left undefined.
        double d = pItem->valuedouble;
        if (d >= 9223372036854775807.0)
            llValue = std::numeric_limits<int64_t>::max();
        else if (d <= -9223372036854775808.0)
            llValue = std::numeric_limits<int64_t>::min();
        else
            llValue = static_cast<int64_t>(d);
        return 0;
    }
    WRITE_LOG(4, "Get INT64. Unknown json type %d", pItem->type);
    return -1;
}

int32_t GetJsonInt32(const cJSON *pJson, const char *pszItemName, int32_t &nValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get INT32. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (cJSON_IsString(pItem)) {
        if (pItem->valuestring == nullptr) {
            WRITE_LOG(4, "Get INT32. Item->valuestring is NULL");
            return -1;
        }
        nValue = AtoiInt32(pItem->valuestring);
        return 0;
    }
    if (cJSON_IsNumber(pItem)) {
        nValue = pItem->valueint;
        return 0;
    }
    WRITE_LOG(4, "Get INT32. Unknown json type %d", pItem->type);
    return -1;
}

int32_t GetJsonUInt32(const cJSON *pJson, const char *pszItemName, uint32_t &dwValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get UINT32. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    dwValue = JsonItemToUInt32(pItem);
    return 0;
}

int32_t GetJsonBool(const cJSON *pJson, const char *pszItemName, uint32_t &bValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get BOOL. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    // JSON true and false read as the flags they are; the printed text of true would read 0.
    if (cJSON_IsBool(pItem))
        bValue = cJSON_IsTrue(pItem) ? 1 : 0;
    else
        bValue = JsonItemToUInt32(pItem);
    return 0;
}

} // namespace ns_Marobi
