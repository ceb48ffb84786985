// The media area's requests: the live-stream URL and the talk URL of a channel.
#include "src/media_KEPO.h"

#include <cstdio>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

int32_t CKepoMedia::getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                                     std::string &strPassword)
{
    static constexpr KepoRequest LIVE_STREAM_URL = {KepoMethod::Get, nullptr,
        UrlText("Http Get living stream url fail,url : %s"), {},
        "Parse response fail, retcode : %d, url : %s, response : %s"};
    char szUri[256];
    snprintf(szUri, sizeof(szUri), "/KEPO/V1.0/Channels/%d/Media/Video/Streams/%d/LiveStreamURL?TransType=%d&TransProtocol=%d",
             stPreview.dwChannel, stPreview.dwStreamType, stPreview.dwTransType, stPreview.dwLinkMode == 1 ? 0 : 1);
    KepoReply reply;
    KepoCall call;
    int32_t nRet = restCall(LIVE_STREAM_URL, szUri, KepoTransfer::text(nullptr), reply, &call);
    if (nRet != CODE_OK)
        return nRet;
    if (GetJsonStdString(reply.pData, "URL", strUrl) != 0) {
        WRITE_LOG(4, "Parse url faild. retcode: %d", QUELMAR_ERR_MEDIA_NO_URL);
        return QUELMAR_ERR_MEDIA_NO_URL;
    }
    strUserName.clear();
    strPassword.clear();
    GetJsonStdString(reply.pData, "LoginName", strUserName);
    GetJsonStdString(reply.pData, "PIN", strPassword);
    return CODE_OK;
}

int32_t CKepoMedia::GetAudioComUrl(int32_t nChannel, std::string &strUrl)
{
    static constexpr KepoRequest AUDIO_COM_URL = {KepoMethod::Get, nullptr,
        UrlText("Http Get audio com url fail,url : %s"), {},
        "GetAudioComUrl, Parse response fail, retcode : %d, url : %s, response : %s"};
    char szUri[128];
    snprintf(szUri, sizeof(szUri), "/KEPO/V1.0/Channels/%d/Media/Talk", nChannel);
    KepoReply reply;
    KepoCall call;
    int32_t nRet = restCall(AUDIO_COM_URL, szUri, KepoTransfer::text(nullptr), reply, &call);
    if (nRet != CODE_OK)
        return nRet;
    if (GetJsonStdString(reply.pData, "URL", strUrl) != 0) {
        WRITE_LOG(4, "GetAudioComUrl, Parse url faild, url : %s, response : %s", call.strUrl.c_str(),
                  RedactCredentials(call.strReply).c_str());
        return QUELMAR_ERR_MEDIA_NO_URL;
    }
    return CODE_OK;
}

} // namespace ns_Marobi
