// A device that misbehaves mid-session: gone and back, rebooted, late, half or garbage replies,
// early closes; the codes and exception events the host sees, and no passage lost or doubled.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "device_session.h"
#include "event_test_util.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

namespace {

constexpr const char *kLedAudioPath = "/KEPO/V1.0/System/Publishing/VqLedAudio";
constexpr int32_t kShortTimeoutMs = 400;
constexpr uint32_t kExceptionEvent = 0x8000;

struct ExceptionSeen {
    void *lpUserID;
    uint32_t dwType;
};

evt::Inbox<ExceptionSeen> g_exceptions;
evt::Inbox<evt::VehicleCopy> g_vehicles;

void OnException(void *lpUserID, uint32_t dwType, void *, void *, ExceptionInfo *)
{
    g_exceptions.Put({lpUserID, dwType});
}

void OnVehicle(void *lpUserID, VehicleInfoData *pstInfo, void *pUser)
{
    g_vehicles.Put(evt::CopyVehicle(lpUserID, pstInfo, pUser));
}

class Fault : public session::DeviceSession {
protected:
    void SetUp() override
    {
        session::DeviceSession::SetUp();
        g_exceptions.Clear();
        g_vehicles.Clear();
        ASSERT_EQ(QUELMAR_SetExceptionCallBack(OnException, nullptr), 1);
        DeviceInfo stInfo = {};
        m_lpUserID = QUELMAR_Login("127.0.0.1", m_dev.Port(), "admin", "admin123", &stInfo);
        ASSERT_NE(m_lpUserID, nullptr);
        m_handles.push_back(m_lpUserID);
        ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(m_lpUserID, OnVehicle, this), 1);
    }
    void TearDown() override
    {
        ns_Marobi::setKeepAlivePeriodForTest(15000);
        session::DeviceSession::TearDown();
    }

    // One passage with two pictures, its plate numbered; true when it was sent completely
    // (the listener answered), so that it must arrive.
    bool Passage(int nNumber)
    {
        const std::string strPlate = "P" + std::to_string(nNumber);
        const std::vector<std::string> pictures = {evt::Picture(20000 + nNumber, nNumber),
                                                   evt::Picture(3000 + nNumber, nNumber + 7)};
        m_sent[strPlate] = pictures;
        const devsim::PostResult r = m_dev.PostToSubscriber(
            evt::kStructurePath,
            evt::VehicleBody(strPlate, 1, {evt::GoodPicture(pictures[0]), evt::GoodPicture(pictures[1], 1)}));
        if (r.curlCode != 0 || r.status != 200)
            m_sent.erase(strPlate);
        return r.curlCode == 0 && r.status == 200;
    }

    // Every passage sent completely reached the callback once, with its pictures byte for byte.
    void ExpectEachPassageOnce()
    {
        g_vehicles.WaitFor(m_sent.size(), 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));   // late doubles would show
        std::map<std::string, int> seen;
        for (const evt::VehicleCopy &c : g_vehicles.Items()) {
            const std::string strPlate = c.stInfo.PlateAttributeInfo.szPlateNo;
            ++seen[strPlate];
            auto it = m_sent.find(strPlate);
            ASSERT_NE(it, m_sent.end()) << strPlate << " was never sent completely";
            EXPECT_EQ(c.lpUserID, m_lpUserID);
            ASSERT_EQ(c.pictures.size(), 2u) << strPlate;
            EXPECT_TRUE(c.pictures[0] == it->second[0] && c.pictures[1] == it->second[1]) << strPlate;
        }
        for (const auto &entry : m_sent)
            EXPECT_EQ(seen[entry.first], 1) << entry.first;
    }

    int32_t ExceptionCount(uint32_t dwType)
    {
        int32_t n = 0;
        for (const ExceptionSeen &e : g_exceptions.Items())
            n += e.dwType == dwType && e.lpUserID == m_lpUserID;
        return n;
    }

    void *m_lpUserID = nullptr;
    std::map<std::string, std::vector<std::string>> m_sent;
};

