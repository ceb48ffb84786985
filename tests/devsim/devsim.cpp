// The simulated device's core: the libmicrohttpd server, authentication in its five modes,
// the record of requests, the overrides and the route table the modules fill.
#include "devsim/devsim.h"

#include "devsim/digest.h"
#include "devsim/routes.h"

#include <microhttpd.h>

#include "test_sys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <thread>

namespace devsim {

namespace {

const char kUnauthorizedBody[] = "401 Unauthorized";
const char kOpaque[] = "5ccc069c403ebaf9f0171e9517f40e41";
const size_t kLenientNonceLimit = 100000;
// libmicrohttpd keeps one slot per nonce for its replay check; a big table keeps the
// nonces of many clients logging in at once from pushing each other out.
const unsigned kNonceTableSize = 16384;
const unsigned kNonceTimeoutSeconds = 3600;

std::string Lower(std::string str)
{
    for (char &ch : str)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return str;
}

std::string PercentDecode(const std::string &strText)
{
    std::string strOut;
    for (size_t i = 0; i < strText.size(); ++i) {
        char ch = strText[i];
        if (ch == '+') {
            strOut += ' ';
        } else if (ch == '%' && i + 2 < strText.size() && std::isxdigit(static_cast<unsigned char>(strText[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(strText[i + 2]))) {
            strOut += char(std::stoi(strText.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            strOut += ch;
        }
    }
    return strOut;
}

const char *StatusText(int nStatus)
{
    return nStatus == 0 ? "OK" : "Error";
}

} // namespace

std::string JsonQuote(const std::string &strText)
{
    std::string strOut = "\"";
    for (unsigned char ch : strText) {
        switch (ch) {
        case '"': strOut += "\\\""; break;
        case '\\': strOut += "\\\\"; break;
        case '\n': strOut += "\\n"; break;
        case '\r': strOut += "\\r"; break;
        case '\t': strOut += "\\t"; break;
        default:
            if (ch < 0x20) {
                char szEsc[8];
                snprintf(szEsc, sizeof(szEsc), "\\u%04x", ch);
                strOut += szEsc;
            } else {
                strOut += char(ch);
            }
        }
    }
    return strOut + "\"";
}

// ---- Request, envelope, overrides ----

std::string Request::Header(const std::string &strName) const
{
    std::string strKey = Lower(strName);
    for (const auto &h : headers)
        if (Lower(h.first) == strKey)
            return h.second;
    return std::string();
}

std::string Request::Query(const std::string &strKey) const
{
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos)
            end = query.size();
        std::string strPair = query.substr(pos, end - pos);
        size_t eq = strPair.find('=');
        if (PercentDecode(strPair.substr(0, eq)) == strKey)
            return eq == std::string::npos ? std::string() : PercentDecode(strPair.substr(eq + 1));
        pos = end + 1;
    }
    return std::string();
}

std::string Envelope(int nResponseCode, int nStatusCode, const std::string &strStatusString,
                     const std::string &strDataJson)
{
    std::string strOut = "{\"Response\":{\"ResponseCode\":" + std::to_string(nResponseCode) +
                         ",\"StatusCode\":" + std::to_string(nStatusCode) +
                         ",\"StatusString\":" + JsonQuote(strStatusString);
    if (!strDataJson.empty())
        strOut += ",\"Data\":" + strDataJson;
    return strOut + "}}";
}

std::string Envelope(int nStatusCode, const std::string &strDataJson)
{
    return Envelope(nStatusCode == 0 ? 0 : 1, nStatusCode, StatusText(nStatusCode), strDataJson);
}

Reply EnvelopeReply(int nStatusCode, const std::string &strDataJson)
{
    Reply r;
    r.body = Envelope(nStatusCode, strDataJson);
    return r;
}

Reply ChallengeAgain(const Request &req)
{
    std::map<std::string, std::string> params = ParseDigestParams(req.authorization);
    Reply r;
    r.status = 401;
    r.body = "401 Unauthorized";
    r.contentType = "text/plain";
    r.headers = {{"WWW-Authenticate", "Digest realm=\"" + params["realm"] + "\", nonce=\"" + params["nonce"] +
                                          "\", qop=\"auth\""}};
    return r;
}

Override Override::Body(const std::string &strBody, int nStatus)
{
    Override o;
    o.action = Action::Answer;
    o.reply.status = nStatus;
    o.reply.body = strBody;
    return o;
}

Override Override::Status(int nStatus, const std::string &strBody)
{
    Override o = Body(strBody, nStatus);
    o.reply.contentType = "text/plain";
    return o;
}

Override Override::Delay(int nMs)
{
    Override o;
    o.delayMs = nMs;
    return o;
}

Override Override::Silence(int nHoldMs)
{
    Override o;
    o.action = Action::Silence;
    o.holdMs = nHoldMs;
    return o;
}

Override Override::Garbage(const std::string &strBytes)
{
    static const char kJunk[] = "\x01\xfe\x13 garbage ]]\x7f\x00\xff\x80";
    Override o = Body(strBytes.empty() ? std::string(kJunk, sizeof(kJunk) - 1) : strBytes);
    o.reply.contentType = "application/octet-stream";
    return o;
}

Override Override::Raw(const std::string &strBytes)
{
    Override o;
    o.action = Action::Raw;
    o.reply.body = strBytes;
    return o;
}

Override Override::Close()
{
    Override o;
    o.action = Action::Close;
    return o;
}

Override Override::Empty()
{
    return Body("", 200);
}

Override &Override::BeforeAuth()
{
    beforeAuth = true;
    return *this;
}

Override &Override::Times(int n)
{
    times = n;
    return *this;
}

Override &Override::After(int nMs)
{
    delayMs = nMs;
    return *this;
}

// ---- The libmicrohttpd glue ----

struct Glue {
    // Lives from the request line to the end of the request; MHD hands it back each call.
    struct Pending {
        std::string uri;
        std::string body;
        bool bHeadersSeen = false;
    };

    static void *UriLog(void *, const char *pszUri, MHD_Connection *)
    {
        Pending *p = new Pending;
        p->uri = pszUri ? pszUri : "";
        return p;
    }

    static void Completed(void *, MHD_Connection *, void **ppReq, MHD_RequestTerminationCode)
    {
        delete static_cast<Pending *>(*ppReq);
        *ppReq = nullptr;
    }

    static MHD_Result CollectHeader(void *cls, MHD_ValueKind, const char *pszKey, const char *pszValue)
    {
        static_cast<Headers *>(cls)->emplace_back(pszKey ? pszKey : "", pszValue ? pszValue : "");
        return MHD_YES;
    }

    static MHD_Result Access(void *cls, MHD_Connection *pConn, const char *, const char *pszMethod,
                             const char *, const char *pszUpload, size_t *pnUpload, void **ppReq)
    {
        Device &dev = *static_cast<Device *>(cls);
        Pending *p = static_cast<Pending *>(*ppReq);
        if (!p)
            *ppReq = p = new Pending;
        if (!p->bHeadersSeen) {
            // Answering nothing yet lets MHD send "100 Continue" and read the body.
            p->bHeadersSeen = true;
            return MHD_YES;
        }
        if (*pnUpload != 0) {
            p->body.append(pszUpload, *pnUpload);
            *pnUpload = 0;
            return MHD_YES;
        }

        Request req;
        req.method = pszMethod;
        req.uri = p->uri;
        size_t q = req.uri.find('?');
        req.path = req.uri.substr(0, q);
        if (q != std::string::npos)
            req.query = req.uri.substr(q + 1);
        req.body = std::move(p->body);
        const char *pszAuth = MHD_lookup_connection_value(pConn, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        req.authorization = pszAuth ? pszAuth : "";
        MHD_get_connection_values(pConn, MHD_HEADER_KIND, &CollectHeader, &req.headers);
        req.time = std::chrono::steady_clock::now();
        return Serve(dev, pConn, req);
    }

    static MHD_Result Serve(Device &dev, MHD_Connection *pConn, Request &req)
    {
        size_t nIndex = dev.Record(req);
        Override o;
        if (dev.TakeOverride(req, true, o)) {
            if (!dev.Pause(o.delayMs))
                return Unanswered(dev, nIndex, req);
            if (o.action != Override::Action::Pass)
                return Act(dev, pConn, nIndex, req, o);
        }
        MHD_Result challenged;
        if (!Authenticate(dev, pConn, req, nIndex, challenged))
            return challenged;
        req.authenticated = true;
        if (dev.TakeOverride(req, false, o)) {
            if (!dev.Pause(o.delayMs))
                return Unanswered(dev, nIndex, req);
            if (o.action != Override::Action::Pass)
                return Act(dev, pConn, nIndex, req, o);
        }
        return Answer(dev, pConn, nIndex, req, dev.Dispatch(req));
    }

    static MHD_Result Act(Device &dev, MHD_Connection *pConn, size_t nIndex, Request &req, const Override &o)
    {
        switch (o.action) {
        case Override::Action::Answer:
            return Answer(dev, pConn, nIndex, req, o.reply);
        case Override::Action::Silence:
            dev.Pause(o.holdMs);
            return Unanswered(dev, nIndex, req);
        case Override::Action::Raw: {
            // Written past MHD on the connection's own thread, which MHD does not use
            // for sending until this call returns; then the connection is closed.
            const MHD_ConnectionInfo *pInfo = MHD_get_connection_info(pConn, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (pInfo)
                (void)send(pInfo->connect_fd, o.reply.body.data(), o.reply.body.size(), MSG_NOSIGNAL);
            return Unanswered(dev, nIndex, req);
        }
        default:
            return Unanswered(dev, nIndex, req);
        }
    }

    // Returning MHD_NO without a response makes MHD close the connection.
    static MHD_Result Unanswered(Device &dev, size_t nIndex, Request &req)
    {
        dev.Finish(nIndex, req, 0);
        return MHD_NO;
    }

    static MHD_Result Answer(Device &dev, MHD_Connection *pConn, size_t nIndex, Request &req, const Reply &r)
    {
        MHD_Response *pResp = MHD_create_response_from_buffer(r.body.size(), const_cast<char *>(r.body.data()),
                                                              MHD_RESPMEM_MUST_COPY);
        if (!pResp)
            return Unanswered(dev, nIndex, req);
        if (!r.contentType.empty())
            MHD_add_response_header(pResp, MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.c_str());
        for (const auto &h : r.headers)
            MHD_add_response_header(pResp, h.first.c_str(), h.second.c_str());
        MHD_Result res = MHD_queue_response(pConn, static_cast<unsigned>(r.status), pResp);
        MHD_destroy_response(pResp);
        dev.Finish(nIndex, req, res == MHD_YES ? r.status : 0);
        return res;
    }

    // True when the request may go on; otherwise a challenge is queued and res tells
    // whether that worked (MHD_NO closes the connection).
    static bool Authenticate(Device &dev, MHD_Connection *pConn, Request &req, size_t nIndex, MHD_Result &res)
    {
        DigestCredentials cred;
        AuthMode mode;
        bool bQop;
        bool bOpaque;
        {
            std::lock_guard<std::mutex> lock(dev.m_mutex);
            cred = {dev.m_strUser, dev.m_strPassword, dev.m_strRealm};
            mode = dev.m_mode;
            bQop = dev.m_bChallengeQop;
            bOpaque = dev.m_bOpaqueCheck;
        }
        const bool bOpaqueOk = !bOpaque || OpaqueReturned(ParseDigestParams(req.authorization), kOpaque);
        switch (mode) {
        case AuthMode::None:
            return true;
        case AuthMode::DigestStrict:
            return StrictDigest(dev, pConn, req, nIndex, cred, bOpaqueOk, res);
        case AuthMode::DigestLenient: {
            auto params = ParseDigestParams(req.authorization);
            bool bAnswered = !params.empty();
            bool bKnown = bAnswered && dev.LenientNonceKnown(params["nonce"]);
            if (bKnown && bOpaqueOk && DigestAnswerValid(cred, req.method, req.uri, params))
                return true;
            if (WrongDigest(cred, req) && Refuse(dev, pConn, req, nIndex, res))
                return false;
            std::string strChallenge = "Digest realm=\"" + cred.strRealm + "\"";
            if (bQop)
                strChallenge += ",qop=\"auth\"";
            strChallenge += ",nonce=\"" + dev.NewNonce() + "\",opaque=\"" + kOpaque + "\",algorithm=md5";
            if (bAnswered && !bKnown)
                strChallenge += ",stale=\"true\"";
            res = Challenge(dev, pConn, req, nIndex, strChallenge);
            return false;
        }
        case AuthMode::Basic: {
            char *pszPass = nullptr;
            char *pszUser = MHD_basic_auth_get_username_password(pConn, &pszPass);
            bool bOk = pszUser && pszPass && cred.strUser == pszUser && cred.strPassword == pszPass;
            const bool bAnswered = pszUser != nullptr;
            MHD_free(pszUser);
            MHD_free(pszPass);
            if (bOk)
                return true;
            if (bAnswered && Refuse(dev, pConn, req, nIndex, res))
                return false;
            MHD_Response *pResp = Unauthorized();
            res = MHD_queue_basic_auth_fail_response(pConn, cred.strRealm.c_str(), pResp);
            MHD_destroy_response(pResp);
            dev.Finish(nIndex, req, res == MHD_YES ? MHD_HTTP_UNAUTHORIZED : 0);
            return false;
        }
        case AuthMode::Unsupported:
            res = Challenge(dev, pConn, req, nIndex, "Negotiate");
            return false;
        }
        res = MHD_NO;
        return false;
    }

    // libmicrohttpd 0.9.75 derives its nonce from the method, the path and the second, so
    // clients challenged on one path within one second share a nonce, and its replay check
    // then refuses all answers but the first. Handing out a path's next challenge only once
    // the last one was answered (or has surely aged into another second) keeps concurrent
    // clients apart while every answer is still judged by libmicrohttpd alone.
    static bool StrictDigest(Device &dev, MHD_Connection *pConn, Request &req, size_t nIndex,
                             const DigestCredentials &cred, bool bOpaqueOk, MHD_Result &res)
    {
        const std::string strKey = req.method + " " + req.path;
        int nCheck = MHD_NO;
        if (!req.authorization.empty()) {
            nCheck = MHD_digest_auth_check2(pConn, cred.strRealm.c_str(), cred.strUser.c_str(),
                                            cred.strPassword.c_str(), kNonceTimeoutSeconds, MHD_DIGEST_ALG_MD5);
            std::string strNonce = ParseDigestParams(req.authorization)["nonce"];
            std::lock_guard<std::mutex> lock(dev.m_mutex);
            auto it = dev.m_strictPending.find(strKey);
            if (it != dev.m_strictPending.end() && it->second.nonce == strNonce) {
                dev.m_strictPending.erase(it);
                dev.m_cv.notify_all();
            }
        }
        if (nCheck == MHD_YES && bOpaqueOk)
            return true;
        if (WrongDigest(cred, req) && Refuse(dev, pConn, req, nIndex, res))
            return false;

        MHD_Response *pResp = Unauthorized();
        {
            std::unique_lock<std::mutex> lock(dev.m_mutex);
            while (!dev.m_bStopping) {
                auto it = dev.m_strictPending.find(strKey);
                if (it == dev.m_strictPending.end())
                    break;
                auto until = it->second.since + std::chrono::milliseconds(1100);
                if (std::chrono::steady_clock::now() >= until)
                    break;
                dev.m_cv.wait_until(lock, until);
            }
            res = MHD_queue_auth_fail_response2(pConn, cred.strRealm.c_str(), kOpaque, pResp,
                                                nCheck == MHD_INVALID_NONCE ? MHD_YES : MHD_NO,
                                                MHD_DIGEST_ALG_MD5);
            const char *pszChallenge = MHD_get_response_header(pResp, MHD_HTTP_HEADER_WWW_AUTHENTICATE);
            if (res == MHD_YES && pszChallenge)
                dev.m_strictPending[strKey] = {ParseDigestParams(pszChallenge)["nonce"],
                                               std::chrono::steady_clock::now()};
        }
        MHD_destroy_response(pResp);
        dev.Finish(nIndex, req, res == MHD_YES ? MHD_HTTP_UNAUTHORIZED : 0);
        return false;
    }

    // A Digest answer whose response the device's own credentials do not give: wrong user
    // or password, whatever the state of its nonce. A header without a response (a bare
    // nonce) answers nothing and is challenged.
    static bool WrongDigest(const DigestCredentials &cred, const Request &req)
    {
        auto params = ParseDigestParams(req.authorization);
        return params.count("response") != 0 && !DigestAnswerValid(cred, req.method, req.uri, params);
    }

    // Wrong credentials on a path with a refusal of its own get that answer instead of a
    // challenge; false when the path has none.
    static bool Refuse(Device &dev, MHD_Connection *pConn, Request &req, size_t nIndex, MHD_Result &res)
    {
        Handler refusal;
        if (!dev.FindRefusal(req, refusal))
            return false;
        res = Answer(dev, pConn, nIndex, req, refusal(req));
        return true;
    }

    static MHD_Result Challenge(Device &dev, MHD_Connection *pConn, Request &req, size_t nIndex,
                                const std::string &strChallenge)
    {
        MHD_Response *pResp = Unauthorized();
        MHD_add_response_header(pResp, MHD_HTTP_HEADER_WWW_AUTHENTICATE, strChallenge.c_str());
        MHD_Result res = MHD_queue_response(pConn, MHD_HTTP_UNAUTHORIZED, pResp);
        MHD_destroy_response(pResp);
        dev.Finish(nIndex, req, res == MHD_YES ? MHD_HTTP_UNAUTHORIZED : 0);
        return res;
    }

    // The body of every challenge: no JSON and none of the challenge's parameter names,
    // so a client reading parameters from the whole reply finds only the header's.
    static MHD_Response *Unauthorized()
    {
        MHD_Response *pResp = MHD_create_response_from_buffer(sizeof(kUnauthorizedBody) - 1,
                                                              const_cast<char *>(kUnauthorizedBody),
                                                              MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(pResp, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
        return pResp;
    }
};

// ---- Device ----

Device::Device() : Device("admin", "admin123") {}

Device::Device(const std::string &strUser, const std::string &strPassword, const std::string &strRealm)
    : m_strUser(strUser), m_strPassword(strPassword), m_strRealm(strRealm)
{
    std::random_device rd;
    m_random.resize(32);
    for (auto &b : m_random)
        b = static_cast<unsigned char>(rd());
    RegisterSecurityRoutes(*this);
    RegisterEventRoutes(*this);
    RegisterSystemRoutes(*this);
    RegisterParkRoutes(*this);
    RegisterListRoutes(*this);
    RegisterMediaRoutes(*this);
    RegisterSerialRoutes(*this);
    RegisterConfigRoutes(*this);
}

Device::~Device()
{
    Stop();
}

bool Device::Start(uint16_t wPort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pDaemon)
        return false;
    sockaddr_in addr;
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    inet_pton(AF_INET, m_strAddr.c_str(), &addr.sin_addr);   // checked by SetAddress
    // One thread per connection: a held or delayed answer blocks only its own client.
    m_pDaemon = MHD_start_daemon(
        MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, wPort, nullptr,
        nullptr, &Glue::Access, this, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr *>(&addr),
        MHD_OPTION_URI_LOG_CALLBACK, &Glue::UriLog, this, MHD_OPTION_NOTIFY_COMPLETED, &Glue::Completed,
        this, MHD_OPTION_DIGEST_AUTH_RANDOM, m_random.size(), m_random.data(), MHD_OPTION_NONCE_NC_SIZE,
        kNonceTableSize, MHD_OPTION_CONNECTION_TIMEOUT, 60u, MHD_OPTION_CONNECTION_LIMIT, 4000u,
        MHD_OPTION_END);
    if (!m_pDaemon)
        return false;
    const MHD_DaemonInfo *pInfo = MHD_get_daemon_info(m_pDaemon, MHD_DAEMON_INFO_BIND_PORT);
    m_wPort = pInfo ? pInfo->port : wPort;
    return true;
}

void Device::Stop()
{
    MHD_Daemon *pDaemon;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pDaemon)
            return;
        pDaemon = m_pDaemon;
        m_pDaemon = nullptr;
        m_bStopping = true;
    }
    m_cv.notify_all();
    MHD_stop_daemon(pDaemon);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = false;
}

uint16_t Device::Port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wPort;
}

bool Device::SetAddress(const std::string &strAddr)
{
    in_addr probe;
    if (inet_pton(AF_INET, strAddr.c_str(), &probe) != 1)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strAddr = strAddr;
    return true;
}

std::string Device::Address() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strAddr;
}

std::string Device::BaseUrl() const
{
    return "http://" + Address() + ":" + std::to_string(Port());
}

bool Device::Pause(int nMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (nMs > 0)
        m_cv.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return m_bStopping; });
    return !m_bStopping;
}

