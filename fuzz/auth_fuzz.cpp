// libFuzzer target for the challenge reader and the Digest and Basic lines: any reply text
// a device may send with its challenge. An Authorization line must stay one bounded line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/marobi_func.h"
#include "fuzz/fuzz_check.h"
#include "src/kepo_area.h"
#include "src/kepo_auth.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

constexpr size_t LINE_MAX = 1023;

// One header line for libcurl: bounded, and no line end that would start a header of the
// device's choosing.
void CheckLine(const std::string &strLine, const char *pszPrefix)
{
    Check(strLine.size() <= LINE_MAX);
    Check(strLine.compare(0, strlen(pszPrefix), pszPrefix) == 0);
    Check(strLine.find_first_of("\r\n") == std::string::npos);
}

// The Basic line decodes back to exactly what it was built from.
void CheckBasic(const std::string &strUser, const std::string &strPassword)
{
    const std::string strLine = buildBasicAuthHeader(strUser, strPassword);
    const std::string strPrefix = "Authorization: Basic ";
    Check(strLine.compare(0, strPrefix.size(), strPrefix) == 0);
    const std::string strPlain = strUser + ":" + strPassword;
    std::unique_ptr<uint8_t[]> pOut(new uint8_t[strPlain.size()]);
    const int n = Base64Decode(strLine.c_str() + strPrefix.size(), static_cast<uint32_t>(strPlain.size()), pOut.get(),
                               Base64Text::Whole);
    Check(n == static_cast<int>(strPlain.size()) && memcmp(pOut.get(), strPlain.data(), strPlain.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuietLog();
    setDigestCnonceForTest("0001000012345678abcd");   // the run is the same for the same input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strReply(reinterpret_cast<const char *>(pData), nSize);
    KepoLoginInfo stLogin;
    stLogin.strUserName = "admin";
    stLogin.strPassword = "secret";
    stLogin.strRealm = "stored realm";

    (void)hasAuthChallenge(strReply);
    KepoDigestValues values{"cached nonce", nSize % 2 == 0 ? "auth" : "", ""};
    const std::string strLine =
        buildDigestAuthFromChallenge(stLogin, "GET:", strReply, "/KEPO/V1.0/System/Test", values);
    CheckLine(strLine, "Authorization: Digest username=\"admin\", realm=\"");
    Check(values.strOpaque == getChallengeOpaque(strReply));
    (void)describeAuthHeader(strLine, stLogin.strUserName);

    // What the cache keeps of the challenge, and the pre-emptive line of the next call.
    KepoAuthCache cache;
    storeAuthCache(&cache, values);
    const KepoDigestValues cached = readAuthCache(&cache);
    Check(cached.strNonce.size() <= AUTH_CACHE_VALUE_MAX && cached.strQop.size() <= AUTH_CACHE_VALUE_MAX);
    const std::string strNext = buildDigestAuthHeader("PUT:", stLogin, "/KEPO/V1.0/System/Test", cached);
    Check(cached.strNonce.empty() == strNext.empty());
    if (!strNext.empty())
        CheckLine(strNext, "Authorization: Digest username=\"admin\", realm=\"stored realm\"");

    // The input split in two as a user name and a password.
    const size_t nHalf = nSize / 2;
    CheckBasic(strReply.substr(0, nHalf), strReply.substr(nHalf));
    return 0;
}
