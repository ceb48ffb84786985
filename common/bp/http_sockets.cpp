// The open and close callbacks of libcurl that keep the registry of the library's sockets,
// the shut-down that ends the transfers on them, and the progress check that ends those a
// shut-down does not wake.
#include "common/bp/http_sockets.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/net.h"

namespace ns_Marobi {

namespace {

// One lock for the set and the refusal: a socket is either in the set before the shut-down
// runs, or refused after it; and a close under the same lock keeps the shut-down from
// reaching a descriptor number the system has already handed to someone else.
struct SocketRegistry {
    std::mutex mutex;
    std::set<curl_socket_t> sockets;
    // Written under the lock; atomic so that the progress check, which libcurl runs many
    // times per transfer, reads it without taking the lock.
    std::atomic<bool> bRefusing{false};
};

SocketRegistry &Registry()
{
    static SocketRegistry *s_pRegistry = new SocketRegistry();   // lives as long as the process
    return *s_pRegistry;
}

curl_socket_t OpenSocketCallback(void *, curlsocktype, curl_sockaddr *pAddr)
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.bRefusing)
        return CURL_SOCKET_BAD;
    const int fd = plat::OpenSocket(pAddr->family, pAddr->socktype, pAddr->protocol);
    if (fd < 0)
        return CURL_SOCKET_BAD;
    reg.sockets.insert(static_cast<curl_socket_t>(fd));
    return static_cast<curl_socket_t>(fd);
}

int CloseSocketCallback(void *, curl_socket_t sock)
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.sockets.erase(sock);
    plat::CloseSocket(static_cast<int>(sock));
    return 0;
}

// Not every system wakes a wait on a socket that is shut down (Windows' WSAEventSelect
// wait, which libcurl uses there, sleeps on), but libcurl calls this at least once per turn
// of its wait, at most a second apart: a non-zero answer ends the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int ProgressCallback(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return Registry().bRefusing.load() ? 1 : 0;
}

} // namespace

void RegisterHttpSockets(CURL *pCurl)
{
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETFUNCTION, OpenSocketCallback);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocketCallback);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
}

void ShutDownHttpSockets()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.bRefusing = true;
    for (curl_socket_t sock : reg.sockets)
        plat::ShutdownBoth(static_cast<int>(sock));
}

void AllowHttpSockets()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.bRefusing = false;
}

size_t OpenHttpSocketCount()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.sockets.size();
}

} // namespace ns_Marobi
