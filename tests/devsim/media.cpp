// The media paths of the simulated device: the live stream URL of a channel and stream
// type, and the talk URL of a channel, each answering what the test last set.
#include "devsim/media.h"

#include <cstdio>

#include "devsim/routes.h"

namespace devsim {
namespace media {

namespace {

const char kChannels[] = "/KEPO/V1.0/Channels/";

struct MediaState {
    UrlAnswer live;
    UrlAnswer talk;
};

std::string DataOf(const UrlAnswer &a, const std::string &strOwnUrl)
{
    std::string strData;
    auto add = [&](const std::string &strMember) { strData += (strData.empty() ? "" : ",") + strMember; };
    if (a.kind == UrlAnswer::Kind::Url)
        add("\"URL\":" + JsonQuote(a.url.empty() ? strOwnUrl : a.url));
    else if (a.kind == UrlAnswer::Kind::NumericUrl)
        add("\"URL\":" + std::to_string(a.number));
    if (a.loginName)
        add("\"LoginName\":" + JsonQuote(*a.loginName));
    if (a.pin)
        add("\"PIN\":" + JsonQuote(*a.pin));
    return "{" + strData + "}";
}

Reply Answer(const UrlAnswer &a, const std::string &strOwnUrl)
{
    if (a.kind == UrlAnswer::Kind::Refusal)
        return EnvelopeReply(a.statusCode, "");
    return EnvelopeReply(0, DataOf(a, strOwnUrl));
}

// Reads the numbers of a path of the form, which must match it whole.
bool Parse(const std::string &strPath, const char *pszForm, int *pnFirst, int *pnSecond = nullptr)
{
    int nEnd = -1;
    if (pnSecond)
        std::sscanf(strPath.c_str(), pszForm, pnFirst, pnSecond, &nEnd);
    else
        std::sscanf(strPath.c_str(), pszForm, pnFirst, &nEnd);
    return nEnd == static_cast<int>(strPath.size());
}

Reply OnChannels(const Device &dev, const Request &req)
{
    int nChannel = 0, nStream = 0;
    if (Parse(req.path, "/KEPO/V1.0/Channels/%d/Media/Video/Streams/%d/LiveStreamURL%n", &nChannel, &nStream)) {
        if (req.Query("TransType").empty() || req.Query("TransProtocol").empty())
            return EnvelopeReply(kStatusBadQuery, "");
        const std::string strOwn = DefaultLiveUrl(nChannel, nStream);
        return dev.WithState<MediaState>([&](MediaState &s) { return Answer(s.live, strOwn); });
    }
    if (Parse(req.path, "/KEPO/V1.0/Channels/%d/Media/Talk%n", &nChannel)) {
        const std::string strOwn = DefaultTalkUrl(nChannel);
        return dev.WithState<MediaState>([&](MediaState &s) { return Answer(s.talk, strOwn); });
    }
    return EnvelopeReply(kStatusNotFound, "");
}

} // namespace

UrlAnswer UrlAnswer::Url(const std::string &strUrl)
{
    UrlAnswer a;
    a.url = strUrl;
    return a;
}

UrlAnswer UrlAnswer::Refusal(int nStatusCode)
{
    UrlAnswer a;
    a.kind = Kind::Refusal;
    a.statusCode = nStatusCode;
    return a;
}

UrlAnswer UrlAnswer::NoUrl()
{
    UrlAnswer a;
    a.kind = Kind::NoUrl;
    return a;
}

UrlAnswer UrlAnswer::NumericUrl(long long nNumber)
{
    UrlAnswer a;
    a.kind = Kind::NumericUrl;
    a.number = nNumber;
    return a;
}

UrlAnswer &UrlAnswer::LoginName(const std::string &strName)
{
    loginName = strName;
    return *this;
}

UrlAnswer &UrlAnswer::Pin(const std::string &strPin)
{
    pin = strPin;
    return *this;
}

std::string LiveStreamPath(int nChannel, int nStreamType)
{
    return kChannels + std::to_string(nChannel) + "/Media/Video/Streams/" + std::to_string(nStreamType) +
           "/LiveStreamURL";
}

std::string TalkPath(int nChannel)
{
    return kChannels + std::to_string(nChannel) + "/Media/Talk";
}

std::string DefaultLiveUrl(int nChannel, int nStreamType)
{
    return "rtsp://127.0.0.1:554/Channels/" + std::to_string(nChannel) + "/Streams/" + std::to_string(nStreamType);
}

std::string DefaultTalkUrl(int nChannel)
{
    return "rtsp://127.0.0.1:554/Channels/" + std::to_string(nChannel) + "/Talk";
}

void SetLiveAnswer(Device &dev, const UrlAnswer &answer)
{
    dev.WithState<MediaState>([&](MediaState &s) { s.live = answer; });
}

void SetTalkAnswer(Device &dev, const UrlAnswer &answer)
{
    dev.WithState<MediaState>([&](MediaState &s) { s.talk = answer; });
}

} // namespace media

void RegisterMediaRoutes(Device &dev)
{
    const Device *pDev = &dev;
    dev.RoutePrefix("GET", media::kChannels, [pDev](const Request &req) { return media::OnChannels(*pDev, req); });
}

} // namespace devsim
