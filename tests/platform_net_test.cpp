// The socket calls of platform/ over loopback: a wait or read that ends with nothing gives
// NET_NOTHING_CAME, which the listener and discovery take for "go on", distinct from the
// results of data, of a closed peer and of a failure; the local address toward a peer.
#include <gtest/gtest.h>

#include <string>

#include "platform/net.h"
#include "platform/udp.h"
#include "test_sys.h"
#include "udp_peer.h"

namespace {

// The fixture holds no socket of its own: each test closes what it opens before TearDown expects
// the cleanup to return 0.
class PlatformNet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(plat::NetStartup(), 0); }
    void TearDown() override { EXPECT_EQ(plat::NetCleanup(), 0); }
};

// Gives the port in host byte order. After a bind to port 0 this is how a test learns which port
// the system picked; 0 means the query failed.
uint16_t BoundPort(int fd)
{
    sockaddr_in addr = {};
    socklen_t nLen = sizeof(addr);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &nLen) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

// A non-blocking listener on a port the system picks, as the notification listener holds.
int Listening(uint16_t &wPort)
{
    const int fd = plat::TcpSocket();
    // The checks stop at the first failure, so a bad descriptor never reaches bind. The port is
    // read only after the bind, since before it there is none to report.
    if (fd < 0 || plat::BindAny(fd, 0) != 0 || plat::Listen(fd, 4) != 0 || plat::SetNonBlocking(fd, true) != 0) {
        plat::CloseSocket(fd);
        return -1;
    }
    wPort = BoundPort(fd);
    return fd;
}

// The connect finishes while the connection still waits in the listener's backlog, so one thread
// can connect first and accept afterwards.
int ConnectedTo(uint16_t wPort)
{
    const int fd = plat::TcpSocket();
    sockaddr_in addr = udp::Loopback(wPort);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0)
        return fd;
    plat::CloseSocket(fd);
    return -1;
}

TEST_F(PlatformNet, AcceptAndReadTellNothingYetFromDataFromClosedFromFailure)
{
    uint16_t wPort = 0;
    const int fdListen = Listening(wPort);
    ASSERT_GE(fdListen, 0);
    std::string strPeer = "unchanged";
    EXPECT_EQ(plat::AcceptNow(fdListen, strPeer), plat::NET_NOTHING_CAME) << "no connection is pending";
    // An accept that finds nobody must leave the caller's string alone.
    EXPECT_EQ(strPeer, "unchanged");

    int fdClient = ConnectedTo(wPort);
    ASSERT_GE(fdClient, 0);
    // AcceptNow does not wait, so the test waits here for the pending connection to show.
    ASSERT_EQ(plat::WaitReady(fdListen, plat::NET_WAIT_READABLE, 5000), 1);
    const int fdServer = plat::AcceptNow(fdListen, strPeer);
    ASSERT_GE(fdServer, 0);
    EXPECT_EQ(strPeer, "127.0.0.1");

    char szBuf[16];
    EXPECT_EQ(plat::RecvNow(fdServer, szBuf, sizeof(szBuf)), plat::NET_NOTHING_CAME) << "nothing was sent yet";
    // WaitReady reports a timeout as 0 and readiness as 1, unlike the read above, where 0 is kept
    // for a closed peer.
    EXPECT_EQ(plat::WaitReady(fdServer, plat::NET_WAIT_READABLE, 20), 0) << "an idle wait runs out";
    EXPECT_EQ(plat::WaitReady(fdClient, plat::NET_WAIT_WRITABLE, 5000), 1);
    ASSERT_EQ(plat::SendOnce(fdClient, "abc", 3), 3);
    ASSERT_EQ(plat::WaitReady(fdServer, plat::NET_WAIT_READABLE, 5000), 1);
    // This takes all 3 bytes sent, which leaves the stream empty; the 0 read after the close can
    // then only mean its end.
    EXPECT_EQ(plat::RecvNow(fdServer, szBuf, sizeof(szBuf)), 3);
    plat::CloseSocket(fdClient);
    // A close by the peer also makes the socket readable, so readiness alone does not promise
    // data.
    ASSERT_EQ(plat::WaitReady(fdServer, plat::NET_WAIT_READABLE, 5000), 1);
    EXPECT_EQ(plat::RecvNow(fdServer, szBuf, sizeof(szBuf)), 0) << "the peer closed";

    plat::CloseSocket(fdServer);
    plat::CloseSocket(fdListen);
    EXPECT_EQ(plat::RecvNow(-1, szBuf, sizeof(szBuf)), -1) << "no socket is a failure, not nothing";
}

TEST_F(PlatformNet, DatagramWaitThatEndsGivesNothingCameAndADatagramItsLength)
{
    const int fd = plat::UdpSocket();
    ASSERT_GE(fd, 0);
    sockaddr_in addr = udp::Loopback(0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    const uint16_t wPort = BoundPort(fd);

    char szBuf[8];
    uint32_t dwPeer = 0;
    uint16_t wPeerPort = 0;
    std::string strPeer;
    EXPECT_EQ(plat::UdpRecvFrom(fd, szBuf, sizeof(szBuf), 20, dwPeer, wPeerPort), plat::NET_NOTHING_CAME);
    EXPECT_EQ(plat::UdpRecvFromTimeout(fd, szBuf, sizeof(szBuf), 20, strPeer, wPeerPort), plat::NET_NOTHING_CAME);
    EXPECT_EQ(strPeer, "") << "nothing came, so no sender";

    udp::Peer peer;
    ASSERT_TRUE(peer.SendTo(wPort, "abcd"));
    // The result is the datagram's own length, 4 of the 8 bytes offered, and the sender's address
    // and port are filled in with it.
    EXPECT_EQ(plat::UdpRecvFromTimeout(fd, szBuf, sizeof(szBuf), 5000, strPeer, wPeerPort), 4);
    EXPECT_EQ(strPeer, "127.0.0.1");
    EXPECT_EQ(wPeerPort, peer.Port());
    plat::CloseSocket(fd);
}

TEST_F(PlatformNet, LocalAddressTowardAPeerWhetherItListensOrNot)
{
    uint16_t wListening = 0;
    const int fdListen = Listening(wListening);
    ASSERT_GE(fdListen, 0);
    // A port nobody listens on: the one of a socket just closed.
    uint16_t wRefused = 0;
    // Listening is called just for the port it writes out. As fdListen is still open, the system
    // picks a different port here.
    plat::CloseSocket(Listening(wRefused));
    const struct {
        const char *pszCase;
        const char *pszIp;
        uint16_t wPort;
        int nResult;
        const char *pszLocal;
    } cases[] = {
        {"listening peer", "127.0.0.1", wListening, 0, "127.0.0.1"},
        {"refusing peer: the route is fixed all the same", "127.0.0.1", wRefused, 0, "127.0.0.1"},
        {"no address", nullptr, wListening, -1, "unchanged"},
    };
    for (const auto &c : cases) {
        std::string strLocal = "unchanged";
        EXPECT_EQ(plat::LocalAddressToward(c.pszIp, c.wPort, 2000, strLocal), c.nResult) << c.pszCase;
        EXPECT_EQ(strLocal, c.pszLocal) << c.pszCase;
    }
    plat::CloseSocket(fdListen);
}

} // namespace
