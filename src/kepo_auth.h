// Digest (RFC 2617, MD5) and Basic Authorization lines, the reading of a challenge, and
// the form of a line that a log may show.
#ifndef QUELMAR_SRC_KEPO_AUTH_H
#define QUELMAR_SRC_KEPO_AUTH_H

#include <string>

#include "src/kepo_login.h"

namespace ns_Marobi {

// The Digest values a call answers with: the cache's copy, then a challenge's.
struct KepoDigestValues {
    std::string strNonce;
    std::string strQop;
    std::string strOpaque;
};

// The pre-emptive Digest line from the record's user, realm and password and the values;
// empty without a nonce. A non-empty opaque (the one the device's last challenge carried)
// goes back with it.
std::string buildDigestAuthHeader(const std::string &strMethodTag, const KepoLoginInfo &stLogin,
                                  const std::string &strUri, const KepoDigestValues &values);
bool hasAuthChallenge(const std::string &strReply);
// The Digest line answering the challenge in strReply. The values' nonce and qop take the
// challenge's (each keeps its own when the challenge has none); their opaque becomes the
// challenge's (empty for a challenge without one), which the line returns.
std::string buildDigestAuthFromChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                                         const std::string &strReply, const std::string &strUri,
                                         KepoDigestValues &values);
std::string calcDigestFromChallenge(const std::string &strMethodTag, const std::string &strUri,
                                    const std::string &strReply, const KepoLoginInfo &stLogin,
                                    KepoDigestValues &values);

// What a reply asks of the call that got it: nothing (no challenge), the resend with
// strHeader (a Digest answer into the values, else a Basic line), or a scheme we do not
// speak (strHeader untouched).
enum class KepoChallenge { None, Answered, Unsupported };
KepoChallenge answerChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                              const std::string &strReply, const std::string &strUri, KepoDigestValues &values,
                              std::string &strHeader);
std::string buildBasicAuthHeader(const std::string &strUser, const std::string &strPassword);
void getQuotedParam(const std::string &strText, const char *pszKey, std::string &strValue);
// The opaque of the reply's "WWW-Authenticate:" line; empty when the line carries none.
std::string getChallengeOpaque(const std::string &strReply);
std::string buildNonceHeader(const std::string &strNonce);
// What a log line may say of an Authorization line: the scheme and the user name only.
std::string describeAuthHeader(const std::string &strHeader, const std::string &strUser);

} // namespace ns_Marobi

#endif
