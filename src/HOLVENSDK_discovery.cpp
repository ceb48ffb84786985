// Discovery exports: the host's discovery callback, the search of the network, one address
// or a range, and a device's address change; each checks its input and calls the glue.
#include "QUELMARSDK.h"

#include <cstddef>
#include <cstring>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "discovery/DiscoveryO.h"
#include "platform/net.h"
#include "src/export_frame.h"

using namespace ns_Marobi;

namespace {

constexpr const char *WHOLE_NETWORK = "0.0.0.0";
// The last address of a range may lie this far above its first (2049 addresses in all).
constexpr uint32_t MAX_RANGE_SPAN = 2048;

// Host order, as the range test and the search count; the bytes of the network-order
// value are the address's parts, first part first.
uint32_t HostOrderAddr(const char *pszIp)
{
    const uint32_t dwNet = plat::InetAddr(pszIp);
    unsigned char aucPart[4];
    memcpy(aucPart, &dwNet, sizeof(aucPart));
    return static_cast<uint32_t>(aucPart[0]) << 24 | static_cast<uint32_t>(aucPart[1]) << 16 |
           static_cast<uint32_t>(aucPart[2]) << 8 | aucPart[3];
}

// Both texts are addresses, or both ask for the whole network, and the range is walkable.
bool SearchRangeValid(const char *pszBeginIP, const char *pszEndIP)
{
    const bool bWhole = strcmp(pszBeginIP, WHOLE_NETWORK) == 0 && strcmp(pszEndIP, WHOLE_NETWORK) == 0;
    if (!bWhole && (IsValidIPv4(pszBeginIP) != 1 || IsValidIPv4(pszEndIP) != 1))
        return false;
    const uint32_t dwBegin = HostOrderAddr(pszBeginIP);
    const uint32_t dwEnd = HostOrderAddr(pszEndIP);
    return dwEnd >= dwBegin && dwEnd - dwBegin <= MAX_RANGE_SPAN;
}

// One text of the host's record and its place in the engine's record.
struct AddrField {
    const char *pszName;
    size_t nHostOffset;
    size_t nHostSize;
    size_t nRecordOffset;
};

#define ADDR_FIELD(name, host, record)                                                                       \
    {                                                                                                        \
        name, offsetof(ModifyDeviceAddrInfo, host), sizeof(ModifyDeviceAddrInfo::host),                      \
            offsetof(AddrChangeRecord, record)                                                               \
    }

constexpr AddrField g_aAddrFields[] = {
    ADDR_FIELD("UserName", UserName, szUserName),         ADDR_FIELD("Password", Password, szPassword),
    ADDR_FIELD("IPAddress", IPAddress, szIPAddress),      ADDR_FIELD("Gateway", Gateway, szGateway),
    ADDR_FIELD("Netmask", Netmask, szNetmask),            ADDR_FIELD("SerialNumber", SerialNumber, szSerialNo),
    ADDR_FIELD("DeviceID", DeviceID, szDeviceID),
};

#undef ADDR_FIELD

static_assert(sizeof(AddrChangeRecord::szUserName) >= sizeof(ModifyDeviceAddrInfo::UserName),
              "every host text fits its engine field");

// Copies each text within its own field. A text that fills its field with no terminator is
// refused: read on, a full password would run into the next field, and a full user name
// would carry the password with it in clear.
bool CopyAddrFields(const ModifyDeviceAddrInfo &stInfo, AddrChangeRecord &stRecord)
{
    memset(&stRecord, 0, sizeof(stRecord));
    for (const AddrField &stField : g_aAddrFields) {
        const char *pszHost = reinterpret_cast<const char *>(&stInfo) + stField.nHostOffset;
        const void *pEnd = memchr(pszHost, '\0', stField.nHostSize);
        if (pEnd == nullptr) {
            WRITE_LOG(4, "QUELMAR_ModifyDeviceAddr. Invalid param, %s does not end within its %d bytes",
                      stField.pszName, static_cast<int>(stField.nHostSize));
            return false;
        }
        memcpy(reinterpret_cast<char *>(&stRecord) + stField.nRecordOffset, pszHost,
               static_cast<const char *>(pEnd) - pszHost);
    }
    return true;
}

} // namespace

extern "C" {

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDiscoveryCallBack(DiscoveryCallBack_PF pfCallBack, void *pUser)
{
    static constexpr NoDeviceTexts<> TEXTS = {{}, "QUELMAR_SetDiscoveryCallBack fail, retcode : %d"};
    return RunExport(TEXTS, [&] { return Discovery_SetCallBack(pfCallBack, pUser); });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Discovery(const char *pszBeginIP, const char *pszEndIP)
{
    static constexpr NoDeviceTexts<2> TEXTS = {
        {"QUELMAR_Discovery. Invalid param, pszBeginIP : %p", "QUELMAR_Discovery. Invalid param, pszEndIP : %p"}};
    return RunExport(TEXTS, {pszBeginIP, pszEndIP}, [&] {
        if (!SearchRangeValid(pszBeginIP, pszEndIP)) {
            WRITE_LOG(4, "QUELMAR_Discovery. Invalid param, Begin IP : %s, End IP : %s", pszBeginIP, pszEndIP);
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        }
        const int32_t nRet = Discovery_Search(HostOrderAddr(pszBeginIP), HostOrderAddr(pszEndIP));
        if (nRet != 0) {
            WRITE_LOG(4, "QUELMAR_Discovery. Discovery fail, retcode : %d, Begin IP : %s, End IP : %s", nRet,
                      pszBeginIP, pszEndIP);
            return ExportStatus::Logged(nRet);
        }
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyDeviceAddr(ModifyDeviceAddrInfo *pstModifyDeviceAddrInfo)
{
    static constexpr NoDeviceTexts<1> TEXTS = {
        {"QUELMAR_ModifyDeviceAddr. Invalid param, pstModifyDeviceAddrInfo : %p"}};
    return RunExport(TEXTS, {pstModifyDeviceAddrInfo}, [&] {
        AddrChangeRecord stRecord;
        if (!CopyAddrFields(*pstModifyDeviceAddrInfo, stRecord))
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        const int32_t nRet = Discovery_ModifyDeviceAddr(&stRecord);
        if (nRet != 0) {
            WRITE_LOG(4, "QUELMAR_ModifyDeviceAddr. Discovery fail, retcode : %d", nRet);
            return ExportStatus::Logged(convertDiscoveryErrCode(nRet));
        }
        return ExportStatus(0);
    });
}

} // extern "C"
