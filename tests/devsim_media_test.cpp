// Tests of the simulated device's media paths: the stream-URL and talk-URL requests answer
// the device's own URLs, or whatever a test set (credentials, refusal, no URL, a number).
#include "devsim/devsim.h"
#include "devsim/media.h"
#include "devsim/routes.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include "devsim/direct_curl.h"

namespace {

using devsim::Device;
using devsim::JsonPtr;
using devsim::media::UrlAnswer;

// Checks over real HTTP that the media requests answer the device's own URLs by default and
// otherwise exactly what a test set. Get logs in with Digest, collects the reply through OnBody
// and parses it; Member and StatusCode then pick the envelope apart. Each test has a Device of its
// own from the fixture, so answers set in one test do not reach the next.
size_t OnBody(char *p, size_t n, size_t m, void *pUser)
{
    static_cast<std::string *>(pUser)->append(p, n * m);
    return n * m;
}

// A GET as any Digest client makes it; the parsed "Response" envelope, null without one.
JsonPtr Get(const Device &dev, const std::string &strUri)
{
    std::string strBody;
    CURL *pCurl = curl_easy_init();
    devsim::GoDirect(pCurl);
    const std::string strUrl = dev.BaseUrl() + strUri;
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPAUTH, long(CURLAUTH_DIGEST));
    curl_easy_setopt(pCurl, CURLOPT_USERNAME, "admin");
    curl_easy_setopt(pCurl, CURLOPT_PASSWORD, "admin123");
    // A device that hangs fails the test after 10 seconds instead of blocking the run.
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strBody);
    CURLcode rc = curl_easy_perform(pCurl);
    curl_easy_cleanup(pCurl);
    EXPECT_EQ(rc, CURLE_OK) << strUri;
    return devsim::ParseJson(strBody);
}

const cJSON *Member(const JsonPtr &doc, const char *pszEnvelopeMember)
{
    const cJSON *pResponse = cJSON_GetObjectItemCaseSensitive(doc.get(), "Response");
    // cJSON lookups accept null, so a reply without an envelope gives null here, not a crash.
    return cJSON_GetObjectItemCaseSensitive(pResponse, pszEnvelopeMember);
}

int StatusCode(const JsonPtr &doc)
{
    // -1 stands for a missing code, so that it cannot pass for the 0 of success.
    return devsim::JsonInt(cJSON_GetObjectItemCaseSensitive(doc.get(), "Response"), "StatusCode", -1);
}

std::string LiveUri(int nChannel, int nStreamType)
{
    return devsim::media::LiveStreamPath(nChannel, nStreamType) + "?TransType=0&TransProtocol=0";
}

class DevsimMediaTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override { ASSERT_TRUE(dev.Start()); }
    Device dev;
};

TEST_F(DevsimMediaTest, DeviceHandsOutItsOwnUrlsPerChannelAndStream)
{
    JsonPtr live = Get(dev, LiveUri(1, 2));
    EXPECT_EQ(StatusCode(live), 0);
    EXPECT_EQ(devsim::JsonText(Member(live, "Data"), "URL"), "rtsp://127.0.0.1:554/Channels/1/Streams/2");
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(Member(live, "Data"), "LoginName"), nullptr);

    JsonPtr talk = Get(dev, devsim::media::TalkPath(0));
    EXPECT_EQ(devsim::JsonText(Member(talk, "Data"), "URL"), devsim::media::DefaultTalkUrl(0));

    const auto requests = dev.Requests("GET", devsim::media::LiveStreamPath(1, 2));
    ASSERT_FALSE(requests.empty());
    // Digest can take more than one request for one answer, so the last entry is the one checked.
    EXPECT_EQ(requests.back().Query("TransProtocol"), "0");

    // Without the query that LiveUri adds, the path is known but refused. It is sent after the
    // requests were read, or it would be the last entry above.
    EXPECT_EQ(StatusCode(Get(dev, devsim::media::LiveStreamPath(1, 2))), devsim::media::kStatusBadQuery);
    EXPECT_EQ(StatusCode(Get(dev, "/KEPO/V1.0/Channels/1/Media/Unknown")), devsim::kStatusNotFound);
}

TEST_F(DevsimMediaTest, AnswersAreWhatTheTestSet)
{
    // Mixes URL delimiters with a quote and a backslash, which JSON must escape, and a letter
    // outside ASCII.
    const std::string kReserved = "us@r:/?#[]%\"\\ é";
    const struct {
        const char *name;
        UrlAnswer answer;
        int status;
        const char *data;  // the "Data" printed unformatted; null when absent
    } kCases[] = {
        {"url of the test", UrlAnswer::Url("rtsp://10.0.0.9/x"), 0, R"({"URL":"rtsp://10.0.0.9/x"})"},
        {"url without the scheme", UrlAnswer::Url("10.0.0.9:554/x"), 0, R"({"URL":"10.0.0.9:554/x"})"},
        {"refusal", UrlAnswer::Refusal(11), 11, nullptr},
        {"no url", UrlAnswer::NoUrl(), 0, "{}"},
        {"numeric url", UrlAnswer::NumericUrl(12345), 0, R"({"URL":12345})"},
        {"only a pin", UrlAnswer::Url("rtsp://h/p").Pin("1234"), 0, R"({"URL":"rtsp://h/p","PIN":"1234"})"},
    };
    for (const auto &c : kCases) {
        for (bool bLive : {true, false}) {
            if (bLive)
                devsim::media::SetLiveAnswer(dev, c.answer);
            else
                devsim::media::SetTalkAnswer(dev, c.answer);
            JsonPtr doc = Get(dev, bLive ? LiveUri(1, 0) : devsim::media::TalkPath(1));
            EXPECT_EQ(StatusCode(doc), c.status) << c.name;
            const cJSON *pData = Member(doc, "Data");
            if (!c.data) {
                EXPECT_EQ(pData, nullptr) << c.name;
                continue;
            }
            char *psz = cJSON_PrintUnformatted(pData);
            // Comparing the printed text also catches extra members and a wrong type: the number
            // 12345 prints without the quotes a string would have.
            EXPECT_STREQ(psz, c.data) << c.name << (bLive ? " (live)" : " (talk)");
            cJSON_free(psz);
        }
    }

    // Credentials with reserved characters come back as they were set.
    devsim::media::SetLiveAnswer(dev, UrlAnswer::Url("").LoginName(kReserved).Pin("p%3Ass/w:rd@"));
    JsonPtr doc = Get(dev, LiveUri(1, 0));
    // The empty URL text stands for the device's own URL, while the login name and PIN set with it
    // are still sent.
    EXPECT_EQ(devsim::JsonText(Member(doc, "Data"), "URL"), devsim::media::DefaultLiveUrl(1, 0));
    EXPECT_EQ(devsim::JsonText(Member(doc, "Data"), "LoginName"), kReserved);
    // %3A must not come back decoded as a colon.
    EXPECT_EQ(devsim::JsonText(Member(doc, "Data"), "PIN"), "p%3Ass/w:rd@");
    // A default UrlAnswer brings the device's own URL back after the answers set in the loop.
    devsim::media::SetTalkAnswer(dev, UrlAnswer());
    // The document from Get lives until the end of the full expression, so the pointer from Member
    // is still valid when JsonText reads it.
    EXPECT_EQ(devsim::JsonText(Member(Get(dev, devsim::media::TalkPath(3)), "Data"), "URL"),
              devsim::media::DefaultTalkUrl(3));
}

} // namespace
