// Device search: MessageIDs, the local interface list, the probes by multicast, broadcast
// and unicast, and the probe matches turned into the host's records.
#include "discovery/DiscoveryO.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "DiscoverySoapH.h"
#include "common/bp/bp_log.h"
#include "discovery/DiscoveryContext.h"
#include "platform/ifaddr.h"
#include "platform/net.h"

namespace {

constexpr const char *SCOPE_ROOT = "onvif://www.onvif.org";
constexpr size_t SCOPE_ROOT_LEN = 21;
constexpr const char *PROBE_TYPES = "dn:NetworkVideoTransmitter";
constexpr const char *ACTION_PROBE = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
constexpr int32_t DEFAULT_HTTP_PORT = 80;

// What tests put in place of the machine's routes; guarded by g_mtxRoutes.
std::mutex g_mtxRoutes;
bool g_bLocalForTest = false;
std::vector<uint32_t> g_vecLocalForTest;
std::string g_strBroadcast = "255.255.255.255";
std::string g_strMulticast = "239.255.255.250";

struct TypeCode {
    const char *pszName;
    int32_t nCode;
};

constexpr TypeCode g_aTypeCodes[] = {
    {"IPC", 1},
    {"FishEyeIPC", 2},
    {"Economic_FishEye", 3},
    {"IPC/Economic_FishEye", 3},
    {"Net_Video_Recorder", 101},
    {"Net_Video_Recorder_Backup", 102},
    {"Network_Video_Decoder", 201},
    {"Digital_Media_Controller", 202},
    {"Network_Video_Encoder", 301},
    {"Network_VMS", 501},
    {"Network_Video_DMC", 601},
};

// The type hints searched in the joined scopes, the first found deciding. A rooted hint
// is the scope root followed by its path; a bare one is found anywhere.
struct TypeHint {
    const char *pszText;
    bool bRooted;
    const char *pszName;
};

constexpr TypeHint g_aTypeHints[] = {
    {"/type/FishEyeIPC", true, "FishEyeIPC"},
    {"/type/IPC/Economic_FishEye", true, "IPC/Economic_FishEye"},
    {"/type/Economic_FishEye", true, "Economic_FishEye"},
    {"/type/IPC", true, "IPC"},
    {"Net_Video_Recorder_Backup", false, "Net_Video_Recorder_Backup"},
    {"/type/Net_Video_Recorder", true, "Net_Video_Recorder"},
    {"Network_Video_Decoder", false, "Network_Video_Decoder"},
    {"Network_Video_Encoder", false, "Network_Video_Encoder"},
    {"Network_Video_DMC", false, "Network_Video_DMC"},
    {"Digital_Media_Controller", false, "Digital_Media_Controller"},
    {"Network_VMS", false, "Network_VMS"},
};

// The categories a scope piece is entered under, tested in this order.
constexpr const char *g_aScopePaths[] = {"hardware/", "name/", "macaddr/", "version/", "serial/",
                                        "register_server", "manufacturer/", "ActiveCode/", "CloudUserName/"};

std::string ScopePrefix(const char *pszPath)
{
    return std::string(SCOPE_ROOT) + "/" + pszPath;
}

int32_t DiscoveryTypeCode(const std::string &strType)
{
    for (const TypeCode &stCode : g_aTypeCodes)
        if (strType == stCode.pszName)
            return stCode.nCode;
    return 0;
}

std::string &TrimRight(std::string &strText)
{
    while (!strText.empty() && isspace(static_cast<unsigned char>(strText.back())))
        strText.pop_back();
    return strText;
}

void CopyText(char *pszField, const std::string &strValue)
{
    const size_t n = strValue.size() < QUELMAR_DISCOVERY_TEXT_LEN - 1 ? strValue.size() : QUELMAR_DISCOVERY_TEXT_LEN - 1;
    memcpy(pszField, strValue.data(), n);
    pszField[n] = '\0';
}

// The HTTP port a device names in its address list; 80 when none can be read.
int32_t PortOfXAddrs(const std::string &strXAddrs)
{
    std::string strPortTemp = strXAddrs;
    const size_t nScheme = strPortTemp.find("http://");
    if (nScheme != std::string::npos && strPortTemp.size() > nScheme + 7) {
        strPortTemp = strPortTemp.substr(nScheme + 7);
    } else if (nScheme == std::string::npos && strPortTemp.size() > 6) {
        strPortTemp = strPortTemp.substr(6);
    } else {
        WRITE_LOG(4, "strPortTemp.substr(%d),strPortTemp.length = %d",
                  static_cast<int>(nScheme == std::string::npos ? 6 : nScheme + 7), static_cast<int>(strPortTemp.size()));
    }
    const size_t nColon = strPortTemp.find(':');
    if (nColon == std::string::npos || nColon + 1 == strPortTemp.size())
        return DEFAULT_HTTP_PORT;
    int32_t nPort = 0;
    for (size_t i = nColon + 1; i < strPortTemp.size() && isdigit(static_cast<unsigned char>(strPortTemp[i])); ++i) {
        nPort = nPort * 10 + (strPortTemp[i] - '0');
        if (nPort > 65535)
            return DEFAULT_HTTP_PORT;
    }
    return nPort != 0 ? nPort : DEFAULT_HTTP_PORT;
}

// What every probe asks for: network video transmitters, in any scope.
struct CProbeBody {
    CProbeBody()
    {
        snprintf(m_szTypes, sizeof(m_szTypes), "%s", PROBE_TYPES);
        m_stProbe.tns__Types = m_szTypes;
        m_stProbe.tns__Scopes = nullptr;
    }
    char m_szTypes[32];
    struct tns__ProbeType m_stProbe;
};

} // namespace

