// Device discovery: CDiscovery, whose thread owns the discovery port and receives every
// answer, the searches and the address change it sends, and the glue the exports call.
#ifndef QUELMAR_DISCOVERY_DISCOVERYO_H
#define QUELMAR_DISCOVERY_DISCOVERYO_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "base/jthread.h"
#include "base/lock.h"

struct soap;
class CDiscoveryContext;
struct tns__ProbeMatchesType;
struct tns__SetDeviceAddrRspType;

// The engine's copy of the host's address-change record: seven texts of 64 characters,
// gateway before netmask as in the host's record.
struct AddrChangeRecord {
    char szUserName[64];
    char szPassword[64];
    char szIPAddress[64];
    char szGateway[64];
    char szNetmask[64];
    char szSerialNo[64];
    char szDeviceID[64];
};

// The password scrambler's key: the key byte's start value, and the multiplier and addend
// that map each half byte to a printable character. The library and the devices share it.
struct ScrambleKey {
    uint8_t ucStart;
    uint8_t ucMultiplier;
    uint8_t ucAddend;
};

// The built-in key, the default of CDiscovery's setting.
constexpr ScrambleKey DISCOVERY_SCRAMBLE_KEY = {0x5A, 3, '0'};

constexpr int32_t DISCOVERY_IP_COUNT = 16;   // entries of the local interface list
constexpr int32_t DISCOVERY_IP_LEN = 16;     // bytes of one entry, terminator included
constexpr uint16_t DISCOVERY_DEVICE_PORT = 3702;
constexpr uint16_t DISCOVERY_BASE_PORT = 3705;
constexpr int32_t DISCOVERY_PORT_TRIES = 100;

// Request kinds, carried in the MessageID; the search kinds are also its flags.
constexpr int32_t DISCOVERY_FLAG_UNICAST = 1;
constexpr int32_t DISCOVERY_FLAG_BROADCAST = 2;
constexpr int32_t DISCOVERY_FLAG_MULTICAST = 4;
constexpr int32_t DISCOVERY_KIND_ADDR_CHANGE = 2;

// Message types of SendSoapPacket.
enum DiscoveryPacketType : int32_t {
    DISCOVERY_PACKET_PROBE = 0,
    DISCOVERY_PACKET_SET_DEVICE_ADDR = 1,
    DISCOVERY_PACKET_SET_DEFAULT_PASSWD = 2,
    DISCOVERY_PACKET_SET_DEFAULT_CFG = 3,
    DISCOVERY_PACKET_VELMORA_PROBE = 4,
};

// What a handler of the generated dispatch answers: it takes any result but
// DISCOVERY_HANDLED for a failure and drops the message, which is never answered anyway.
// The first four are gSOAP's codes of those meanings (SOAP_OK, SOAP_TAG_MISMATCH,
// SOAP_NO_METHOD, SOAP_STOP).
enum DiscoveryHandlerResult : int32_t {
    DISCOVERY_HANDLED = 0,
    DISCOVERY_NOT_RELATED = 3,      // an answer to another request, or one already taken
    DISCOVERY_UNSUPPORTED = 13,     // a message of a kind the library reads and drops
    DISCOVERY_NO_OBJECT = 1000,     // no discovery object behind the context
    DISCOVERY_NO_CONTENT = -1,      // an address-change answer without its content
    DISCOVERY_NOT_AWAITED = QUELMAR_ERR_INVALID_PARAM,   // an address-change answer nobody waits for
};

class CDiscovery : public JThread {
public:
    CDiscovery();
    ~CDiscovery() override;

    int32_t SetDiscoveryCallBack(DiscoveryCallBack_PF pfCallBack, void *lpUserData);
    // Address 0: multicast and broadcast probes from every local interface; any other
    // address (host byte order): one unicast probe. 0 once sent, QUELMAR_ERR_GENERAL when
    // nothing can be sent.
    int32_t DiscoveryByAddress(uint32_t dwAddr);
    // Unicast probes to every address from dwFirst to dwLast (host byte order, both ends).
    int32_t DiscoveryByRange(uint32_t dwFirst, uint32_t dwLast);
    // 0 when the device confirmed the change, its failure result, 102 for a text that does
    // not end within its field, QUELMAR_ERR_GENERAL when no device answered or nothing could
    // be sent.
    int32_t ModifyDeviceAddr(const AddrChangeRecord &stRecord);
    uint16_t DiscoveryPort() const { return m_wDiscoveryPort; }
    // Ends the wait of the address change in flight and refuses the waits of every later
    // one, each failing with QUELMAR_ERR_GENERAL: nothing confirms them once the library is
    // being cleaned up.
    void EndWaits() { m_bEndWaits.store(true); }

