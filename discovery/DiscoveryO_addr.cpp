// Device address change: the request broadcast from each local interface in turn, the
// wait for the device's answer, the password scrambler and the result table.
#include "discovery/DiscoveryO.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "DiscoverySoapH.h"
#include "common/bp/bp_log.h"
#include "discovery/DiscoveryContext.h"
#include "platform/net.h"

namespace {

constexpr const char *ACTION_SET_DEVICE_ADDR = "http://schemas.xmlsoap.org/ws/2005/04/discovery/SetDeviceAddrReq";
constexpr int32_t DEVICE_RESULT_OK = 256;
constexpr int32_t DEVICE_RESULT_FAILED = 257;
constexpr int32_t DEVICE_RESULT_AUTH = 261;
constexpr int32_t DEVICE_RESULT_REFUSED = 262;
constexpr int32_t REPLY_WAITING = QUELMAR_ERR_TIMEOUT;
constexpr int32_t WAIT_POLLS = 900;
constexpr uint32_t WAIT_POLL_MS = 10;
constexpr size_t AUTH_CODE_SIZE = 128;
constexpr uint32_t MSG_SEQ_FIRST = 10000;

constexpr const char *EMPTY_PASSWORD_CODE = "emptysecrets";
constexpr uint32_t NIBBLE_MAX = 0x0F;

// Process-wide and kept across cleanup: the sequence number under the address-change lock,
// the reply state and flag under the request lock of the object.
uint32_t g_dwMsgSeq = MSG_SEQ_FIRST;
int32_t g_nReplyState = QUELMAR_ERR_INVALID_PARAM;
bool g_bReplied = false;

struct TextField {
    const char *pszName;
    size_t nOffset;
};

constexpr TextField g_aTextFields[] = {
    {"user name", offsetof(AddrChangeRecord, szUserName)},   {"password", offsetof(AddrChangeRecord, szPassword)},
    {"IP address", offsetof(AddrChangeRecord, szIPAddress)}, {"gateway", offsetof(AddrChangeRecord, szGateway)},
    {"netmask", offsetof(AddrChangeRecord, szNetmask)},      {"serial number", offsetof(AddrChangeRecord, szSerialNo)},
    {"device ID", offsetof(AddrChangeRecord, szDeviceID)},
};

// A field without its terminator would be read into the next one (a full password would
// carry the user name with it); such a record is refused.
bool FieldsTerminated(const AddrChangeRecord &stRecord)
{
    for (const TextField &stField : g_aTextFields) {
        const char *pszText = reinterpret_cast<const char *>(&stRecord) + stField.nOffset;
        if (memchr(pszText, '\0', sizeof(stRecord.szUserName)) == nullptr) {
            WRITE_LOG(4, "ModifyDeviceAddr: the %s does not end within its field", stField.pszName);
            return false;
        }
    }
    return true;
}

char *Dup(struct soap *pSoap, const char *pszText)
{
    return soap_strdup(pSoap, pszText);
}

} // namespace

int32_t convertDiscoveryErrCode(int32_t nResult)
{
    switch (nResult) {
    case DEVICE_RESULT_OK:
        return 0;
    case DEVICE_RESULT_AUTH:
        return QUELMAR_ERR_AUTH;
    case DEVICE_RESULT_REFUSED:
        return QUELMAR_ERR_DISCOVERY_REFUSED;
    case DEVICE_RESULT_FAILED:
    default:
        return QUELMAR_ERR_GENERAL;
    }
}

// A test hook (src/test_hooks.h, which this layer does not include).
uint32_t Discovery_MsgSeqForTest()
{
    return g_dwMsgSeq;
}

