// The discovery engine: the one CDiscovery, its port, its thread's receive and dispatch,
// sending one message, and the glue the exports call.
#include "discovery/DiscoveryO.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <new>

#include "DiscoverySoapH.h"
#include "common/bp/bp_log.h"
#include "discovery/DiscoveryContext.h"
#include "platform/net.h"
#include "platform/udp.h"

namespace {

constexpr int DISCOVERY_BUFFER_BYTES = 2097152;
constexpr int DISCOVERY_MULTICAST_TTL = 10;
// Short, as QUELMAR_Cleanup waits for the thread and the others it stops end at once.
constexpr int DISCOVERY_RECEIVE_STEP_MS = 100;
constexpr size_t DISCOVERY_ANSWER_IDS_KEPT = 256;
constexpr const char *DISCOVERY_TO = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
// After a failed receive, so that a failing socket does not spin.
constexpr uint32_t DISCOVERY_FAILED_RECEIVE_PAUSE_MS = 100;

static_assert(DISCOVERY_HANDLED == SOAP_OK && DISCOVERY_NOT_RELATED == SOAP_TAG_MISMATCH &&
                  DISCOVERY_UNSUPPORTED == SOAP_NO_METHOD && DISCOVERY_NO_OBJECT == SOAP_STOP,
              "the handlers answer the dispatch in gSOAP's codes");

std::atomic<CDiscovery *> g_pDiscovery{nullptr};
std::atomic<uint16_t> g_wBasePort{DISCOVERY_BASE_PORT};

// The listening context never answers a device, whatever the runtime would send.
int DropOutput(struct soap *, const char *, size_t)
{
    return SOAP_OK;
}

int RefuseConnect(struct soap *pSoap, const char *, const char *, int)
{
    return pSoap->error = SOAP_TCP_ERROR;
}

const char *RelatesToOf(const struct SOAP_ENV__Header *pHeader)
{
    if (pHeader->wsa__RelatesTo != nullptr)
        return pHeader->wsa__RelatesTo->__item;
    if (pHeader->wsa5__RelatesTo != nullptr)
        return pHeader->wsa5__RelatesTo->__item;
    return nullptr;
}

const char *MessageIDOf(const struct SOAP_ENV__Header *pHeader)
{
    return pHeader->wsa__MessageID != nullptr ? pHeader->wsa__MessageID : pHeader->wsa5__MessageID;
}

} // namespace

std::string IpToString(uint32_t dwAddrNetOrder)
{
    std::string strText = plat::InetNtoa(dwAddrNetOrder);
    if (strText.empty())
        WRITE_LOG(4, "inet_ntoa(ip:0x%x) failed", dwAddrNetOrder);
    return strText;
}

CDiscovery::CDiscovery()
    : m_wDiscoveryPort(0), m_pfDiscoveryCBFunc(nullptr), m_lpUserData(nullptr),
      m_stScrambleKey(DISCOVERY_SCRAMBLE_KEY), m_nSocket(-1), m_nFeedPos(0), m_nFeedLen(0), m_dwSenderAddr(0),
      m_bHandlerRan(false)
{
    m_csRequest.Init();
    m_csAddrChange.Init();
    SelectDiscoveryPort();
}

CDiscovery::~CDiscovery()
{
    Stop();
    if (m_nSocket >= 0)
        plat::CloseSocket(m_nSocket);
}

// The socket is bound once, without address reuse, and kept: a port that is let go and
// bound again could be taken in between, and a second socket sharing it would take
// unicast answers away from the thread.
void CDiscovery::SelectDiscoveryPort()
{
    const uint16_t wBase = g_wBasePort.load();
    for (int32_t i = 0; i < DISCOVERY_PORT_TRIES && m_nSocket < 0; ++i) {
        const uint32_t dwPort = wBase + static_cast<uint32_t>(i);
        if (dwPort > 65535)
            break;
        m_nSocket = plat::UdpBindExclusive(static_cast<uint16_t>(dwPort));
        if (m_nSocket >= 0)
            m_wDiscoveryPort = static_cast<uint16_t>(dwPort);
    }
    if (m_nSocket < 0) {
        WRITE_LOG(4, "no discovery port free from %d to %d", wBase, wBase + DISCOVERY_PORT_TRIES - 1);
        return;
    }
    plat::UdpTune(m_nSocket, DISCOVERY_BUFFER_BYTES, DISCOVERY_MULTICAST_TTL);
}

int32_t CDiscovery::SetDiscoveryCallBack(DiscoveryCallBack_PF pfCallBack, void *lpUserData)
{
    ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
    m_pfDiscoveryCBFunc = pfCallBack;
    m_lpUserData = lpUserData;
    return 0;
}

