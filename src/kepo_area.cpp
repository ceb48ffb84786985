// The REST call template and the reply envelope: the opening step of a call, the one
// exchange every transfer goes through, the "Response" envelope reader, and the blanking of
// credentials in the replies it logs.
#include "src/kepo_area.h"

#include <cctype>
#include <cjson/cJSON.h>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"
#include "platform/os.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

void CopyCut(char *pszTarget, const std::string &strValue)
{
    const std::string strCut = strValue.substr(0, AUTH_CACHE_VALUE_MAX);
    memcpy(pszTarget, strCut.c_str(), strCut.size() + 1);
}

} // namespace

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

namespace {

constexpr const char REDACTED[] = "***";

bool EqualNoCase(const std::string &strText, size_t nPos, const char *pszWord)
{
    size_t nLen = strlen(pszWord);
    if (nPos + nLen > strText.size())
        return false;
    for (size_t i = 0; i < nLen; ++i) {
        if (tolower(static_cast<unsigned char>(strText[nPos + i])) != tolower(static_cast<unsigned char>(pszWord[i])))
            return false;
    }
    return true;
}

// "://user:password@host" loses what stands between "://" and the '@' that ends the
// authority's user part.
void RedactUserInfo(std::string &strText)
{
    for (size_t pos = strText.find("://"); pos != std::string::npos; pos = strText.find("://", pos + 1)) {
        const size_t nStart = pos + 3;
        const size_t nEnd = strText.find_first_of("/?#\" \t\r\n", nStart);
        const size_t nAt = strText.rfind('@', nEnd == std::string::npos ? std::string::npos : nEnd - 1);
        if (nAt == std::string::npos || nAt < nStart || (nEnd != std::string::npos && nAt > nEnd))
            continue;
        strText.replace(nStart, nAt - nStart, REDACTED);
    }
}

// "Key" : "value" loses its value, for each key named (any case, as the reader finds them).
void RedactMembers(std::string &strText)
{
    static const char *const KEYS[] = {"\"LoginName\"", "\"PIN\"", "\"Password\""};
    for (const char *pszKey : KEYS) {
        for (size_t pos = 0; pos < strText.size(); ++pos) {
            if (!EqualNoCase(strText, pos, pszKey))
                continue;
            size_t p = pos + strlen(pszKey);
            while (p < strText.size() && isspace(static_cast<unsigned char>(strText[p])))
                ++p;
            if (p >= strText.size() || strText[p] != ':')
                continue;
            ++p;
            while (p < strText.size() && isspace(static_cast<unsigned char>(strText[p])))
                ++p;
            if (p >= strText.size() || strText[p] != '"')
                continue;
            size_t nEnd = p + 1;
            while (nEnd < strText.size() && strText[nEnd] != '"')
                nEnd += strText[nEnd] == '\\' ? 2 : 1;
            strText.replace(p + 1, (nEnd < strText.size() ? nEnd : strText.size()) - p - 1, REDACTED);
        }
    }
}

} // namespace

std::string RedactCredentials(const std::string &strText)
{
    std::string strOut = strText;
    RedactUserInfo(strOut);
    RedactMembers(strOut);
    return strOut;
}

namespace {

// The JSON document from the reply's first '{' on; null when the text holds no braces or
// no document there.
cJSON *ParseReplyDocument(const char *pszReply)
{
    const char *pszOpen = strchr(pszReply, '{');
    if (pszOpen == nullptr || strchr(pszReply, '}') == nullptr)
        return nullptr;
    return cJSON_Parse(pszOpen);
}

// The envelope's code: "ResponseCode", where 5 (no such user) is final, then "StatusCode"
// over it; -1 when neither member is there.
struct EnvelopeCode {
    int32_t nCode = QUELMAR_ERR_GENERAL;
    bool bPresent = false;
    bool bNoUser = false;
};

EnvelopeCode ReadCode(const cJSON *pResponse)
{
    EnvelopeCode stCode;
    if (cJSON_GetObjectItem(pResponse, "ResponseCode") != nullptr) {
        stCode.bPresent = true;
        stCode.nCode = CODE_OK;
        GetJsonInt32(pResponse, "ResponseCode", stCode.nCode);
        if (stCode.nCode == CODE_REPLY_NO_USER) {
            stCode.bNoUser = true;
            return stCode;
        }
    }
    if (cJSON_GetObjectItem(pResponse, "StatusCode") != nullptr) {
        stCode.bPresent = true;
        GetJsonInt32(pResponse, "StatusCode", stCode.nCode);
    }
    return stCode;
}

} // namespace

