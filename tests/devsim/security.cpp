// The security area of the simulated device: login (with its refusals and lock), logout,
// keep-alive and the two RSA key requests, with the Session they answer.
#include "devsim/routes.h"

#include <chrono>

namespace devsim {

namespace {

const char kLogin[] = "/KEPO/V1.0/System/Security/Login";
const char kLogout[] = "/KEPO/V1.0/System/Security/Logout";
const char kKeepAlive[] = "/KEPO/V1.0/System/Security/KeepAlive";
const char kRsaEx[] = "/KEPO/V1.1/System/Security/RSA";
const char kRsa[] = "/KEPO/V1.0/System/Security/RSA";

// The device's codes for a refused and for a locked login.
const int kLoginRefused = 11201;
const int kLoginLocked = 11211;

struct SecurityState {
    uint32_t dwSession = 1001;
    int nLockFailures = Device::kDefaultLockFailures;
    int nLockSeconds = Device::kDefaultLockSeconds;
    int nRefusals = 0;   // in a row, since the last good login or the last lock's end
    std::chrono::steady_clock::time_point lockedUntil;   // the epoch while not locked
    std::vector<LoginRecord> logins;
    int nLogouts = 0;
    int nKeepAlives = 0;
    std::string strRsaE = "010001";
    std::string strRsaN =
        "C4E1A3F09B2D57E8A6F1034B9D2C7E5A1F8B3D6E09C2A7F4B1E5D8C3A6F9027B"
        "E4D1C8A5F2B9E6D3C0A7F4B1E8D5C2A9F6B3E0D7C4A1F8B5E2D9C6A3F0B7E4D1";
};

std::string SessionData(uint32_t dwSession)
{
    return "{\"Session\":" + std::to_string(dwSession) + "}";
}

LoginRecord ParseLogin(const std::string &strBody)
{
    LoginRecord rec;
    rec.body = strBody;
    JsonPtr doc = ParseJson(strBody);
    if (!cJSON_IsObject(doc.get()))
        return rec;
    const cJSON *pLocal = cJSON_GetObjectItemCaseSensitive(doc.get(), "LocalAddress");
    rec.localAddress = JsonText(pLocal, "Address");
    rec.localAddressType = JsonInt(pLocal, "AddressType", -1);
    rec.serverPort = JsonInt(doc.get(), "ServerPort", -1);
    const cJSON *pServer = cJSON_GetObjectItemCaseSensitive(doc.get(), "ServerAddress");
    rec.serverAddress = JsonText(pServer, "Address");
    rec.serverAddressType = JsonInt(pServer, "AddressType", -1);
    return rec;
}

// Whole seconds left of the lock, rounded up; 0 once it has ended, which also starts the
// count of refusals again.
int LockSecondsLeft(SecurityState &s)
{
    if (s.lockedUntil == std::chrono::steady_clock::time_point())
        return 0;
    const auto left = s.lockedUntil - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        s.lockedUntil = std::chrono::steady_clock::time_point();
        s.nRefusals = 0;
        return 0;
    }
    return int(std::chrono::ceil<std::chrono::seconds>(left).count());
}

// The envelope of a refused login: its code and the lock counters in "Data".
Reply Refusal(int nCode, int nRemainLockTimes, int nRemainUnlockTime)
{
    Reply r = EnvelopeReply(nCode, "{\"RemainLockTimes\":" + std::to_string(nRemainLockTimes) +
                                       ",\"RemainUnlockTime\":" + std::to_string(nRemainUnlockTime) + "}");
    r.status = 401;
    return r;
}

} // namespace

void RegisterSecurityRoutes(Device &dev)
{
    Device *pDev = &dev;
    // A body-less login is a client's probe that met no challenge: answered, not counted.
    // While the device is locked, right credentials are refused as wrong ones are.
    dev.Route("PUT", kLogin, [pDev](const Request &req) {
        return pDev->WithState<SecurityState>([&](SecurityState &s) {
            const int nUnlock = LockSecondsLeft(s);
            if (nUnlock > 0)
                return Refusal(kLoginLocked, 0, nUnlock);
            s.nRefusals = 0;
            if (!req.body.empty())
                s.logins.push_back(ParseLogin(req.body));
            return EnvelopeReply(0, SessionData(s.dwSession));
        });
    });
    dev.RouteRefusal("PUT", kLogin, [pDev](const Request &) {
        return pDev->WithState<SecurityState>([](SecurityState &s) {
            const int nUnlock = LockSecondsLeft(s);
            if (nUnlock > 0)
                return Refusal(kLoginLocked, 0, nUnlock);
            if (++s.nRefusals < s.nLockFailures)
                return Refusal(kLoginRefused, s.nLockFailures - s.nRefusals, 0);
            s.lockedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(s.nLockSeconds);
            return Refusal(kLoginLocked, 0, s.nLockSeconds);
        });
    });
    dev.Route("PUT", kLogout, [pDev](const Request &) {
        pDev->WithState<SecurityState>([](SecurityState &s) { ++s.nLogouts; });
        return EnvelopeReply(0);
    });
    dev.Route("PUT", kKeepAlive, [pDev](const Request &) {
        return EnvelopeReply(0, pDev->WithState<SecurityState>([](SecurityState &s) {
            ++s.nKeepAlives;
            return SessionData(s.dwSession);
        }));
    });
    Handler rsa = [pDev](const Request &) {
        return EnvelopeReply(0, pDev->WithState<SecurityState>([](SecurityState &s) {
            return "{\"RSAPublicKeyE\":" + JsonQuote(s.strRsaE) + ",\"RSAPublicKeyN\":" + JsonQuote(s.strRsaN) + "}";
        }));
    };
    dev.Route("GET", kRsaEx, rsa);
    dev.Route("GET", kRsa, rsa);
}

uint32_t Device::Session() const
{
    return WithState<SecurityState>([](SecurityState &s) { return s.dwSession; });
}

void Device::SetSession(uint32_t dwSession)
{
    WithState<SecurityState>([dwSession](SecurityState &s) { s.dwSession = dwSession; });
}

uint32_t Device::Reboot()
{
    ForgetSubscriptions(*this);
    return WithState<SecurityState>([](SecurityState &s) {
        if (++s.dwSession == 0)
            s.dwSession = 1;
        return s.dwSession;
    });
}

std::vector<LoginRecord> Device::Logins() const
{
    return WithState<SecurityState>([](SecurityState &s) { return s.logins; });
}

int Device::LogoutCount() const
{
    return WithState<SecurityState>([](SecurityState &s) { return s.nLogouts; });
}

int Device::KeepAliveCount() const
{
    return WithState<SecurityState>([](SecurityState &s) { return s.nKeepAlives; });
}

void Device::SetLoginLock(int nFailures, int nSeconds)
{
    WithState<SecurityState>([=](SecurityState &s) {
        s.nLockFailures = nFailures < 1 ? 1 : nFailures;
        s.nLockSeconds = nSeconds < 1 ? 1 : nSeconds;
    });
}

int Device::RefusedLoginCount() const
{
    return WithState<SecurityState>([](SecurityState &s) {
        LockSecondsLeft(s);
        return s.nRefusals;
    });
}

void Device::SetRsaKey(const std::string &strE, const std::string &strN)
{
    WithState<SecurityState>([&](SecurityState &s) {
        s.strRsaE = strE;
        s.strRsaN = strN;
    });
}

} // namespace devsim
