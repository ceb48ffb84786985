// Keep-alive refusals and the channel list of the simulated device.
#include "devsim/keepalive.h"

#include "devsim/routes.h"

namespace devsim {

namespace {

// The text that SetChannelData stores in the device's state goes out unparsed as the data of each
// later GET on the channel path.
struct ChannelState {
    std::string strData = "{\"Channel\":[]}";
};

} // namespace

// Code 5 fills the first argument of the longer Envelope form, with 0 as the status code.
Override KeepAliveCode(int nCode)
{
    if (nCode == 5)
        return Override::Body(Envelope(5, 0, "No User", "{}"));
    return Override::Body(Envelope(nCode, "{}"));
}

void AddChannelRoute(Device &dev)
{
    Device *pDev = &dev;
    dev.Route("GET", kChannelPath, [pDev](const Request &) {
        return EnvelopeReply(0, pDev->WithState<ChannelState>([](ChannelState &s) { return s.strData; }));
    });
}

void SetChannelData(Device &dev, const std::string &strDataJson)
{
    dev.WithState<ChannelState>([&](ChannelState &s) { s.strData = strDataJson; });
}

// ID and name go through JsonQuote, which supplies their quotation marks; the two numbers are
// written bare.
std::string ChannelJson(const std::string &strID, const std::string &strName, int nBound, int nOnline)
{
    return "{\"Bound\":" + std::to_string(nBound) + ",\"Online\":" + std::to_string(nOnline) +
           ",\"ID\":" + JsonQuote(strID) + ",\"Name\":" + JsonQuote(strName) + "}";
}

} // namespace devsim
