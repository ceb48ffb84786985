// libFuzzer target for the discovery answers: any datagram, read by the engine's SOAP
// dispatch into its answer handlers, as its thread serves one it received.
//
// The engine's own serving step (CDiscovery::ServeDatagram) is private and reads the
// buffer its socket receive filled, so it cannot be called without the socket. This
// target makes the same dispatch on a context of its own whose input is the fuzz data:
// the generated deserializers, the handlers, the answer check, the probe matches and
// scopes, and the host's record. "@ID@" in an input stands for the current search's
// MessageID (so that answers get past the check), "@AID@" for a fresh answer ID.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DiscoverySoapH.h"
#include "discovery/DiscoveryContext.h"
#include "discovery/DiscoveryO.h"
#include "fuzz/fuzz_check.h"
#include "src/test_hooks.h"

namespace {

CDiscovery *g_pEngine = nullptr;
std::string g_strMessageID;
uint64_t g_nAnswer = 0;

struct Feed {
    const std::string *pstrData;
    size_t nPos;
};

size_t FeedInput(struct soap *pSoap, char *pBuf, size_t nLen)
{
    Feed *pFeed = static_cast<Feed *>(pSoap->data[0]);
    const size_t n = std::min(nLen, pFeed->pstrData->size() - pFeed->nPos);
    memcpy(pBuf, pFeed->pstrData->data() + pFeed->nPos, n);
    pFeed->nPos += n;
    return n;
}

int DropOutput(struct soap *, const char *, size_t)
{
    return SOAP_OK;
}

int RefuseConnect(struct soap *pSoap, const char *, const char *, int)
{
    return pSoap->error = SOAP_TCP_ERROR;
}

void QUELMAR_CALL OnDevice(DiscoveryDeviceInfo *pstInfo, void *)
{
    Check(pstInfo != nullptr);
    CheckTerminated(pstInfo->IPAddress);
    CheckTerminated(pstInfo->Hardware);
    CheckTerminated(pstInfo->SerialNumber);
    CheckTerminated(pstInfo->MacAddress);
    CheckTerminated(pstInfo->Name);
    CheckTerminated(pstInfo->Version);
    CheckTerminated(pstInfo->Manufacturer);
    CheckTerminated(pstInfo->ActiveCode);
    CheckTerminated(pstInfo->CloudUserName);
}

void ReplaceAll(std::string &strText, const std::string &strFrom, const std::string &strTo)
{
    for (size_t n = strText.find(strFrom); n != std::string::npos; n = strText.find(strFrom, n + strTo.size()))
        strText.replace(n, strFrom.size(), strTo);
}

// A search from the engine, heard by a socket of ours standing as the network: its
// MessageID is what answers must relate to.
std::string StartSearch(CDiscovery &engine)
{
    const std::string strPeer = "127.0." + std::to_string(1 + getpid() % 250) + ".9";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(DISCOVERY_DEVICE_PORT);
    addr.sin_addr.s_addr = inet_addr(strPeer.c_str());
    Check(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0);
    const std::vector<std::string> vecLocal = {"127.0.0.2"};   // 127.0.0.1 is never a local interface to it
    Discovery_SetRoutesForTest(&vecLocal, strPeer.c_str(), strPeer.c_str());
    Check(engine.DiscoveryByAddress(0) == 0);
    pollfd p{fd, POLLIN, 0};
    Check(poll(&p, 1, 3000) == 1);
    std::string strProbe(65536, '\0');
    const ssize_t n = recv(fd, &strProbe[0], strProbe.size(), 0);
    close(fd);
    Check(n > 0);
    strProbe.resize(static_cast<size_t>(n));
    const size_t nStart = strProbe.find("MessageID>");
    const size_t nEnd = strProbe.find('<', nStart);
    Check(nStart != std::string::npos && nEnd != std::string::npos);
    return strProbe.substr(nStart + 10, nEnd - nStart - 10);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuietLog();
    g_pEngine = new CDiscovery();   // not started: this target serves its datagrams
    g_pEngine->SetDiscoveryCallBack(OnDevice, nullptr);
    g_strMessageID = StartSearch(*g_pEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    std::string strDatagram(reinterpret_cast<const char *>(pData), nSize);
    ReplaceAll(strDatagram, "@ID@", g_strMessageID);
    ReplaceAll(strDatagram, "@AID@", "urn:uuid:answer-" + std::to_string(++g_nAnswer));

    struct soap *pSoap = soap_new1(SOAP_ENC_PLAIN | SOAP_C_UTFSTRING);
    Check(pSoap != nullptr);
    soap_set_namespaces(pSoap, g_DiscoveryNamespaces);
    Feed feed{&strDatagram, 0};
    pSoap->user = g_pEngine;
    pSoap->data[0] = &feed;
    pSoap->frecv = FeedInput;
    pSoap->fsend = DropOutput;
    pSoap->fconnect = RefuseConnect;
    if (soap_begin_serve(pSoap) == SOAP_OK)
        (void)soap_serve_request(pSoap);
    soap_destroy(pSoap);
    soap_end(pSoap);
    soap_free(pSoap);
    return 0;
}