std::string MakeMessageID(int32_t nKind)
{
    static std::mutex s_mtx;
    static std::mt19937 s_gen{std::random_device{}()};
    uint32_t dwNumber;
    {
        std::lock_guard<std::mutex> lock(s_mtx);
        dwNumber = static_cast<uint32_t>(s_gen() % 9000) + 8888;
    }
    char szID[80];
    snprintf(szID, sizeof(szID), "urn:uuid:%u-%u-d68a-1dd2-11b2-a105-%02X%02X%02X%02X%02X%02X", dwNumber,
             static_cast<uint32_t>(nKind), 1, 2, 3, 4, 5, 6);
    return szID;
}

std::string DiscoveryBroadcastAddr()
{
    std::lock_guard<std::mutex> lock(g_mtxRoutes);
    return g_strBroadcast;
}

std::string DiscoveryMulticastAddr()
{
    std::lock_guard<std::mutex> lock(g_mtxRoutes);
    return g_strMulticast;
}

int DiscoveryLocalAddresses(std::vector<uint32_t> &vecAddrs)
{
    {
        std::lock_guard<std::mutex> lock(g_mtxRoutes);
        if (g_bLocalForTest) {
            vecAddrs = g_vecLocalForTest;
            return 0;
        }
    }
    return plat::LocalIPv4Addresses(vecAddrs);
}

// A test hook (src/test_hooks.h, which this layer does not include).
void Discovery_SetRoutesForTest(const std::vector<std::string> *pvecLocal, const char *pszBroadcast,
                                const char *pszMulticast)
{
    std::lock_guard<std::mutex> lock(g_mtxRoutes);
    g_bLocalForTest = pvecLocal != nullptr;
    g_vecLocalForTest.clear();
    if (pvecLocal != nullptr)
        for (const std::string &strAddr : *pvecLocal)
            g_vecLocalForTest.push_back(plat::InetAddr(strAddr.c_str()));
    g_strBroadcast = pszBroadcast != nullptr ? pszBroadcast : "255.255.255.255";
    g_strMulticast = pszMulticast != nullptr ? pszMulticast : "239.255.255.250";
}

int32_t CDiscovery::GetLocalIPList(char (*pszTable)[DISCOVERY_IP_LEN])
{
    std::vector<uint32_t> vecAddrs;
    if (DiscoveryLocalAddresses(vecAddrs) != 0)
        return -1;
    int32_t nTaken = 0;
    for (uint32_t dwAddr : vecAddrs) {
        if (nTaken == DISCOVERY_IP_COUNT)
            break;
        if (dwAddr == plat::InetAddr("127.0.0.1")) {
            WRITE_LOG(4, "delete loopback IP");
            continue;
        }
        const std::string strText = IpToString(dwAddr);
        strncpy(pszTable[nTaken], strText.c_str(), DISCOVERY_IP_LEN - 1);
        ++nTaken;
    }
    return 0;
}

