// libFuzzer target for the reply envelope and the JSON getters: any text a device may
// answer, read as the REST template reads it, then every member of "Data" by every getter.
#include <cstddef>
#include <cstdint>
#include <string>

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "fuzz/fuzz_check.h"
#include "src/kepo_area.h"

using namespace ns_Marobi;

namespace {

constexpr int MAX_DEPTH = 4;

// The member by its own name and by a name differing in case, as the getters find them.
void ReadMember(const cJSON *pObject, const char *pszName)
{
    std::string strValue;
    char szSmall[8];
    char szOne[1];
    int64_t llValue = 0;
    int32_t nValue = 0;
    uint32_t dwValue = 0;
    const int32_t nStd = GetJsonStdString(pObject, pszName, strValue);
    Check(nStd == 0 || nStd == -1);
    if (GetJsonString(pObject, pszName, szSmall, sizeof(szSmall)) == 0)
        CheckTerminated(szSmall);
    if (GetJsonString(pObject, pszName, szOne, sizeof(szOne)) == 0)
        Check(szOne[0] == '\0');
    (void)GetJsonInt64(pObject, pszName, llValue);
    (void)GetJsonInt32(pObject, pszName, nValue);
    Check(GetJsonUInt32(pObject, pszName, dwValue) == 0);   // the member exists
    Check(GetJsonBool(pObject, pszName, dwValue) == 0);
}

void ReadAll(const cJSON *pItem, int nDepth)
{
    (void)JsonItemToUInt32(pItem);
    if (nDepth > MAX_DEPTH)
        return;
    for (const cJSON *pChild = pItem->child; pChild != nullptr; pChild = pChild->next) {
        if (cJSON_IsObject(pItem) && pChild->string != nullptr)
            ReadMember(pItem, pChild->string);
        ReadAll(pChild, nDepth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuietLog();
    KepoReply reply;
    Check(ParseResponse(nullptr, reply) == 102);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strReply(reinterpret_cast<const char *>(pData), nSize);
    KepoReply reply;
    const int32_t nCode = ParseResponse(strReply.c_str(), reply);
    // "Data" comes with exactly the codes the device explains, and always with its document.
    const bool bExplained = nCode == 0 || nCode == 11201 || nCode == 11211 || nCode == 3;
    Check(bExplained == (reply.pData != nullptr));
    Check(reply.pData == nullptr || reply.pDoc != nullptr);
    Check(reply.pCreatedID == nullptr || reply.pDoc != nullptr);
    if (reply.pData != nullptr)
        ReadAll(reply.pData, 0);
    if (reply.pDoc != nullptr)
        ReadAll(reply.pDoc, 0);
    return 0;
}
