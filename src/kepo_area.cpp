// The REST call template and the pieces the login road reuses: Digest and Basic header
// construction, challenge reading and the "Response" envelope reader.
#include "src/kepo_area.h"

#include <cjson/cJSON.h>
#include <cstring>

#include "base/marobi_func.h"
#include "base/md5.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"

namespace ns_Marobi {

namespace {

constexpr int32_t ERR_AUTH = 11201;
constexpr size_t DIGEST_LINE_MAX = 1023;   // the header line's bound

std::string Md5Hex(const std::string &strText)
{
    char szHex[33];
    MD5HexString(strText.data(), static_cast<int32_t>(strText.size()), szHex);
    return std::string(szHex, 32);
}

// The arithmetic of RFC 2617 shared by the pre-emptive and the challenge header.
std::string DigestLine(const std::string &strMethodTag, const std::string &strUri, const std::string &strUser,
                       const std::string &strRealm, const std::string &strPassword, const std::string &strNonce,
                       const std::string &strQop)
{
    const std::string strHA1 = Md5Hex(strUser + ":" + strRealm + ":" + strPassword);
    const std::string strHA2 = Md5Hex(strMethodTag + strUri);
    std::string strLine = "Authorization: Digest username=\"" + strUser + "\", realm=\"" + strRealm +
                          "\", nonce=\"" + strNonce + "\", uri=\"" + strUri + "\", response=\"";
    if (strQop.empty()) {
        strLine += Md5Hex(strHA1 + ":" + strNonce + ":" + strHA2) + "\"";
    } else {
        char szCnonce[64] = {0};
        CalcNonce(sizeof(szCnonce), szCnonce);
        const std::string strNc = "00000001";
        strLine += Md5Hex(strHA1 + ":" + strNonce + ":" + strNc + ":" + szCnonce + ":" + strQop + ":" + strHA2);
        strLine += "\", qop=" + strQop + ", nc=" + strNc + ", cnonce=\"" + szCnonce + "\"";
    }
    if (strLine.size() > DIGEST_LINE_MAX)
        strLine.resize(DIGEST_LINE_MAX);
    return strLine;
}

std::string CutCacheValue(const std::string &strValue)
{
    return strValue.substr(0, AUTH_CACHE_VALUE_MAX);
}

} // namespace

std::string buildDigestAuthHeader(const std::string &strMethodTag, const KepoLoginInfo &stLogin,
                                  const std::string &strNonce, const std::string &strQop, const std::string &strUri)
{
    if (strNonce.empty())
        return std::string();
    return DigestLine(strMethodTag, strUri, stLogin.strUserName, stLogin.strRealm, stLogin.strPassword, strNonce,
                      strQop);
}

bool hasAuthChallenge(const std::string &strReply)
{
    return strReply.find("WWW-Authenticate:") != std::string::npos;
}

void getQuotedParam(const std::string &strText, const char *pszKey, std::string &strValue)
{
    size_t pos = strText.find(pszKey);
    if (pos == std::string::npos)
        return;
    size_t open = strText.find('"', pos);
    if (open == std::string::npos)
        return;
    size_t close = strText.find('"', open + 1);
    if (close == std::string::npos)
        return;   // an unterminated value is not taken
    strValue = strText.substr(open + 1, close - open - 1);
}

std::string calcDigestFromChallenge(const std::string &strMethodTag, const std::string &strUri,
                                    const std::string &strReply, const KepoLoginInfo &stLogin,
                                    std::string &strNonce, std::string &strQop)
{
    std::string strAlgorithm;
    std::string strRealm;
    getQuotedParam(strReply, "qop", strQop);
    getQuotedParam(strReply, "algorithm", strAlgorithm);   // MD5 is the only one we speak
    getQuotedParam(strReply, "realm", strRealm);
    getQuotedParam(strReply, "nonce", strNonce);
    return DigestLine(strMethodTag, strUri, stLogin.strUserName, strRealm, stLogin.strPassword, strNonce, strQop);
}

std::string buildDigestAuthFromChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                                         const std::string &strReply, const std::string &strUri,
                                         std::string &strNonce, std::string &strQop)
{
    return calcDigestFromChallenge(strMethodTag, strUri, strReply, stLogin, strNonce, strQop);
}

std::string buildBasicAuthHeader(const std::string &strUser, const std::string &strPassword)
{
    const std::string strPlain = strUser + ":" + strPassword;
    std::string strCoded(((strPlain.size() + 2) / 3) * 4 + 1, '\0');
    int n = Base64Encode(reinterpret_cast<const uint8_t *>(strPlain.data()), static_cast<uint32_t>(strPlain.size()),
                         &strCoded[0]);
    strCoded.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return "Authorization: Basic " + strCoded;
}

std::string buildNonceHeader(const std::string &strNonce)
{
    return "Authorization: Digest nonce=\"" + strNonce + "\"";
}

