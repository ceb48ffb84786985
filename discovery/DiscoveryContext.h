// The gSOAP context of one discovery request: it serialises each message into a buffer,
// and the datagram then leaves from the discovery socket, from a chosen local address.
#ifndef QUELMAR_DISCOVERY_DISCOVERYCONTEXT_H
#define QUELMAR_DISCOVERY_DISCOVERYCONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "DiscoverySoapH.h"

// The namespace table of every discovery context, in the order the messages declare them;
// each context is handed it by name, as the runtime is built to look up no global table.
extern const struct Namespace g_DiscoveryNamespaces[];

constexpr int DISCOVERY_TIMEOUT_S = 3;
// The largest message the library sends or reads; SOAP-over-UDP answers are far smaller.
constexpr size_t DISCOVERY_MAX_DATAGRAM = 32768;

// Where broadcast and multicast messages go, and the local addresses they leave from
// (network order, as the system lists them; -1 when the table cannot be read).
std::string DiscoveryBroadcastAddr();
std::string DiscoveryMulticastAddr();
int DiscoveryLocalAddresses(std::vector<uint32_t> &vecAddrs);

class CDiscoveryContext {
public:
    explicit CDiscoveryContext(int nSocket);
    ~CDiscoveryContext();
    CDiscoveryContext(const CDiscoveryContext &) = delete;
    CDiscoveryContext &operator=(const CDiscoveryContext &) = delete;

    struct soap *get() { return m_pSoap; }
    bool valid() const { return m_pSoap != nullptr; }
    // Frees what the last message needed (its header, its copies).
    void end();
    // The local address (network order) the next datagrams leave from; 0 lets the system choose.
    void setSource(uint32_t dwAddr) { m_dwSrcAddr = dwAddr; }
    // Sends what the last serialisation produced; 0, or -1.
    int sendDatagram();
    const std::string &lastDestination() const { return m_strDst; }

private:
    static int Connect(struct soap *pSoap, const char *pszEndpoint, const char *pszHost, int nPort);
    static int Capture(struct soap *pSoap, const char *pData, size_t nLen);

    struct soap *m_pSoap;
    int m_nSocket;
    uint32_t m_dwSrcAddr;
    uint32_t m_dwDstAddr;
    uint16_t m_wDstPort;
    std::string m_strDst;
    std::string m_strDatagram;
};

#endif
