// Test helper: a UDP peer standing in for a device on a loopback address of its own (one
// 127.x.y block per test process), which records what it hears and answers on demand.
#ifndef QUELMAR_TESTS_DISCOVERY_PEER_H
#define QUELMAR_TESTS_DISCOVERY_PEER_H

#include <gtest/gtest.h>

#include "test_sys.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
// GCC 12 reports a false maybe-uninitialized inside <regex> in sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"

// 127.A.B.n with A.B taken from the process number, so that parallel test programs never
// share a peer address.
inline std::string PeerAddress(int nHost)
{
    const unsigned nPid = static_cast<unsigned>(testsys::ProcessId());
    return "127." + std::to_string(1 + nPid % 250) + "." + std::to_string((nPid / 250) % 256) + "." +
           std::to_string(nHost);
}

class CDiscoveryPeer {
public:
    // A reply for one received datagram: the texts to send back at once (may be none).
    using Responder = std::function<std::vector<std::string>(const std::string &strRequest)>;

    explicit CDiscoveryPeer(const std::string &strAddr, uint16_t wPort = 3702) : m_strAddr(strAddr), m_wPort(wPort)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        struct sockaddr_in addr;
        memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(wPort);
        addr.sin_addr.s_addr = inet_addr(strAddr.c_str());
        m_bBound = bind(m_fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0;
#ifdef _WIN32
        m_strBindError = m_bBound ? "" : "Winsock error " + std::to_string(WSAGetLastError());
#else
        m_strBindError = m_bBound ? "" : strerror(errno);
#endif
        m_thread = std::thread([this] { Run(); });
    }
    ~CDiscoveryPeer()
    {
        m_bStop = true;
        m_thread.join();
        testsys::CloseSocket(m_fd);
    }
    // A failure names the address and port: most often another program of the machine holds
    // the well-known port, which is no fault of the library.
    ::testing::AssertionResult bound() const
    {
        if (m_bBound)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "UDP " << m_strAddr << ":" << m_wPort << " cannot be bound ("
                                             << m_strBindError << "); is another program holding the port?"
#ifdef _WIN32
                                             << " (Wine binds every 127.x.y.z as 127.0.0.1)"
#endif
            ;
    }
    const std::string &address() const { return m_strAddr; }
    void SetResponder(Responder fn)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_fnRespond = std::move(fn);
    }
    // Waits up to nTimeoutMs until at least nCount datagrams have come; all received so far.
    std::vector<std::string> WaitFor(size_t nCount, int nTimeoutMs = 3000)
    {
        for (int i = 0; i < nTimeoutMs / 10; ++i) {
            {
                std::lock_guard<std::mutex> lock(m_mtx);
                if (m_vecReceived.size() >= nCount)
                    break;
            }
            testsys::SleepMs(10);
        }
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_vecReceived;
    }
    void SendTo(const std::string &strData, uint16_t wPort, const char *pszAddr = "127.0.0.1")
    {
        struct sockaddr_in dst;
        memset(&dst, 0, sizeof(dst));
        dst.sin_family = AF_INET;
        dst.sin_port = htons(wPort);
        dst.sin_addr.s_addr = inet_addr(pszAddr);
        (void)sendto(m_fd, strData.data(), strData.size(), 0, reinterpret_cast<struct sockaddr *>(&dst), sizeof(dst));
    }
    // The source port of the first datagram heard (the library's discovery port).
    uint16_t lastSourcePort() const { return m_wLastPort.load(); }

