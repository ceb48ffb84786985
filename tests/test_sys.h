// Test helper: what the tests and the simulated device need of the system, the same on POSIX
// and on Windows: raw IPv4 sockets, fresh temporary folders, process and thread numbers,
// sleeps, a lock shared across test programs and the system's few differences in behaviour.
#ifndef QUELMAR_TESTS_TEST_SYS_H
#define QUELMAR_TESTS_TEST_SYS_H

#if defined(_WIN32)
#include "../platform/sys_win.h"   // the simulated device builds without the root on its path
#include <tlhelp32.h>
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0   // Winsock raises no signal for a closed peer
#endif
#else
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace testsys {

#if defined(_WIN32)
// A test's own sockets may come before QUELMAR_Init, and Winsock wants a start first.
inline const bool g_bSocketsStarted = [] {
    WSADATA stData;
    return WSAStartup(MAKEWORD(2, 2), &stData) == 0;
}();

inline void CloseSocket(int fd)
{
    if (fd >= 0)
        closesocket(static_cast<SOCKET>(fd));
}

// poll() on one descriptor: 1 ready, 0 time up, -1 error.
inline int PollOne(int fd, short nEvents, int nTimeoutMs)
{
    WSAPOLLFD stFd = {static_cast<SOCKET>(fd), nEvents, 0};
    const int rc = WSAPoll(&stFd, 1, nTimeoutMs);
    return rc > 0 ? 1 : rc;
}

inline int SetNonBlocking(int fd)
{
    u_long ulOn = 1;
    return ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &ulOn) == 0 ? 0 : -1;
}

inline unsigned long ProcessId()
{
    return GetCurrentProcessId();
}

inline long ThreadId()
{
    return static_cast<long>(GetCurrentThreadId());
}

inline std::string ExePath()
{
    char szPath[32768];
    const DWORD dwLen = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
    return dwLen > 0 && dwLen < sizeof(szPath) ? std::string(szPath, dwLen) : std::string();
}

// A lock on a file shared by the test programs: exclusive, or shared with other shared holders.
class FileLock {
public:
    FileLock(const std::string &strPath, bool bExclusive)
        : m_h(CreateFileA(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (m_h != INVALID_HANDLE_VALUE) {
            OVERLAPPED stAt = {};
            (void)LockFileEx(m_h, bExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &stAt);
        }
    }
    ~FileLock()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    HANDLE m_h;
};

// The code page of the local 8-bit text: the process's ANSI code page.
inline unsigned AnsiCodePage()
{
    return GetACP();
}

// Sets a variable of this process's environment (null removes it) where both the C runtime
// and the system's own lookup, which libcurl uses here, see it.
inline void SetEnv(const char *pszName, const char *pszValue)
{
    (void)_putenv_s(pszName, pszValue != nullptr ? pszValue : "");
    (void)SetEnvironmentVariableA(pszName, pszValue);
}

// No /dev/full to make a write fail.
constexpr bool HAS_DEV_FULL = false;

// Windows keeps a file that is open from being removed.
constexpr bool CAN_REMOVE_OPEN_FILES = false;

// Windows file systems hold no named pipes.
constexpr bool HAS_NAMED_PIPES = false;
inline bool MakeFifo(const std::string &)
{
    return false;
}

inline void FreeFifoReader(const std::string &) {}

// Threads of this process, ours and the system's.
inline size_t ThreadCount()
{
    HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    size_t n = 0;
    THREADENTRY32 stEntry = {};
    stEntry.dwSize = sizeof(stEntry);
    for (BOOL bMore = Thread32First(h, &stEntry); bMore; bMore = Thread32Next(h, &stEntry))
        n += stEntry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(h);
    return n;
}
#else
inline void CloseSocket(int fd)
{
    if (fd >= 0)
        close(fd);
}

inline int PollOne(int fd, short nEvents, int nTimeoutMs)
{
    pollfd stFd = {fd, nEvents, 0};
    const int rc = poll(&stFd, 1, nTimeoutMs);
    return rc > 0 ? 1 : rc;
}

inline int SetNonBlocking(int fd)
{
    const int nFlags = fcntl(fd, F_GETFL, 0);
    return nFlags >= 0 && fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) == 0 ? 0 : -1;
}

