// Folder chains: the folder of a file path created with every missing folder above it.
#include "base/marobi_func.h"

#include <cstring>

#include "common/bp/bp_log.h"
#include "platform/os.h"

namespace ns_Marobi {

namespace {

constexpr size_t MAX_DIR_PATH = 259;

} // namespace

int32_t CreateDirectoryRecursive(const char *pszPath)
{
    if (pszPath == nullptr) {
        WRITE_LOG(4, "Create Directory. Invalid param, pszPath : %p", static_cast<const void *>(pszPath));
        return -1;
    }
    std::string strDir(pszPath, strnlen(pszPath, MAX_DIR_PATH));
    size_t pos = strDir.rfind('\\');
    if (pos == std::string::npos)
        pos = strDir.rfind('/');
    if (pos == std::string::npos) {
        WRITE_LOG(4, "Create Directory fail, not find '\\' in path. path : %s", pszPath);
        return -1;
    }
    // A file right in the root: its folder is "/" itself, not the empty text before it.
    strDir.resize(pos == 0 && strDir[0] == '/' && strDir.size() > 1 ? 1 : pos);
    if (plat::MakeDir(strDir.c_str()) == 0)
        return 0;
    // Each call cuts the text shorter, so the recursion ends at the first separator.
    int32_t nRet = CreateDirectoryRecursive(strDir.c_str());
    if (nRet != 0) {
        WRITE_LOG(4, "Create Directory fail, path : %s", pszPath);
        return nRet;
    }
    if (plat::MakeDir(strDir.c_str()) == 0)
        return 0;
    WRITE_LOG(4, "Create Directory fail, path : %s", pszPath);
    return -1;
}

} // namespace ns_Marobi