int32_t CDiscovery::Thread()
{
    struct soap *pSoap = soap_new1(SOAP_ENC_PLAIN | SOAP_C_UTFSTRING);
    if (pSoap == nullptr) {
        WRITE_LOG(4, "soap_new1 failed");
        return 0;
    }
    soap_set_namespaces(pSoap, g_DiscoveryNamespaces);
    pSoap->user = this;
    pSoap->frecv = FeedDatagram;
    pSoap->fsend = DropOutput;
    pSoap->fconnect = RefuseConnect;
    // One byte more than accepted, so that a larger datagram is seen as such.
    m_vecDatagram.resize(DISCOVERY_MAX_DATAGRAM + 1);
    while (IsRunning()) {
        if (m_nSocket < 0) {
            WaitForStop(DISCOVERY_RECEIVE_STEP_MS);
            continue;
        }
        uint32_t dwPeer = 0;
        uint16_t wPeerPort = 0;
        int n = plat::UdpRecvFrom(m_nSocket, m_vecDatagram.data(), m_vecDatagram.size(), DISCOVERY_RECEIVE_STEP_MS,
                                  dwPeer, wPeerPort);
        if (n == plat::NET_NOTHING_CAME)
            continue;
        if (n < 0) {
            WRITE_LOG(4, "discovery receive failed");
            WaitForStop(DISCOVERY_FAILED_RECEIVE_PAUSE_MS);
            continue;
        }
        m_dwSenderAddr = dwPeer;
        if (static_cast<size_t>(n) > DISCOVERY_MAX_DATAGRAM) {
            WRITE_LOG(4, "discovery datagram of %d bytes from %s:%d dropped: too large", n,
                      IpToString(dwPeer).c_str(), wPeerPort);
            continue;
        }
        ServeDatagram(pSoap, n);
        if (!m_bHandlerRan)
            WRITE_LOG(4, "discovery datagram from %s:%d dropped: unreadable (%d)", IpToString(dwPeer).c_str(),
                      wPeerPort, pSoap->error);
        soap_destroy(pSoap);
        soap_end(pSoap);
    }
    soap_free(pSoap);
    WRITE_LOG(1, "Discovery thread quit normally");
    return 0;
}

// Reads one datagram as SOAP and hands its body to the handler of its kind. Nothing is
// ever sent back: a fault for an unreadable datagram would only feed other listeners.
void CDiscovery::ServeDatagram(struct soap *pSoap, int nSize)
{
    m_bHandlerRan = false;
    size_t nStart = 0;
    while (nStart < static_cast<size_t>(nSize) && isspace(static_cast<unsigned char>(m_vecDatagram[nStart])))
        ++nStart;
    const unsigned char ucFirst = nStart < static_cast<size_t>(nSize) ? m_vecDatagram[nStart] : 0;
    if (ucFirst != '<' && ucFirst != 0xEF) {
        pSoap->error = SOAP_EOF;
        return;
    }
    m_nFeedPos = 0;
    m_nFeedLen = static_cast<size_t>(nSize);
    if (soap_begin_serve(pSoap) == SOAP_OK)
        (void)soap_serve_request(pSoap);
}

size_t CDiscovery::FeedDatagram(struct soap *pSoap, char *pBuf, size_t nLen)
{
    CDiscovery *pThis = static_cast<CDiscovery *>(pSoap->user);
    size_t nLeft = pThis->m_nFeedLen - pThis->m_nFeedPos;
    size_t n = nLeft < nLen ? nLeft : nLen;
    memcpy(pBuf, pThis->m_vecDatagram.data() + pThis->m_nFeedPos, n);
    pThis->m_nFeedPos += n;
    return n;
}

CDiscovery *CDiscovery::EnterHandler(struct soap *pSoap)
{
    CDiscovery *pThis = pSoap != nullptr ? static_cast<CDiscovery *>(pSoap->user) : nullptr;
    if (pThis != nullptr)
        pThis->m_bHandlerRan = true;
    return pThis;
}

std::string CDiscovery::BeginRequest(int32_t nKind)
{
    std::string strID = MakeMessageID(nKind);
    ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
    m_strMessageID = strID;
    m_dqAnswerIDs.clear();
    return strID;
}

