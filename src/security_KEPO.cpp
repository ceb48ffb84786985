// Login, logout, keep-alive and the RSA key requests of a device's security area.
#include "src/security_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"

namespace ns_Marobi {

namespace {

const char LOGIN_PATH[] = "/KEPO/V1.0/System/Security/Login";
const char LOGOUT_PATH[] = "/KEPO/V1.0/System/Security/Logout";
const char KEEPALIVE_PATH[] = "/KEPO/V1.0/System/Security/KeepAlive";
const char RSA_EX_PATH[] = "/KEPO/V1.1/System/Security/RSA";
const char RSA_PATH[] = "/KEPO/V1.0/System/Security/RSA";
const std::string BLANK_BODY = " ";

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
    char *pszBody = cJSON_Print(pRoot);
    std::string strBody = pszBody != nullptr ? pszBody : "";
    cJSON_free(pszBody);
    cJSON_Delete(pRoot);
    return strBody;
}

void ReadRsaKey(const cJSON *pData, KepoLoginInfo &stLogin)
{
    GetJsonStdString(pData, "RSAPublicKeyE", stLogin.strRSAPublicKeyE);
    GetJsonStdString(pData, "RSAPublicKeyN", stLogin.strRSAPublicKeyN);
}

} // namespace

int32_t CKepoSecurity::Login(KepoLoginInfo &stLogin, LoginLockInfo *pstLockInfo, uint32_t &dwSession)
{
    if (GetLocalIPAddress(stLogin.strDevIp.c_str(), static_cast<uint16_t>(stLogin.nHttpPort), stLogin.strLocalIp) != 0)
        WRITE_LOG(4, "Get local ip address failed. ip : %s, port : %d, user : %s", stLogin.strDevIp.c_str(),
                  stLogin.nHttpPort, stLogin.strUserName.c_str());
    const std::string strUrl = formatUrl(stLogin, LOGIN_PATH);

    std::string strReply;
    httpPutByHeader(strUrl, stLogin.strAuthLine, strReply);   // the probe's status is not examined
    if (strReply.empty()) {
        WRITE_LOG(4, "Login, Http Put Connect the device faild, url : %s, header : %s", strUrl.c_str(),
                  describeAuthHeader(stLogin.strAuthLine, stLogin.strUserName).c_str());
        return 200;
    }
    std::string strRealm;
    std::string strNonce;
    std::string strQop;
    getQuotedParam(strReply, "realm", strRealm);
    getQuotedParam(strReply, "nonce", strNonce);
    getQuotedParam(strReply, "qop", strQop);
    stLogin.strRealm = strRealm;
    storeAuthCache(m_pAuthLock, m_pszNonce, m_pszQop, strNonce, strQop);

    const std::string strHeader = buildDigestAuthHeader("PUT:", stLogin, strNonce, strQop, LOGIN_PATH);
    stLogin.strAuthLine = strHeader;
    const std::string strBody = LoginBody(stLogin);
    strReply.clear();
    int32_t nRet = httpPutAll(strUrl, strHeader, strBody, strReply);
    if (nRet != 0) {
        WRITE_LOG(4, "Login, Http Put login fail, url : %s, header : %s", strUrl.c_str(),
                  describeAuthHeader(strHeader, stLogin.strUserName).c_str());
        return nRet;
    }
    KepoReply reply;
    nRet = ParseResponse(strReply.c_str(), reply);
    if (nRet != 0) {
        WRITE_LOG(4, "Login, Parse response fail, retcode : %d, url : %s, response : %s", nRet, strUrl.c_str(),
                  strReply.c_str());
        if (pstLockInfo != nullptr && reply.pData != nullptr) {
            GetJsonInt32(reply.pData, "RemainLockTimes", pstLockInfo->RemainLockTimes);
            GetJsonInt32(reply.pData, "RemainUnlockTime", pstLockInfo->RemainUnlockTime);
        }
        return nRet;
    }
    GetJsonUInt32(reply.pData, "Session", dwSession);
    setLoginInfo(stLogin);
    return 0;
}

