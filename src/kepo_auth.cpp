// Digest and Basic header construction and challenge reading: one arithmetic helper
// shared by the pre-emptive line and the answer to a challenge.
#include "src/kepo_auth.h"

#include <atomic>

#include "base/marobi_func.h"
#include "base/md5.h"
#include "src/test_hooks.h"

namespace ns_Marobi {

namespace {

constexpr size_t DIGEST_LINE_MAX = 1023;   // the header line's bound
const char CHALLENGE_KEY[] = "WWW-Authenticate:";

std::atomic<const char *> g_pszTestCnonce{nullptr};

std::string Md5Hex(const std::string &strText)
{
    char szHex[33];
    MD5HexString(strText.data(), static_cast<int32_t>(strText.size()), szHex);
    return std::string(szHex, 32);
}

std::string ClientNonce()
{
    const char *pszFixed = g_pszTestCnonce.load();
    if (pszFixed != nullptr)
        return pszFixed;
    char szCnonce[64] = {0};
    CalcNonce(sizeof(szCnonce), szCnonce);
    return szCnonce;
}

// The arithmetic of RFC 2617 shared by the pre-emptive and the challenge header: the
// record's user and password, the realm the caller names (stored or the challenge's). The
// opaque is the server's and goes back unchanged, after the other members.
std::string DigestLine(const std::string &strMethodTag, const std::string &strUri, const KepoLoginInfo &stLogin,
                       const std::string &strRealm, const KepoDigestValues &values)
{
    const std::string &strUser = stLogin.strUserName;
    const std::string &strNonce = values.strNonce;
    const std::string &strQop = values.strQop;
    const std::string strHA1 = Md5Hex(strUser + ":" + strRealm + ":" + stLogin.strPassword);
    const std::string strHA2 = Md5Hex(strMethodTag + strUri);
    std::string strLine = "Authorization: Digest username=\"" + strUser + "\", realm=\"" + strRealm +
                          "\", nonce=\"" + strNonce + "\", uri=\"" + strUri + "\", response=\"";
    if (strQop.empty()) {
        strLine += Md5Hex(strHA1 + ":" + strNonce + ":" + strHA2) + "\"";
    } else {
        const std::string strCnonce = ClientNonce();
        const std::string strNc = "00000001";
        strLine += Md5Hex(strHA1 + ":" + strNonce + ":" + strNc + ":" + strCnonce + ":" + strQop + ":" + strHA2);
        strLine += "\", qop=" + strQop + ", nc=" + strNc + ", cnonce=\"" + strCnonce + "\"";
    }
    if (!values.strOpaque.empty())
        strLine += ", opaque=\"" + values.strOpaque + "\"";
    if (strLine.size() > DIGEST_LINE_MAX)
        strLine.resize(DIGEST_LINE_MAX);
    return strLine;
}

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t';
}

} // namespace

void setDigestCnonceForTest(const char *pszCnonce)
{
    g_pszTestCnonce.store(pszCnonce);
}

std::string buildDigestAuthHeader(const std::string &strMethodTag, const KepoLoginInfo &stLogin,
                                  const std::string &strUri, const KepoDigestValues &values)
{
    if (values.strNonce.empty())
        return std::string();
    return DigestLine(strMethodTag, strUri, stLogin, stLogin.strRealm, values);
}

bool hasAuthChallenge(const std::string &strReply)
{
    return strReply.find(CHALLENGE_KEY) != std::string::npos;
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
    // Nor one across a line end: it would end the Authorization line it goes into.
    if (strText.find_first_of("\r\n", open + 1) < close)
        return;
    strValue = strText.substr(open + 1, close - open - 1);
}

std::string getChallengeOpaque(const std::string &strReply)
{
    // Read from the challenge line alone and only as a parameter name of its own, so that
    // a body, or a realm or nonce holding the word, gives no opaque.
    const size_t nStart = strReply.find(CHALLENGE_KEY);
    if (nStart == std::string::npos)
        return std::string();
    const size_t nEnd = strReply.find_first_of("\r\n", nStart);   // a bare CR ends it too
    const std::string strLine = strReply.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart);
    bool bQuoted = false;
    for (size_t i = 0; i < strLine.size(); ++i) {
        if (strLine[i] == '"') {
            bQuoted = !bQuoted;
            continue;
        }
        if (bQuoted || strLine.compare(i, 6, "opaque") != 0 || (i > 0 && !IsSpace(strLine[i - 1]) && strLine[i - 1] != ','))
            continue;
        size_t p = i + 6;
        while (p < strLine.size() && IsSpace(strLine[p]))
            ++p;
        if (p >= strLine.size() || strLine[p] != '=')
            continue;
        ++p;
        while (p < strLine.size() && IsSpace(strLine[p]))
            ++p;
        if (p >= strLine.size() || strLine[p] != '"')
            return std::string();
        const size_t nClose = strLine.find('"', p + 1);
        if (nClose == std::string::npos)
            return std::string();
        return strLine.substr(p + 1, nClose - p - 1);
    }
    return std::string();
}

std::string calcDigestFromChallenge(const std::string &strMethodTag, const std::string &strUri,
                                    const std::string &strReply, const KepoLoginInfo &stLogin,
                                    KepoDigestValues &values)
{
    std::string strAlgorithm;
    std::string strRealm;
    getQuotedParam(strReply, "qop", values.strQop);
    getQuotedParam(strReply, "algorithm", strAlgorithm);   // MD5 is the only one we speak
    getQuotedParam(strReply, "realm", strRealm);
    getQuotedParam(strReply, "nonce", values.strNonce);
    // The opaque belongs to this challenge: one without it ends the previous one's.
    values.strOpaque = getChallengeOpaque(strReply);
    return DigestLine(strMethodTag, strUri, stLogin, strRealm, values);
}

std::string buildDigestAuthFromChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                                         const std::string &strReply, const std::string &strUri,
                                         KepoDigestValues &values)
{
    return calcDigestFromChallenge(strMethodTag, strUri, strReply, stLogin, values);
}

KepoChallenge answerChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                              const std::string &strReply, const std::string &strUri, KepoDigestValues &values,
                              std::string &strHeader)
{
    if (!hasAuthChallenge(strReply))
        return KepoChallenge::None;
    // The scheme words are looked for anywhere in the reply, Digest first.
    if (strReply.find("Digest") != std::string::npos)
        strHeader = buildDigestAuthFromChallenge(stLogin, strMethodTag, strReply, strUri, values);
    else if (strReply.find("Basic") != std::string::npos)
        strHeader = buildBasicAuthHeader(stLogin.strUserName, stLogin.strPassword);
    else
        return KepoChallenge::Unsupported;
    return KepoChallenge::Answered;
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

} // namespace ns_Marobi
