// The simulated device: an HTTP server on a loopback address (127.0.0.1 unless set) that speaks
// the device's REST interface, keeps its state, records every request and can misbehave.
#ifndef QUELMAR_TESTS_DEVSIM_DEVSIM_H
#define QUELMAR_TESTS_DEVSIM_DEVSIM_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace devsim {

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class AuthMode {
    // libmicrohttpd judges every answer: a nonce answers one request, a reused one gets a
    // new challenge with stale="true". A challenge on a method and path is held back (at
    // most 1.1 s) while the previous one there is unanswered, as clients challenged in one
    // second would share a nonce and refuse each other.
    DigestStrict,
    DigestLenient,  // our own check: any nonce this device issued is good again
    Basic,
    Unsupported,    // challenges with a scheme that is neither Digest nor Basic
    None,
};

// One request as it reached the device. Also the record that Requests() hands out.
struct Request {
    std::string method;         // "GET", "PUT", "POST", "DELETE"
    std::string uri;            // path with query, as on the request line
    std::string path;           // uri up to the '?'
    std::string query;          // after the '?'
    std::string body;           // the exact bytes received
    std::string authorization;  // the whole Authorization value, empty when absent
    Headers headers;            // every request header in arrival order
    std::chrono::steady_clock::time_point time;  // when the body was complete
    int status = 0;             // status answered; 0 while pending or when closed unanswered
    bool authenticated = false; // passed the device's authentication check

    std::string Header(const std::string &strName) const;  // case-insensitive, "" if absent
    std::string Query(const std::string &strKey) const;    // decoded value, "" if absent
};

struct Reply {
    int status = 200;
    std::string body;
    Headers headers;
    std::string contentType = "application/json;charset=UTF-8";
};

// The reply envelope {"Response":{"ResponseCode":..,"StatusCode":..,"StatusString":..,
// "Data":..}}. dataJson is inserted as it stands; an empty text leaves "Data" out.
std::string Envelope(int nStatusCode, const std::string &strDataJson = "{}");
std::string Envelope(int nResponseCode, int nStatusCode, const std::string &strStatusString,
                     const std::string &strDataJson);
Reply EnvelopeReply(int nStatusCode, const std::string &strDataJson = "{}");
// A Digest challenge (401) naming the realm and nonce the request answered with, for a
// route that makes the client send again: a lenient device, which issued that nonce, then
// takes the resend as soon as its headers arrive.
Reply ChallengeAgain(const Request &req);

// The simulator's own answer to an unknown path or subscription ID.
constexpr int kStatusNotFound = 4;

// What the device does instead of (or before) its normal answer on one method and path.
struct Override {
    enum class Action {
        Pass,     // after the delay, answer normally
        Answer,   // answer with reply
        Silence,  // hold the connection for holdMs (or until Stop), then close it unanswered
        Close,    // close the connection without an answer
        Raw,      // write reply.body on the socket as it stands (no HTTP), then close
    };
    Action action = Action::Pass;
    Reply reply;
    int delayMs = 0;
    int holdMs = 12000;
    bool beforeAuth = false;  // apply before the authentication check
    int times = -1;           // how many requests it applies to; -1 for all

    static Override Body(const std::string &strBody, int nStatus = 200);
    static Override Status(int nStatus, const std::string &strBody = "");
    static Override Delay(int nMs);
    static Override Silence(int nHoldMs = 12000);
    static Override Garbage(const std::string &strBytes = "");  // "" gives bytes of our own
    static Override Raw(const std::string &strBytes);  // bytes that are no HTTP reply
    static Override Close();
    static Override Empty();  // 200 with an empty body

    Override &BeforeAuth();
    Override &Times(int n);
    Override &After(int nMs);  // a delay before the action
};

struct LoginRecord {
    std::string body;
    std::string localAddress;
    int localAddressType = -1;
    int serverPort = -1;
    std::string serverAddress;
    int serverAddressType = -1;
};

struct Subscription {
    uint32_t id = 0;
    int addressType = -1;
    std::string address;
    uint16_t port = 0;
    int duration = 0;
    int type = 0;
    int renewals = 0;
    std::chrono::steady_clock::time_point since;  // subscription or last renewal
};