int32_t CDiscovery::DiscoveryByAddress(uint32_t dwAddr)
{
    const int32_t nFlags = dwAddr != 0 ? DISCOVERY_FLAG_UNICAST : DISCOVERY_FLAG_MULTICAST | DISCOVERY_FLAG_BROADCAST;
    CDiscoveryContext ctx(m_nSocket);
    if (!CanSend(ctx))
        return QUELMAR_ERR_GENERAL;
    const std::string strID = BeginRequest(nFlags);
    if (nFlags & DISCOVERY_FLAG_MULTICAST)
        SendProbeFromInterfaces(ctx, DISCOVERY_PACKET_PROBE, strID, DiscoveryMulticastAddr());
    if (nFlags & DISCOVERY_FLAG_BROADCAST)
        SendProbeFromInterfaces(ctx, DISCOVERY_PACKET_VELMORA_PROBE, strID, DiscoveryBroadcastAddr());
    if (nFlags & DISCOVERY_FLAG_UNICAST)
        SendUnicastProbes(ctx, strID, dwAddr, dwAddr);
    return 0;
}

int32_t CDiscovery::DiscoveryByRange(uint32_t dwFirst, uint32_t dwLast)
{
    if (dwLast < dwFirst)
        return QUELMAR_ERR_INVALID_PARAM;
    CDiscoveryContext ctx(m_nSocket);
    if (!CanSend(ctx))
        return QUELMAR_ERR_GENERAL;
    const std::string strID = BeginRequest(DISCOVERY_FLAG_UNICAST);
    SendUnicastProbes(ctx, strID, dwFirst, dwLast);
    return 0;
}

// One probe from each local interface to the group or broadcast address: the datagram
// leaves through the interface that owns its source address.
void CDiscovery::SendProbeFromInterfaces(CDiscoveryContext &ctx, int32_t nType, const std::string &strMessageID,
                                         const std::string &strGroup)
{
    char aszLocal[DISCOVERY_IP_COUNT][DISCOVERY_IP_LEN] = {};
    if (GetLocalIPList(aszLocal) != 0)
        WRITE_LOG(4, "Get Local IP ERROR\n");
    CProbeBody probe;
    char szEndpoint[64];
    snprintf(szEndpoint, sizeof(szEndpoint), "soap.udp://%s:%d", strGroup.c_str(), DISCOVERY_DEVICE_PORT);
    for (int32_t i = 0; i < DISCOVERY_IP_COUNT && aszLocal[i][0] != '\0'; ++i) {
        ctx.setSource(plat::InetAddr(aszLocal[i]));
        SetSoapHeader(ctx, strMessageID, ACTION_PROBE);
        (void)SendSoapPacket(ctx, szEndpoint, nType, &probe.m_stProbe);
        ctx.end();
    }
    ctx.setSource(0);
}

// Walked by count, so that a range ending at the last address of the space ends.
void CDiscovery::SendUnicastProbes(CDiscoveryContext &ctx, const std::string &strMessageID, uint32_t dwFirst,
                                   uint32_t dwLast)
{
    CProbeBody probe;
    const uint64_t qwCount = static_cast<uint64_t>(dwLast) - dwFirst + 1;
    for (uint64_t i = 0; i < qwCount; ++i) {
        char szEndpoint[64];
        snprintf(szEndpoint, sizeof(szEndpoint), "soap.udp://%s:%d",
                 IpToString(plat::HostToNet32(static_cast<uint32_t>(dwFirst + i))).c_str(), DISCOVERY_DEVICE_PORT);
        SetSoapHeader(ctx, strMessageID, ACTION_PROBE);
        (void)SendSoapPacket(ctx, szEndpoint, DISCOVERY_PACKET_PROBE, &probe.m_stProbe);
        ctx.end();
    }
}

int32_t CDiscovery::OnProbeMatches(struct soap *pSoap, struct tns__ProbeMatchesType *pstProbeMatches)
{
    if (!AcceptAnswer(pSoap))
        return DISCOVERY_NOT_RELATED;
    ParseProbeMatches(pstProbeMatches);
    return DISCOVERY_HANDLED;
}