void Device::SetCredentials(const std::string &strUser, const std::string &strPassword, const std::string &strRealm)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strUser = strUser;
    m_strPassword = strPassword;
    m_strRealm = strRealm;
}

void Device::SetOpaqueCheck(bool bCheck)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bOpaqueCheck = bCheck;
}

void Device::SetAuthMode(AuthMode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mode = mode;
}

AuthMode Device::GetAuthMode() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

void Device::SetChallengeQop(bool bQop)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bChallengeQop = bQop;
}

std::string Device::NewNonce()
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string strNonce;
    for (int i = 0; i < 32; ++i)
        strNonce += kHex[rd() & 0xf];
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lenientOrder.push_back(strNonce);
    m_lenientNonces.insert(strNonce);
    if (m_lenientOrder.size() > kLenientNonceLimit) {
        m_lenientNonces.erase(m_lenientOrder.front());
        m_lenientOrder.pop_front();
    }
    return strNonce;
}

bool Device::LenientNonceKnown(const std::string &strNonce) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lenientNonces.count(strNonce) != 0;
}

// ---- Routes and overrides ----

void Device::Route(const std::string &strMethod, const std::string &strPath, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (RouteEntry &r : m_routes) {
        if (!r.prefix && r.method == strMethod && r.path == strPath) {
            r.handler = std::move(handler);
            return;
        }
    }
    m_routes.push_back({strMethod, strPath, false, std::move(handler)});
}

