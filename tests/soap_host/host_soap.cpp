// The test host's own SOAP code: its echo service, its namespace table (the global one
// Debian's runtime looks up) and one round trip through a server and a client context.
#include "host_soap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "HostEcho.nsmap"
#include "HostSoapH.h"

namespace {

std::atomic<int> g_nTicket{0};

// What the server and the client each saw go wrong.
std::string SoapFailure(struct soap *pSoap, const char *pszStep)
{
    const char *pszText = *soap_faultstring(pSoap);
    return std::string(pszStep) + " failed: " + std::to_string(pSoap->error) + " " + (pszText ? pszText : "");
}

// One connection accepted and served; empty on success.
std::string ServeOne(struct soap *pSoap)
{
    if (!soap_valid_socket(soap_accept(pSoap)))
        return SoapFailure(pSoap, "accept");
    if (soap_serve(pSoap) != SOAP_OK)
        return SoapFailure(pSoap, "serve");
    return "";
}

} // namespace

// The service: the text back, with the ticket the request's header carried.
int hs__Echo(struct soap *pSoap, char *pszText, char **ppszReply)
{
    const char *pszTicket = pSoap->header && pSoap->header->hs__Ticket ? pSoap->header->hs__Ticket : "(none)";
    *ppszReply = soap_strdup(pSoap, (std::string(pszText ? pszText : "") + "|" + pszTicket).c_str());
    return SOAP_OK;
}

extern "C" int HostSoapRoundTrip(const char *pszText, char *pszError, size_t nErrorLen)
{
    std::string strError;
    struct soap *pServer = soap_new();
    struct soap *pClient = soap_new();
    pServer->accept_timeout = 10;
    pServer->recv_timeout = pServer->send_timeout = 10;
    pClient->connect_timeout = pClient->recv_timeout = pClient->send_timeout = 10;
    if (!soap_valid_socket(soap_bind(pServer, "127.0.0.1", 0, 4))) {
        strError = SoapFailure(pServer, "bind");
    } else {
        struct sockaddr_in stAddr = {};
        socklen_t nLen = sizeof(stAddr);
        getsockname(pServer->master, reinterpret_cast<struct sockaddr *>(&stAddr), &nLen);
        std::string strServed = "not run";
        std::thread server([&] { strServed = ServeOne(pServer); });

        const std::string strTicket = "ticket-" + std::to_string(++g_nTicket);
        pClient->header = soap_new_SOAP_ENV__Header(pClient);
        pClient->header->hs__Ticket = soap_strdup(pClient, strTicket.c_str());
        const std::string strEndpoint = "http://127.0.0.1:" + std::to_string(ntohs(stAddr.sin_port));
        char *pszReply = nullptr;
        if (soap_call_hs__Echo(pClient, strEndpoint.c_str(), nullptr, const_cast<char *>(pszText), &pszReply) !=
            SOAP_OK)
            strError = SoapFailure(pClient, "call");
        else if (pszReply == nullptr || std::string(pszReply) != std::string(pszText) + "|" + strTicket)
            strError = std::string("echo came back as '") + (pszReply ? pszReply : "(null)") + "'";
        server.join();
        if (strError.empty())
            strError = strServed;
    }
    for (struct soap *pSoap : {pClient, pServer}) {
        soap_destroy(pSoap);
        soap_end(pSoap);
        soap_free(pSoap);
    }
    snprintf(pszError, nErrorLen, "%s", strError.c_str());
    return strError.empty() ? 1 : 0;
}
