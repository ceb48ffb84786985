// The seven HTTP requests over libcurl's easy interface. The five text requests differ
// only by data (method, body, headers in the out text, "Expect:", failure status).
#include "common/bp/http.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "common/bp/bp_log.h"
#include "common/bp/http_sockets.h"

namespace ns_Marobi {

namespace {

std::atomic<int32_t> g_nTimeoutMs{HTTP_TIMEOUT_MS};

constexpr long FORM_TOTAL_TIMEOUT_MS = 300000;
constexpr std::string_view AUTH_MARK = "WWW-Authenticate:";
constexpr const char *JSON_CONTENT_TYPE = "Content-Type: application/json";

enum class Method { Get, Post, Put, Delete };

// What a failed transfer returns: the callers tell a GET time-out apart (114), and the
// PUT with a body hands libcurl's own code up.
enum class Failure { MinusOne, TimeoutIs114, CurlCode };

struct TextRequest {
    const char *pszName;   // the function's name, the first word of its log lines
    Method enMethod;
    bool bBody;            // the body text goes on the wire
    bool bHeadersInOut;    // CURLOPT_HEADER: the response headers lead the response text
    bool bNoExpect;        // "Expect:" keeps libcurl from waiting for a 100-continue
    Failure enFailure;
};

constexpr TextRequest REQ_GET = {"httpGetByHeader", Method::Get, false, false, false, Failure::TimeoutIs114};
constexpr TextRequest REQ_POST = {"httpPostAll", Method::Post, true, true, true, Failure::MinusOne};
constexpr TextRequest REQ_PUT = {"httpPutByHeader", Method::Put, false, true, false, Failure::MinusOne};
constexpr TextRequest REQ_PUT_BODY = {"httpPutAll", Method::Put, true, false, true, Failure::CurlCode};
constexpr TextRequest REQ_DELETE = {"httpDeleteAll", Method::Delete, true, false, false, Failure::MinusOne};

// A failed append keeps the list it had rather than losing it.
void AppendHeader(curl_slist *&pList, const char *pszLine)
{
    curl_slist *pNew = curl_slist_append(pList, pszLine);
    if (pNew != nullptr)
        pList = pNew;
}

// The list in its wire order. An empty caller line adds nothing: the first request to a
// device carries no Authorization header at all.
curl_slist *BuildHeaders(bool bJson, const std::string &strHeader, bool bNoExpect)
{
    curl_slist *pList = nullptr;
    if (bJson)
        AppendHeader(pList, JSON_CONTENT_TYPE);
    if (!strHeader.empty())
        AppendHeader(pList, strHeader.c_str());
    if (bNoExpect)
        AppendHeader(pList, "Expect:");
    return pList;
}

void SetMethod(CURL *pCurl, const TextRequest &req, const std::string &strBody)
{
    switch (req.enMethod) {
    case Method::Get:
        curl_easy_setopt(pCurl, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Post:
        curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
        break;
    case Method::Put:
        curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case Method::Delete:
        curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    if (req.bBody)
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
}

int32_t FailureStatus(Failure enFailure, CURLcode code)
{
    switch (enFailure) {
    case Failure::TimeoutIs114:
        return code == CURLE_OPERATION_TIMEDOUT ? 114 : -1;
    case Failure::CurlCode:
        return static_cast<int32_t>(code);
    case Failure::MinusOne:
        break;
    }
    return -1;
}

// Idle easy handles kept from request to request for any thread: set up anew
// (curl_easy_reset) but never their connection, since every request to a device has its own
// (FRESH_CONNECT, FORBID_REUSE). A shared pool rather than one handle per thread: a host's
// threads come and go, and curl_easy_cleanup from a thread's exit crashes on Windows.
constexpr size_t MAX_IDLE_HANDLES = 16;

struct CHandlePool {
    std::mutex mutex;
    std::vector<CURL *> idle;
};

CHandlePool &Pool()
{
    static CHandlePool *s_pPool = new CHandlePool();   // lives as long as the process
    return *s_pPool;
}

CURL *TakeHandle()
{
    CURL *pCurl = nullptr;
    {
        CHandlePool &pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.idle.empty()) {
            pCurl = pool.idle.back();
            pool.idle.pop_back();
        }
    }
    if (pCurl == nullptr)
        return curl_easy_init();
    curl_easy_reset(pCurl);
    return pCurl;
}

void GiveHandle(CURL *pCurl)
{
    if (pCurl == nullptr)
        return;
    {
        CHandlePool &pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.idle.size() < MAX_IDLE_HANDLES) {
            pool.idle.push_back(pCurl);
            return;
        }
    }
    curl_easy_cleanup(pCurl);
}

// One request's easy handle with what it owns: the header lines, the kept
// "WWW-Authenticate:" line and the upload form. The set-up every request shares is here.
class CTransfer {
public:
    explicit CTransfer(const char *pszName) : m_pCurl(TakeHandle())
    {
        if (m_pCurl == nullptr) {
            WRITE_LOG(4, "%s, curl_easy_init fail, pCurlHandle : %p", pszName, static_cast<void *>(m_pCurl));
            return;
        }
        curl_easy_setopt(m_pCurl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(m_pCurl, CURLOPT_FORBID_REUSE, 1L);
        // Straight to the device, whatever the host's environment names: an empty proxy
        // keeps libcurl from taking http_proxy, ALL_PROXY and the like, and "*" from
        // reading no_proxy. A reset handle has forgotten both, so every transfer sets them.
        curl_easy_setopt(m_pCurl, CURLOPT_PROXY, "");
        curl_easy_setopt(m_pCurl, CURLOPT_NOPROXY, "*");
    }
    ~CTransfer()
    {
        if (m_pCurl != nullptr) {
            // The handle forgets the lists and the form before they go.
            curl_easy_setopt(m_pCurl, CURLOPT_HTTPHEADER, nullptr);
            curl_easy_setopt(m_pCurl, CURLOPT_MIMEPOST, nullptr);
            GiveHandle(m_pCurl);
        }
        curl_slist_free_all(m_pList);
        curl_mime_free(m_pForm);
    }
    CTransfer(const CTransfer &) = delete;
    CTransfer &operator=(const CTransfer &) = delete;

    bool Ok() const { return m_pCurl != nullptr; }
    CURL *Handle() const { return m_pCurl; }
    const char *Challenge() const { return m_szHeader; }

    // The URL, the header lines (now owned here), where the response body goes, and the
    // time-outs; a connect time-out of 0 leaves libcurl's own.
    void SetUp(const std::string &strUrl, curl_slist *pList, curl_write_callback fnWrite, void *pvWrite,
               long lConnectMs, long lTotalMs)
    {
        m_pList = pList;
        curl_easy_setopt(m_pCurl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_pCurl, CURLOPT_URL, strUrl.c_str());
        curl_easy_setopt(m_pCurl, CURLOPT_HTTPHEADER, m_pList);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERFUNCTION, headerCallback);
        curl_easy_setopt(m_pCurl, CURLOPT_HEADERDATA, static_cast<void *>(m_szHeader));
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEFUNCTION, fnWrite);
        curl_easy_setopt(m_pCurl, CURLOPT_WRITEDATA, pvWrite);
        curl_easy_setopt(m_pCurl, CURLOPT_CONNECTTIMEOUT_MS, lConnectMs);
        curl_easy_setopt(m_pCurl, CURLOPT_TIMEOUT_MS, lTotalMs);
        RegisterHttpSockets(m_pCurl);   // so that Cleanup can end the transfer at once
    }
    // A multipart form of one part named pszName holding the file; libcurl names the
    // part's file after the path's last component.
    void SetFileForm(const char *pszName, const char *pszFile)
    {
        m_pForm = curl_mime_init(m_pCurl);
        curl_mimepart *pPart = curl_mime_addpart(m_pForm);
        curl_mime_name(pPart, pszName);
        curl_mime_filedata(pPart, pszFile);
        curl_easy_setopt(m_pCurl, CURLOPT_MIMEPOST, m_pForm);
    }
    CURLcode Perform() { return PerformHttpTransfer(m_pCurl); }
    // The HTTP status of the response, -1 when none arrived.
    long Status() const
    {
        long lCode = 0;
        if (curl_easy_getinfo(m_pCurl, CURLINFO_RESPONSE_CODE, &lCode) != CURLE_OK || lCode == 0)
            return -1;
        return lCode;
    }

private:
    CURL *m_pCurl;
    curl_slist *m_pList = nullptr;
    curl_mime *m_pForm = nullptr;
    char m_szHeader[HTTP_HEADER_BUF_SIZE] = {};
};

// A reply beyond the bound: none of it is handed on, and the caller's text is replaced
// rather than assigned, so that no capacity of an earlier use is kept either.
int32_t RefuseLargeReply(const char *pszName, const std::string &strUrl, const CTransfer &xfer, std::string &strOut)
{
    WRITE_LOG(4, "%s, Reply larger than %u bytes, transfer stopped, url : %s", pszName,
              static_cast<unsigned>(HTTP_REPLY_MAX_BYTES), strUrl.c_str());
    std::string(xfer.Challenge()).swap(strOut);
    return HTTP_REPLY_TOO_LARGE;
}

int32_t PerformText(const TextRequest &req, const std::string &strUrl, const std::string &strHeader,
                    const std::string &strBody, std::string &strOut)
{
    CTransfer xfer(req.pszName);
    if (!xfer.Ok())
        return -1;
    HttpReplyText reply;
    const long lTimeoutMs = g_nTimeoutMs.load();
    xfer.SetUp(strUrl, BuildHeaders(true, strHeader, req.bNoExpect), writeStringCallback, &reply, lTimeoutMs,
               lTimeoutMs);
    SetMethod(xfer.Handle(), req, strBody);
    if (req.bHeadersInOut)
        curl_easy_setopt(xfer.Handle(), CURLOPT_HEADER, 1L);

    const CURLcode code = xfer.Perform();
    if (reply.bTooLarge)
        return RefuseLargeReply(req.pszName, strUrl, xfer, strOut);
    // Filled on failure too: the caller may log or parse whatever arrived.
    strOut.assign(xfer.Challenge()).append(reply.strText);
    if (code == CURLE_OK)
        return 0;
    WRITE_LOG(4, "%s, Http curl perform fail. retcode : %d", req.pszName, static_cast<int>(code));
    return FailureStatus(req.enFailure, code);
}

} // namespace