    // The answer handlers, run by the discovery thread's dispatch; a DiscoveryHandlerResult.
    int32_t OnProbeMatches(struct soap *pSoap, struct tns__ProbeMatchesType *pstProbeMatches);
    int32_t OnSetDeviceAddrRsp(struct soap *pSoap, struct tns__SetDeviceAddrRspType *pstRsp);
    // The object behind a listening context, noting that a handler saw the message.
    static CDiscovery *EnterHandler(struct soap *pSoap);

    // Fills the caller's zeroed table; 0, or -1 when the address table cannot be read.
    static int32_t GetLocalIPList(char (*pszTable)[DISCOVERY_IP_LEN]);
    static int32_t ScramblePassword(const char *pszPassword, uint32_t dwLen, uint32_t dwOutSize, char *pszOut,
                                    const ScrambleKey &stKey = DISCOVERY_SCRAMBLE_KEY);
    // The key the address change scrambles with (the built-in one until set); -1, and the
    // key unchanged, for a mapping that would not give printable characters.
    int32_t SetScrambleKey(const ScrambleKey &stKey);
    static void ParseScopes(const char *pszScopes, std::map<std::string, std::string> &mapScopes);

protected:
    int32_t Thread() override;

private:
    void SelectDiscoveryPort();
    void ServeDatagram(struct soap *pSoap, int nSize);
    static size_t FeedDatagram(struct soap *pSoap, char *pBuf, size_t nLen);
    // A new MessageID for the request, stored; the answers taken so far are forgotten.
    std::string BeginRequest(int32_t nKind);
    bool AcceptAnswer(struct soap *pSoap);
    bool CanSend(const CDiscoveryContext &ctx) const;
    int32_t SendSoapPacket(CDiscoveryContext &ctx, const char *pszEndpoint, int32_t nType, void *pBody);
    void SetSoapHeader(CDiscoveryContext &ctx, const std::string &strMessageID, const char *pszAction);
    void SendProbeFromInterfaces(CDiscoveryContext &ctx, int32_t nType, const std::string &strMessageID,
                                 const std::string &strGroup);
    void SendUnicastProbes(CDiscoveryContext &ctx, const std::string &strMessageID, uint32_t dwFirst, uint32_t dwLast);
    void ParseProbeMatches(struct tns__ProbeMatchesType *pstProbeMatches);
    int32_t SendAndWait(CDiscoveryContext &ctx, const std::string &strMessageID, void *pReq,
                        const char (*pszTable)[DISCOVERY_IP_LEN]);

    uint16_t m_wDiscoveryPort;
    std::string m_strMessageID;
    DiscoveryCallBack_PF m_pfDiscoveryCBFunc;
    void *m_lpUserData;
    ns_Marobi::CCriticalSection m_csRequest;
    ns_Marobi::CCriticalSection m_csAddrChange;
    ScrambleKey m_stScrambleKey;   // under the address-change lock
    std::atomic<bool> m_bEndWaits{false};

    // The one socket on the discovery port: the thread receives on it and every request
    // sends from it, so no answer can go to a socket that nobody reads.
    int m_nSocket;
    // Under the request lock, with m_strMessageID: the MessageIDs of the answers taken.
    std::deque<std::string> m_dqAnswerIDs;
    // The discovery thread's own: the datagram being served and its sender.
    std::vector<char> m_vecDatagram;
    size_t m_nFeedPos;
    size_t m_nFeedLen;
    uint32_t m_dwSenderAddr;   // network byte order
    bool m_bHandlerRan;
};

// The text form of a request's MessageID; the number comes from the library's own
// generator, seeded once.
std::string MakeMessageID(int32_t nKind);
std::string IpToString(uint32_t dwAddrNetOrder);
int32_t convertDiscoveryErrCode(int32_t nResult);

// The one discovery object: made and started, stopped and deleted; 0 always.
int32_t Discovery_Init();
void Discovery_Uninit();
// Glue for the exports; each gives QUELMAR_ERR_GENERAL when the discovery object does not
// exist.
int32_t Discovery_SetCallBack(DiscoveryCallBack_PF pfCallBack, void *lpUserData);
int32_t Discovery_Search(uint32_t dwFirst, uint32_t dwLast);
int32_t Discovery_ModifyDeviceAddr(const AddrChangeRecord *pstRecord);
// For QUELMAR_Cleanup, before it waits for the exports inside: an address change in flight
// fails at once, as a transfer in flight does, instead of waiting out its interfaces.
void Discovery_EndWaits();
CDiscovery *Discovery_Instance();

#endif
