// POSIX sockets behind net.h.
#include "platform/net.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<int> g_nNetStarts{0};
}

// POSIX sockets need no start-up; the count mirrors the socket library's own.
int NetStartup()
{
    g_nNetStarts.fetch_add(1);
    return 0;
}

int NetCleanup()
{
    int n = g_nNetStarts.load();
    while (n > 0 && !g_nNetStarts.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0 ? 0 : -1;
}

int NetStartCount()
{
    return g_nNetStarts.load();
}

} // namespace plat