int32_t CKepoSecurity::Logout()
{
    static const KepoRestTexts texts = {"Http Put Logout fail, url : %s", nullptr,
                                        "Logout, Parse response fail, retcode : %d, url : %s, response : %s",
                                        false, false};
    KepoReply reply;
    return restCall(KepoMethod::Put, LOGOUT_PATH, &BLANK_BODY, texts, reply);
}

int32_t CKepoSecurity::KeepAlive(uint32_t &dwSession)
{
    static const KepoRestTexts texts = {"Http Put KeepAlive fail, url : %s", nullptr,
                                        "KeepAlive, Parse response fail, retcode : %d, url : %s, response : %s",
                                        false, false};
    KepoReply reply;
    int32_t nRet = restCall(KepoMethod::Put, KEEPALIVE_PATH, &BLANK_BODY, texts, reply);
    if (nRet != 0)
        return nRet;
    GetJsonUInt32(reply.pData, "Session", dwSession);
    return 0;
}

// One RSA key request of the login road: its own header, one resend on a challenge (into
// copies of nonce and qop, never the device's cache), then the key into stLogin.
static int32_t FetchRsaKey(KepoLoginInfo &stLogin, const char *pszPath, bool bPreemptive, const std::string &strNonce,
                           const std::string &strQop, const KepoRestTexts &texts, int32_t nAuthMode,
                           std::string &strUrl, std::string &strReply)
{
    strUrl = CKepoArea::formatUrl(stLogin, pszPath);
    std::string strNonceCopy = strNonce;
    std::string strQopCopy = strQop;
    std::string strHeader =
        bPreemptive ? buildDigestAuthHeader("GET:", stLogin, strNonceCopy, strQopCopy, pszPath) : std::string();
    bool bExchangeFailed = false;
    int32_t nRet = CKepoArea::exchange(KepoMethod::Get, stLogin, pszPath, strUrl, strHeader, nullptr, strNonceCopy,
                                       strQopCopy, texts, nullptr, strReply, bExchangeFailed);
    if (nRet != 0)
        return nRet;
    KepoReply reply;
    nRet = ParseResponse(strReply.c_str(), reply);
    if (nRet != 0) {
        WRITE_LOG(4, texts.pszParseFail, nRet, strUrl.c_str(), strReply.c_str());
        return nRet;
    }
    ReadRsaKey(reply.pData, stLogin);
    stLogin.m_enAuthMode = nAuthMode;
    return 0;
}

int32_t CKepoSecurity::getRSAPublicKeyEx(KepoLoginInfo &stLogin, const std::string &strNonce,
                                         const std::string &strQop)
{
    static const KepoRestTexts texts = {"Http Get RSA Public Key Ex, url : %s", nullptr,
                                        "Parse responce fail, retcode : %d, url : %s, response : %s", false, false};
    std::string strUrl;
    std::string strReply;
    // The first attempt carries no Authorization header.
    int32_t nRet = FetchRsaKey(stLogin, RSA_EX_PATH, false, strNonce, strQop, texts, 2, strUrl, strReply);
    if (nRet == 0)
        WRITE_LOG(4, "getRSAPublicKeyEx Success, m_enAuthMode : %d, url : %s, response : %s", stLogin.m_enAuthMode,
                  strUrl.c_str(), strReply.c_str());
    return nRet;
}

int32_t CKepoSecurity::getRSAPublicKey(KepoLoginInfo &stLogin, const std::string &strNonce,
                                       const std::string &strQop)
{
    static const KepoRestTexts texts = {"HTTP getRSAPublicKey fail, retcode: %d, url : %s",
                                        "Http Get RSA Public Key, url : %s",
                                        "Parse responce fail, retcode : %d, url : %s, response : %s", true, false};
    std::string strUrl;
    std::string strReply;
    return FetchRsaKey(stLogin, RSA_PATH, true, strNonce, strQop, texts, 0, strUrl, strReply);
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
