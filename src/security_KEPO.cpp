// Login, logout, keep-alive and the RSA key requests of a device's security area.
#include "src/security_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char LOGIN_PATH[] = "/KEPO/V1.0/System/Security/Login";
const char LOGOUT_PATH[] = "/KEPO/V1.0/System/Security/Logout";
const char KEEPALIVE_PATH[] = "/KEPO/V1.0/System/Security/KeepAlive";
const char RSA_EX_PATH[] = "/KEPO/V1.1/System/Security/RSA";
const char RSA_PATH[] = "/KEPO/V1.0/System/Security/RSA";
const std::string BLANK_BODY = " ";
constexpr int32_t AUTH_MODE_RSA_EX = 2;   // the version 1.1 key request succeeded
constexpr int32_t AUTH_MODE_RSA = 0;      // the version 1.0 one did

// The login writes its own lines, with the header it sent; its rows give method and path.
constexpr KepoRequest LOGIN_PROBE = {KepoMethod::PutNoBody, LOGIN_PATH, {}, {}, nullptr};
constexpr KepoRequest LOGIN = {KepoMethod::Put, LOGIN_PATH, {}, {}, nullptr};
constexpr KepoRequest LOGOUT = {KepoMethod::Put, LOGOUT_PATH, UrlText("Http Put Logout fail, url : %s"), {},
                                "Logout, Parse response fail, retcode : %d, url : %s, response : %s"};
constexpr KepoRequest KEEPALIVE = {KepoMethod::Put, KEEPALIVE_PATH, UrlText("Http Put KeepAlive fail, url : %s"), {},
                                   "KeepAlive, Parse response fail, retcode : %d, url : %s, response : %s"};
// The first attempt of the version 1.1 key request carries no Authorization header.
constexpr KepoRequest RSA_EX = {KepoMethod::Get, RSA_EX_PATH, UrlText("Http Get RSA Public Key Ex, url : %s"), {},
                                KEPO_PARSE_FAIL};
constexpr KepoRequest RSA = {KepoMethod::Get, RSA_PATH, CodeUrlText("HTTP getRSAPublicKey fail, retcode: %d, url : %s"),
                             UrlText("Http Get RSA Public Key, url : %s"), KEPO_PARSE_FAIL};

cJSON *AddressObject(const std::string &strAddress, int nAddrType)
{
    cJSON *pObj = cJSON_CreateObject();
    cJSON_AddStringToObject(pObj, "Address", strAddress.c_str());
    cJSON_AddNumberToObject(pObj, "AddressType", nAddrType);
    return pObj;
}

std::string LoginBody(const KepoLoginInfo &stLogin)
{
    const int nAddrType = IsValidIPv4(stLogin.strDevIp.c_str()) == 1 ? 0 : 1;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddItemToObject(pRoot, "LocalAddress", AddressObject(stLogin.strLocalIp, nAddrType));
    cJSON_AddNumberToObject(pRoot, "ServerPort", stLogin.nHttpPort);
    cJSON_AddItemToObject(pRoot, "ServerAddress", AddressObject(stLogin.strDevIp, nAddrType));
    return PrintFormatted(pRoot);
}

void ReadRsaKey(const cJSON *pData, KepoLoginInfo &stLogin)
{
    GetJsonStdString(pData, "RSAPublicKeyE", stLogin.strRSAPublicKeyE);
    GetJsonStdString(pData, "RSAPublicKeyN", stLogin.strRSAPublicKeyN);
}

} // namespace

