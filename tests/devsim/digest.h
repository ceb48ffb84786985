// The simulated device's own Digest arithmetic: MD5, the Authorization parameter reader,
// the lenient check that accepts a nonce it issued more than once, and the opaque check.
#ifndef QUELMAR_TESTS_DEVSIM_DIGEST_H
#define QUELMAR_TESTS_DEVSIM_DIGEST_H

#include <map>
#include <string>

namespace devsim {

// RFC 1321 digest of the bytes as 32 lower-case hexadecimal characters.
std::string Md5Hex(const std::string &strData);

// The parameters of a "Digest k=v, k="v"" header value, names in lower case; empty when
// the value does not name the Digest scheme.
std::map<std::string, std::string> ParseDigestParams(const std::string &strAuthorization);

struct DigestCredentials {
    std::string strUser;
    std::string strPassword;
    std::string strRealm;
};

// RFC 2617 response for the given parameters: with qop when the header carries one,
// the RFC 2069 form without it.
std::string DigestResponse(const DigestCredentials &cred, const std::string &strMethod,
                           const std::map<std::string, std::string> &params);

// True when the Authorization value is a Digest answer from the right user, for this
// request's URI, with a correct response hash. The nonce is checked by the caller.
bool DigestAnswerValid(const DigestCredentials &cred, const std::string &strMethod,
                       const std::string &strUri, const std::map<std::string, std::string> &params);

// True when the answer returns the challenge's opaque unchanged, as RFC 2617 asks of a
// client (libmicrohttpd 0.9.75 does not look; a server such as Apache's does).
bool OpaqueReturned(const std::map<std::string, std::string> &params, const std::string &strOpaque);

} // namespace devsim

#endif