std::string describeAuthHeader(const std::string &strHeader, const std::string &strUser)
{
    if (strHeader.empty())
        return "none";
    // Only the scheme word is read: a "Basic" inside a user name or nonce names nothing.
    static const std::string s_strPrefix = "Authorization: ";
    const size_t nStart = strHeader.compare(0, s_strPrefix.size(), s_strPrefix) == 0 ? s_strPrefix.size() : 0;
    std::string strScheme = strHeader.substr(nStart, strHeader.find(' ', nStart) - nStart);
    if (strScheme != "Digest" && strScheme != "Basic")
        strScheme = "unknown";
    return strScheme + " user " + strUser;
}

KepoReply::~KepoReply()
{
    reset();
}

void KepoReply::reset()
{
    if (pDoc != nullptr)
        cJSON_Delete(pDoc);
    pDoc = nullptr;
    pData = nullptr;
    pCreatedID = nullptr;
}

int32_t ParseResponse(const char *pszReply, KepoReply &reply)
{
    reply.reset();
    if (pszReply == nullptr) {
        WRITE_LOG(4, "Parse response, Invalid param.RetBuf : %p", static_cast<const void *>(pszReply));
        return 102;
    }
    int32_t nCode = -1;
    const char *pszOpen = strchr(pszReply, '{');
    cJSON *pDoc = nullptr;
    if (pszOpen != nullptr && strchr(pszReply, '}') != nullptr)
        pDoc = cJSON_Parse(pszOpen);
    if (pDoc == nullptr) {
        WRITE_LOG(4, "Parse response message fail, RetBuf : %s", pszReply);
        return 202;
    }
    cJSON *pResponse = cJSON_GetObjectItem(pDoc, "Response");
    if (pResponse == nullptr) {
        cJSON_Delete(pDoc);
        return 202;
    }
    if (cJSON_GetObjectItem(pResponse, "ResponseCode") != nullptr) {
        nCode = 0;
        GetJsonInt32(pResponse, "ResponseCode", nCode);
        if (nCode == 5) {
            WRITE_LOG(4, "Parse response, Get ResponseCode: %d", nCode);
            cJSON_Delete(pDoc);
            return 5;
        }
    }
    if (cJSON_GetObjectItem(pResponse, "StatusCode") != nullptr)
        GetJsonInt32(pResponse, "StatusCode", nCode);
    if (nCode != 0 && nCode != 11201 && nCode != 11211 && nCode != 3) {
        cJSON_Delete(pDoc);
        return nCode;
    }
    cJSON *pCreatedID = cJSON_GetObjectItem(pResponse, "CreatedID");
    if (pCreatedID == nullptr)
        WRITE_LOG(4, "Parse response, Get CreatedID failed. RetBuf : %s", pszReply);
    cJSON *pData = cJSON_GetObjectItem(pResponse, "Data");
    if (pData == nullptr) {
        WRITE_LOG(4, "Parse response, Get Data failed. RetBuf : %s", pszReply);
        cJSON_Delete(pDoc);
        return 202;
    }
    reply.pDoc = pDoc;
    reply.pData = pData;
    reply.pCreatedID = pCreatedID;
    return nCode;
}

void storeAuthCache(CRWLock *pLock, char *pszNonce, char *pszQop, const std::string &strNonce,
                    const std::string &strQop)
{
    if (pLock == nullptr)
        return;
    CWriteGuard guard(*pLock);
    if (pszNonce != nullptr) {
        std::string strCut = CutCacheValue(strNonce);
        memcpy(pszNonce, strCut.c_str(), strCut.size() + 1);
    }
    if (pszQop != nullptr) {
        std::string strCut = CutCacheValue(strQop);
        memcpy(pszQop, strCut.c_str(), strCut.size() + 1);
    }
}

void CKepoBase::setLoginInfo(const KepoLoginInfo &stLogin)
{
    CWriteGuard guard(m_rwLogin);
    m_stLogin = stLogin;
}

KepoLoginInfo CKepoBase::getLoginInfo()
{
    CReadGuard guard(m_rwLogin);
    return m_stLogin;
}

void CKepoArea::setAuthCache(CRWLock *pLock, char *pszNonce, char *pszQop)
{
    m_pAuthLock = pLock;
    m_pszNonce = pszNonce;
    m_pszQop = pszQop;
}

void CKepoArea::copyAuthCache(std::string &strNonce, std::string &strQop)
{
    if (m_pAuthLock == nullptr)
        return;
    CReadGuard guard(*m_pAuthLock);
    if (m_pszNonce != nullptr)
        strNonce = m_pszNonce;
    if (m_pszQop != nullptr)
        strQop = m_pszQop;
}

const char *CKepoArea::methodTag(KepoMethod enMethod)
{
    switch (enMethod) {
    case KepoMethod::Get:
        return "GET:";
    case KepoMethod::Post:
        return "POST:";
    case KepoMethod::Delete:
        return "DELETE:";
    case KepoMethod::Put:
    case KepoMethod::PutNoBody:
        break;
    }
    return "PUT:";
}

