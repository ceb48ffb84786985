// Digest (RFC 2617, MD5) and Basic Authorization lines, the reading of a challenge, and
// the form of a line that a log may show.
#ifndef QUELMAR_SRC_KEPO_AUTH_H
#define QUELMAR_SRC_KEPO_AUTH_H

#include <string>

namespace ns_Marobi {

struct KepoLoginInfo;

// The pre-emptive Digest line from the record's user, realm and password; empty without a
// nonce. A non-empty opaque (the one the device's last challenge carried) goes back with it.
std::string buildDigestAuthHeader(const std::string &strMethodTag, const KepoLoginInfo &stLogin,
                                  const std::string &strNonce, const std::string &strQop, const std::string &strUri,
                                  const std::string &strOpaque = std::string());
bool hasAuthChallenge(const std::string &strReply);
// The Digest line answering the challenge in strReply. nonce and qop take the challenge's
// values (each keeps its own when the challenge has none); the challenge's opaque, when it
// carries one, is returned in the line and, when pstrOpaque is given, handed out there
// (empty for a challenge without one).
std::string buildDigestAuthFromChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                                         const std::string &strReply, const std::string &strUri,
                                         std::string &strNonce, std::string &strQop,
                                         std::string *pstrOpaque = nullptr);
std::string calcDigestFromChallenge(const std::string &strMethodTag, const std::string &strUri,
                                    const std::string &strReply, const KepoLoginInfo &stLogin,
                                    std::string &strNonce, std::string &strQop, std::string *pstrOpaque = nullptr);
std::string buildBasicAuthHeader(const std::string &strUser, const std::string &strPassword);
void getQuotedParam(const std::string &strText, const char *pszKey, std::string &strValue);
// The opaque of the reply's "WWW-Authenticate:" line; empty when the line carries none.
std::string getChallengeOpaque(const std::string &strReply);
std::string buildNonceHeader(const std::string &strNonce);
// What a log line may say of an Authorization line: the scheme and the user name only.
std::string describeAuthHeader(const std::string &strHeader, const std::string &strUser);

// For tests: every Digest line with qop uses this client nonce instead of a fresh one
// while it is set (null: fresh ones again). The text must outlive its use.
void setDigestCnonceForTest(const char *pszCnonce);

} // namespace ns_Marobi

#endif
