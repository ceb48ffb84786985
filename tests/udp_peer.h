// Serial channel test helpers: a UDP peer on 127.0.0.1, a holder of the receive port range
// with the cross-program lock that keeps its tests apart, and a callback sink.
#ifndef QUELMAR_TESTS_UDP_PEER_H
#define QUELMAR_TESTS_UDP_PEER_H

#include <gtest/gtest.h>

#include "test_sys.h"

#ifdef __linux__
#include <dirent.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <iphlpapi.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace udp {

inline sockaddr_in Loopback(uint16_t wPort)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

class Peer {
public:
    // Bound to 127.0.0.1 on a port the system picks.
    Peer() : m_fd(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in addr = Loopback(0);
        socklen_t nLen = sizeof(addr);
        int nBuf = 1 << 20;   // room for the largest datagram a test sends
        testsys::SetSockOpt(m_fd, SOL_SOCKET, SO_RCVBUF, nBuf);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &nLen) != 0)
            return;
        m_wPort = ntohs(addr.sin_port);
    }
    ~Peer()
    {
        testsys::CloseSocket(m_fd);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    uint16_t Port() const { return m_wPort; }
    bool SendTo(uint32_t dwPort, const std::string &strBytes) const
    {
        sockaddr_in addr = Loopback(static_cast<uint16_t>(dwPort));
        return sendto(m_fd, strBytes.data(), strBytes.size(), 0, reinterpret_cast<sockaddr *>(&addr),
                      sizeof(addr)) == static_cast<ssize_t>(strBytes.size());
    }
    // The next datagram within nTimeoutMs; false when none came.
    bool Recv(std::string &strOut, int nTimeoutMs) const
    {
        if (testsys::PollOne(m_fd, POLLIN, nTimeoutMs) != 1)
            return false;
        std::vector<char> buf(70000);
        ssize_t n = recv(m_fd, buf.data(), buf.size(), 0);
        if (n < 0)
            return false;
        strOut.assign(buf.data(), static_cast<size_t>(n));
        return true;
    }

private:
    int m_fd;
    uint16_t m_wPort = 0;
};

// Holds every port of [wFirst, wLast] that it can bind on all addresses, as another
// program would; the ports it could not bind are held by someone else already.
class RangeHolder {
public:
    RangeHolder(uint16_t wFirst, uint16_t wLast) : m_wFirst(wFirst), m_wLast(wLast) { Refill(); }
    ~RangeHolder()
    {
        for (const auto &held : m_held)
            testsys::CloseSocket(held.second);
    }
    RangeHolder(const RangeHolder &) = delete;
    RangeHolder &operator=(const RangeHolder &) = delete;
    size_t Held() const { return m_held.size(); }
    bool Holds(uint32_t dwPort) const { return m_held.count(dwPort) != 0; }
    // Takes the ports of the range that have come free since.
    void Refill()
    {
        for (uint32_t dwPort = m_wFirst; dwPort <= m_wLast; ++dwPort) {
            if (Holds(dwPort))
                continue;
            int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in addr = {};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(dwPort));
            addr.sin_addr.s_addr = htonl(INADDR_ANY);
            if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
                m_held[dwPort] = fd;
            else
                testsys::CloseSocket(fd);
        }
    }

private:
    uint16_t m_wFirst;
    uint16_t m_wLast;
    std::map<uint32_t, int> m_held;   // port, descriptor
};

// Starts a receive thread while the holder holds the range, until it binds nothing: another
// program on the machine (every test program starts one at QUELMAR_Init) may let a port go
// between the hold and the bind, and the hold takes that port too before the next try.
// fnStart answers the port its thread bound, 0 for none; the answer is that of the last try,
// so a port the holder held (a bind that shares a held port) fails the caller's check.
template <class Start, class Stop>
uint32_t StartWithRangeHeld(RangeHolder &holder, Start &&fnStart, Stop &&fnStop)
{
    uint32_t dwPort = fnStart();
    for (int nTry = 0; nTry < 5 && dwPort != 0 && !holder.Holds(dwPort); ++nTry) {
        fnStop();
        holder.Refill();
        dwPort = fnStart();
    }
    return dwPort;
}

// True when a socket could bind the port on all addresses now.
inline bool PortFree(uint16_t wPort)
{
    RangeHolder probe(wPort, wPort);
    return probe.Held() == 1;
}