std::string CKepoArea::formatUrl(const KepoLoginInfo &stLogin, const std::string &strUri)
{
    char szUrl[1024];
    snprintf(szUrl, sizeof(szUrl), "HTTP://%s:%hu%s", stLogin.strDevIp.c_str(),
             static_cast<unsigned short>(stLogin.nHttpPort), strUri.c_str());
    return szUrl;
}

int32_t CKepoArea::sendRequest(KepoMethod enMethod, const std::string &strUrl, const std::string &strHeader,
                               const std::string *pstrBody, std::string &strReply)
{
    static const std::string s_strEmpty;
    const std::string &strBody = pstrBody != nullptr ? *pstrBody : s_strEmpty;
    switch (enMethod) {
    case KepoMethod::Get:
        return httpGetByHeader(strUrl, strHeader, strReply);
    case KepoMethod::PutNoBody:
        return httpPutByHeader(strUrl, strHeader, strReply);
    case KepoMethod::Put:
        return httpPutAll(strUrl, strHeader, strBody, strReply);
    case KepoMethod::Post:
        return httpPostAll(strUrl, strHeader, strBody, strReply);
    case KepoMethod::Delete:
        break;
    }
    return httpDeleteAll(strUrl, strHeader, strBody, strReply);
}

int32_t CKepoArea::exchange(KepoMethod enMethod, const KepoLoginInfo &stLogin, const std::string &strUri,
                            const std::string &strUrl, std::string &strHeader, const std::string *pstrBody,
                            std::string &strNonce, std::string &strQop, const KepoRestTexts &texts,
                            CKepoArea *pCacheOwner, std::string &strReply, bool &bExchangeFailed,
                            bool *pbResent)
{
    const char *pszTag = methodTag(enMethod);
    auto logExchange = [&](const char *pszText, bool bWithCode, int32_t nStatus) {
        if (bWithCode)
            WRITE_LOG(4, pszText, nStatus, strUrl.c_str());
        else
            WRITE_LOG(4, pszText, strUrl.c_str());
    };
    bExchangeFailed = false;
    if (pbResent != nullptr)
        *pbResent = false;
    strReply.clear();
    int32_t nRet = sendRequest(enMethod, strUrl, strHeader, pstrBody, strReply);
    if (nRet != 0) {
        logExchange(texts.pszHttpFail, texts.bFailWithCode, nRet);
        bExchangeFailed = true;
        return nRet;
    }
    if (!hasAuthChallenge(strReply))
        return 0;
    if (strReply.find("Digest") != std::string::npos) {
        strHeader = buildDigestAuthFromChallenge(stLogin, pszTag, strReply, strUri, strNonce, strQop);
    } else if (strReply.find("Basic") != std::string::npos) {
        strHeader = buildBasicAuthHeader(stLogin.strUserName, stLogin.strPassword);
    } else {
        WRITE_LOG(4, "Http Authentication mode not supported, retcode: %d, url : %s", ERR_AUTH, strUrl.c_str());
        return ERR_AUTH;
    }
    if (pCacheOwner != nullptr)
        storeAuthCache(pCacheOwner->m_pAuthLock, pCacheOwner->m_pszNonce, pCacheOwner->m_pszQop, strNonce, strQop);
    // Exactly one resend: a second challenge is not answered.
    if (pbResent != nullptr)
        *pbResent = true;
    strReply.clear();
    nRet = sendRequest(enMethod, strUrl, strHeader, pstrBody, strReply);
    if (nRet != 0) {
        if (texts.pszHttpFail2 != nullptr)
            logExchange(texts.pszHttpFail2, texts.bFail2WithCode, nRet);
        else
            logExchange(texts.pszHttpFail, texts.bFailWithCode, nRet);
        bExchangeFailed = true;
        return nRet;
    }
    return 0;
}

int32_t CKepoArea::restCall(KepoMethod enMethod, const std::string &strUri, const std::string *pstrBody,
                            const KepoRestTexts &texts, KepoReply &reply, CallInfo *pInfo)
{
    CallInfo stLocal;
    CallInfo &info = pInfo != nullptr ? *pInfo : stLocal;
    info.stLogin = getLoginInfo();
    info.strUrl = formatUrl(info.stLogin, strUri);

    std::string strNonce;
    std::string strQop;
    copyAuthCache(strNonce, strQop);
    std::string strHeader = buildDigestAuthHeader(methodTag(enMethod), info.stLogin, strNonce, strQop, strUri);
    int32_t nRet = exchange(enMethod, info.stLogin, strUri, info.strUrl, strHeader, pstrBody, strNonce, strQop,
                            texts, this, info.strReply, info.bExchangeFailed);
    if (nRet != 0)
        return nRet;
    nRet = ParseResponse(info.strReply.c_str(), reply);
    if (nRet != 0) {
        WRITE_LOG(4, texts.pszParseFail, nRet, info.strUrl.c_str(), info.strReply.c_str());
        reply.reset();
        return nRet;
    }
    return 0;
}

} // namespace ns_Marobi