size_t headerCallback(char *pszData, size_t nSize, size_t nCount, void *pvHeader)
{
    const size_t nLen = nSize * nCount;
    char *pszHeader = static_cast<char *>(pvHeader);
    if (pszHeader != nullptr && pszData != nullptr &&
        std::string_view(pszData, nLen).find(AUTH_MARK) != std::string_view::npos) {
        const size_t nCopy = std::min(nLen, HTTP_HEADER_BUF_SIZE - 1);
        memcpy(pszHeader, pszData, nCopy);
        pszHeader[nCopy] = '\0';
    }
    return nLen;
}

size_t writeStringCallback(char *pszData, size_t nSize, size_t nCount, void *pvText)
{
    HttpReplyText *pReply = static_cast<HttpReplyText *>(pvText);
    if (pReply == nullptr || pszData == nullptr)
        return 0;
    const size_t nLen = nSize * nCount;
    std::string &strText = pReply->strText;
    if (nLen > HTTP_REPLY_MAX_BYTES - strText.size()) {
        pReply->bTooLarge = true;
        return 0;   // a short count makes libcurl stop the transfer
    }
    try {
        // Doubling, but never past the bound: a reply near it holds no more than that. A
        // fresh text is grown, since reserve itself would double past the bound.
        if (strText.size() + nLen > strText.capacity()) {
            std::string strGrown;
            strGrown.reserve(std::min(std::max(strText.capacity() * 2, strText.size() + nLen), HTTP_REPLY_MAX_BYTES));
            strText.swap(strGrown.append(strText));
        }
        strText.append(pszData, nLen);
    } catch (const std::bad_alloc &) {
        return 0;   // no exception may cross libcurl's C frames; 0 ends the transfer
    }
    return nLen;
}

