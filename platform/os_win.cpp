// Win32 implementation of the operating-system services of os.h (the portable half is in
// os_portable.cpp); paths are ANSI, as the host hands them to the exports.
#include "platform/os.h"

#include "platform/sys_win.h"
#include "platform/system_half.h"

#include <ctime>
#include <io.h>
#include <vector>

namespace plat {

const char PATH_SEPARATORS[] = "\\/";

std::string ExePath()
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
    return vecPath.data();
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

// FILETIME counts 100 ns steps since 1601.
int64_t EpochMs()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    const int64_t llSince1601 = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return (llSince1601 - 116444736000000000LL) / 10000;
}

bool LocalCalendar(time_t t, struct tm &tmLocal)
{
    return localtime_s(&tmLocal, &t) == 0;
}

int FileLinkCount(FILE *pFile)
{
    const intptr_t h = _get_osfhandle(_fileno(pFile));
    if (h == -1)
        return -1;
    BY_HANDLE_FILE_INFORMATION stInfo;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(h), &stInfo))
        return -1;
    return static_cast<int>(stInfo.nNumberOfLinks);
}

size_t WriteDirect(FILE *pFile, const char *pData, size_t nLen)
{
    const int fd = _fileno(pFile);
    size_t nDone = 0;
    while (nDone < nLen) {
        const size_t nLeft = nLen - nDone;
        const unsigned int nChunk = nLeft > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(nLeft);
        const int n = _write(fd, pData + nDone, nChunk);
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

} // namespace plat