// An answer counts when it relates to the current request and is not a repeat of one
// already taken (SOAP-over-UDP resends). Its sender is not looked at: a device with several
// addresses may answer from another one than was probed.
bool CDiscovery::AcceptAnswer(struct soap *pSoap)
{
    const std::string strSender = IpToString(m_dwSenderAddr);
    if (pSoap->header == nullptr) {
        WRITE_LOG(4, "CheckSoapSrc failed, header is null");
        return false;
    }
    const char *pszRelatesTo = RelatesToOf(pSoap->header);
    const char *pszAnswerID = MessageIDOf(pSoap->header);
    ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
    if (pszRelatesTo == nullptr || m_strMessageID.empty() || m_strMessageID != pszRelatesTo) {
        WRITE_LOG(4, "answer from %s dropped: it relates to %s, not to the current request", strSender.c_str(),
                  pszRelatesTo != nullptr ? pszRelatesTo : "nothing");
        return false;
    }
    if (pszAnswerID != nullptr) {
        for (const std::string &strSeen : m_dqAnswerIDs) {
            if (strSeen == pszAnswerID) {
                WRITE_LOG(4, "answer %s from %s dropped: already taken", pszAnswerID, strSender.c_str());
                return false;
            }
        }
        if (m_dqAnswerIDs.size() == DISCOVERY_ANSWER_IDS_KEPT)
            m_dqAnswerIDs.pop_front();
        m_dqAnswerIDs.emplace_back(pszAnswerID);
    }
    return true;
}

// A request needs the discovery socket, which every answer comes back to, and a context.
bool CDiscovery::CanSend(const CDiscoveryContext &ctx) const
{
    if (m_nSocket < 0) {
        WRITE_LOG(4, "no discovery port, nothing sent");
        return false;
    }
    if (!ctx.valid()) {
        WRITE_LOG(4, "soap_new1 failed");
        return false;
    }
    return true;
}

void CDiscovery::SetSoapHeader(CDiscoveryContext &ctx, const std::string &strMessageID, const char *pszAction)
{
    struct soap *pSoap = ctx.get();
    struct SOAP_ENV__Header *pHeader = soap_new_SOAP_ENV__Header(pSoap);
    if (pHeader == nullptr) {
        pSoap->header = nullptr;
        return;
    }
    soap_default_SOAP_ENV__Header(pSoap, pHeader);
    pHeader->wsa__MessageID = soap_strdup(pSoap, strMessageID.c_str());
    pHeader->wsa__To = soap_strdup(pSoap, DISCOVERY_TO);
    pHeader->wsa__Action = soap_strdup(pSoap, pszAction);
    pSoap->header = pHeader;
}

int32_t CDiscovery::SendSoapPacket(CDiscoveryContext &ctx, const char *pszEndpoint, int32_t nType, void *pBody)
{
    struct soap *pSoap = ctx.get();
    int rc;
    switch (nType) {
    case DISCOVERY_PACKET_PROBE:
        rc = soap_send___tns__Probe(pSoap, pszEndpoint, nullptr, static_cast<struct tns__ProbeType *>(pBody));
        break;
    case DISCOVERY_PACKET_SET_DEVICE_ADDR:
        rc = soap_send___tns__SetDeviceAddrReq(pSoap, pszEndpoint, nullptr,
                                               static_cast<struct tns__SetDeviceAddrReqType *>(pBody));
        break;
    case DISCOVERY_PACKET_SET_DEFAULT_PASSWD:
        rc = soap_send___tns__SetDefaultPasswdReq(pSoap, pszEndpoint, nullptr,
                                                  static_cast<struct tns__SetDefaultPasswdReqType *>(pBody));
        break;
    case DISCOVERY_PACKET_SET_DEFAULT_CFG:
        rc = soap_send___tns__SetDefaultCfgReq(pSoap, pszEndpoint, nullptr,
                                               static_cast<struct tns__SetDefaultCfgReqType *>(pBody));
        break;
    case DISCOVERY_PACKET_VELMORA_PROBE:
        rc = soap_send___tns__VelmoraProbe(pSoap, pszEndpoint, nullptr, static_cast<struct tns__ProbeType *>(pBody));
        break;
    default:
        WRITE_LOG(4, "unknown packet type(%d)", nType);
        return -1;
    }
    if (rc != SOAP_OK || ctx.sendDatagram() != 0)
        WRITE_LOG(4, "discovery message to %s not sent (%d)", pszEndpoint, rc);
    return 0;
}

// ---- the handlers of the generated dispatch ----

int __tns__ProbeMatches(struct soap *pSoap, struct tns__ProbeMatchesType *pstProbeMatches)
{
    CDiscovery *pThis = CDiscovery::EnterHandler(pSoap);
    if (pThis == nullptr) {
        WRITE_LOG(4, "invalid param");
        return DISCOVERY_NO_OBJECT;
    }
    return pThis->OnProbeMatches(pSoap, pstProbeMatches);
}

int __tns__VelmoraProbeMatches(struct soap *pSoap, struct tns__ProbeMatchesType *pstProbeMatches)
{
    return __tns__ProbeMatches(pSoap, pstProbeMatches);
}

int __tns__SetDeviceAddrRsp(struct soap *pSoap, struct tns__SetDeviceAddrRspType *pstRsp)
{
    CDiscovery *pThis = CDiscovery::EnterHandler(pSoap);
    if (pThis == nullptr) {
        WRITE_LOG(4, "invalid param");
        return DISCOVERY_HANDLED;
    }
    return pThis->OnSetDeviceAddrRsp(pSoap, pstRsp);
}