// Success when no UDP socket of this process is bound to the port. Other test programs bind
// ports of the range too, so "free" would race with them; the system's socket table tells
// whether the port is ours. Wine names the owner only of a socket whose process has used
// it itself (0 otherwise, as for the library's receiver), so there a port not seen as ours
// must also be seen free once within a few seconds: another program's hold comes and
// goes with its tests, a socket this process leaked stays.
inline ::testing::AssertionResult PortLetGo(uint16_t wPort)
{
#ifdef _WIN32
    std::string strHolders;
    for (int nTry = 0; nTry < 1000; ++nTry) {   // 10 s
        std::vector<char> table(16384);
        ULONG nSize = static_cast<ULONG>(table.size());
        DWORD dwRc;
        while ((dwRc = GetExtendedUdpTable(table.data(), &nSize, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0)) ==
               ERROR_INSUFFICIENT_BUFFER)
            table.resize(nSize);
        if (dwRc != NO_ERROR)
            return ::testing::AssertionFailure() << "the UDP table cannot be read (" << dwRc << ")";
        const MIB_UDPTABLE_OWNER_PID *pTable = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID *>(table.data());
        strHolders.clear();
        for (DWORD i = 0; i < pTable->dwNumEntries; ++i) {
            const MIB_UDPROW_OWNER_PID &row = pTable->table[i];
            if (ntohs(static_cast<u_short>(row.dwLocalPort)) != wPort)
                continue;
            in_addr addr;
            addr.s_addr = row.dwLocalAddr;
            if (row.dwOwningPid == GetCurrentProcessId())
                return ::testing::AssertionFailure() << "this process still holds UDP " << inet_ntoa(addr) << ":" << wPort;
            strHolders += std::string(" ") + inet_ntoa(addr) + ":" + std::to_string(wPort) + " (process " +
                          std::to_string(row.dwOwningPid) + ")";
        }
        if (strHolders.empty() || PortFree(wPort))
            return ::testing::AssertionSuccess();
        testsys::SleepMs(10);
    }
    return ::testing::AssertionFailure() << "UDP port " << wPort << " stayed bound for 10 s, by this process or another:"
                                         << strHolders;
#elif defined(__linux__)
    std::vector<std::string> inodes;
    std::ifstream table("/proc/net/udp");
    std::string strLine;
    std::getline(table, strLine);   // the column names
    while (std::getline(table, strLine)) {
        std::istringstream fields(strLine);
        std::string sl, local, remote, st, queues, tr, retr, uid, timeout, inode;
        fields >> sl >> local >> remote >> st >> queues >> tr >> retr >> uid >> timeout >> inode;
        const size_t nColon = local.find(':');
        if (nColon != std::string::npos && std::stoul(local.substr(nColon + 1), nullptr, 16) == wPort)
            inodes.push_back("socket:[" + inode + "]");
    }
    DIR *pDir = opendir("/proc/self/fd");
    if (pDir == nullptr)
        return ::testing::AssertionFailure() << "/proc/self/fd cannot be read";
    bool bOurs = false;
    for (dirent *pEntry; !bOurs && (pEntry = readdir(pDir)) != nullptr;) {
        char szTarget[64] = {0};
        const std::string strPath = std::string("/proc/self/fd/") + pEntry->d_name;
        if (readlink(strPath.c_str(), szTarget, sizeof(szTarget) - 1) > 0)
            bOurs = std::find(inodes.begin(), inodes.end(), szTarget) != inodes.end();
    }
    closedir(pDir);
    if (bOurs)
        return ::testing::AssertionFailure() << "this process still holds UDP port " << wPort;
    return ::testing::AssertionSuccess();
#else
    if (PortFree(wPort))   // no socket table to read: the plain test, racy as it is
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "UDP port " << wPort << " is held, by this process or another";
#endif
}

// A lock across test programs: shared by every test that needs a receive port, exclusive
// for a test that holds the whole range.
class RangeLock : public testsys::FileLock {
public:
    explicit RangeLock(bool bExclusive)
        : testsys::FileLock((std::filesystem::temp_directory_path() / "quelmar-serial-port-range.lock").string(),
                            bExclusive)
    {
    }
};

// What the data callback received: one record per call.
struct Delivery {
    void *lpSerialHandle;
    uint32_t dwChannelID;
    std::string bytes;
    void *pUser;
};

class Sink {
public:
    static void Callback(void *lpSerialHandle, uint32_t dwChannelID, const char *pBuf, int32_t nLen, void *pUser)
    {
        Sink *pSink = static_cast<Sink *>(pUser);
        std::lock_guard<std::mutex> lock(pSink->m_mtx);
        pSink->m_deliveries.push_back({lpSerialHandle, dwChannelID, std::string(pBuf, static_cast<size_t>(nLen)), pUser});
        pSink->m_cv.notify_all();
    }
    // Waits until at least n deliveries arrived.
    bool WaitFor(size_t n, int nTimeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mtx);
        return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_deliveries.size() >= n; });
    }
    std::vector<Delivery> Deliveries()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_deliveries;
    }

private:
    std::mutex m_mtx;
    std::condition_variable m_cv;
    std::vector<Delivery> m_deliveries;
};

} // namespace udp

#endif