void Device::RoutePrefix(const std::string &strMethod, const std::string &strPrefix, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.push_back({strMethod, strPrefix, true, std::move(handler)});
}

void Device::RouteRefusal(const std::string &strMethod, const std::string &strPath, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals.push_back({strMethod, strPath, false, std::move(handler)});
}

bool Device::FindRefusal(const Request &req, Handler &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &r : m_refusals) {
        if (r.method == req.method && r.path == req.path) {
            out = r.handler;
            return true;
        }
    }
    return false;
}

bool Device::FindRoute(const Request &req, Handler &out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const RouteEntry *pBest = nullptr;
    for (const auto &r : m_routes) {
        if (r.method != req.method)
            continue;
        if (!r.prefix && r.path == req.path) {
            out = r.handler;
            return true;
        }
        if (r.prefix && req.path.compare(0, r.path.size(), r.path) == 0 &&
            (!pBest || r.path.size() > pBest->path.size()))
            pBest = &r;
    }
    if (!pBest)
        return false;
    out = pBest->handler;
    return true;
}

Reply Device::Dispatch(const Request &req) const
{
    Handler handler;
    if (!FindRoute(req, handler)) {
        Reply r;
        r.status = 404;
        r.body = Envelope(1, kStatusNotFound, "Not Found", "");
        return r;
    }
    try {
        return handler(req);
    } catch (const std::exception &e) {
        Reply r;
        r.status = 500;
        r.body = Envelope(1, 500, e.what(), "");
        return r;
    }
}

