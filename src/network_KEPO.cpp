// The device's channel list: the refresh that authenticates with the REST call template's
// own helpers, and the plain GET that reads the list into the channel map.
#include "src/network_KEPO.h"

#include <cjson/cJSON.h>
#include <climits>
#include <cstdio>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "common/bp/http.h"

namespace ns_Marobi {

namespace {

const char CHANNEL_PATH[] = "/KEPO/V1.0/Manage/Channel";
const char GET_TAG[] = "GET:";
constexpr int32_t ERR_CHANNEL_LIST_EMPTY = 11;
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
    // The template's exchange, but the list request below needs the header it sent last,
    // and an empty first reply ends the refresh with the map untouched.
    static const KepoRestTexts texts = {"Http get channel fail, retcode: %d, url: %s", nullptr, nullptr, true, true};
    const KepoLoginInfo stLogin = getLoginInfo();
    const std::string strUrl = formatUrl(stLogin, CHANNEL_PATH);
    std::string strNonce;
    std::string strQop;
    copyAuthCache(strNonce, strQop);
    std::string strHeader = buildDigestAuthHeader(GET_TAG, stLogin, strNonce, strQop, CHANNEL_PATH);
    std::string strReply;
    bool bExchangeFailed = false;
    bool bResent = false;
    int32_t nRet = exchange(KepoMethod::Get, stLogin, CHANNEL_PATH, strUrl, strHeader, nullptr, strNonce, strQop,
                            texts, this, strReply, bExchangeFailed, &bResent);
    if (nRet != 0)
        return nRet;
    if (!bResent && strReply.empty()) {
        WRITE_LOG(4, "Http get channel fail, retcode: %d, url: %s", nRet, strUrl.c_str());
        return nRet;
    }
    // These replies only served to authenticate; the list comes with the next request.
    CWriteGuard guard(m_rwChannel);
    m_mapChannel.clear();
    nRet = getChannelList(stLogin, strHeader, m_mapChannel);
    if (nRet != 0) {
        WRITE_LOG(4, "Get channel list fail, retcode : %d, IP : %s", nRet, stLogin.strDevIp.c_str());
        return -1;
    }
    return 0;
}

int32_t CKepoNetwork::getChannelList(const KepoLoginInfo &stLogin, const std::string &strHeader,
                                     KepoChannelMap &mapChannel)
{
    char szUrl[512];
    snprintf(szUrl, sizeof(szUrl), "HTTP://%s:%hu%s", stLogin.strDevIp.c_str(),
             static_cast<unsigned short>(stLogin.nHttpPort), CHANNEL_PATH);
    std::string strReply;
    if (httpGetByHeader(szUrl, strHeader, strReply) != 0) {
        WRITE_LOG(4, "Http Get org Channel info list fail, url: %s", szUrl);
        return -1;
    }
    KepoReply reply;
    int32_t nRet = ParseResponse(strReply.c_str(), reply);
    if (nRet != 0) {
        WRITE_LOG(4, "Analysis Responce fail. retcode : %d, url: %s, responce : %s", nRet, szUrl, strReply.c_str());
        return nRet;
    }
    const cJSON *pChannels = cJSON_GetObjectItem(reply.pData, "Channel");
    if (pChannels == nullptr) {
        WRITE_LOG(4, "No channel info in data, url: %s, responce : %s", szUrl, strReply.c_str());
        return -1;
    }
    const int nCount = cJSON_GetArraySize(pChannels);
    if (nCount == 0) {
        WRITE_LOG(4, "Channel list is empty, url: %s, responce : %s", szUrl, strReply.c_str());
        return ERR_CHANNEL_LIST_EMPTY;
    }
    for (int i = 0; i < nCount; ++i) {
        const cJSON *pItem = cJSON_GetArrayItem(pChannels, i);
        if (pItem == nullptr) {
            WRITE_LOG(4, "Get Channel List. Enter count null, retcode: %d, url : %s, response : %s", -1, szUrl,
                      strReply.c_str());
            break;
        }
        KepoChannelInfo stChannel;
        uint32_t dwFlag = 0;
        if (GetJsonBool(pItem, "Bound", dwFlag) == 0)
            stChannel.Bound = static_cast<int32_t>(dwFlag);
        if (GetJsonBool(pItem, "Online", dwFlag) == 0)
            stChannel.Online = static_cast<int32_t>(dwFlag);
        GetJsonStdString(pItem, "ID", stChannel.ID);
        GetJsonStdString(pItem, "Name", stChannel.Name);
        // The first element of a channel number stays.
        mapChannel.emplace(getChannelNoFromID(stChannel.ID), std::move(stChannel));
    }
    return 0;
}

KepoChannelMap CKepoNetwork::copyChannelMap()
{
    CReadGuard guard(m_rwChannel);
    return m_mapChannel;
}

} // namespace ns_Marobi
