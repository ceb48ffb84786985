// The event subscription of the system area: subscribe with the listener's port, renew and
// cancel by the subscription's ID.
#include "src/system_KEPO.h"

#include <cjson/cJSON.h>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char SUBSCRIPTION_PATH[] = "/KEPO/V1.0/System/Event/Subscription";
constexpr int SUBSCRIPTION_DURATION = 3600;
constexpr int SUBSCRIPTION_TYPE = 65535;

std::string SubscriptionUri(uint32_t dwId)
{
    char szUri[512];
    snprintf(szUri, sizeof(szUri), "%s/%u", SUBSCRIPTION_PATH, dwId);
    return szUri;
}

} // namespace

int32_t CKepoSystem::Subscribe(uint32_t dwListenerPort)
{
    static constexpr KepoRequest SUBSCRIBE = {KepoMethod::Post, SUBSCRIPTION_PATH,
        UrlText("Subscribe, Http Post subscribe fail,url : %s"), {},
        "Subscribe, Parse response fail, retcode : %d, url : %s, response : %s"};
    const KepoLoginInfo stLogin = getLoginInfo();
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "AddressType", 0);
    cJSON_AddStringToObject(pRoot, "IPAddress", stLogin.strLocalIp.c_str());
    cJSON_AddNumberToObject(pRoot, "Port", dwListenerPort);
    cJSON_AddNumberToObject(pRoot, "Duration", SUBSCRIPTION_DURATION);
    cJSON_AddNumberToObject(pRoot, "Type", SUBSCRIPTION_TYPE);
    const std::string strBody = PrintFormatted(pRoot);
    KepoReply reply;
    int32_t nRet = restCall(SUBSCRIBE, SUBSCRIBE.pszPath, KepoTransfer::text(&strBody), reply);
    if (nRet != 0)
        return nRet;
    int32_t nId = 0;
    if (GetJsonInt32(reply.pData, "ID", nId) == 0)
        m_dwSubscriptionId.store(static_cast<uint32_t>(nId));
    return CODE_OK;
}

int32_t CKepoSystem::reNew()
{
    static constexpr KepoRequest RENEW = {KepoMethod::Put, nullptr, UrlText("Http Put set reNew fail,url : %s"), {},
                                          "reNew, Parse response fail, retcode : %d, url : %s, response : %s"};
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Duration", SUBSCRIPTION_DURATION);
    return sendBody(RENEW, SubscriptionUri(m_dwSubscriptionId.load()), pRoot, true);
}

int32_t CKepoSystem::UnSubscribe()
{
    static constexpr KepoRequest UNSUBSCRIBE = {KepoMethod::Delete, nullptr,
        UrlText("UnSubscribe, Http delete unsubscribe fail,url : %s."), {},
        "UnSubscribe, Parse response fail, retcode : %d, url : %s, response : %s"};
    static const std::string s_strBlank = " ";
    KepoReply reply;
    return restCall(UNSUBSCRIBE, SubscriptionUri(m_dwSubscriptionId.load()), KepoTransfer::text(&s_strBlank), reply);
}

} // namespace ns_Marobi
