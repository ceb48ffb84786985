// The listener under hostile peers, end to end from a simulated camera to the host's
// callback: slow, silent, garbage and crowds of idle peers hold nobody back, braces in a
// plate, a large passage taken whole, and the limit on connections held at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devsim/devsim.h"
#include "event_test_util.h"
#include "listener_peers.h"
#include "src/eventServer_thread.h"

using namespace ns_Marobi;
using Clock = std::chrono::steady_clock;

namespace {

struct Arrival {
    evt::VehicleCopy copy;
    Clock::time_point t;
};

void QUELMAR_CALL OnVehicle(void *lpUserID, VehicleInfoData *p, void *pUser)
{
    static_cast<evt::Inbox<Arrival> *>(pUser)->Put(Arrival{evt::CopyVehicle(lpUserID, p, pUser), Clock::now()});
}

class HostileListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        ASSERT_TRUE(m_dev.Start());
        DeviceInfo info{};
        m_h = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &info);
        ASSERT_NE(m_h, nullptr);
        ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(m_h, OnVehicle, &m_arrivals), 1);
        m_wPort = static_cast<uint16_t>(getAlarmServerPort());
    }
    void TearDown() override
    {
        if (m_h != nullptr) {
            EXPECT_EQ(QUELMAR_Logout(m_h), 1);
        }
        m_dev.Stop();
        QUELMAR_Cleanup();
    }
    // Posts a passage as the camera does and returns how long it took to reach the
    // callback, or -1 ms when it did not arrive within nWaitMs.
    std::chrono::milliseconds Passage(const std::string &strPlate, const std::vector<evt::PictureSpec> &pictures = {},
                                      int nWaitMs = 9000)
    {
        const size_t nBefore = m_arrivals.Size();
        const Clock::time_point t0 = Clock::now();
        const devsim::PostResult r =
            m_dev.PostToSubscriber(evt::kStructurePath, evt::VehicleBody(strPlate, 1, pictures), nWaitMs);
        EXPECT_EQ(r.status, 200) << "plate " << strPlate;
        if (!m_arrivals.WaitFor(nBefore + 1, nWaitMs))
            return std::chrono::milliseconds(-1);
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_arrivals.Items().back().t - t0);
    }

    devsim::Device m_dev;
    void *m_h = nullptr;
    uint16_t m_wPort = 0;
    evt::Inbox<Arrival> m_arrivals;
};

// Each hostile peer is held while a camera posts: the camera's passage arrives at once.
TEST_F(HostileListenerTest, NoPeerHoldsBackACamera)
{
    const struct {
        const char *pszName;
        lpeer::Kind eKind;
        int nConnections;
    } cases[] = {
        {"a silent peer", lpeer::Kind::Silent, 1},
        {"a peer trickling a byte at a time", lpeer::Kind::Trickle, 1},
        {"a peer sending garbage", lpeer::Kind::Garbage, 1},
        {"500 idle connections", lpeer::Kind::Silent, 500},
    };
    int nPlate = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        lpeer::Peer peer(c.eKind, m_wPort, c.nConnections);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the listener has them all
        for (int i = 0; i < 3; ++i) {
            const std::string strPlate = "P" + std::to_string(++nPlate);
            const std::chrono::milliseconds d = Passage(strPlate);
            EXPECT_GE(d.count(), 0) << "lost";
            EXPECT_LT(d.count(), 1000);
            EXPECT_STREQ(m_arrivals.Items().back().copy.stInfo.PlateAttributeInfo.szPlateNo, strPlate.c_str());
        }
        EXPECT_EQ(peer.Connected(), c.nConnections);
    }
}