// A reply that goes wrong on the wire: the GET and the PUT with a body each fail with their
// code, the last error holds it, nothing reaches the host as an exception, and passages sent
// meanwhile arrive once each.
TEST_F(Fault, BrokenRepliesFailWithTheirCodes)
{
    const session::ShortHttpTimeout timeout(kShortTimeoutMs);
    const struct {
        const char *pszName;
        devsim::Override o;
        int32_t nGetCode;   // QUELMAR_GetLEDAudioLevel
        int32_t nPutCode;   // QUELMAR_SetLEDAudioLevel: libcurl's own code
    } cases[] = {
        {"beyond the time-out", devsim::Override::Delay(kShortTimeoutMs + 600), QUELMAR_ERR_TIMEOUT, 28},
        {"half a reply",
         devsim::Override::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n"
                               "{\"Response\":{\"ResponseCode\":0,"),
         -1, 18},
        {"a garbage body", devsim::Override::Garbage(), QUELMAR_ERR_BAD_REPLY, QUELMAR_ERR_BAD_REPLY},
        {"bytes that are no HTTP", devsim::Override::Raw("\x16\x03\x01 no reply of ours\r\n\r\n"), -1, 1},
        {"closes early", devsim::Override::Close(), -1, 52},
    };
    int nPassage = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszName);
        m_dev.ClearOverrides();
        m_dev.AddOverride("*", kLedAudioPath, c.o);
        uint32_t dwLevel = 77;
        EXPECT_EQ(QUELMAR_GetLEDAudioLevel(m_lpUserID, &dwLevel), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nGetCode);
        EXPECT_EQ(dwLevel, 77u);   // the host's value stays
        EXPECT_TRUE(Passage(++nPassage));
        EXPECT_EQ(QUELMAR_SetLEDAudioLevel(m_lpUserID, 5), 0);
        EXPECT_EQ(QUELMAR_GetLastError(), c.nPutCode);
        EXPECT_TRUE(Passage(++nPassage));
    }
    m_dev.ClearOverrides();
    uint32_t dwLevel = 0;
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(m_lpUserID, &dwLevel), 1);   // the session goes on
    EXPECT_EQ(g_exceptions.Size(), 0u);
    ExpectEachPassageOnce();
}

// The device goes away: calls fail with -1, the third failed keep-alive in a row reports one
// exception event; back on its port, the same handle works again.
TEST_F(Fault, DeviceVanishesAndComesBack)
{
    const session::ShortHttpTimeout timeout(kShortTimeoutMs);
    EXPECT_TRUE(Passage(1));
    const uint16_t wPort = m_dev.Port();
    ns_Marobi::setKeepAlivePeriodForTest(150);
    m_dev.Stop();
    uint32_t dwLevel = 0;
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(m_lpUserID, &dwLevel), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    ASSERT_TRUE(g_exceptions.WaitFor(1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));   // no second event follows
    EXPECT_EQ(ExceptionCount(kExceptionEvent), 1);
    EXPECT_EQ(g_exceptions.Size(), 1u);

    ASSERT_TRUE(m_dev.Start(wPort));
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(m_lpUserID, &dwLevel), 1);
    // Its subscription is the device's own state and survived; passages flow again.
    EXPECT_TRUE(Passage(2));
    ExpectEachPassageOnce();
}

// A reboot (a new Session in the keep-alive's answer) is one exception event; the device is no
// longer kept alive but its calls and passages go on until the host logs it out.
TEST_F(Fault, DeviceRebootsWithANewSession)
{
    EXPECT_TRUE(Passage(1));
    ns_Marobi::setKeepAlivePeriodForTest(150);
    m_dev.Reboot();
    ASSERT_TRUE(g_exceptions.WaitFor(1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ExceptionCount(kExceptionEvent), 1);
    EXPECT_EQ(g_exceptions.Size(), 1u);
    const int nKeepAlives = m_dev.KeepAliveCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(m_dev.KeepAliveCount(), nKeepAlives);   // given up, as the event told the host
    uint32_t dwLevel = 0;
    EXPECT_EQ(QUELMAR_GetLEDAudioLevel(m_lpUserID, &dwLevel), 1);
    // The rebooted device forgot the subscription; the host renews it by setting the callback.
    ASSERT_EQ(QUELMAR_SetVehicleInfoCallBack(m_lpUserID, OnVehicle, this), 1);
    EXPECT_TRUE(Passage(2));
    ExpectEachPassageOnce();
}

// A camera that goes away while sending: a passage cut short, or one that closes before
// its end, never reaches the callback; those around it arrive once each.
TEST_F(Fault, PassagesCutShortAreNotDelivered)
{
    const uint16_t wPort = m_dev.SubscriberPort();
    ASSERT_NE(wPort, 0);
    const std::string strBody =
        evt::VehicleBody("CUT", 1, {evt::GoodPicture(evt::Picture(40000, 3)), evt::GoodPicture(evt::Picture(900, 4))});
    const std::string strRequest = evt::HttpRequest(evt::kStructurePath, strBody);
    EXPECT_TRUE(Passage(1));
    devsim::Device::SendRaw(wPort, strRequest.substr(0, strRequest.size() / 2), 300);   // half, then gone
    EXPECT_TRUE(Passage(2));
    devsim::Device::SendRaw(wPort, strRequest.substr(0, strRequest.size() - 1), 300);   // all but the last byte
    EXPECT_TRUE(Passage(3));
    ExpectEachPassageOnce();
}

} // namespace
