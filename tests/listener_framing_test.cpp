// The listener's framing on its own: where a request ends, fed whole and fed in every
// chunking, braces and escapes inside JSON strings, and the size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "src/listener_framing.h"

using namespace ns_Marobi;

namespace {

constexpr size_t npos = std::string::npos;
const std::string kHead = "POST /KEPO/V1.0/System/Event/Notification/Structure HTTP/1.1\r\nHost: x\r\n\r\n";

struct FrameCase {
    const char *pszName;
    std::string strBytes;
    CRequestFraming::EState eState;
    size_t nLength;   // when complete; npos: all of the bytes
    bool bBackslash = false;   // a '\\' among the bytes: the body cannot be parsed where it lies
};

// Feeds the bytes in chunks of nChunk and returns the state the framing ends in.
CRequestFraming::EState FeedChunks(CRequestFraming &framing, const std::string &s, size_t nChunk)
{
    for (size_t i = 0; i < s.size(); i += nChunk)
        framing.Feed(s.data() + i, std::min(nChunk, s.size() - i));
    return framing.State();
}

TEST(ListenerFramingTest, EndsWhereTheBracesOutsideStringsBalance)
{
    const std::string strPlate = "{\"PlateNo\":\"B}12\",\"n\":{\"a\":1}}";
    const FrameCase cases[] = {
        {"plain body", kHead + "{\"a\":{\"b\":1}}", CRequestFraming::FRAME_COMPLETE, npos},
        {"'}' in a string", kHead + strPlate, CRequestFraming::FRAME_COMPLETE, npos},
        {"'{' in a string", kHead + "{\"PlateNo\":\"A{1\"}", CRequestFraming::FRAME_COMPLETE, npos},
        {"escaped quote, then a brace", kHead + "{\"s\":\"x\\\"}\"}", CRequestFraming::FRAME_COMPLETE, npos, true},
        {"escaped backslash ends the string", kHead + "{\"s\":\"x\\\\\"}", CRequestFraming::FRAME_COMPLETE, npos,
         true},
        {"escape in a long string", kHead + "{\"s\":\"" + std::string(300, 'A') + "\\u0041\"}",
         CRequestFraming::FRAME_COMPLETE, npos, true},
        {"backslash outside strings", kHead + "{\"a\":1\\}", CRequestFraming::FRAME_COMPLETE, npos, true},
        {"backslash in the head", "POST /a\\b HTTP/1.1\r\n\r\n{}", CRequestFraming::FRAME_COMPLETE, npos, true},
        {"backslash after the balancing brace", kHead + "{}\\", CRequestFraming::FRAME_COMPLETE, kHead.size() + 2},
        {"bytes after the balancing brace", kHead + "{}\r\nGET / HTTP/1.1\r\n\r\n{", CRequestFraming::FRAME_COMPLETE,
         kHead.size() + 2},
        // Quotes before the body are not JSON: a quoted header value changes nothing.
        {"quote in a header", "POST / HTTP/1.1\r\nIf-Match: \"x\r\n\r\n{\"a\":\"}\"}", CRequestFraming::FRAME_COMPLETE,
         npos},
        // Counts, not depth, as the devices have always been framed.
        {"closing before opening", "}}{{", CRequestFraming::FRAME_COMPLETE, npos},
        {"string never closed", kHead + "{\"s\":\"}}}}", CRequestFraming::FRAME_NEED_MORE, npos},
        {"one brace open", kHead + "{\"a\":{\"b\":1}", CRequestFraming::FRAME_NEED_MORE, npos},
        {"no brace at all", kHead, CRequestFraming::FRAME_NEED_MORE, npos},
        {"nothing", "", CRequestFraming::FRAME_NEED_MORE, npos},
    };
    for (const FrameCase &c : cases) {
        for (size_t nChunk : {c.strBytes.size() + 1, size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
            SCOPED_TRACE(std::string(c.pszName) + ", chunks of " + std::to_string(nChunk));
            CRequestFraming framing;
            EXPECT_EQ(FeedChunks(framing, c.strBytes, nChunk), c.eState);
            EXPECT_EQ(framing.Length(), c.nLength == npos ? c.strBytes.size() : c.nLength);
            EXPECT_EQ(framing.SawBackslash(), c.bBackslash);
        }
    }
}

// A request of exactly the limit is taken; one byte more is too large, and so is any
// request whose balancing brace lies beyond the limit.
TEST(ListenerFramingTest, LimitCountsTheWholeRequest)
{
    const size_t nMax = 64;
    const std::string strExact = "{\"s\":\"" + std::string(nMax - 8, 'x') + "\"}";
    ASSERT_EQ(strExact.size(), nMax);
    for (size_t nChunk : {size_t{1}, size_t{5}, nMax, nMax * 2}) {
        SCOPED_TRACE("chunks of " + std::to_string(nChunk));
        CRequestFraming exact(nMax);
        EXPECT_EQ(FeedChunks(exact, strExact + "trailing bytes", nChunk), CRequestFraming::FRAME_COMPLETE);
        EXPECT_EQ(exact.Length(), nMax);

        CRequestFraming over(nMax);
        EXPECT_EQ(FeedChunks(over, "{\"s\":\"" + std::string(nMax - 7, 'x') + "\"}", nChunk),
                  CRequestFraming::FRAME_TOO_LARGE);
        CRequestFraming endless(nMax);
        EXPECT_EQ(FeedChunks(endless, std::string(nMax + 1, 'x'), nChunk), CRequestFraming::FRAME_TOO_LARGE);
    }
    CRequestFraming filled(nMax);
    EXPECT_EQ(FeedChunks(filled, std::string(nMax, 'x'), 10), CRequestFraming::FRAME_NEED_MORE)
        << "the limit reached, not passed";
    EXPECT_EQ(filled.Feed("}", 1), CRequestFraming::FRAME_TOO_LARGE);
}

} // namespace
