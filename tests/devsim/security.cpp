// The security area of the simulated device: login, logout, keep-alive and the two RSA
// key requests, with the Session they answer.
#include "devsim/routes.h"

namespace devsim {

namespace {

const char kLogin[] = "/KEPO/V1.0/System/Security/Login";
const char kLogout[] = "/KEPO/V1.0/System/Security/Logout";
const char kKeepAlive[] = "/KEPO/V1.0/System/Security/KeepAlive";
const char kRsaEx[] = "/KEPO/V1.1/System/Security/RSA";
const char kRsa[] = "/KEPO/V1.0/System/Security/RSA";

struct SecurityState {
    uint32_t dwSession = 1001;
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

} // namespace

void RegisterSecurityRoutes(Device &dev)
{
    Device *pDev = &dev;
    // A body-less login is a client's probe that met no challenge: answered, not counted.
    dev.Route("PUT", kLogin, [pDev](const Request &req) {
        return EnvelopeReply(0, pDev->WithState<SecurityState>([&](SecurityState &s) {
            if (!req.body.empty())
                s.logins.push_back(ParseLogin(req.body));
            return SessionData(s.dwSession);
        }));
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

void Device::SetRsaKey(const std::string &strE, const std::string &strN)
{
    WithState<SecurityState>([&](SecurityState &s) {
        s.strRsaE = strE;
        s.strRsaN = strN;
    });
}

} // namespace devsim