size_t writeFileCallback(char *pszData, size_t nSize, size_t nCount, void *pvFile)
{
    FILE *pFile = static_cast<FILE *>(pvFile);
    if (pFile == nullptr)
        return 0;
    return fwrite(pszData, 1, nSize * nCount, pFile);
}

// A test hook (src/test_hooks.h, which this layer does not include).
void SetHttpTimeoutForTest(int32_t nMilliseconds)
{
    g_nTimeoutMs.store(nMilliseconds);
}

int32_t httpGetByHeader(const std::string &strUrl, const std::string &strHeader, std::string &strOut)
{
    return PerformText(REQ_GET, strUrl, strHeader, std::string(), strOut);
}

int32_t httpPostAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                    std::string &strOut)
{
    return PerformText(REQ_POST, strUrl, strHeader, strBody, strOut);
}

int32_t httpPutByHeader(const std::string &strUrl, const std::string &strHeader, std::string &strOut)
{
    return PerformText(REQ_PUT, strUrl, strHeader, std::string(), strOut);
}

int32_t httpPutAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                   std::string &strOut)
{
    return PerformText(REQ_PUT_BODY, strUrl, strHeader, strBody, strOut);
}

int32_t httpDeleteAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                      std::string &strOut)
{
    return PerformText(REQ_DELETE, strUrl, strHeader, strBody, strOut);
}

