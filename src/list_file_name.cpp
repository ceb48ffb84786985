// Which list file a path names: its base name, the two list files' names with their
// download and upload paths, and the check the file exports and the file requests share.
#include "src/list_file_name.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const ListFilePaths LIST_FILES[] = {
    {"GateAllowlist.csv", "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist.csv",
     "/KEPO/V1.0/Smart/FeatureGalleyFile/GateAllowlist"},
    {"GateBlocklist.csv", "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist.csv",
     "/KEPO/V1.0/Smart/FeatureGalleyFile/GateBlocklist"},
};

// The base name follows the last backslash, or else the last slash (null: neither).
const char *ListFileBaseName(const char *pcFile)
{
    if (pcFile == nullptr)
        return nullptr;
    const char *pszSep = strrchr(pcFile, '\\');
    if (pszSep == nullptr)
        pszSep = strrchr(pcFile, '/');
    return pszSep != nullptr ? pszSep + 1 : nullptr;
}

// The list file of that exact base name, or null.
const ListFilePaths *FindListFile(const char *pszBaseName)
{
    if (pszBaseName == nullptr)
        return nullptr;
    for (const ListFilePaths &stFile : LIST_FILES) {
        if (strcmp(stFile.pszBaseName, pszBaseName) == 0)
            return &stFile;
    }
    return nullptr;
}

} // namespace

int32_t CheckListFile(const char *pcFile, LogFormat<'s'> pszUnknownName, const ListFilePaths **ppPaths)
{
    const char *pszBase = ListFileBaseName(pcFile);
    if (pszBase == nullptr) {
        WRITE_LOG(4, "FilePath error, pcName is %s", pcFile);
        return QUELMAR_ERR_INVALID_PARAM;
    }
    const ListFilePaths *pPaths = FindListFile(pszBase);
    if (pPaths == nullptr) {
        WRITE_LOG(4, pszUnknownName.get(), pszBase);
        return QUELMAR_ERR_INVALID_PARAM;
    }
    if (ppPaths != nullptr)
        *ppPaths = pPaths;
    return CODE_OK;
}

} // namespace ns_Marobi