void CDiscovery::ParseProbeMatches(struct tns__ProbeMatchesType *pstProbeMatches)
{
    if (pstProbeMatches == nullptr) {
        WRITE_LOG(4, "pstProbeMatches is null");
        return;
    }
    if (pstProbeMatches->ProbeMatch == nullptr && pstProbeMatches->__sizeProbeMatch > 0) {
        WRITE_LOG(4, "pstProbeMatch is null");
        return;
    }
    const std::string strSender = IpToString(m_dwSenderAddr);
    for (int i = 0; i < pstProbeMatches->__sizeProbeMatch; ++i) {
        const struct tns__ProbeMatchType *pstProbeMatch = pstProbeMatches->ProbeMatch + i;
        if (pstProbeMatch->tns__XAddrs == nullptr) {
            WRITE_LOG(4, "tns__XAddrs is null");
            continue;
        }
        const std::string strXAddrs = pstProbeMatch->tns__XAddrs;
        const int32_t nPort = PortOfXAddrs(strXAddrs);
        const bool bHasAddress = strXAddrs.find_first_not_of("htp/:") != std::string::npos;
        if (pstProbeMatch->tns__Scopes == nullptr) {
            WRITE_LOG(4, "tns_Scopes is null");
            continue;
        }
        // The runtime reads an empty element as an empty text: no scope names a device there.
        const char *pszScopes = pstProbeMatch->tns__Scopes->__item;
        if (pszScopes == nullptr || pszScopes[0] == '\0') {
            WRITE_LOG(4, "tns_Scopes->__item is null");
            continue;
        }
        std::map<std::string, std::string> mapScopes;
        ParseScopes(pszScopes, mapScopes);
        auto Value = [&mapScopes](const char *pszPath) {
            const std::string strPrefix = ScopePrefix(pszPath);
            auto it = mapScopes.find(strPrefix);
            return it != mapScopes.end() ? it->second.substr(strPrefix.size()) : std::string();
        };
        DiscoveryCallBack_PF pfCallBack;
        void *lpUserData;
        {
            ns_Marobi::CCriticalSectionGuard guard(m_csRequest);
            pfCallBack = m_pfDiscoveryCBFunc;
            lpUserData = m_lpUserData;
        }
        if (pfCallBack == nullptr)
            continue;
        DiscoveryDeviceInfo stInfo;
        memset(&stInfo, 0, sizeof(stInfo));
        CopyText(stInfo.IPAddress, bHasAddress ? strSender : std::string());
        CopyText(stInfo.Hardware, Value("hardware/"));
        CopyText(stInfo.SerialNumber, Value("serial/"));
        CopyText(stInfo.MacAddress, Value("macaddr/"));
        CopyText(stInfo.Name, Value("name/"));
        CopyText(stInfo.Version, Value("version/"));
        stInfo.DeviceType = DiscoveryTypeCode(Value("type/"));
        stInfo.Port = nPort;
        CopyText(stInfo.Manufacturer, Value("manufacturer/"));
        CopyText(stInfo.ActiveCode, Value("ActiveCode/"));
        CopyText(stInfo.CloudUserName, Value("CloudUserName/"));
        pfCallBack(&stInfo, lpUserData);
    }
}

void CDiscovery::ParseScopes(const char *pszScopes, std::map<std::string, std::string> &mapScopes)
{
    if (pszScopes == nullptr) {
        WRITE_LOG(4, "invalid param");
        return;
    }
    const std::string strScopes = pszScopes;
    std::string strJoined;
    size_t nStart = strScopes.find(SCOPE_ROOT);
    while (nStart != std::string::npos) {
        const size_t nNext = strScopes.find(SCOPE_ROOT, nStart + SCOPE_ROOT_LEN + 1);
        std::string strPiece = strScopes.substr(nStart, nNext == std::string::npos ? std::string::npos : nNext - nStart);
        TrimRight(strPiece);
        for (const char *pszPath : g_aScopePaths) {
            const std::string strPrefix = ScopePrefix(pszPath);
            if (strPiece.find(strPrefix) != std::string::npos) {
                mapScopes.emplace(strPrefix, strPiece);   // the first piece of a category wins
                break;
            }
        }
        strJoined += strPiece;
        nStart = nNext;
    }
    std::string strType = "Unknown";
    for (const TypeHint &stHint : g_aTypeHints) {
        const std::string strText = stHint.bRooted ? std::string(SCOPE_ROOT) + stHint.pszText : stHint.pszText;
        if (strJoined.find(strText) != std::string::npos) {
            strType = stHint.pszName;
            break;
        }
    }
    mapScopes[ScopePrefix("type/")] = ScopePrefix("type/") + strType;
}