bool ReadEnvelopeCode(const char *pszReply, int32_t &nCode)
{
    cJSON *pDoc = pszReply != nullptr ? ParseReplyDocument(pszReply) : nullptr;
    const cJSON *pResponse = pDoc != nullptr ? cJSON_GetObjectItem(pDoc, "Response") : nullptr;
    const EnvelopeCode stCode = pResponse != nullptr ? ReadCode(pResponse) : EnvelopeCode();
    cJSON_Delete(pDoc);
    if (stCode.bPresent)
        nCode = stCode.nCode;
    return stCode.bPresent;
}

int32_t ParseResponse(const char *pszReply, KepoReply &reply)
{
    reply.reset();
    if (pszReply == nullptr) {
        WRITE_LOG(4, "Parse response, Invalid param.RetBuf : %p", static_cast<const void *>(pszReply));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    cJSON *pDoc = ParseReplyDocument(pszReply);
    if (pDoc == nullptr) {
        WRITE_LOG(4, "Parse response message fail, RetBuf : %s", RedactCredentials(pszReply).c_str());
        return QUELMAR_ERR_BAD_REPLY;
    }
    cJSON *pResponse = cJSON_GetObjectItem(pDoc, "Response");
    if (pResponse == nullptr) {
        cJSON_Delete(pDoc);
        return QUELMAR_ERR_BAD_REPLY;
    }
    const EnvelopeCode stCode = ReadCode(pResponse);
    const int32_t nCode = stCode.nCode;
    if (stCode.bNoUser) {
        WRITE_LOG(4, "Parse response, Get ResponseCode: %d", nCode);
        cJSON_Delete(pDoc);
        return CODE_REPLY_NO_USER;
    }
    if (nCode != CODE_OK && nCode != QUELMAR_ERR_AUTH && nCode != CODE_REPLY_LOGIN_LOCKED &&
        nCode != CODE_REPLY_PARTIAL) {
        cJSON_Delete(pDoc);
        return nCode;
    }
    cJSON *pCreatedID = cJSON_GetObjectItem(pResponse, "CreatedID");
    if (pCreatedID == nullptr)
        WRITE_LOG(4, "Parse response, Get CreatedID failed. RetBuf : %s", RedactCredentials(pszReply).c_str());
    cJSON *pData = cJSON_GetObjectItem(pResponse, "Data");
    if (pData == nullptr) {
        WRITE_LOG(4, "Parse response, Get Data failed. RetBuf : %s", RedactCredentials(pszReply).c_str());
        cJSON_Delete(pDoc);
        return QUELMAR_ERR_BAD_REPLY;
    }
    reply.pDoc = pDoc;
    reply.pData = pData;
    reply.pCreatedID = pCreatedID;
    return nCode;
}

KepoDigestValues readAuthCache(KepoAuthCache *pCache)
{
    KepoDigestValues values;
    if (pCache == nullptr)
        return values;
    CReadGuard guard(pCache->lock);
    values.strNonce = pCache->szNonce;
    values.strQop = pCache->szQop;
    values.strOpaque = pCache->szOpaque;
    return values;
}

void storeAuthCache(KepoAuthCache *pCache, const KepoDigestValues &values)
{
    if (pCache == nullptr)
        return;
    CWriteGuard guard(pCache->lock);
    CopyCut(pCache->szNonce, values.strNonce);
    CopyCut(pCache->szQop, values.strQop);
    CopyCut(pCache->szOpaque, values.strOpaque);
}

void KepoFailText::log(int32_t nStatus, const std::string &strUrl) const
{
    if (!pszCodeUrl.empty())
        WRITE_LOG(4, pszCodeUrl.get(), nStatus, strUrl.c_str());
    else if (!pszUrl.empty())
        WRITE_LOG(4, pszUrl.get(), strUrl.c_str());
}

int32_t KepoTransfer::check() const
{
    // libcurl would send an empty part for a file it cannot read and call that done.
    if (m_enKind == Kind::Upload && !plat::IsReadableFile(m_pszFile)) {
        WRITE_LOG(4, "Open upload file fail, pszFile : %s", m_pszFile != nullptr ? m_pszFile : "(null)");
        return QUELMAR_ERR_INVALID_PARAM;
    }
    return CODE_OK;
}

int32_t KepoTransfer::send(const KepoCall &call, std::string &strOut) const
{
    strOut.clear();
    const std::string &strUrl = call.strUrl;
    const std::string &strHeader = call.strHeader;
    if (m_enKind == Kind::Download)
        return httpGetFileByHeader(strUrl, strHeader, m_pszFile, strOut);
    if (m_enKind == Kind::Upload)
        return httpPostFileByForm(strUrl, strHeader, m_pszFile, strOut, m_pOutcome);
    static const std::string s_strEmpty;
    const std::string &strBody = m_pstrBody != nullptr ? *m_pstrBody : s_strEmpty;
    switch (call.pRequest->enMethod) {
    case KepoMethod::Get:
        return httpGetByHeader(strUrl, strHeader, strOut);
    case KepoMethod::PutNoBody:
        return httpPutByHeader(strUrl, strHeader, strOut);
    case KepoMethod::Put:
        return httpPutAll(strUrl, strHeader, strBody, strOut);
    case KepoMethod::Post:
        return httpPostAll(strUrl, strHeader, strBody, strOut);
    case KepoMethod::Delete:
        break;
    }
    return httpDeleteAll(strUrl, strHeader, strBody, strOut);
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

void CKepoArea::setAuthCache(KepoAuthCache *pCache)
{
    m_pAuthCache = pCache;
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

void CKepoArea::openCall(const KepoRequest &req, const std::string &strUri, const KepoLoginInfo &stLogin,
                         const KepoDigestValues &digest, KepoCall &call)
{
    call.pRequest = &req;
    call.strUri = strUri;
    call.stLogin = stLogin;
    call.strUrl = formatUrl(stLogin, strUri);
    call.digest = digest;
    call.strHeader = buildDigestAuthHeader(methodTag(req.enMethod), stLogin, strUri, digest);
    call.strReply.clear();
    call.bExchangeFailed = false;
    call.bResent = false;
}

int32_t CKepoArea::exchange(KepoCall &call, const KepoTransfer &transfer)
{
    const KepoRequest &req = *call.pRequest;
    call.bExchangeFailed = false;
    call.bResent = false;
    int32_t nRet = transfer.check();
    if (nRet != CODE_OK)
        return nRet;
    nRet = transfer.send(call, call.strReply);
    if (nRet != 0) {
        req.fail.log(nRet, call.strUrl);
        call.bExchangeFailed = true;
        return nRet;
    }
    const KepoChallenge enChallenge = answerChallenge(call.stLogin, methodTag(req.enMethod), call.strReply,
                                                      call.strUri, call.digest, call.strHeader);
    if (enChallenge == KepoChallenge::None)
        return CODE_OK;
    if (enChallenge == KepoChallenge::Unsupported) {
        WRITE_LOG(4, "Http Authentication mode not supported, retcode: %d, url : %s", QUELMAR_ERR_AUTH,
                  call.strUrl.c_str());
        return QUELMAR_ERR_AUTH;
    }
    if (call.bStoreCache)
        storeAuthCache(m_pAuthCache, call.digest);
    // Exactly one resend: a second challenge is not answered.
    call.bResent = true;
    nRet = transfer.send(call, call.strReply);
    if (nRet != 0) {
        (req.fail2.empty() ? req.fail : req.fail2).log(nRet, call.strUrl);
        call.bExchangeFailed = true;
        return nRet;
    }
    return CODE_OK;
}

int32_t CKepoArea::restCall(const KepoRequest &req, const std::string &strUri, const KepoTransfer &transfer,
                            KepoReply &reply, KepoCall *pCall)
{
    KepoCall stLocal;
    KepoCall &call = pCall != nullptr ? *pCall : stLocal;
    openCall(req, strUri, getLoginInfo(), copyAuthCache(), call);
    int32_t nRet = exchange(call, transfer);
    if (nRet != CODE_OK)
        return nRet;
    nRet = ParseResponse(call.strReply.c_str(), reply);
    if (nRet != CODE_OK) {
        if (!req.pszParseFail.empty())
            WRITE_LOG(4, req.pszParseFail.get(), nRet, call.strUrl.c_str(), RedactCredentials(call.strReply).c_str());
        reply.reset();
        return nRet;
    }
    return CODE_OK;
}

int32_t CKepoArea::sendBody(const KepoRequest &req, const std::string &strUri, cJSON *pRoot, bool bFormatted)
{
    const std::string strBody = bFormatted ? PrintFormatted(pRoot) : PrintUnformatted(pRoot);
    KepoReply reply;
    return restCall(req, strUri, KepoTransfer::text(&strBody), reply);
}

} // namespace ns_Marobi
