// Keep-alive at scale: logs many devices in to one simulated device (run in a child
// process, so that its memory and threads stay out of the figures), then reports login
// time, resident memory per device and the CPU the whole process uses while the ten
// keep-alive threads run (the threads' own share is shown beside it).
//
//   keepalive_bench [devices=1000] [seconds=60] [period_ms=15000]
//
// A shorter period makes a short run see several cycles; the CPU figure is then also
// given scaled to the shipped 15-second period. The baseline is one plain thread making
// the same number of bare keep-alive exchanges through the HTTP function, its CPU also counted
// for the whole process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "common/bp/http.h"
#include "devsim/devsim.h"
#include "src/keepAlive_thread.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

constexpr double kTargetKiBPerDevice = 20.0;
constexpr double kTargetCorePercent = 1.5;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long VmRssKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// CPU time of one thread of this process in seconds: the scheduler's nanosecond figure,
// else utime + stime in clock ticks.
double ThreadCpuSeconds(uint32_t dwTid)
{
    const std::string strTask = "/proc/self/task/" + std::to_string(dwTid);
    std::ifstream sched(strTask + "/schedstat");
    unsigned long long ullNs = 0;
    if (sched >> ullNs)
        return ullNs / 1e9;
    std::ifstream stat(strTask + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t pos = strStat.rfind(')');
    if (pos == std::string::npos)
        return 0;
    std::istringstream fields(strStat.substr(pos + 2));
    std::string strSkip;
    for (int i = 3; i < 14; ++i)
        fields >> strSkip;
    unsigned long long ullUser = 0, ullSystem = 0;
    fields >> ullUser >> ullSystem;
    return static_cast<double>(ullUser + ullSystem) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double KeepAliveCpuSeconds()
{
    double dTotal = 0;
    for (int i = 0; i < CSigleObject::KEEPALIVE_POOL_SIZE; ++i)
        dTotal += ThreadCpuSeconds(g_pSigleObject->keepAliveThreadAt(i)->ThreadId());
    return dTotal;
}

// The whole process: the keep-alive threads and whatever else their cycles wake.
double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// The simulated device in a child process: it answers until the parent closes its pipe.
pid_t StartDeviceProcess(uint16_t &wPort, int &fdKeep)
{
    int portPipe[2];
    int keepPipe[2];
    if (pipe(portPipe) != 0 || pipe(keepPipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(portPipe[0]);
        close(keepPipe[1]);
        devsim::Device dev;
        dev.SetAuthMode(devsim::AuthMode::DigestLenient);   // a device that takes the cached nonce
        dev.SetRecording(false);
        uint16_t wOwnPort = dev.Start() ? dev.Port() : 0;
        if (write(portPipe[1], &wOwnPort, sizeof(wOwnPort)) != sizeof(wOwnPort))
            _exit(1);
        char ch;
        while (read(keepPipe[0], &ch, 1) > 0) {
        }
        dev.Stop();
        _exit(0);
    }
    close(portPipe[1]);
    close(keepPipe[0]);
    fdKeep = keepPipe[1];
    if (read(portPipe[0], &wPort, sizeof(wPort)) != sizeof(wPort))
        wPort = 0;
    close(portPipe[0]);
    return pid;
}

void *Login(uint16_t wPort)
{
    DeviceInfo stInfo{};
    return QUELMAR_Login("127.0.0.1", wPort, "admin", "admin123", &stInfo);
}

} // namespace

int main(int argc, char **argv)
{
    const int nDevices = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int nSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int nPeriodMs = argc > 3 ? std::atoi(argv[3]) : KEEPALIVE_PERIOD_MS;
    if (nDevices <= 0 || nSeconds <= 0 || nPeriodMs <= 0) {
        fprintf(stderr, "usage: %s [devices=1000] [seconds=60] [period_ms=15000]\n", argv[0]);
        return 2;
    }

    uint16_t wPort = 0;
    int fdKeep = -1;
    pid_t pidDevice = StartDeviceProcess(wPort, fdKeep);
    if (pidDevice < 0 || wPort == 0) {
        fprintf(stderr, "the simulated device did not start\n");
        return 1;
    }

    char szLogDir[] = "/tmp/quelmar-bench-XXXXXX";
    if (mkdtemp(szLogDir) != nullptr)
        QUELMAR_SetLogPath(szLogDir);
    setKeepAlivePeriodForTest(nPeriodMs);
    QUELMAR_Init();

    // One login and logout first, so that one-time set-up is not counted per device.
    void *lpWarm = Login(wPort);
    if (lpWarm == nullptr) {
        fprintf(stderr, "login failed, last error %d\n", QUELMAR_GetLastError());
        return 1;
    }
    QUELMAR_Logout(lpWarm);

    const long lRssBefore = VmRssKiB();
    std::vector<void *> devices;
    devices.reserve(static_cast<size_t>(nDevices));
    const Clock::time_point loginStart = Clock::now();
    for (int i = 0; i < nDevices; ++i) {
        void *lpUserID = Login(wPort);
        if (lpUserID == nullptr) {
            fprintf(stderr, "login %d failed, last error %d\n", i, QUELMAR_GetLastError());
            break;
        }
        devices.push_back(lpUserID);
    }
    const double dLoginSeconds = SecondsSince(loginStart);
    const long lRssAfter = VmRssKiB();
    const size_t nLoggedIn = devices.size();

    const double dThreadsStart = KeepAliveCpuSeconds();
    const double dCpuStart = ProcessCpuSeconds();
    const Clock::time_point cpuStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
    const double dWindow = SecondsSince(cpuStart);
    const double dCpu = ProcessCpuSeconds() - dCpuStart;
    const double dThreadsCpu = KeepAliveCpuSeconds() - dThreadsStart;

    const Clock::time_point logoutStart = Clock::now();
    for (void *lpUserID : devices)
        QUELMAR_Logout(lpUserID);
    const double dLogoutSeconds = SecondsSince(logoutStart);

    // Baseline: the same number of keep-alive exchanges, bare, from one plain thread, counted
    // as the library is: the whole process, whose idle threads are still there.
    const double dKeepAlives = static_cast<double>(nLoggedIn) * dWindow * 1000.0 / nPeriodMs;
    const int nBaseline = static_cast<int>(dKeepAlives + 0.5);
    const std::string strUrl = "HTTP://127.0.0.1:" + std::to_string(wPort) + "/KEPO/V1.0/System/Security/KeepAlive";
    const double dBaseStart = ProcessCpuSeconds();
    for (int i = 0; i < nBaseline; ++i) {
        std::string strReply;
        httpPutAll(strUrl, "", " ", strReply);
    }
    const double dBaseCpu = ProcessCpuSeconds() - dBaseStart;

    const Clock::time_point cleanupStart = Clock::now();
    QUELMAR_Cleanup();
    const double dCleanupSeconds = SecondsSince(cleanupStart);
    close(fdKeep);
    waitpid(pidDevice, nullptr, 0);

    const double dKiBPerDevice = nLoggedIn > 0 ? static_cast<double>(lRssAfter - lRssBefore) / nLoggedIn : 0;
    const double dPercent = 100.0 * dCpu / dWindow;
    const double dShippedPercent = dPercent * nPeriodMs / KEEPALIVE_PERIOD_MS;
    printf("devices logged in            %zu of %d (one simulated device, Digest taking the cached nonce)\n",
           nLoggedIn, nDevices);
    printf("login time                   %.2f s (%.2f ms per device)\n", dLoginSeconds,
           nLoggedIn > 0 ? 1000.0 * dLoginSeconds / nLoggedIn : 0.0);
    printf("resident memory per device   %.1f KiB (VmRSS %ld -> %ld KiB; target under %.0f KiB) %s\n",
           dKiBPerDevice, lRssBefore, lRssAfter, kTargetKiBPerDevice,
           dKiBPerDevice < kTargetKiBPerDevice ? "met" : "MISSED");
    printf("keep-alive CPU, whole process %.3f s in %.1f s at a %d ms period = %.3f %% of one core\n", dCpu,
           dWindow, nPeriodMs, dPercent);
    printf("  of which the ten threads   %.3f s\n", dThreadsCpu);
    printf("  at the shipped 15 s period %.3f %% of one core (target under %.1f %%) %s\n", dShippedPercent,
           kTargetCorePercent, dShippedPercent < kTargetCorePercent ? "met" : "MISSED");
    printf("  per keep-alive             %.1f us (about %.0f keep-alives)\n", 1e6 * dCpu / dKeepAlives, dKeepAlives);
    printf("baseline: bare exchanges     %.3f s for %d = %.1f us each (whole process); library / baseline = %.2f\n",
           dBaseCpu,
           nBaseline, nBaseline > 0 ? 1e6 * dBaseCpu / nBaseline : 0.0, dBaseCpu > 0 ? dCpu / dBaseCpu : 0.0);
    printf("logout time                  %.2f s; cleanup %.2f s\n", dLogoutSeconds, dCleanupSeconds);
    return 0;
}
