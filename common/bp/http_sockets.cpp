// The open and close callbacks of libcurl that keep the registry of the library's sockets,
// and the shut-down that ends the transfers on them.
#include "common/bp/http_sockets.h"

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
    bool bRefusing = false;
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

} // namespace

void RegisterHttpSockets(CURL *pCurl)
{
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETFUNCTION, OpenSocketCallback);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocketCallback);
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