private:
    void Run()
    {
        std::vector<char> buf(70000);
        while (!m_bStop) {
            if (testsys::PollOne(m_fd, POLLIN, 50) <= 0)
                continue;
            struct sockaddr_in from;
            socklen_t nLen = sizeof(from);
            ssize_t n = recvfrom(m_fd, buf.data(), buf.size(), 0, reinterpret_cast<struct sockaddr *>(&from), &nLen);
            if (n < 0)
                continue;
            std::string strData(buf.data(), static_cast<size_t>(n));
            m_wLastPort = ntohs(from.sin_port);
            Responder fn;
            {
                std::lock_guard<std::mutex> lock(m_mtx);
                m_vecReceived.push_back(strData);
                fn = m_fnRespond;
            }
            if (fn)
                for (const std::string &strAnswer : fn(strData))
                    (void)sendto(m_fd, strAnswer.data(), strAnswer.size(), 0,
                                 reinterpret_cast<struct sockaddr *>(&from), nLen);
        }
    }

    std::string m_strAddr;
    uint16_t m_wPort;
    int m_fd = -1;
    bool m_bBound = false;
    std::string m_strBindError;
    std::atomic<bool> m_bStop{false};
    std::atomic<uint16_t> m_wLastPort{0};
    std::mutex m_mtx;
    Responder m_fnRespond;
    std::vector<std::string> m_vecReceived;
    std::thread m_thread;
};

// The host's discovery callback in a test: every record it was handed, in order.
class CDiscoveryRecords {
public:
    static void QUELMAR_CALL CallBack(DiscoveryDeviceInfo *pstInfo, void *pUser)
    {
        CDiscoveryRecords *pThis = static_cast<CDiscoveryRecords *>(pUser);
        std::lock_guard<std::mutex> lock(pThis->m_mtx);
        pThis->m_vec.push_back(*pstInfo);
        pThis->m_cv.notify_all();
    }
    // Waits up to nTimeoutMs until at least nCount records have come; all received so far.
    std::vector<DiscoveryDeviceInfo> WaitFor(size_t nCount, int nTimeoutMs = 3000)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_vec.size() >= nCount; });
        return m_vec;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<DiscoveryDeviceInfo> m_vec;
};

// The text of the first element with this qualified name, or "(absent)".
inline std::string ElementText(const std::string &strXml, const std::string &strName)
{
    std::smatch m;
    const std::regex re("<" + strName + "(\\s[^>]*)?(/>|>([^<]*)</" + strName + ">)");
    if (!std::regex_search(strXml, m, re))
        return "(absent)";
    return m[3].str();
}

inline std::string MessageIDOf(const std::string &strXml)
{
    return ElementText(strXml, "wsa:MessageID");
}

// An answer envelope in the form devices send, relating to strRelatesTo.
inline std::string AnswerEnvelope(const std::string &strRelatesTo, const std::string &strAnswerID,
                                  const std::string &strBody, const char *pszAddressing = "wsa")
{
    const std::string strNs = std::string(pszAddressing) == "wsa5" ? "http://www.w3.org/2005/08/addressing"
                                                                     : "http://schemas.xmlsoap.org/ws/2004/08/addressing";
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:a=\"") +
           strNs +
           "\" xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
           "<env:Header><a:MessageID>" +
           strAnswerID + "</a:MessageID><a:RelatesTo>" + strRelatesTo +
           "</a:RelatesTo><a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>"
           "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action>"
           "<d:AppSequence InstanceId=\"7\" MessageNumber=\"3\"/></env:Header><env:Body>" +
           strBody + "</env:Body></env:Envelope>";
}

// A probe match whose Scopes element is written as given (or left out when empty).
inline std::string ProbeMatchWithScopesElement(const std::string &strXAddrs, const std::string &strScopesElement)
{
    return "<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:1</a:Address></a:EndpointReference>"
           "<d:Types>dn:NetworkVideoTransmitter</d:Types>" +
           strScopesElement + "<d:XAddrs>" + strXAddrs +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>";
}

inline std::string ProbeMatch(const std::string &strXAddrs, const std::string &strScopes)
{
    return ProbeMatchWithScopesElement(strXAddrs, "<d:Scopes>" + strScopes + "</d:Scopes>");
}

inline std::string ProbeMatches(const std::string &strMatches, const char *pszElement = "d:ProbeMatches")
{
    return std::string("<") + pszElement + ">" + strMatches + "</" + pszElement + ">";
}

#endif