// The login deviates from the template: a probe with the stored line, whose challenge
// goes into the cache, then one PUT of the body that answers no further challenge; the
// envelope's "Data" is read on a refusal too (the lock counters).
int32_t CKepoSecurity::Login(KepoLoginInfo &stLogin, LoginLockInfo *pstLockInfo, uint32_t &dwSession)
{
    if (GetLocalIPAddress(stLogin.strDevIp.c_str(), static_cast<uint16_t>(stLogin.nHttpPort), stLogin.strLocalIp) != 0)
        WRITE_LOG(4, "Get local ip address failed. ip : %s, port : %d, user : %s", stLogin.strDevIp.c_str(),
                  stLogin.nHttpPort, stLogin.strUserName.c_str());
    KepoCall call;
    openCall(LOGIN_PROBE, LOGIN_PROBE.pszPath, stLogin, KepoDigestValues(), call);
    call.strHeader = stLogin.strAuthLine;
    KepoTransfer::text(nullptr).send(call, call.strReply);   // the probe's status is not examined
    if (call.strReply.empty()) {
        WRITE_LOG(4, "Login, Http Put Connect the device faild, url : %s, header : %s", call.strUrl.c_str(),
                  describeAuthHeader(stLogin.strAuthLine, stLogin.strUserName).c_str());
        return QUELMAR_ERR_NO_PROBE_REPLY;
    }
    std::string strRealm;
    KepoDigestValues digest;
    getQuotedParam(call.strReply, "realm", strRealm);
    stLogin.strRealm = strRealm;
    getQuotedParam(call.strReply, "nonce", digest.strNonce);
    getQuotedParam(call.strReply, "qop", digest.strQop);
    digest.strOpaque = getChallengeOpaque(call.strReply);
    storeAuthCache(m_pAuthCache, digest);

    openCall(LOGIN, LOGIN.pszPath, stLogin, digest, call);
    stLogin.strAuthLine = call.strHeader;
    const std::string strBody = LoginBody(stLogin);
    int32_t nRet = KepoTransfer::text(&strBody).send(call, call.strReply);
    if (nRet != 0) {
        WRITE_LOG(4, "Login, Http Put login fail, url : %s, header : %s", call.strUrl.c_str(),
                  describeAuthHeader(call.strHeader, stLogin.strUserName).c_str());
        return nRet;
    }
    KepoReply reply;
    nRet = ParseResponse(call.strReply.c_str(), reply);
    if (nRet != CODE_OK) {
        WRITE_LOG(4, "Login, Parse response fail, retcode : %d, url : %s, response : %s", nRet, call.strUrl.c_str(),
                  call.strReply.c_str());
        if (pstLockInfo != nullptr && reply.pData != nullptr) {
            GetJsonInt32(reply.pData, "RemainLockTimes", pstLockInfo->RemainLockTimes);
            GetJsonInt32(reply.pData, "RemainUnlockTime", pstLockInfo->RemainUnlockTime);
        }
        return nRet;
    }
    GetJsonUInt32(reply.pData, "Session", dwSession);
    setLoginInfo(stLogin);
    return CODE_OK;
}

int32_t CKepoSecurity::Logout()
{
    KepoReply reply;
    return restCall(LOGOUT, LOGOUT.pszPath, KepoTransfer::text(&BLANK_BODY), reply);
}

int32_t CKepoSecurity::KeepAlive(uint32_t &dwSession)
{
    KepoReply reply;
    int32_t nRet = restCall(KEEPALIVE, KEEPALIVE.pszPath, KepoTransfer::text(&BLANK_BODY), reply);
    if (nRet != CODE_OK)
        return nRet;
    GetJsonUInt32(reply.pData, "Session", dwSession);
    return CODE_OK;
}

// An RSA key request deviates from the template: it works on the record and Digest values
// it is given (the login's, not yet the area's), stores nothing in the device's cache, and
// writes the key into that record.
int32_t CKepoSecurity::fetchRsaKey(KepoLoginInfo &stLogin, const KepoRequest &req, bool bPreemptive,
                                   const KepoDigestValues &digest, int32_t nAuthMode, KepoCall &call)
{
    openCall(req, req.pszPath, stLogin, digest, call);
    if (!bPreemptive)
        call.strHeader.clear();
    call.bStoreCache = false;
    int32_t nRet = exchange(call, KepoTransfer::text(nullptr));
    if (nRet != CODE_OK)
        return nRet;
    KepoReply reply;
    nRet = ParseResponse(call.strReply.c_str(), reply);
    if (nRet != CODE_OK) {
        WRITE_LOG(4, req.pszParseFail.get(), nRet, call.strUrl.c_str(), call.strReply.c_str());
        return nRet;
    }
    ReadRsaKey(reply.pData, stLogin);
    stLogin.m_enAuthMode = nAuthMode;
    return CODE_OK;
}

int32_t CKepoSecurity::getRSAPublicKeyEx(KepoLoginInfo &stLogin, const KepoDigestValues &digest)
{
    KepoCall call;
    int32_t nRet = fetchRsaKey(stLogin, RSA_EX, false, digest, AUTH_MODE_RSA_EX, call);
    if (nRet == CODE_OK)
        WRITE_LOG(4, "getRSAPublicKeyEx Success, m_enAuthMode : %d, url : %s, response : %s", stLogin.m_enAuthMode,
                  call.strUrl.c_str(), call.strReply.c_str());
    return nRet;
}

int32_t CKepoSecurity::getRSAPublicKey(KepoLoginInfo &stLogin, const KepoDigestValues &digest)
{
    KepoCall call;
    return fetchRsaKey(stLogin, RSA, true, digest, AUTH_MODE_RSA, call);
}

std::string CKepoSecurity::getRealm()
{
    CReadGuard guard(m_rwLogin);
    return m_stLogin.strRealm;
}

std::string CKepoSecurity::getDeviceIP()
{
    CReadGuard guard(m_rwLogin);
    return m_stLogin.strDevIp;
}

std::string CKepoSecurity::getLocalIP()
{
    CReadGuard guard(m_rwLogin);
    return m_stLogin.strLocalIp;
}

} // namespace ns_Marobi
