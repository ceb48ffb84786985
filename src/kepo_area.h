// The per-device login record and Digest cache, the reply envelope, and the REST area base
// with the one road of a request: open a call, exchange a transfer, read the envelope.
#ifndef QUELMAR_SRC_KEPO_AREA_H
#define QUELMAR_SRC_KEPO_AREA_H

#include <cstdint>
#include <string>

#include "base/lock.h"
#include "src/kepo_auth.h"
#include "src/kepo_login.h"
#include "src/log_slot_check.h"

struct cJSON;

namespace ns_Marobi {

struct HttpUploadOutcome;

constexpr size_t AUTH_CACHE_VALUE_MAX = 63;

struct KepoAuthCache {
    CRWLock lock;
    char szNonce[128] = {0};
    char szQop[64] = {0};
    char szOpaque[128] = {0};   // the last challenge's opaque, returned with every header
};

// Copies the cache's values under its shared lock (empty values without a cache), and
// stores them under its exclusive lock, each cut to 63 characters.
KepoDigestValues readAuthCache(KepoAuthCache *pCache);
void storeAuthCache(KepoAuthCache *pCache, const KepoDigestValues &values);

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
// The code of the reply's "Response" envelope, read as ParseResponse reads it, for a reply
// that need not carry one (a file upload's): false, nCode untouched and nothing logged when
// the text holds no envelope with a "ResponseCode" or "StatusCode".
bool ReadEnvelopeCode(const char *pszReply, int32_t &nCode);
// A device text with every credential it may carry blanked out, for the log: the user part
// of a URL ("scheme://user:password@") and the values of "LoginName", "PIN" and "Password"
// (a stream-URL reply hands out such a pair).
std::string RedactCredentials(const std::string &strText);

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

// The text of a failed exchange: "%s" the URL, or "%d" the status and "%s" the URL. Use
// UrlText or CodeUrlText in a constexpr table, so that a wrong conversion fails the build.
struct KepoFailText {
    LogFormat<'s'> pszUrl;
    LogFormat<'d', 's'> pszCodeUrl;
    constexpr bool empty() const { return pszUrl.empty() && pszCodeUrl.empty(); }
    void log(int32_t nStatus, const std::string &strUrl) const;
};
constexpr KepoFailText UrlText(const char *psz)
{
    return {psz, nullptr};
}
constexpr KepoFailText CodeUrlText(const char *psz)
{
    return {nullptr, psz};
}

// The envelope text most requests log when ParseResponse refuses their reply.
constexpr const char *KEPO_PARSE_FAIL = "Parse responce fail, retcode : %d, url : %s, response : %s";

// One request of an area, a constexpr row: method, path (a format where the path names a
// channel, list or vehicle, which the area fills in), the texts of a failed first exchange,
// of a failed resend (empty: the first text) and of a refused envelope (null: not logged).
// Formats are ours; texts from the device are arguments.
struct KepoRequest {
    KepoMethod enMethod;
    const char *pszPath;
    KepoFailText fail;
    KepoFailText fail2;
    LogFormat<'d', 's', 's'> pszParseFail;
};

// One call on the road: what the opening step gathered, then what the exchange changed.
struct KepoCall {
    const KepoRequest *pRequest = nullptr;   // the row: method and texts
    std::string strUri;
    KepoLoginInfo stLogin;        // the record copy the call works on
    std::string strUrl;
    KepoDigestValues digest;      // the cache's copy, then the challenge's
    std::string strHeader;        // the header line sent last
    std::string strReply;
    bool bStoreCache = true;      // a challenge's values go into the device's cache
    bool bExchangeFailed = false;
    bool bResent = false;
};

// What an exchange moves: a text request (the method's HTTP function, with the body when
// there is one), a download into a file, or a multipart upload of a file (part "file",
// 300 s). An upload's file that cannot be opened fails with 102 before anything is sent.
// An upload given an outcome record fills it at every send, so after the exchange it tells
// the last answer's HTTP status and whether the file went out whole.
class KepoTransfer {
public:
    static KepoTransfer text(const std::string *pstrBody) { return KepoTransfer(Kind::Text, pstrBody, nullptr); }
    static KepoTransfer download(const char *pszFile) { return KepoTransfer(Kind::Download, nullptr, pszFile); }
    static KepoTransfer upload(const char *pszFile, HttpUploadOutcome *pOutcome = nullptr)
    {
        KepoTransfer transfer(Kind::Upload, nullptr, pszFile);
        transfer.m_pOutcome = pOutcome;
        return transfer;
    }
    int32_t check() const;
    int32_t send(const KepoCall &call, std::string &strOut) const;
private:
    enum class Kind { Text, Download, Upload };
    KepoTransfer(Kind enKind, const std::string *pstrBody, const char *pszFile)
        : m_enKind(enKind), m_pstrBody(pstrBody), m_pszFile(pszFile)
    {
    }
    Kind m_enKind;
    const std::string *m_pstrBody;
    const char *m_pszFile;
    HttpUploadOutcome *m_pOutcome = nullptr;
};

class CKepoArea : public CKepoBase {
public:
    void setAuthCache(KepoAuthCache *pCache);

    // The REST call template: open on this area's record and cache, exchange, ParseResponse.
    // strUri is the row's path, filled in where it names something. A firmware-style upload
    // is restCall(row, uri, KepoTransfer::upload(path), reply): its reply envelope decides,
    // so an upload that ended without a reply does not count as done.
    int32_t restCall(const KepoRequest &req, const std::string &strUri, const KepoTransfer &transfer,
                     KepoReply &reply, KepoCall *pCall = nullptr);
    // A request whose reply says no more than its code: the body in pRoot, printed
    // formatted or not as the request has it, and freed.
    int32_t sendBody(const KepoRequest &req, const std::string &strUri, cJSON *pRoot, bool bFormatted = false);
    // Opens a call from the record and Digest values given (this area's copies for the
    // template, the login's for the login road): the URL and the pre-emptive header.
    static void openCall(const KepoRequest &req, const std::string &strUri, const KepoLoginInfo &stLogin,
                         const KepoDigestValues &digest, KepoCall &call);
    // The exchange: the first attempt with the call's header; on a challenge a Digest
    // (else Basic) header, else 11201; the values into the cache when the call says so;
    // exactly one resend. The row's texts log a failed exchange.
    int32_t exchange(KepoCall &call, const KepoTransfer &transfer);
    static const char *methodTag(KepoMethod enMethod);
    static std::string formatUrl(const KepoLoginInfo &stLogin, const std::string &strUri);
    KepoDigestValues copyAuthCache() { return readAuthCache(m_pAuthCache); }
protected:
    KepoAuthCache *m_pAuthCache = nullptr;
};

} // namespace ns_Marobi

#endif
