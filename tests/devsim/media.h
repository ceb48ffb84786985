// The media paths of the simulated device: what its stream-URL and talk-URL requests
// answer, settable by a test (a URL of its choice, credentials, a refusal, no URL, ...).
#ifndef QUELMAR_TESTS_DEVSIM_MEDIA_H
#define QUELMAR_TESTS_DEVSIM_MEDIA_H

#include <optional>
#include <string>

#include "devsim/devsim.h"

namespace devsim {
namespace media {

// What one of the two requests answers until the next Set call.
struct UrlAnswer {
    enum class Kind {
        Url,         // "URL" the text below; an empty text gives the device's own URL
        Refusal,     // the envelope carries statusCode and no "Data"
        NoUrl,       // "Data" without "URL"
        NumericUrl,  // "URL" a JSON number
    };
    Kind kind = Kind::Url;
    std::string url;
    int statusCode = 0;
    long long number = 0;
    std::optional<std::string> loginName;  // "LoginName" when set (stream URL)
    std::optional<std::string> pin;        // "PIN" when set (stream URL)

    static UrlAnswer Url(const std::string &strUrl);
    static UrlAnswer Refusal(int nStatusCode);
    static UrlAnswer NoUrl();
    static UrlAnswer NumericUrl(long long nNumber);
    UrlAnswer &LoginName(const std::string &strName);
    UrlAnswer &Pin(const std::string &strPin);
};

// GET "/KEPO/V1.0/Channels/<channel>/Media/Video/Streams/<stream type>/LiveStreamURL"
// with "TransType" and "TransProtocol" in the query (refused with kStatusBadQuery without).
std::string LiveStreamPath(int nChannel, int nStreamType);
// GET "/KEPO/V1.0/Channels/<channel>/Media/Talk".
std::string TalkPath(int nChannel);

// The URLs the device hands out while no test has set one.
std::string DefaultLiveUrl(int nChannel, int nStreamType);
std::string DefaultTalkUrl(int nChannel);

void SetLiveAnswer(Device &dev, const UrlAnswer &answer);
void SetTalkAnswer(Device &dev, const UrlAnswer &answer);

constexpr int kStatusBadQuery = 60002;  // a stream-URL request without its query

} // namespace media
} // namespace devsim

#endif
