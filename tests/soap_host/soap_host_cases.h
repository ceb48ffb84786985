// The cases every SOAP host runs: its own round trip and the library's discovery search
// against a responder on loopback, one before the other either way and both at once.
// A host program defines HostRoundTrip() (its own SOAP code, however it reaches it).
#ifndef QUELMAR_TESTS_SOAP_HOST_SOAP_HOST_CASES_H
#define QUELMAR_TESTS_SOAP_HOST_SOAP_HOST_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "QUELMARSDK.h"
#include "discovery_peer.h"
#include "host_soap.h"

HostSoapRoundTrip_PF HostRoundTrip();

namespace soaphost {

enum class Order { HostFirst, LibraryFirst, Together };

inline const char *OrderText(Order eOrder)
{
    switch (eOrder) {
    case Order::HostFirst:
        return "HostFirst";
    case Order::LibraryFirst:
        return "LibraryFirst";
    default:
        return "Together";
    }
}
inline void PrintTo(Order eOrder, std::ostream *pOut)
{
    *pOut << OrderText(eOrder);
}
inline std::string OrderName(const ::testing::TestParamInfo<Order> &info)
{
    return OrderText(info.param);
}
// A host program instantiates the cases under its own name.
#define QUELMAR_SOAP_HOST_CASES(NAME)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(NAME, SoapHost,                                                                           \
                             ::testing::Values(Order::HostFirst, Order::LibraryFirst, Order::Together), OrderName)

class SoapHost : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QUELMAR_Init(), 1);
        ASSERT_TRUE(m_peer.bound());
        m_pfRoundTrip = HostRoundTrip();
        ASSERT_NE(m_pfRoundTrip, nullptr);
        m_peer.SetResponder([](const std::string &strReq) -> std::vector<std::string> {
            return {AnswerEnvelope(MessageIDOf(strReq), "urn:uuid:host-peer",
                                   ProbeMatches(ProbeMatch("http://127.0.0.1:8080/onvif/device_service",
                                                           "onvif://www.onvif.org/name/Lane")))};
        });
    }
    void TearDown() override { QUELMAR_Cleanup(); }

    // Empty when the host's own call came back whole, else what failed.
    std::string RoundTrip(const std::string &strText)
    {
        char szError[512] = "";
        return m_pfRoundTrip(strText.c_str(), szError, sizeof(szError)) == 1 ? "" : "host SOAP: " + std::string(szError);
    }
    // Empty when one search to the responder's address gave its one record, else what failed.
    std::string Discover()
    {
        CDiscoveryRecords records;
        if (QUELMAR_SetDiscoveryCallBack(CDiscoveryRecords::CallBack, &records) != 1 ||
            QUELMAR_Discovery(m_peer.address().c_str(), m_peer.address().c_str()) != 1)
            return "discovery export failed: " + std::to_string(QUELMAR_GetLastError());
        const std::vector<DiscoveryDeviceInfo> vec = records.WaitFor(1, 5000);
        QUELMAR_SetDiscoveryCallBack(nullptr, nullptr);
        if (vec.size() != 1)
            return "discovery gave " + std::to_string(vec.size()) + " records, not 1";
        if (m_peer.address() != vec[0].IPAddress || std::string(vec[0].Name) != "Lane")
            return "discovery record of " + std::string(vec[0].IPAddress) + " named " + vec[0].Name;
        return "";
    }

    CDiscoveryPeer m_peer{PeerAddress(60)};
    HostSoapRoundTrip_PF m_pfRoundTrip = nullptr;
};

TEST_P(SoapHost, OwnRoundTripAndLibraryDiscoveryBothWork)
{
    switch (GetParam()) {
    case Order::HostFirst:
        EXPECT_EQ(RoundTrip("first"), "");
        EXPECT_EQ(Discover(), "");
        EXPECT_EQ(RoundTrip("again"), "");
        break;
    case Order::LibraryFirst:
        EXPECT_EQ(Discover(), "");
        EXPECT_EQ(RoundTrip("after"), "");
        EXPECT_EQ(Discover(), "");
        break;
    case Order::Together: {
        // Several rounds each, so that the two sides' runtimes are busy at the same time.
        std::string strHost;
        std::thread host([&] {
            for (int i = 0; i < 20 && strHost.empty(); ++i)
                strHost = RoundTrip("round " + std::to_string(i));
        });
        std::string strLibrary;
        for (int i = 0; i < 4 && strLibrary.empty(); ++i)
            strLibrary = Discover();
        host.join();
        EXPECT_EQ(strHost, "");
        EXPECT_EQ(strLibrary, "");
        break;
    }
    }
}

} // namespace soaphost

#endif