struct PostResult {
    int curlCode = -1;   // libcurl's result, 0 when a reply arrived
    long status = 0;     // HTTP status of the reply, 0 without one
    std::string body;
};

using Handler = std::function<Reply(const Request &)>;

class Device {
public:
    Device();  // user "admin", password "admin123", Digest strict
    Device(const std::string &strUser, const std::string &strPassword,
           const std::string &strRealm = kDefaultRealm);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    static constexpr const char *kDefaultRealm = "KEPO Device";

    // Listens on Address():wPort; 0 picks a free port. False when it cannot listen.
    bool Start(uint16_t wPort = 0);
    // The address it listens on and posts its notifications from, so that several devices
    // are told apart by the peer address as cameras are; any of 127/8 on Linux. Takes
    // effect at the next Start; false (nothing changed) when it is no IPv4 address.
    bool SetAddress(const std::string &strAddr);
    std::string Address() const;
    // Wakes every held request and stops listening; returns within about a second.
    void Stop();
    uint16_t Port() const;  // after Stop still the last port, for a restart on it
    std::string BaseUrl() const;  // "http://<address>:<port>"

    // Authentication
    void SetCredentials(const std::string &strUser, const std::string &strPassword,
                        const std::string &strRealm = kDefaultRealm);
    void SetAuthMode(AuthMode mode);
    AuthMode GetAuthMode() const;
    // Whether lenient-mode challenges carry qop="auth" (libmicrohttpd's always do).
    void SetChallengeQop(bool bQop);
    // Whether a Digest answer must return the challenge's opaque (both Digest modes issue
    // one); off by default, as libmicrohttpd does not check it.
    void SetOpaqueCheck(bool bCheck);

    // Routes: exact path first, then the longest registered prefix of the path. A route on
    // a method and path that has one already takes its place (a test's own answer to it).
    void Route(const std::string &strMethod, const std::string &strPath, Handler handler);
    void RoutePrefix(const std::string &strMethod, const std::string &strPrefix, Handler handler);
    // Answers a request on this exact method and path whose credentials are wrong (a Digest
    // answer with a bad response, a Basic pair that does not match) in place of a new
    // challenge, as the device answers a refused login. A stale nonce is still challenged.
    void RouteRefusal(const std::string &strMethod, const std::string &strPath, Handler handler);

    // Overrides: strPath matches the request's path or its whole URI; strMethod "*" any
    // method. Several on one path apply in the order added, each while its times last.
    void AddOverride(const std::string &strMethod, const std::string &strPath, Override o);
    void ClearOverrides();
    void ClearOverrides(const std::string &strMethod, const std::string &strPath);

    // Records. Filters take a method ("" any) and a path or a whole URI.
    std::vector<Request> Requests() const;
    std::vector<Request> Requests(const std::string &strMethod, const std::string &strPath) const;
    size_t Count(const std::string &strMethod, const std::string &strPath) const;
    void ClearRequests();
    // Waits until at least n requests match (counting records since the last clear).
    bool WaitFor(const std::string &strMethod, const std::string &strPath, size_t n,
                 int nTimeoutMs) const;
    void SetRecording(bool bOn);  // off for benchmarks
    // Called after each answer (or unanswered close), on the connection's thread.
    void SetObserver(std::function<void(const Request &)> observer);

    // Security state: the Session that login and keep-alive answer.
    uint32_t Session() const;
    void SetSession(uint32_t dwSession);
    uint32_t Reboot();  // a new Session, subscriptions forgotten; returns the Session
    std::vector<LoginRecord> Logins() const;  // login requests that carried a body
    int LogoutCount() const;
    int KeepAliveCount() const;
    void SetRsaKey(const std::string &strE, const std::string &strN);
    // Refused logins: each is answered with 11201 and "RemainLockTimes" (refusals left
    // before the lock); the nFailures-th in a row locks every login, right or wrong, for
    // nSeconds with 11211 and "RemainUnlockTime" (seconds left). A good login before the
    // lock starts the count again. Both at least 1.
    static constexpr int kDefaultLockFailures = 5;
    static constexpr int kDefaultLockSeconds = 300;
    void SetLoginLock(int nFailures, int nSeconds);
    int RefusedLoginCount() const;  // refusals since the last good login or lock's end