bool Device::Matches(const Request &req, const std::string &strMethod, const std::string &strPath)
{
    if (!strMethod.empty() && strMethod != "*" && strMethod != req.method)
        return false;
    return strPath == req.path || strPath == req.uri;
}

void Device::AddOverride(const std::string &strMethod, const std::string &strPath, Override o)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides.push_back({strMethod, strPath, std::move(o)});
}

void Device::ClearOverrides()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides.clear();
}

void Device::ClearOverrides(const std::string &strMethod, const std::string &strPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides.erase(std::remove_if(m_overrides.begin(), m_overrides.end(),
                                     [&](const OverrideEntry &e) {
                                         return e.method == strMethod && e.path == strPath;
                                     }),
                      m_overrides.end());
}

bool Device::TakeOverride(const Request &req, bool bBeforeAuth, Override &out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_overrides.begin(); it != m_overrides.end(); ++it) {
        if (it->o.beforeAuth != bBeforeAuth || !Matches(req, it->method, it->path))
            continue;
        out = it->o;
        if (it->o.times > 0 && --it->o.times == 0)
            m_overrides.erase(it);
        return true;
    }
    return false;
}

// ---- Records ----

size_t Device::Record(const Request &req)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bRecording)
        return SIZE_MAX;
    m_records.push_back(req);
    m_cv.notify_all();
    return m_nRecordBase + m_records.size() - 1;
}

