// Event subscriptions of the simulated device and its side as a notifier: the POSTs it
// sends to the library's listener, over libcurl or as raw bytes.
#include "devsim/routes.h"

#include <curl/curl.h>

#include "test_sys.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include "devsim/direct_curl.h"

namespace devsim {

namespace {

// Subscribers are kept in an EventState that the routes and the Device accessors both reach
// through WithState. POST adds an entry and hands out its ID, PUT renews it and DELETE removes it,
// the last two finding the entry by the number that ends the path. The other half sends traffic
// the opposite way, to a listener on the loopback address. PostToSubscriber takes its port from
// the latest subscription, so a POST must have come in before it has a target, while
// PostNotification and SendRaw are told the port.
const char kSubscription[] = "/KEPO/V1.0/System/Event/Subscription";
const char kSubscriptionItem[] = "/KEPO/V1.0/System/Event/Subscription/";

// The counters live apart from the list: removing subscriptions resets neither dwNextId nor
// wLastPort, and nCancels counts successful DELETE requests only.
struct EventState {
    std::vector<Subscription> subs;
    uint32_t dwNextId = 1;
    uint16_t wLastPort = 0;
    int nCancels = 0;
};

// The ID at the end of ".../Subscription/<id>"; false when it is no decimal number.
bool ItemId(const std::string &strPath, uint32_t &dwId)
{
    std::string strTail = strPath.substr(sizeof(kSubscriptionItem) - 1);
    // Ten digits are enough for 4294967295 and keep strtoull far from its own overflow.
    // "9999999999" passes this test and is turned down by the range check below; "007" is accepted
    // as 7.
    if (strTail.empty() || strTail.size() > 10 ||
        !std::all_of(strTail.begin(), strTail.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    unsigned long long v = std::strtoull(strTail.c_str(), nullptr, 10);
    if (v > 0xffffffffull)
        return false;
    dwId = uint32_t(v);
    return true;
}

// Sets the HTTP status to 404 as well as the code in the envelope, so a client that looks at
// either one sees the refusal.
Reply NoSuchSubscription()
{
    Reply r;
    r.status = 404;
    r.body = Envelope(1, kStatusNotFound, "Not Found", "");
    return r;
}

// libcurl may call this several times for one reply, so it appends. It must return the full byte
// count, as any other value makes libcurl abort the transfer with a write error.
size_t WriteBody(char *pData, size_t nSize, size_t nCount, void *pUser)
{
    static_cast<std::string *>(pUser)->append(pData, nSize * nCount);
    return nSize * nCount;
}

} // namespace

// The handlers hold a plain pointer to the device, so the device must stay at its address for as
// long as they can run.
void RegisterEventRoutes(Device &dev)
{
    Device *pDev = &dev;
    dev.Route("POST", kSubscription, [pDev](const Request &req) {
        JsonPtr doc = ParseJson(req.body);
        Subscription sub;
        sub.addressType = JsonInt(doc.get(), "AddressType", -1);
        sub.address = JsonText(doc.get(), "IPAddress");
        sub.port = uint16_t(JsonInt(doc.get(), "Port", 0));
        sub.duration = JsonInt(doc.get(), "Duration", 0);
        sub.type = JsonInt(doc.get(), "Type", 0);
        sub.since = req.time;
        // Taking the ID and storing the entry happen in one WithState call, so two subscribers
        // arriving together cannot get the same number. The first subscriber gets 1, the next 2.
        uint32_t dwId = pDev->WithState<EventState>([&](EventState &s) {
            sub.id = s.dwNextId++;
            s.wLastPort = sub.port;
            s.subs.push_back(sub);
            return sub.id;
        });
        return EnvelopeReply(0, "{\"ID\":" + std::to_string(dwId) + "}");
    });
    dev.RoutePrefix("PUT", kSubscriptionItem, [pDev](const Request &req) {
        uint32_t dwId;
        if (!ItemId(req.path, dwId))
            return NoSuchSubscription();
        JsonPtr doc = ParseJson(req.body);
        bool bFound = pDev->WithState<EventState>([&](EventState &s) {
            for (auto &sub : s.subs) {
                if (sub.id != dwId)
                    continue;
                // The present duration is the fallback, so a renewal without "Duration" keeps the
                // old period and only restarts it from the time of this request.
                sub.duration = JsonInt(doc.get(), "Duration", sub.duration);
                sub.since = req.time;
                ++sub.renewals;
                return true;
            }
            return false;
        });
        return bFound ? EnvelopeReply(0) : NoSuchSubscription();
    });
    dev.RoutePrefix("DELETE", kSubscriptionItem, [pDev](const Request &req) {
        uint32_t dwId;
        if (!ItemId(req.path, dwId))
            return NoSuchSubscription();
        bool bFound = pDev->WithState<EventState>([&](EventState &s) {
            auto it = std::find_if(s.subs.begin(), s.subs.end(), [dwId](const Subscription &x) { return x.id == dwId; });
            if (it == s.subs.end())
                return false;
            s.subs.erase(it);
            ++s.nCancels;
            return true;
        });
        return bFound ? EnvelopeReply(0) : NoSuchSubscription();
    });
}

// Empties the list but leaves the ID counter alone, so a client that still renews an old ID gets
// the 404 reply instead of hitting a newer entry.
void ForgetSubscriptions(const Device &dev)
{
    dev.WithState<EventState>([](EventState &s) { s.subs.clear(); });
}

// The lambda returns by value, so the caller gets a snapshot that later requests do not change.
std::vector<Subscription> Device::Subscriptions() const
{
    return WithState<EventState>([](EventState &s) { return s.subs; });
}

// Leaves out as it was when the ID is not found.
bool Device::FindSubscription(uint32_t dwId, Subscription &out) const
{
    return WithState<EventState>([&](EventState &s) {
        for (const auto &sub : s.subs) {
            if (sub.id == dwId) {
                out = sub;
                return true;
            }
        }
        return false;
    });
}

// The next POST gets exactly this ID. After 4294967295 the unsigned counter wraps, so the
// subscriber after that one gets 0.
void Device::SetNextSubscriptionId(uint32_t dwId)
{
    WithState<EventState>([dwId](EventState &s) { s.dwNextId = dwId; });
}

uint16_t Device::SubscriberPort() const
{
    return WithState<EventState>([](EventState &s) { return s.wLastPort; });
}

int Device::CancelCount() const
{
    return WithState<EventState>([](EventState &s) { return s.nCancels; });
}

// Blocks until the reply is in or the time is up. A transport failure shows in curlCode, with
// status 0 if no response line arrived.
PostResult Device::PostNotification(uint16_t wPort, const std::string &strPath, const std::string &strBody,
                                    int nTimeoutMs) const
{
    static std::once_flag s_curlInit;
    // Global setup has to come before the first easy handle, and call_once keeps concurrent
    // callers from running it twice.
    std::call_once(s_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    PostResult result;
    CURL *pCurl = curl_easy_init();
    if (!pCurl)
        return result;
    devsim::GoDirect(pCurl);
    std::string strUrl = "http://127.0.0.1:" + std::to_string(wPort) + strPath;
    curl_slist *pHeaders = curl_slist_append(nullptr, "Content-Type: application/json;charset=UTF-8");
    // The listener does not speak HTTP far enough to send "100 Continue".
    pHeaders = curl_slist_append(pHeaders, "Expect:");
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer to the body, so strBody must live until curl_easy_perform
    // returns. The explicit size lets the body hold zero bytes.
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.data());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(strBody.size()));
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, long(nTimeoutMs));
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT_MS, long(nTimeoutMs));
    // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    // The source address is what the listener knows the device by; 127.0.0.1 is what the
    // system picks anyway, so only another one is bound.
    const std::string strSource = "host!" + Address();
    // The "host!" prefix makes libcurl read the rest as an address or host name, never as the name
    // of a network interface.
    if (strSource != "host!127.0.0.1")
        curl_easy_setopt(pCurl, CURLOPT_INTERFACE, strSource.c_str());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &result.body);
    result.curlCode = int(curl_easy_perform(pCurl));
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &result.status);
    // The handle refers to this list during the transfer, so it may be freed only after
    // curl_easy_perform.
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    return result;
}

PostResult Device::PostToSubscriber(const std::string &strPath, const std::string &strBody, int nTimeoutMs) const
{
    return PostNotification(SubscriberPort(), strPath, strBody, nTimeoutMs);
}

// Writes the bytes as they are, then gathers the answer until the peer closes or stays silent for
// nTimeoutMs. An empty result can mean no connection or no answer.
std::string Device::SendRaw(uint16_t wPort, const std::string &strBytes, int nTimeoutMs)
{
    std::string strReply;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return strReply;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0) {
        size_t nSent = 0;
        // send may take only part of the data, so the loop goes on from nSent. If it fails, the
        // reading below still runs and picks up a reply the listener sent early.
        while (nSent < strBytes.size()) {
            ssize_t n = send(fd, strBytes.data() + nSent, strBytes.size() - nSent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            nSent += size_t(n);
        }
        char buf[4096];
        // The timeout applies to each wait, not to the whole exchange, so a peer that keeps
        // sending can hold the call longer than nTimeoutMs.
        while (testsys::PollOne(fd, POLLIN, nTimeoutMs) > 0) {
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            strReply.append(buf, size_t(n));
        }
    }
    testsys::CloseSocket(fd);
    return strReply;
}

} // namespace devsim