// The time a request has runs from its first byte: a peer that keeps trickling is cut at
// five seconds, however steadily it sends.
TEST_F(HostileListenerTest, TricklingPeerIsCutAtItsDeadline)
{
    const int fd = lpeer::Connect(m_wPort);
    ASSERT_GE(fd, 0);
    const std::string strHead = evt::HttpRequest(evt::kStructurePath, "{\"Reference\":\"");
    const Clock::time_point t0 = Clock::now();
    bool bClosed = false;
    for (size_t i = 0; Clock::now() - t0 < std::chrono::seconds(8) && !bClosed; ++i) {
        lpeer::SendAll(fd, i < strHead.size() ? strHead.substr(i, 1) : "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bClosed = lpeer::ClosedByListener(fd);
    }
    const auto d = Clock::now() - t0;
    close(fd);
    EXPECT_TRUE(bClosed) << "still held after 8 s of trickling";
    EXPECT_GE(d, std::chrono::milliseconds(4800));
    EXPECT_LT(d, std::chrono::milliseconds(6000));
}

// A brace in a text no longer counts: "{" does not hold the request open, "}" does not end
// it early.
TEST_F(HostileListenerTest, BracesInAPlateReachTheCallback)
{
    for (const char *pszPlate : {"B{12", "B}12", "}{", "\\\"{", "{{{{}"}) {
        SCOPED_TRACE(pszPlate);
        const std::chrono::milliseconds d = Passage(pszPlate);
        ASSERT_GE(d.count(), 0) << "lost";
        EXPECT_LT(d.count(), 1000);
        const std::string strWant = strcmp(pszPlate, "\\\"{") == 0 ? "\"{" : pszPlate;
        EXPECT_EQ(std::string(m_arrivals.Items().back().copy.stInfo.PlateAttributeInfo.szPlateNo), strWant);
    }
}

// A 4K camera's passage: two pictures, 5 MiB in all, taken whole and byte for byte.
TEST_F(HostileListenerTest, LargePassageArrivesWhole)
{
    const std::string strScene = evt::Picture(2 * 1000 * 1000, 21);
    const std::string strPlate = evt::Picture(2 * 1000 * 1000, 22);
    const std::string strBody = evt::VehicleBody("BIG1", 1, {evt::GoodPicture(strScene, 1), evt::GoodPicture(strPlate)});
    ASSERT_GT(strBody.size(), 5u * 1024 * 1024);
    ASSERT_LT(strBody.size(), ALARM_REQUEST_MAX);
    ASSERT_GE(Passage("BIG1", {evt::GoodPicture(strScene, 1), evt::GoodPicture(strPlate)}).count(), 0) << "lost";
    const evt::VehicleCopy c = m_arrivals.Items().back().copy;
    EXPECT_STREQ(c.stInfo.PlateAttributeInfo.szPlateNo, "BIG1");
    ASSERT_EQ(c.pictures.size(), 2u);
    EXPECT_TRUE(c.pictures[0] == strScene) << "scene picture differs";
    EXPECT_TRUE(c.pictures[1] == strPlate) << "plate picture differs";
}

// When the listener holds all the connections it may, a newcomer pushes out the one that
// has been quiet the longest: cameras still get through.
TEST_F(HostileListenerTest, FullListenerDropsTheQuietestConnection)
{
    std::vector<int> idle;
    for (size_t i = 0; i < ALARM_MAX_CONNECTIONS; ++i) {
        idle.push_back(lpeer::Connect(m_wPort));
        ASSERT_GE(idle.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The newest of them speaks, so it is not the quietest.
    lpeer::SendAll(idle.back(), "POST ");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int fd : idle)
        EXPECT_FALSE(lpeer::ClosedByListener(fd));

    const std::chrono::milliseconds d = Passage("FULL1");
    EXPECT_GE(d.count(), 0) << "lost";
    EXPECT_LT(d.count(), 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(lpeer::ClosedByListener(idle.front())) << "the oldest silent connection made room";
    EXPECT_FALSE(lpeer::ClosedByListener(idle.back())) << "the one that spoke is kept";
    for (int fd : idle)
        close(fd);
}

} // namespace
