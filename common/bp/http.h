// The seven blocking HTTP requests every device call goes through, over libcurl's easy
// interface: one fresh handle per call, the caller's one header line, the kept challenge.
#ifndef QUELMAR_COMMON_BP_HTTP_H
#define QUELMAR_COMMON_BP_HTTP_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace ns_Marobi {

// Every function sends strHeader as its one extra header line (an empty text sends
// none) and sets strOut, on failure too, to the last "WWW-Authenticate:" response line
// (with its line end, empty when there was none) followed by what the table of each
// function says. They never look at the HTTP status, except the two file transfers.
// curl_global_init must have run (QUELMAR_Init does it).

// GET; strOut: kept line + body. 0; 114 on time-out; -1 on any other libcurl failure.
int32_t httpGetByHeader(const std::string &strUrl, const std::string &strHeader, std::string &strOut);
// POST of strBody; strOut: kept line + status line, headers and body. 0 or -1.
int32_t httpPostAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                    std::string &strOut);
// What an upload's caller learns beside its status, which counts libcurl's 23 and 26 as
// done: the answer's HTTP status (-1 when none came) and whether the transfer ran to its end,
// the file sent whole and the answer taken.
struct HttpUploadOutcome {
    long lStatus = -1;
    bool bComplete = false;
};
// Multipart POST with one part "file" holding the file at pszFile; strOut as httpPostAll.
// 0, also when libcurl ends with 23 or 26; -1 for other libcurl failures or a null path.
// pOutcome, when given, is filled on every path.
int32_t httpPostFileByForm(const std::string &strUrl, const std::string &strHeader, const char *pszFile,
                           std::string &strOut, HttpUploadOutcome *pOutcome = nullptr);
// PUT without a body; strOut as httpPostAll. 0 or -1.
int32_t httpPutByHeader(const std::string &strUrl, const std::string &strHeader, std::string &strOut);
// PUT of strBody; strOut: kept line + body. 0, else libcurl's own result code.
int32_t httpPutAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                   std::string &strOut);
// DELETE with strBody; strOut: kept line + body. 0 or -1.
int32_t httpDeleteAll(const std::string &strUrl, const std::string &strHeader, const std::string &strBody,
                      std::string &strOut);
// GET following redirects into the file at pszFile; strOut: the kept line alone. 0 when
// libcurl succeeded whatever the status, but the file stays only for a 200; -1 for a null
// path, a file that cannot be created or a libcurl failure.
int32_t httpGetFileByHeader(const std::string &strUrl, const std::string &strHeader, const char *pszFile,
                            std::string &strOut);

// A text reply (what the response text would hold) is taken up to 16 MiB: a device must
// not be able to take the host's memory. Beyond it the transfer is stopped, the text is
// dropped (strOut keeps the challenge line alone), one line is logged and the text
// requests, the upload included, return HTTP_REPLY_TOO_LARGE. Its value is the public
// header's QUELMAR_ERR_BAD_REPLY (this folder does not include that header): a reply the
// library cannot take, as one that does not parse.
constexpr size_t HTTP_REPLY_MAX_BYTES = 16u * 1024u * 1024u;
constexpr int32_t HTTP_REPLY_TOO_LARGE = 202;

// The response text of one request and whether the device sent more than it may hold.
struct HttpReplyText {
    std::string strText;
    bool bTooLarge = false;
};

// libcurl callbacks. headerCallback: pvHeader is a buffer of HTTP_HEADER_BUF_SIZE
// characters that takes the last line containing "WWW-Authenticate:", cut to fit.
// writeStringCallback: pvText is an HttpReplyText; it refuses the piece that would take
// the text beyond HTTP_REPLY_MAX_BYTES. writeFileCallback: pvFile is a FILE *.
constexpr size_t HTTP_HEADER_BUF_SIZE = 1024;
size_t headerCallback(char *pszData, size_t nSize, size_t nCount, void *pvHeader);
size_t writeStringCallback(char *pszData, size_t nSize, size_t nCount, void *pvText);
size_t writeFileCallback(char *pszData, size_t nSize, size_t nCount, void *pvFile);

// The process-wide request time-out (connect and total; total of the download): 10 s,
// which only tests shorten (src/test_hooks.h).
constexpr int32_t HTTP_TIMEOUT_MS = 10000;

} // namespace ns_Marobi

#endif
