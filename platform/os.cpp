// POSIX implementation of the operating-system services of os.h (the portable half is in
// os_portable.cpp).
#include "platform/os.h"

#include "platform/system_half.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <pthread.h>
#include <unistd.h>

namespace plat {

const char PATH_SEPARATORS[] = "/";

std::string ExePath()
{
    char szPath[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
    if (n <= 0)
        return std::string();
    szPath[n] = '\0';
    return szPath;
}

int MakeDir(const char *pszPath)
{
    if (pszPath == nullptr || *pszPath == '\0')
        return -1;
    if (mkdir(pszPath, 0755) == 0)
        return 0;
    struct stat st;
    if (errno == EEXIST && stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return -1;
}

bool PathExists(const char *pszPath)
{
    // access() rather than stat(): reading a file's attributes makes the kernel keep its
    // timestamps finer on the next write, which the log pays for on every line.
    return pszPath != nullptr && access(pszPath, F_OK) == 0;
}

int RenameReplacing(const char *pszFrom, const char *pszTo)
{
    if (pszFrom == nullptr || pszTo == nullptr)
        return -1;
    return rename(pszFrom, pszTo) == 0 ? 0 : -1;
}

namespace {
// Bumped in a forked child, whose threads have numbers of their own.
std::atomic<uint32_t> g_dwForkGeneration{0};
const int g_nAtFork = pthread_atfork(nullptr, nullptr, [] { g_dwForkGeneration.fetch_add(1); });
} // namespace

bool IsReadableFile(const char *pszPath)
{
    if (pszPath == nullptr)
        return false;
    // Without O_NONBLOCK, opening a named pipe would wait for a writer that may never come.
    const int fd = open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool bRegular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return bRegular;
}

uint32_t ThreadId()
{
    // Cached per thread: the log asks for it on every line.
    thread_local uint32_t t_dwTid = 0;
    thread_local uint32_t t_dwGeneration = 0;
    const uint32_t dwGeneration = g_dwForkGeneration.load(std::memory_order_relaxed) + 1;
    if (t_dwTid == 0 || t_dwGeneration != dwGeneration) {
        t_dwTid = static_cast<uint32_t>(syscall(SYS_gettid));
        t_dwGeneration = dwGeneration;
    }
    (void)g_nAtFork;
    return t_dwTid;
}

LocalTime Now()
{
    return LocalTimeAt(EpochMs());
}

int64_t EpochMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool LocalCalendar(time_t t, struct tm &tmLocal)
{
    return localtime_r(&t, &tmLocal) != nullptr;
}

int FileLinkCount(FILE *pFile)
{
    struct statx stx;
    if (statx(fileno(pFile), "", AT_EMPTY_PATH, STATX_NLINK, &stx) != 0 || (stx.stx_mask & STATX_NLINK) == 0)
        return -1;
    return static_cast<int>(stx.stx_nlink);
}

size_t WriteDirect(FILE *pFile, const char *pData, size_t nLen)
{
    const int fd = fileno(pFile);
    size_t nDone = 0;
    while (nDone < nLen) {
        const ssize_t n = write(fd, pData + nDone, nLen - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return nDone;
}

} // namespace plat
