// The media area's requests: the live-stream URL and the talk URL of a channel, and the
// blanking of credentials in the texts they log.
#include "src/media_KEPO.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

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

// The template's road, but its refusal line would carry the reply as it came, and a stream
// reply may carry credentials: this one blanks them first.
int32_t CKepoMedia::mediaCall(const std::string &strUri, const KepoRestTexts &texts,
                              const LogFormat<'d', 's', 's'> &pszParseFail, KepoReply &reply, KepoCall &call)
{
    openCall(KepoMethod::Get, strUri, call);
    int32_t nRet = exchange(call, KepoTransfer::text(nullptr), texts);
    if (nRet != CODE_OK)
        return nRet;
    nRet = ParseResponse(call.strReply.c_str(), reply);
    if (nRet != CODE_OK) {
        WRITE_LOG(4, pszParseFail.get(), nRet, call.strUrl.c_str(), RedactCredentials(call.strReply).c_str());
        reply.reset();
    }
    return nRet;
}

std::string RedactCredentials(const std::string &strText)
{
    std::string strOut = strText;
    RedactUserInfo(strOut);
    RedactMembers(strOut);
    return strOut;
}

int32_t CKepoMedia::getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                                     std::string &strPassword)
{
    static constexpr KepoRestTexts TEXTS = {UrlText("Http Get living stream url fail,url : %s"), {}, nullptr};
    static constexpr LogFormat<'d', 's', 's'> PARSE_FAIL = "Parse response fail, retcode : %d, url : %s, response : %s";
    char szUri[256];
    snprintf(szUri, sizeof(szUri), "/KEPO/V1.0/Channels/%d/Media/Video/Streams/%d/LiveStreamURL?TransType=%d&TransProtocol=%d",
             stPreview.dwChannel, stPreview.dwStreamType, stPreview.dwTransType, stPreview.dwLinkMode == 1 ? 0 : 1);
    KepoReply reply;
    KepoCall call;
    int32_t nRet = mediaCall(szUri, TEXTS, PARSE_FAIL, reply, call);
    if (nRet != CODE_OK)
        return nRet;
    if (GetJsonStdString(reply.pData, "URL", strUrl) != 0) {
        WRITE_LOG(4, "Parse url faild. retcode: %d", QUELMAR_ERR_MEDIA_NO_URL);
        return QUELMAR_ERR_MEDIA_NO_URL;
    }
    strUserName.clear();
    strPassword.clear();
    GetJsonStdString(reply.pData, "LoginName", strUserName);
    GetJsonStdString(reply.pData, "PIN", strPassword);
    return CODE_OK;
}

int32_t CKepoMedia::GetAudioComUrl(int32_t nChannel, std::string &strUrl)
{
    static constexpr KepoRestTexts TEXTS = {UrlText("Http Get audio com url fail,url : %s"), {}, nullptr};
    static constexpr LogFormat<'d', 's', 's'> PARSE_FAIL =
        "GetAudioComUrl, Parse response fail, retcode : %d, url : %s, response : %s";
    char szUri[128];
    snprintf(szUri, sizeof(szUri), "/KEPO/V1.0/Channels/%d/Media/Talk", nChannel);
    KepoReply reply;
    KepoCall call;
    int32_t nRet = mediaCall(szUri, TEXTS, PARSE_FAIL, reply, call);
    if (nRet != CODE_OK)
        return nRet;
    if (GetJsonStdString(reply.pData, "URL", strUrl) != 0) {
        WRITE_LOG(4, "GetAudioComUrl, Parse url faild, url : %s, response : %s", call.strUrl.c_str(),
                  RedactCredentials(call.strReply).c_str());
        return QUELMAR_ERR_MEDIA_NO_URL;
    }
    return CODE_OK;
}

} // namespace ns_Marobi