// The scrambler shared with the devices: the key alternates with its complement after each
// byte, and each half byte becomes the character nibble * multiplier + addend.
int32_t CDiscovery::ScramblePassword(const char *pszPassword, uint32_t dwLen, uint32_t dwOutSize, char *pszOut,
                                     const ScrambleKey &stKey)
{
    if (pszPassword == nullptr || pszOut == nullptr)
        return -1;
    if (static_cast<uint64_t>(dwOutSize) < static_cast<uint64_t>(dwLen) * 2 + 1)
        return -1;
    if (dwLen == 0) {
        if (dwOutSize > strlen(EMPTY_PASSWORD_CODE))
            snprintf(pszOut, dwOutSize, "%s", EMPTY_PASSWORD_CODE);
        return -1;
    }
    uint8_t ucKey = stKey.ucStart;
    for (uint32_t i = 0; i < dwLen; ++i) {
        const uint8_t ucByte = static_cast<uint8_t>(static_cast<uint8_t>(pszPassword[i]) ^ ucKey);
        pszOut[2 * i] = static_cast<char>((ucByte >> 4) * stKey.ucMultiplier + stKey.ucAddend);
        pszOut[2 * i + 1] = static_cast<char>((ucByte & NIBBLE_MAX) * stKey.ucMultiplier + stKey.ucAddend);
        ucKey = static_cast<uint8_t>(~ucKey);
    }
    pszOut[2 * dwLen] = '\0';
    return 0;
}

// The mapping is linear, so its two ends bound every character it gives.
int32_t CDiscovery::SetScrambleKey(const ScrambleKey &stKey)
{
    const uint32_t dwLowest = stKey.ucAddend;
    const uint32_t dwHighest = NIBBLE_MAX * stKey.ucMultiplier + stKey.ucAddend;
    if (stKey.ucMultiplier == 0 || dwLowest <= ' ' || dwHighest >= 0x7F) {
        WRITE_LOG(4, "scrambler key refused: characters %u to %u are not all printable", dwLowest, dwHighest);
        return -1;
    }
    ns_Marobi::CCriticalSectionGuard guard(m_csAddrChange);
    m_stScrambleKey = stKey;
    return 0;
}

int32_t CDiscovery::ModifyDeviceAddr(const AddrChangeRecord &stRecord)
{
    ns_Marobi::CCriticalSectionGuard guard(m_csAddrChange);
    if (!FieldsTerminated(stRecord))
        return QUELMAR_ERR_INVALID_PARAM;
    CDiscoveryContext ctx(m_nSocket);
    if (!CanSend(ctx))
        return QUELMAR_ERR_GENERAL;
    const std::string strID = BeginRequest(DISCOVERY_KIND_ADDR_CHANGE);
    char aszLocal[DISCOVERY_IP_COUNT][DISCOVERY_IP_LEN] = {};
    if (GetLocalIPList(aszLocal) != 0)
        WRITE_LOG(4, "Get Local IP ERROR\n");
    struct soap *pSoap = ctx.get();
    struct tns__OpUserInfoType *pstUser = soap_new_tns__OpUserInfoType(pSoap);
    struct tns__DeviceInfoType *pstDevice = soap_new_tns__DeviceInfoType(pSoap);
    struct tns__DeviceAddrInfoType *pstAddr = soap_new_tns__DeviceAddrInfoType(pSoap);
    if (pstUser == nullptr || pstDevice == nullptr || pstAddr == nullptr) {
        WRITE_LOG(4, "soap_malloc fail.");
        return QUELMAR_ERR_GENERAL;
    }
    char szAuthCode[AUTH_CODE_SIZE] = {};
    (void)ScramblePassword(stRecord.szPassword, static_cast<uint32_t>(strlen(stRecord.szPassword)), sizeof(szAuthCode),
                           szAuthCode, m_stScrambleKey);
    pstUser->tns__UserName = Dup(pSoap, stRecord.szUserName);
    pstUser->tns__AuthCode = Dup(pSoap, szAuthCode);
    pstUser->tns__UserId = Dup(pSoap, "");
    pstUser->tns__MsgSeq = g_dwMsgSeq++;
    pstDevice->tns__DeviceSerialNo = Dup(pSoap, stRecord.szSerialNo);
    pstDevice->tns__DeviceId = Dup(pSoap, stRecord.szDeviceID);
    pstAddr->tns__DeviceIpaddr = Dup(pSoap, stRecord.szIPAddress);
    pstAddr->tns__DeviceIpMask = Dup(pSoap, stRecord.szNetmask);
    pstAddr->tns__DefaultGW = Dup(pSoap, stRecord.szGateway);
    struct tns__SetDeviceAddrReqType stReq;
    stReq.tns__OpUserInfo = pstUser;
    stReq.tns__DeviceInfo = pstDevice;
    stReq.tns__DeviceAddrInfo = pstAddr;
    return SendAndWait(ctx, strID, &stReq, aszLocal);
}