void Device::Finish(size_t nIndex, const Request &req, int nStatus)
{
    std::function<void(const Request &)> observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (nIndex != SIZE_MAX && nIndex >= m_nRecordBase && nIndex - m_nRecordBase < m_records.size()) {
            Request &rec = m_records[nIndex - m_nRecordBase];
            rec.status = nStatus;
            rec.authenticated = req.authenticated;
        }
        observer = m_observer;
    }
    if (observer) {
        Request copy = req;
        copy.status = nStatus;
        observer(copy);
    }
}

std::vector<Request> Device::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<Request> Device::Requests(const std::string &strMethod, const std::string &strPath) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Request> out;
    for (const auto &r : m_records)
        if (Matches(r, strMethod, strPath))
            out.push_back(r);
    return out;
}

size_t Device::Count(const std::string &strMethod, const std::string &strPath) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return size_t(std::count_if(m_records.begin(), m_records.end(),
                                [&](const Request &r) { return Matches(r, strMethod, strPath); }));
}

void Device::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nRecordBase += m_records.size();
    m_records.clear();
}

bool Device::WaitFor(const std::string &strMethod, const std::string &strPath, size_t n, int nTimeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
        return size_t(std::count_if(m_records.begin(), m_records.end(), [&](const Request &r) {
                   return Matches(r, strMethod, strPath);
               })) >= n;
    });
}

void Device::SetRecording(bool bOn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bRecording = bOn;
}

void Device::SetObserver(std::function<void(const Request &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

} // namespace devsim
