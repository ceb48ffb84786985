// The parking area's list files: the download of the allow or block list into a CSV file
// and the upload of such a file, both as transfers on the REST call template's road.
#include "src/park_KEPO.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"
#include "platform/os.h"
#include "src/list_file_name.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

// The file transfers read no envelope, so only their exchange texts are set; the path
// comes from the list file's entry.
constexpr KepoRequest DOWNLOAD = {KepoMethod::Get, nullptr, CodeUrlText("Http get list file fail, retcode: %d, url : %s"),
                                  {}, nullptr};
constexpr KepoRequest UPLOAD = {KepoMethod::Post, nullptr, CodeUrlText("Http post list file fail, retcode: %d, url : %s"),
                                {}, nullptr};

constexpr LogFormat<'s'> UNKNOWN_NAME = "FileName error, pcName is %s";

// A name beside the target, so the download lands in the target's folder and replaces the
// target in one step. The thread number keeps concurrent downloads apart.
std::string TempBeside(const char *pcFile)
{
    static std::atomic<uint32_t> s_dwCount{0};
    char szSuffix[64];
    snprintf(szSuffix, sizeof(szSuffix), ".%u.%u.part", plat::ThreadId(), s_dwCount.fetch_add(1) + 1);
    return std::string(pcFile) + szSuffix;
}

} // namespace

// Deviates from the template: the answer is a file, not an envelope, and only its status
// (seen as the file's presence) decides.
int32_t CKepoPark::exportBlockAllowListFile(const void *pcUserID, const char *pcFile)
{
    (void)pcUserID;   // the path alone chooses the list
    if (pcFile == nullptr) {
        WRITE_LOG(4, "input param invalid,  pcFile[%p]", static_cast<const void *>(pcFile));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    const ListFilePaths *pPaths = nullptr;
    int32_t nRet = CheckListFile(pcFile, UNKNOWN_NAME, &pPaths);
    if (nRet != CODE_OK)
        return nRet;
    KepoCall call;
    openCall(DOWNLOAD, pPaths->pszDownload, getLoginInfo(), copyAuthCache(), call);
    CreateDirectoryRecursive(pcFile);   // a failure shows in its own log line and in the download's
    // The answer goes into a file beside the target, which replaces the target only when
    // it came with status 200: a refused or broken download leaves the host's file alone.
    // httpGetFileByHeader removes its file for any other status, so the file's presence
    // after a completed transfer tells the status.
    const std::string strTemp = TempBeside(pcFile);
    nRet = exchange(call, KepoTransfer::download(strTemp.c_str()));
    if (nRet != CODE_OK) {
        remove(strTemp.c_str());   // a transfer broken after a 200 leaves part of the body
        return nRet;
    }
    if (!plat::PathExists(strTemp.c_str())) {
        WRITE_LOG(4, "Http get list file fail, the device did not answer with 200, url : %s", call.strUrl.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    if (plat::RenameReplacing(strTemp.c_str(), pcFile) != 0) {
        WRITE_LOG(4, "Replace list file fail, pcFile : %s", pcFile);
        remove(strTemp.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    return CODE_OK;
}

// Deviates from the template: the answer need not carry an envelope. After the exchange
// (and its one resend) the device's refusal counts: a non-zero envelope code is its own,
// then a file that did not go out whole, or a status other than 2xx, fails; a 2xx answer
// without an envelope is success, as devices may answer so.
int32_t CKepoPark::importBlockAllowListFile(const void *pcUserID, const char *pcFilePath)
{
    if (pcFilePath == nullptr) {
        WRITE_LOG(4, "input param invalid: pcUserID[%p], pcFilePath[%p].", pcUserID,
                  static_cast<const void *>(pcFilePath));
        return QUELMAR_ERR_INVALID_PARAM;
    }
    const ListFilePaths *pPaths = nullptr;
    int32_t nRet = CheckListFile(pcFilePath, UNKNOWN_NAME, &pPaths);
    if (nRet != CODE_OK)
        return nRet;
    KepoCall call;
    openCall(UPLOAD, pPaths->pszUpload, getLoginInfo(), copyAuthCache(), call);
    HttpUploadOutcome outcome;
    nRet = exchange(call, KepoTransfer::upload(pcFilePath, &outcome));
    if (nRet != CODE_OK)
        return nRet;
    int32_t nCode = CODE_OK;
    if (ReadEnvelopeCode(call.strReply.c_str(), nCode) && nCode != CODE_OK) {
        WRITE_LOG(4, "Post list file refused by the device, retcode : %d, url : %s", nCode, call.strUrl.c_str());
        return nCode;
    }
    if (!outcome.bComplete) {
        WRITE_LOG(4, "Post list file fail, the file was not sent whole, url : %s", call.strUrl.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    if (outcome.lStatus < 200 || outcome.lStatus > 299) {
        WRITE_LOG(4, "Post list file fail, http status : %ld, url : %s", outcome.lStatus, call.strUrl.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    return CODE_OK;
}

} // namespace ns_Marobi