    // Event subscriptions.
    std::vector<Subscription> Subscriptions() const;
    bool FindSubscription(uint32_t dwId, Subscription &out) const;
    void SetNextSubscriptionId(uint32_t dwId);
    uint16_t SubscriberPort() const;  // port of the last subscription, 0 before one
    int CancelCount() const;

    // Device information: the "Data" of the device-information reply.
    bool SetDeviceInfo(const std::string &strDataJson);  // false when not a JSON object
    // Sets one member to a JSON value text; a text that is no JSON goes in as it stands.
    void SetDeviceInfoField(const std::string &strName, const std::string &strJsonValue);
    void RemoveDeviceInfoField(const std::string &strName);
    std::string DeviceInfo() const;

    // Notifications: a POST from Address() to 127.0.0.1:wPort.
    PostResult PostNotification(uint16_t wPort, const std::string &strPath,
                                const std::string &strBody, int nTimeoutMs = 10000) const;
    PostResult PostToSubscriber(const std::string &strPath, const std::string &strBody,
                                int nTimeoutMs = 10000) const;
    // Sends raw bytes on a new connection and returns what comes back until the peer
    // closes or nTimeoutMs pass without data; for listeners that do not speak HTTP fully.
    static std::string SendRaw(uint16_t wPort, const std::string &strBytes, int nTimeoutMs = 6000);

    // Generic state for route modules: one object of each type T, made on first use,
    // reached only inside f under one (recursive) lock.
    template <class T, class F>
    auto WithState(F &&f) const -> decltype(f(std::declval<T &>()))
    {
        std::lock_guard<std::recursive_mutex> lock(m_stateMutex);
        std::shared_ptr<void> &slot = m_states[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return f(*static_cast<T *>(slot.get()));
    }

    // Sleeps nMs or until Stop; false when stopped. For handlers that must take time.
    bool Pause(int nMs) const;

private:
    friend struct Glue;

    struct RouteEntry {
        std::string method;
        std::string path;
        bool prefix;
        Handler handler;
    };
    struct OverrideEntry {
        std::string method;
        std::string path;
        Override o;
    };

    bool TakeOverride(const Request &req, bool bBeforeAuth, Override &out);
    bool FindRoute(const Request &req, Handler &out) const;
    bool FindRefusal(const Request &req, Handler &out) const;
    Reply Dispatch(const Request &req) const;
    size_t Record(const Request &req);
    void Finish(size_t nIndex, const Request &req, int nStatus);
    static bool Matches(const Request &req, const std::string &strMethod, const std::string &strPath);
    std::string NewNonce();
    bool LenientNonceKnown(const std::string &strNonce) const;

    mutable std::mutex m_mutex;  // everything below but the state area
    mutable std::condition_variable m_cv;
    MHD_Daemon *m_pDaemon = nullptr;
    uint16_t m_wPort = 0;
    std::string m_strAddr = "127.0.0.1";
    bool m_bStopping = false;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strRealm;
    AuthMode m_mode = AuthMode::DigestStrict;
    bool m_bOpaqueCheck = false;
    bool m_bChallengeQop = true;
    std::vector<unsigned char> m_random;  // secret of libmicrohttpd's nonces
    std::deque<std::string> m_lenientOrder;  // oldest first, to bound the set
    std::unordered_set<std::string> m_lenientNonces;
    std::vector<RouteEntry> m_routes;
    std::vector<RouteEntry> m_refusals;
    std::vector<OverrideEntry> m_overrides;
    std::vector<Request> m_records;
    size_t m_nRecordBase = 0;  // index of m_records[0] in the device's life
    bool m_bRecording = true;
    std::function<void(const Request &)> m_observer;
    struct StrictChallenge {
        std::string nonce;
        std::chrono::steady_clock::time_point since;
    };
    std::map<std::string, StrictChallenge> m_strictPending;  // unanswered, by method and path

    mutable std::recursive_mutex m_stateMutex;
    mutable std::map<std::type_index, std::shared_ptr<void>> m_states;
};

} // namespace devsim

#endif