inline unsigned long ProcessId()
{
    return static_cast<unsigned long>(getpid());
}

inline long ThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

inline std::string ExePath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

class FileLock {
public:
    FileLock(const std::string &strPath, bool bExclusive) : m_fd(open(strPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (m_fd >= 0)
            flock(m_fd, bExclusive ? LOCK_EX : LOCK_SH);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd;
};

// The local 8-bit text is UTF-8.
inline unsigned AnsiCodePage()
{
    return 65001;
}

inline void SetEnv(const char *pszName, const char *pszValue)
{
    if (pszValue != nullptr)
        (void)setenv(pszName, pszValue, 1);
    else
        (void)unsetenv(pszName);
}

constexpr bool HAS_DEV_FULL = true;
constexpr bool CAN_REMOVE_OPEN_FILES = true;

// A named pipe at the path; false where the file system holds none.
constexpr bool HAS_NAMED_PIPES = true;
inline bool MakeFifo(const std::string &strPath)
{
    return mkfifo(strPath.c_str(), 0600) == 0;
}

// Opens the pipe to write and closes it at once, which frees a reader waiting on it.
inline void FreeFifoReader(const std::string &strPath)
{
    const int fd = open(strPath.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        close(fd);
}

inline size_t ThreadCount()
{
    size_t n = 0;
    DIR *pDir = opendir("/proc/self/task");
    if (pDir == nullptr)
        return 0;
    while (const dirent *pEntry = readdir(pDir))
        n += pEntry->d_name[0] != '.' ? 1 : 0;
    closedir(pDir);
    return n;
}
#endif

// setsockopt with the value's own type; Winsock wants it as char bytes.
template <class T>
int SetSockOpt(int fd, int nLevel, int nName, const T &value)
{
    return setsockopt(fd, nLevel, nName, reinterpret_cast<const char *>(&value), sizeof(value));
}

// A null pointer as %p prints it here: "(nil)" with glibc, zeros with mingw's printf.
inline std::string NullPointerText()
{
    char szText[32];
    snprintf(szText, sizeof(szText), "%p", static_cast<void *>(nullptr));
    return szText;
}

// An expected log text whose "(nil)" stands for a null pointer, as this system prints one.
inline std::string WithNullPointers(std::string strText)
{
    const std::string strNull = NullPointerText();
    for (size_t pos = 0; (pos = strText.find("(nil)", pos)) != std::string::npos; pos += strNull.size())
        strText.replace(pos, 5, strNull);
    return strText;
}

// Environment variables set for one scope and put back as they were at its end. Set them
// while no other thread of the program reads the environment.
class ScopedEnv {
public:
    explicit ScopedEnv(const std::vector<std::pair<const char *, const char *>> &vars)
    {
        for (const auto &var : vars) {
            const char *pszOld = getenv(var.first);
            m_old.push_back({var.first, pszOld != nullptr, pszOld != nullptr ? pszOld : ""});
            SetEnv(var.first, var.second);
        }
    }
    ~ScopedEnv()
    {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it)
            SetEnv(it->strName.c_str(), it->bSet ? it->strValue.c_str() : nullptr);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    struct Old {
        std::string strName;
        bool bSet;
        std::string strValue;
    };
    std::vector<Old> m_old;
};

inline void SleepMs(int nMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

// A new, empty folder under the system's temporary folder, named strPrefix and a random
// suffix, written with '/' alone (which Windows takes too), so that tests can join names
// to it with '/'; empty text when none could be made.
inline std::string MakeTempDir(const std::string &strPrefix)
{
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd() ^ ProcessId());
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        return std::string();
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::filesystem::path dir = base / (strPrefix + std::to_string(gen() % 1000000000ULL));
        // create_directory is false for a folder that exists already: someone else's.
        if (std::filesystem::create_directory(dir, ec) && !ec)
            return dir.generic_string();
    }
    return std::string();
}

} // namespace testsys

#endif
