// The device's channel list: the refresh that authenticates with the REST call template's
// own helpers, and the plain GET that reads the list into the channel map.
#include "src/network_KEPO.h"

#include <cjson/cJSON.h>
#include <climits>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char CHANNEL_PATH[] = "/KEPO/V1.0/Manage/Channel";
constexpr size_t CHANNEL_ID_PREFIX = 14;

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

} // namespace

int32_t CKepoNetwork::getChannelNoFromID(const std::string &strID)
{
    // The first 14 characters name the device, not the channel.
    std::string strText(CHANNEL_ID_PREFIX, '0');
    if (strID.size() > CHANNEL_ID_PREFIX)
        strText += strID.substr(CHANNEL_ID_PREFIX);
    int64_t llValue = 0;
    for (char ch : strText) {
        const int nDigit = HexDigit(ch);
        if (nDigit < 0)
            break;
        llValue = llValue * 16 + nDigit;
        if (llValue > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(llValue);
}

int32_t CKepoNetwork::getChannel()
{
    // The template's opening and exchange, but the list request below needs the header it
    // sent last, and an empty first reply ends the refresh with the map untouched.
    static constexpr KepoRequest CHANNEL = {KepoMethod::Get, CHANNEL_PATH,
        CodeUrlText("Http get channel fail, retcode: %d, url: %s"), {}, nullptr};
    KepoCall call;
    openCall(CHANNEL, CHANNEL_PATH, getLoginInfo(), copyAuthCache(), call);
    int32_t nRet = exchange(call, KepoTransfer::text(nullptr));
    if (nRet != CODE_OK)
        return nRet;
    if (!call.bResent && call.strReply.empty()) {
        CHANNEL.fail.log(nRet, call.strUrl);
        return nRet;
    }
    // These replies only served to authenticate; the list comes with the next request.
    CWriteGuard guard(m_rwChannel);
    m_mapChannel.clear();
    nRet = getChannelList(call.stLogin, call.strHeader, m_mapChannel);
    if (nRet != CODE_OK) {
        WRITE_LOG(4, "Get channel list fail, retcode : %d, IP : %s", nRet, call.stLogin.strDevIp.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    return CODE_OK;
}

// One GET that answers no challenge: the refresh has authenticated already.
int32_t CKepoNetwork::getChannelList(const KepoLoginInfo &stLogin, const std::string &strHeader,
                                     KepoChannelMap &mapChannel)
{
    const std::string strUrl = formatUrl(stLogin, CHANNEL_PATH);
    const char *pszUrl = strUrl.c_str();
    std::string strReply;
    if (httpGetByHeader(strUrl, strHeader, strReply) != 0) {
        WRITE_LOG(4, "Http Get org Channel info list fail, url: %s", pszUrl);
        return QUELMAR_ERR_GENERAL;
    }
    KepoReply reply;
    int32_t nRet = ParseResponse(strReply.c_str(), reply);
    if (nRet != CODE_OK) {
        WRITE_LOG(4, "Analysis Responce fail. retcode : %d, url: %s, responce : %s", nRet, pszUrl, strReply.c_str());
        return nRet;
    }
    const cJSON *pChannels = cJSON_GetObjectItem(reply.pData, "Channel");
    if (pChannels == nullptr) {
        WRITE_LOG(4, "No channel info in data, url: %s, responce : %s", pszUrl, strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    const int nCount = cJSON_GetArraySize(pChannels);
    if (nCount == 0) {
        WRITE_LOG(4, "Channel list is empty, url: %s, responce : %s", pszUrl, strReply.c_str());
        return CODE_CHANNEL_LIST_EMPTY;
    }
    for (int i = 0; i < nCount; ++i) {
        const cJSON *pItem = cJSON_GetArrayItem(pChannels, i);
        if (pItem == nullptr) {
            WRITE_LOG(4, "Get Channel List. Enter count null, retcode: %d, url : %s, response : %s",
                      QUELMAR_ERR_GENERAL, pszUrl, strReply.c_str());
            break;
        }
        KepoChannelInfo stChannel;
        ReadBool(pItem, "Bound", stChannel.Bound);
        ReadBool(pItem, "Online", stChannel.Online);
        GetJsonStdString(pItem, "ID", stChannel.ID);
        GetJsonStdString(pItem, "Name", stChannel.Name);
        // The first element of a channel number stays.
        mapChannel.emplace(getChannelNoFromID(stChannel.ID), std::move(stChannel));
    }
    return CODE_OK;
}

KepoChannelMap CKepoNetwork::copyChannelMap()
{
    CReadGuard guard(m_rwChannel);
    return m_mapChannel;
}

} // namespace ns_Marobi