// Announcements and resolutions are not used: read and dropped.
static int OnUnsupportedMessage(struct soap *pSoap)
{
    CDiscovery::EnterHandler(pSoap);
    return DISCOVERY_UNSUPPORTED;
}

// Requests of the same protocol, heard from other clients on the network.
static int OnIgnoredMessage(struct soap *pSoap)
{
    CDiscovery::EnterHandler(pSoap);
    return DISCOVERY_HANDLED;
}

int __tns__Hello(struct soap *pSoap, struct tns__HelloType *)
{
    return OnUnsupportedMessage(pSoap);
}

int __tns__Bye(struct soap *pSoap, struct tns__ByeType *)
{
    return OnUnsupportedMessage(pSoap);
}

int __tns__Resolve(struct soap *pSoap, struct tns__ResolveType *)
{
    return OnUnsupportedMessage(pSoap);
}

int __tns__ResolveMatches(struct soap *pSoap, struct tns__ResolveMatchesType *)
{
    return OnUnsupportedMessage(pSoap);
}

int __tns__Probe(struct soap *pSoap, struct tns__ProbeType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__VelmoraProbe(struct soap *pSoap, struct tns__ProbeType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__SetDeviceAddrReq(struct soap *pSoap, struct tns__SetDeviceAddrReqType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__SetDefaultCfgReq(struct soap *pSoap, struct tns__SetDefaultCfgReqType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__SetDefaultCfgRsp(struct soap *pSoap, struct tns__SetDefaultCfgRspType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__SetDefaultPasswdReq(struct soap *pSoap, struct tns__SetDefaultPasswdReqType *)
{
    return OnIgnoredMessage(pSoap);
}

int __tns__SetDefaultPasswdRsp(struct soap *pSoap, struct tns__SetDefaultPasswdRspType *)
{
    return OnIgnoredMessage(pSoap);
}

// A fault from a device (the WS-Addressing imports declare it as a message): dropped.
int SOAP_ENV__Fault(struct soap *pSoap, char *, char *, char *, struct SOAP_ENV__Detail *, struct SOAP_ENV__Code *,
                    struct SOAP_ENV__Reason *, char *, char *, struct SOAP_ENV__Detail *)
{
    WRITE_LOG(4, "SOAP fault from a device dropped");
    return OnUnsupportedMessage(pSoap);
}

// ---- the one object and the glue of the exports ----

int32_t Discovery_Init()
{
    if (g_pDiscovery.load() != nullptr)
        return 0;
    CDiscovery *pDiscovery = new (std::nothrow) CDiscovery();
    if (pDiscovery == nullptr)
        return 0;
    g_pDiscovery.store(pDiscovery);
    (void)pDiscovery->Start();
    return 0;
}

void Discovery_Uninit()
{
    CDiscovery *pDiscovery = g_pDiscovery.exchange(nullptr);
    if (pDiscovery == nullptr)
        return;
    pDiscovery->Stop();
    delete pDiscovery;
}

void Discovery_EndWaits()
{
    CDiscovery *pDiscovery = g_pDiscovery.load();
    if (pDiscovery != nullptr)
        pDiscovery->EndWaits();
}

CDiscovery *Discovery_Instance()
{
    return g_pDiscovery.load();
}

int32_t Discovery_SetCallBack(DiscoveryCallBack_PF pfCallBack, void *lpUserData)
{
    CDiscovery *pDiscovery = g_pDiscovery.load();
    return pDiscovery != nullptr ? pDiscovery->SetDiscoveryCallBack(pfCallBack, lpUserData) : QUELMAR_ERR_GENERAL;
}

int32_t Discovery_Search(uint32_t dwFirst, uint32_t dwLast)
{
    CDiscovery *pDiscovery = g_pDiscovery.load();
    if (pDiscovery == nullptr)
        return QUELMAR_ERR_GENERAL;
    return dwFirst == dwLast ? pDiscovery->DiscoveryByAddress(dwFirst) : pDiscovery->DiscoveryByRange(dwFirst, dwLast);
}

int32_t Discovery_ModifyDeviceAddr(const AddrChangeRecord *pstRecord)
{
    CDiscovery *pDiscovery = g_pDiscovery.load();
    if (pDiscovery == nullptr || pstRecord == nullptr)
        return QUELMAR_ERR_GENERAL;
    return pDiscovery->ModifyDeviceAddr(*pstRecord);
}

// A test hook (src/test_hooks.h, which this layer does not include).
void Discovery_SetBasePortForTest(uint16_t wPort)
{
    g_wBasePort.store(wPort);
}
