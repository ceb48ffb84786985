// Hostile peers of the listener for its tests and benchmark: silent connections, a peer
// trickling a request a byte at a time, a peer sending garbage; each comes back when dropped.
#ifndef QUELMAR_TESTS_LISTENER_PEERS_H
#define QUELMAR_TESTS_LISTENER_PEERS_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace lpeer {

inline int Connect(uint16_t wPort)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(wPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// True once the listener has closed fd: it never writes to these peers, so readable means
// the end (or a reset).
inline bool ClosedByListener(int fd)
{
    pollfd pfd = {fd, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0;
}

inline bool SendAll(int fd, const std::string &s)
{
    for (size_t nSent = 0; nSent < s.size();) {
        ssize_t n = send(fd, s.data() + nSent, s.size() - nSent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        nSent += static_cast<size_t>(n);
    }
    return true;
}

enum class Kind {
    Silent,    // connects and sends nothing
    Trickle,   // a notification that never ends, one byte every 50 ms
    Garbage,   // random bytes without a brace, 1 KiB every 10 ms
};

// nConnections connections of one kind, held until the object goes; a connection the
// listener drops is opened again at once.
class Peer {
public:
    Peer(Kind eKind, uint16_t wPort, int nConnections = 1) : m_eKind(eKind), m_wPort(wPort)
    {
        m_fds.assign(static_cast<size_t>(nConnections), -1);
        for (int &fd : m_fds)
            fd = Connect(m_wPort);
        m_thread = std::thread([this] { run(); });
    }
    ~Peer()
    {
        m_bStop = true;
        m_thread.join();
        for (int fd : m_fds)
            if (fd >= 0)
                close(fd);
    }
    int Connected() const { return m_nConnected.load(); }
    int Drops() const { return m_nDrops.load(); }

private:
    void run()
    {
        std::mt19937 gen(7);
        std::vector<size_t> sent(m_fds.size(), 0);
        while (!m_bStop) {
            int nConnected = 0;
            for (size_t i = 0; i < m_fds.size(); ++i) {
                int &fd = m_fds[i];
                if (fd >= 0 && (ClosedByListener(fd) || !feed(fd, sent[i], gen))) {
                    close(fd);
                    fd = -1;
                    ++m_nDrops;
                }
                if (fd < 0 && (fd = Connect(m_wPort)) >= 0)
                    sent[i] = 0;
                nConnected += fd >= 0 ? 1 : 0;
            }
            m_nConnected = nConnected;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_eKind == Kind::Trickle ? 50 : 10));
        }
    }
    bool feed(int fd, size_t &nSent, std::mt19937 &gen)
    {
        static const std::string kHead = "POST /KEPO/V1.0/System/Event/Notification/Structure HTTP/1.1\r\n"
                                         "Host: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n{\"Reference\":\"";
        std::string s;
        if (m_eKind == Kind::Trickle)
            s = nSent < kHead.size() ? std::string(1, kHead[nSent]) : std::string("x");
        else if (m_eKind == Kind::Garbage)
            for (int k = 0; k < 1024; ++k) {
                char c = static_cast<char>(gen() & 0xff);
                s += c == '{' || c == '}' ? 'x' : c;
            }
        nSent += s.size();
        return SendAll(fd, s);
    }

    const Kind m_eKind;
    const uint16_t m_wPort;
    std::vector<int> m_fds;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nConnected{0};
    std::atomic<int> m_nDrops{0};
    std::thread m_thread;
};

} // namespace lpeer

#endif
