// The halves of net.h that are the same on every system: the start count, the wait that
// outlasts signals, and the local address toward a peer; each system's file does the calls.
#include "platform/net.h"

#include "platform/system_half.h"

#include <atomic>
#include <chrono>

namespace plat {

namespace {

std::atomic<int> g_nNetStarts{0};

} // namespace

// The count mirrors the starts that succeeded, so that every cleanup matches one start.
int NetStartup()
{
    if (SystemNetStartup() != 0)
        return -1;
    g_nNetStarts.fetch_add(1);
    return 0;
}

int NetCleanup()
{
    int n = g_nNetStarts.load();
    while (n > 0 && !g_nNetStarts.compare_exchange_weak(n, n - 1)) {
    }
    if (n <= 0)
        return -1;
    return SystemNetCleanup();
}

int NetStartCount()
{
    return g_nNetStarts.load();
}

int WaitReady(int fd, NetWait enWait, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
        int nLeft = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - Clock::now()).count());
        if (nLeft < 0)
            nLeft = 0;
        const int rc = WaitOnce(fd, enWait, nLeft);
        if (rc != WAIT_CUT)
            return rc;
    }
}

int LocalAddressToward(const char *pszIp, uint16_t wPort, int nTimeoutMs, std::string &strLocal)
{
    if (pszIp == nullptr)
        return -1;
    int fd = TcpSocket();
    if (fd < 0)
        return -1;
    // Non-blocking so that a silent peer costs the time-out, not the system's SYN retries.
    if (SetNonBlocking(fd, true) != 0 || SetReuseAddr(fd) != 0 ||
        ConnectWithin(fd, InetAddr(pszIp), wPort, nTimeoutMs) != 0) {
        CloseSocket(fd);
        return -1;
    }
    uint32_t dwLocal = 0;
    const int rc = LocalAddressOf(fd, dwLocal);
    CloseSocket(fd);
    if (rc != 0)
        return -1;
    strLocal = InetNtoa(dwLocal);
    return 0;
}

} // namespace plat