// Broadcasts from one interface after another until a device answers. No answer on any
// interface, or no interface at all, is a failure: nothing confirmed the change. Once the
// waits are ended, no interface sends any more: a change that nobody waits for could still
// move the device.
int32_t CDiscovery::SendAndWait(CDiscoveryContext &ctx, const std::string &strMessageID, void *pReq,
                                const char (*pszTable)[DISCOVERY_IP_LEN])
{
    char szEndpoint[64];
    snprintf(szEndpoint, sizeof(szEndpoint), "soap.udp://%s:%d", DiscoveryBroadcastAddr().c_str(),
             DISCOVERY_DEVICE_PORT);
    for (int32_t i = 0; i < DISCOVERY_IP_COUNT && pszTable[i][0] != '\0' && !m_bEndWaits.load(); ++i) {
        ctx.setSource(plat::InetAddr(pszTable[i]));
        {
            ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
            g_nReplyState = REPLY_WAITING;
            g_bReplied = false;
        }
        SetSoapHeader(ctx, strMessageID, ACTION_SET_DEVICE_ADDR);
        (void)SendSoapPacket(ctx, szEndpoint, DISCOVERY_PACKET_SET_DEVICE_ADDR, pReq);
        for (int32_t nPoll = 0; nPoll < WAIT_POLLS; ++nPoll) {
            {
                ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
                if (g_bReplied)
                    return g_nReplyState;
            }
            if (m_bEndWaits.load())
                break;
            SleepMs(WAIT_POLL_MS);
        }
    }
    if (m_bEndWaits.load()) {
        WRITE_LOG(4, "ModifyDeviceAddr: wait ended, the library is cleaning up");
        return QUELMAR_ERR_GENERAL;
    }
    WRITE_LOG(4, "ModifyDeviceAddr: no device answered %s", pszTable[0][0] != '\0' ? "on any interface" : "(no interface)");
    return QUELMAR_ERR_GENERAL;
}

int32_t CDiscovery::OnSetDeviceAddrRsp(struct soap *pSoap, struct tns__SetDeviceAddrRspType *pstRsp)
{
    if (pstRsp == nullptr)
        return DISCOVERY_NO_CONTENT;
    if (!AcceptAnswer(pSoap))
        return DISCOVERY_NOT_RELATED;
    ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
    if (g_nReplyState != REPLY_WAITING || g_bReplied) {
        WRITE_LOG(4, "SetDeviceAddrRsp dropped: no address change waits for it");
        return DISCOVERY_NOT_AWAITED;
    }
    if (pstRsp->tns__result == nullptr) {
        WRITE_LOG(4, "SetDeviceAddrRsp without result");
        g_nReplyState = QUELMAR_ERR_GENERAL;
    } else if (*pstRsp->tns__result == DEVICE_RESULT_OK) {
        g_nReplyState = 0;
    } else {
        // 0 is not a device result; taken as such it would read as success.
        g_nReplyState = *pstRsp->tns__result != 0 ? *pstRsp->tns__result : QUELMAR_ERR_GENERAL;
    }
    g_bReplied = true;
    return DISCOVERY_HANDLED;
}
