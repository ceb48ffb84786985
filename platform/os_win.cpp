// Win32 implementation of the operating-system services of os.h; paths are ANSI, as the
// host hands them to the exports.
#include "platform/os.h"

#include "platform/sys_win.h"

#include <vector>

namespace plat {

std::string ExeDir()
{
    // A path longer than the buffer comes back cut and terminated: grow until it fits.
    std::vector<char> vecPath(MAX_PATH);
    for (;;) {
        const DWORD dwLen = GetModuleFileNameA(nullptr, vecPath.data(), static_cast<DWORD>(vecPath.size()));
        if (dwLen == 0)
            return std::string();
        if (dwLen < vecPath.size())
            break;
        if (vecPath.size() >= 32768)
            return std::string();
        vecPath.resize(vecPath.size() * 2);
    }
    std::string strPath(vecPath.data());
    const size_t pos = strPath.find_last_of("\\/");
    if (pos == std::string::npos)
        return std::string();
    return strPath.substr(0, pos + 1);
}

int MakeDir(const char *pszPath)
{
    if (pszPath == nullptr || *pszPath == '\0')
        return -1;
    if (CreateDirectoryA(pszPath, nullptr))
        return 0;
    const DWORD dwAttr = GetFileAttributesA(pszPath);
    if (GetLastError() == ERROR_ALREADY_EXISTS || dwAttr != INVALID_FILE_ATTRIBUTES)
        return dwAttr != INVALID_FILE_ATTRIBUTES && (dwAttr & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : -1;
    return -1;
}

bool PathExists(const char *pszPath)
{
    return pszPath != nullptr && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

int RenameReplacing(const char *pszFrom, const char *pszTo)
{
    if (pszFrom == nullptr || pszTo == nullptr)
        return -1;
    // rename() of the C runtime refuses an existing target here; MoveFileEx replaces it in
    // one step on the same volume.
    return MoveFileExA(pszFrom, pszTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

bool IsReadableFile(const char *pszPath)
{
    if (pszPath == nullptr)
        return false;
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe or a device opens,
    // and is told apart by its type.
    HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool bRegular = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    return bRegular;
}

uint32_t ThreadId()
{
    return static_cast<uint32_t>(GetCurrentThreadId());
}

LocalTime Now()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

} // namespace plat