int32_t httpPostFileByForm(const std::string &strUrl, const std::string &strHeader, const char *pszFile,
                           std::string &strOut, HttpUploadOutcome *pOutcome)
{
    HttpUploadOutcome stUnused;
    HttpUploadOutcome &outcome = pOutcome != nullptr ? *pOutcome : stUnused;
    outcome = HttpUploadOutcome();
    if (pszFile == nullptr) {
        WRITE_LOG(4, "Http post file by form. Invalid param, pszFile : %p", static_cast<const void *>(pszFile));
        return -1;
    }
    CTransfer xfer("httpPostFileByForm");
    if (!xfer.Ok())
        return -1;
    HttpReplyText reply;
    xfer.SetUp(strUrl, BuildHeaders(false, strHeader, false), writeStringCallback, &reply, 0,
               FORM_TOTAL_TIMEOUT_MS);
    // A file libcurl cannot read shows up as the transfer's read error, which counts as
    // done below; the outcome tells the caller.
    xfer.SetFileForm("file", pszFile);
    curl_easy_setopt(xfer.Handle(), CURLOPT_HEADER, 1L);

    const CURLcode code = xfer.Perform();
    // A "100 Continue" alone is no answer.
    const long lStatus = xfer.Status();
    outcome.lStatus = lStatus >= 200 ? lStatus : -1;
    outcome.bComplete = code == CURLE_OK;
    // Checked first: the write error it causes must not pass for a finished upload.
    if (reply.bTooLarge)
        return RefuseLargeReply("httpPostFileByForm", strUrl, xfer, strOut);
    strOut.assign(xfer.Challenge()).append(reply.strText);
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR && code != CURLE_READ_ERROR) {
        WRITE_LOG(4, "httpPostFileByForm, Http curl perform fail. retcode : %d. post file by commond fail, retcode : %d",
                  static_cast<int>(code), static_cast<int>(lStatus));
        return -1;
    }
    return 0;
}

int32_t httpGetFileByHeader(const std::string &strUrl, const std::string &strHeader, const char *pszFile,
                            std::string &strOut)
{
    if (pszFile == nullptr) {
        WRITE_LOG(4, "httpGetFileByHeader. Invalid param, pszFile : %p", static_cast<const void *>(pszFile));
        return -1;
    }
    FILE *pFile = fopen(pszFile, "wb");
    if (pFile == nullptr) {
        WRITE_LOG(4, "httpGetFileByHeader, Http get file. Create file on disk fail, pszFile : %s", pszFile);
        return -1;
    }
    CTransfer xfer("httpGetFileByHeader");
    if (!xfer.Ok()) {
        fclose(pFile);
        remove(pszFile);   // no file is left that did not come with a 200
        return -1;
    }
    xfer.SetUp(strUrl, BuildHeaders(true, strHeader, false), writeFileCallback, pFile, 0, g_nTimeoutMs.load());
    curl_easy_setopt(xfer.Handle(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(xfer.Handle(), CURLOPT_FOLLOWLOCATION, 1L);

    const CURLcode code = xfer.Perform();
    strOut.assign(xfer.Challenge());
    // The last buffered bytes reach the disk only here; a full disk must not pass for a
    // complete file.
    const bool bClosed = fclose(pFile) == 0;
    const long lStatus = xfer.Status();
    // An error page or a challenge is not the file the caller asked for.
    if (lStatus != 200)
        remove(pszFile);
    if (code != CURLE_OK) {
        WRITE_LOG(4, "httpGetFileByHeader, Http curl perform fail. retcode : %d. Download fail, retcode : %d",
                  static_cast<int>(code), static_cast<int>(lStatus));
        return -1;
    }
    if (!bClosed) {
        WRITE_LOG(4, "httpGetFileByHeader, Write file on disk fail, pszFile : %s", pszFile);
        return -1;
    }
    return 0;
}

} // namespace ns_Marobi
