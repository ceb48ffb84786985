// The open and close callbacks of libcurl that keep the registry of the library's sockets and
// of the waits of its transfers, the shut-down that ends the transfers, and the progress
// check that ends those a shut-down of their socket does not wake.
#include "common/bp/http_sockets.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/net.h"

namespace ns_Marobi {

namespace {

// One lock for the sets and the refusal: a socket is either in the set before the shut-down
// runs, or refused after it; and a close under the same lock keeps the shut-down from
// reaching a descriptor number the system has already handed to someone else. A transfer's
// multi handle likewise leaves the set before it is cleaned up.
struct SocketRegistry {
    std::mutex mutex;
    std::set<curl_socket_t> sockets;
    std::set<CURLM *> waits;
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
// wait, which libcurl uses there, sleeps on); libcurl calls this on every turn of a
// transfer, and the shut-down wakes the transfer's wait for a turn: a non-zero answer ends
// the transfer with CURLE_ABORTED_BY_CALLBACK.
int ProgressCallback(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return Registry().bRefusing.load() ? 1 : 0;
}

void AddWait(CURLM *pMulti, bool bOn)
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (bOn)
        reg.waits.insert(pMulti);
    else
        reg.waits.erase(pMulti);
}

// curl_easy_perform's own loop, on a multi handle of ours whose wait the shut-down can wake;
// each wait lasts a second at the most, as there.
CURLcode RunTransfer(CURLM *pMulti)
{
    CURLMcode mcode = CURLM_OK;
    for (;;) {
        mcode = curl_multi_poll(pMulti, nullptr, 0, 1000, nullptr);
        int nRunning = 0;
        if (mcode == CURLM_OK)
            mcode = curl_multi_perform(pMulti, &nRunning);
        if (mcode != CURLM_OK)
            break;
        if (nRunning == 0) {
            int nLeft = 0;
            if (CURLMsg *pMsg = curl_multi_info_read(pMulti, &nLeft))
                return pMsg->data.result;
        }
    }
    return mcode == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_BAD_FUNCTION_ARGUMENT;
}

} // namespace

void RegisterHttpSockets(CURL *pCurl)
{
    curl_easy_setopt(pCurl, CURLOPT_OPENSOCKETFUNCTION, OpenSocketCallback);
    curl_easy_setopt(pCurl, CURLOPT_CLOSESOCKETFUNCTION, CloseSocketCallback);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
}

CURLcode PerformHttpTransfer(CURL *pCurl)
{
    CURLM *pMulti = curl_multi_init();
    if (pMulti == nullptr)
        return CURLE_OUT_OF_MEMORY;
    const CURLMcode mcode = curl_multi_add_handle(pMulti, pCurl);
    if (mcode != CURLM_OK) {
        curl_multi_cleanup(pMulti);
        return mcode == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    }
    AddWait(pMulti, true);
    const CURLcode code = RunTransfer(pMulti);
    AddWait(pMulti, false);
    curl_multi_remove_handle(pMulti, pCurl);
    curl_multi_cleanup(pMulti);
    return code;
}

void ShutDownHttpSockets()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.bRefusing = true;
    for (curl_socket_t sock : reg.sockets)
        plat::ShutdownBoth(static_cast<int>(sock));
    for (CURLM *pMulti : reg.waits)
        curl_multi_wakeup(pMulti);
}

void AllowHttpSockets()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.bRefusing = false;
}

// A test hook (src/test_hooks.h, which this layer does not include).
size_t OpenHttpSocketCount()
{
    SocketRegistry &reg = Registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return reg.sockets.size();
}

} // namespace ns_Marobi
