// CDiscoveryContext and the namespace table: gSOAP writes each message through our send
// hook into a buffer, and the buffer leaves as one datagram from the discovery socket.
#include "discovery/DiscoveryContext.h"


#include "platform/udp.h"

// The order is the one every message's envelope declares its prefixes in.
const struct Namespace g_DiscoveryNamespaces[] = {
    {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/", nullptr},
    {"SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding", "http://schemas.xmlsoap.org/soap/encoding/", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"xop", "http://www.w3.org/2004/08/xop/include", nullptr, nullptr},
    {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing", nullptr, nullptr},
    {"tns", "http://schemas.xmlsoap.org/ws/2005/04/discovery", nullptr, nullptr},
    {"dn", "http://www.onvif.org/ver10/network/wsdl", nullptr, nullptr},
    {"wsa5", "http://www.w3.org/2005/08/addressing", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

CDiscoveryContext::CDiscoveryContext(int nSocket)
    : m_pSoap(soap_new1(SOAP_IO_UDP | SOAP_ENC_PLAIN | SOAP_C_UTFSTRING)), m_nSocket(nSocket), m_dwSrcAddr(0),
      m_dwDstAddr(0), m_wDstPort(0)
{
    if (m_pSoap == nullptr)
        return;
    soap_set_namespaces(m_pSoap, g_DiscoveryNamespaces);
    m_pSoap->send_timeout = DISCOVERY_TIMEOUT_S;
    m_pSoap->recv_timeout = DISCOVERY_TIMEOUT_S;
    m_pSoap->user = this;
    m_pSoap->fconnect = Connect;
    m_pSoap->fsend = Capture;
}

CDiscoveryContext::~CDiscoveryContext()
{
    if (m_pSoap == nullptr)
        return;
    end();
    soap_free(m_pSoap);
}

void CDiscoveryContext::end()
{
    soap_destroy(m_pSoap);
    soap_end(m_pSoap);
}

// The runtime's connect step: only the destination is noted, no socket is opened.
int CDiscoveryContext::Connect(struct soap *pSoap, const char *, const char *pszHost, int nPort)
{
    CDiscoveryContext *pThis = static_cast<CDiscoveryContext *>(pSoap->user);
    uint32_t dwAddr = 0;
    if (pszHost == nullptr || plat::ParseIPv4(pszHost, dwAddr) != 0 || nPort <= 0 || nPort > 65535)
        return pSoap->error = SOAP_TCP_ERROR;
    pThis->m_dwDstAddr = dwAddr;
    pThis->m_wDstPort = static_cast<uint16_t>(nPort);
    pThis->m_strDst = std::string(pszHost) + ":" + std::to_string(nPort);
    pThis->m_strDatagram.clear();
    return SOAP_OK;
}

int CDiscoveryContext::Capture(struct soap *pSoap, const char *pData, size_t nLen)
{
    CDiscoveryContext *pThis = static_cast<CDiscoveryContext *>(pSoap->user);
    if (pThis->m_strDatagram.size() + nLen > DISCOVERY_MAX_DATAGRAM)
        return SOAP_EOF;
    pThis->m_strDatagram.append(pData, nLen);
    return SOAP_OK;
}

int CDiscoveryContext::sendDatagram()
{
    if (m_nSocket < 0 || m_strDatagram.empty())
        return -1;
    return plat::UdpSendFrom(m_nSocket, m_strDatagram.data(), m_strDatagram.size(), m_dwDstAddr, m_wDstPort,
                             m_dwSrcAddr);
}
