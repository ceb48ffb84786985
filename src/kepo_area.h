// The per-device login record and Digest cache, the REST area base with the one REST call
// template, and the authentication helpers it shares with the login road.
#ifndef QUELMAR_SRC_KEPO_AREA_H
#define QUELMAR_SRC_KEPO_AREA_H

#include <cstdint>
#include <string>

#include "base/lock.h"

struct cJSON;

namespace ns_Marobi {

struct KepoLoginInfo {
    std::string strDevIp;
    std::string strUserName;
    std::string strPassword;
    std::string strRealm;
    std::string strLocalIp;
    std::string strAuthLine;       // the probe's header line; after login the cached nonce
    std::string strRSAPublicKeyE;
    std::string strRSAPublicKeyN;
    int32_t m_enAuthMode = 0;
    int32_t nDeviceType = 0;
    int32_t nLoginType = 0;
    int32_t nHttpPort = 82;
    int32_t nRtspPort = 554;
    int32_t nAddrType = 0;
    int32_t dwNetWorkMode = 0;
};

constexpr size_t AUTH_CACHE_VALUE_MAX = 63;

struct KepoAuthCache {
    CRWLock lock;
    char szNonce[128] = {0};
    char szQop[64] = {0};
};

struct LoginLockInfo {
    int32_t RemainLockTimes;
    int32_t RemainUnlockTime;
};

struct KepoChannelInfo {
    int32_t Online = 0;
    int32_t Bound = 0;
    std::string Name;
    std::string ID;
};

// Authentication helpers (RFC 2617 Digest with MD5, and Basic).
std::string buildDigestAuthHeader(const std::string &strMethodTag, const KepoLoginInfo &stLogin,
                                  const std::string &strNonce, const std::string &strQop, const std::string &strUri);
bool hasAuthChallenge(const std::string &strReply);
std::string buildDigestAuthFromChallenge(const KepoLoginInfo &stLogin, const std::string &strMethodTag,
                                         const std::string &strReply, const std::string &strUri,
                                         std::string &strNonce, std::string &strQop);
std::string calcDigestFromChallenge(const std::string &strMethodTag, const std::string &strUri,
                                    const std::string &strReply, const KepoLoginInfo &stLogin,
                                    std::string &strNonce, std::string &strQop);
std::string buildBasicAuthHeader(const std::string &strUser, const std::string &strPassword);
void getQuotedParam(const std::string &strText, const char *pszKey, std::string &strValue);
std::string buildNonceHeader(const std::string &strNonce);
// What a log line may say of an Authorization line: the scheme and the user name only.
std::string describeAuthHeader(const std::string &strHeader, const std::string &strUser);

// The reply envelope: code, and for 0, 11201, 11211 and 3 the handed-out items.
struct KepoReply {
    cJSON *pDoc = nullptr;        // owned; freed by the destructor
    cJSON *pData = nullptr;
    cJSON *pCreatedID = nullptr;
    KepoReply() = default;
    ~KepoReply();
    KepoReply(const KepoReply &) = delete;
    KepoReply &operator=(const KepoReply &) = delete;
    void reset();
};
int32_t ParseResponse(const char *pszReply, KepoReply &reply);

// Stores nonce and qop into a device's cache, each cut to 63 characters.
void storeAuthCache(CRWLock *pLock, char *pszNonce, char *pszQop, const std::string &strNonce,
                    const std::string &strQop);

class CKepoBase {
public:
    CKepoBase() = default;
    virtual ~CKepoBase() = default;
    void setLoginInfo(const KepoLoginInfo &stLogin);
    KepoLoginInfo getLoginInfo();
protected:
    CRWLock m_rwLogin;
    KepoLoginInfo m_stLogin;
};

enum class KepoMethod { Get, PutNoBody, Put, Post, Delete };

// The log texts of one REST request. Formats are ours; texts from the device are arguments.
struct KepoRestTexts {
    const char *pszHttpFail;      // first exchange failed
    const char *pszHttpFail2;     // resend failed (null: the first text)
    const char *pszParseFail;     // "%d" code, "%s" url, "%s" reply
    bool bFailWithCode;           // the first failure text takes "%d" code before "%s" url
    bool bFail2WithCode;          // the same for the resend's text
};

class CKepoArea : public CKepoBase {
public:
    void setAuthCache(CRWLock *pLock, char *pszNonce, char *pszQop);

    struct CallInfo {
        KepoLoginInfo stLogin;    // the record copy the call worked on
        std::string strUrl;
        std::string strReply;
        bool bExchangeFailed = false;
    };
    // The REST call template: record copy, pre-emptive Digest from the cache, one resend on
    // a challenge (Digest preferred, then Basic, else 11201), cache store, ParseResponse.
    int32_t restCall(KepoMethod enMethod, const std::string &strUri, const std::string *pstrBody,
                     const KepoRestTexts &texts, KepoReply &reply, CallInfo *pInfo = nullptr);
    // Sends an already built header through the method's HTTP function.
    static int32_t sendRequest(KepoMethod enMethod, const std::string &strUrl, const std::string &strHeader,
                               const std::string *pstrBody, std::string &strReply);
    static const char *methodTag(KepoMethod enMethod);
    static std::string formatUrl(const KepoLoginInfo &stLogin, const std::string &strUri);
    // The exchange part of the template, also used by the requests that deviate from it:
    // first attempt with strHeader, then on a challenge one resend; strHeader ends as the
    // header sent last, *pbResent tells whether there was a resend; the challenge's nonce
    // and qop go into strNonce/strQop and, when pCacheOwner is given, into its cache.
    static int32_t exchange(KepoMethod enMethod, const KepoLoginInfo &stLogin, const std::string &strUri,
                            const std::string &strUrl, std::string &strHeader, const std::string *pstrBody,
                            std::string &strNonce, std::string &strQop, const KepoRestTexts &texts,
                            CKepoArea *pCacheOwner, std::string &strReply, bool &bExchangeFailed,
                            bool *pbResent = nullptr);
    void copyAuthCache(std::string &strNonce, std::string &strQop);
protected:
    CRWLock *m_pAuthLock = nullptr;
    char *m_pszNonce = nullptr;
    char *m_pszQop = nullptr;
};

} // namespace ns_Marobi

#endif
