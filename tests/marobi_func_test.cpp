// The shared helpers: Base64, the client nonce and its lock, the IPv4 text test, the
// local address toward a peer, UTF-8 paths, folder chains and RTSP credentials.
#include <gtest/gtest.h>

#include "test_sys.h"
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "base/marobi_func.h"
#include "log_tail.h"
#include "platform/os.h"
#include "src/sigleObject.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;
namespace fs = std::filesystem;

namespace {

struct Rfc4648 {
    const char *pszPlain;
    const char *pszCoded;
};

// RFC 4648 section 10, and bytes with the high bit set (a signed-char fault shows there).
const Rfc4648 BASE64[] = {
    {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"\xfb\xef", "++8="},
};

const uint8_t *Bytes(const char *psz)
{
    return reinterpret_cast<const uint8_t *>(psz);
}

} // namespace

TEST(Base64, EncodesRfc4648VectorsAndDecodesThemBack)
{
    for (const Rfc4648 &v : BASE64) {
        const uint32_t nPlain = static_cast<uint32_t>(strlen(v.pszPlain));
        char szCoded[16];
        memset(szCoded, 'X', sizeof(szCoded));
        ASSERT_EQ(Base64Encode(Bytes(v.pszPlain), nPlain, szCoded), static_cast<int>(strlen(v.pszCoded)));
        EXPECT_STREQ(szCoded, v.pszCoded);

        uint8_t plain[16];
        memset(plain, 0xAA, sizeof(plain));
        ASSERT_EQ(Base64Decode(v.pszCoded, nPlain, plain), static_cast<int>(nPlain)) << v.pszCoded;
        EXPECT_EQ(memcmp(plain, v.pszPlain, nPlain), 0) << v.pszCoded;
        EXPECT_EQ(plain[nPlain], 0xAA) << "no terminator is written";
    }
}

TEST(Base64, NothingAndNullParams)
{
    char szCoded[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(Base64Encode(Bytes("abc"), 0, szCoded), 0);
    EXPECT_EQ(szCoded[0], 'X');

    auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(Base64Encode(nullptr, 3, szCoded), 0);
    EXPECT_EQ(Base64Encode(Bytes("abc"), 3, nullptr), 0);
    uint8_t plain[4];
    EXPECT_EQ(Base64Decode(nullptr, sizeof(plain), plain), 0);
    EXPECT_EQ(Base64Decode("Zm9v", sizeof(plain), nullptr), 0);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Base64Encode. Invalid param, pucPlainSrc : "), 2);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Base64Decode. Invalid param, pucCodedSrc : "), 2);
}

TEST(Base64, DecodeRules)
{
    struct Case {
        const char *pszCoded;
        uint32_t dwCapacity;
        int nExpected;
        const char *pszPlain;
        Base64Text enText = Base64Text::Prefix;
    } cases[] = {
        {"Zm9vYg", 4, 4, "foob"},        // padding missing: same bytes as "Zm9vYg=="
        {"Zm9vYmE", 5, 5, "fooba"},
        {"Zm9vYmE", 4, 0, nullptr},       // capacity one byte short
        {"Zm9vYmFy", 6, 6, "foobar"},     // exact capacity
        {"Zm9vYmFy", 5, 0, nullptr},
        {"Z", 8, 0, nullptr},             // one character decodes to nothing
        {"Zm9vY", 8, 0, nullptr},         // remainder of one
        {"", 8, 0, nullptr},
        {"=Zm9v", 8, 0, nullptr},         // padding first ends the text at once
        {"Zm9v!Zm9v", 8, 3, "foo"},       // stops at the first character outside the alphabet
        {"Zm9v\nYmFy", 8, 3, "foo"},
        {"Zm9-", 8, 2, "fo"},             // the URL-safe alphabet is not ours: "-" ends the text

        // A whole text: Base64 to its end, with at most two "=".
        {"Zm9vYg==", 4, 4, "foob", Base64Text::Whole},
        {"Zm9vYmE=", 5, 5, "fooba", Base64Text::Whole},
        {"Zm9vYg", 4, 4, "foob", Base64Text::Whole},     // padding may still be missing
        {"Zm9vYmFy", 6, 6, "foobar", Base64Text::Whole},
        {"Zm9vYmE", 4, 0, nullptr, Base64Text::Whole},    // capacity one byte short
        {"Zm9vYg===", 8, 0, nullptr, Base64Text::Whole},  // a third "="
        {"Zm9vYg=x", 8, 0, nullptr, Base64Text::Whole},   // text after the padding
        {"Zm9v!Zm9v", 8, 0, nullptr, Base64Text::Whole},  // a character outside the alphabet
        {"Zm9v\n", 8, 0, nullptr, Base64Text::Whole},
        {"Zm9-", 8, 0, nullptr, Base64Text::Whole},
        {"Zm9vY", 8, 0, nullptr, Base64Text::Whole},      // remainder of one
        {"=", 8, 0, nullptr, Base64Text::Whole},
        {"", 8, 0, nullptr, Base64Text::Whole},
    };
    for (const Case &c : cases) {
        uint8_t out[8];
        memset(out, 0xAA, sizeof(out));
        int n = Base64Decode(c.pszCoded, c.dwCapacity, out, c.enText);
        if (c.pszPlain == nullptr) {
            EXPECT_EQ(n, 0) << c.pszCoded;
            EXPECT_EQ(out[0], 0xAA) << c.pszCoded << ": nothing is written when refused";
        } else {
            ASSERT_EQ(n, c.nExpected) << c.pszCoded;
            EXPECT_EQ(std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)), c.pszPlain);
        }
    }
}

// The form that is told the text's length gives what the other gives for the same text,
// also where a zero byte ends the text early; and a picture-sized text comes back whole.
TEST(Base64, LengthFormDecodesAsTheTextForm)
{
    const struct {
        std::string strCoded;
        uint32_t dwCapacity;
    } cases[] = {
        {"Zm9vYg", 4},  {"Zm9vYmE", 5},   {"Zm9vYmE", 4},       {"Zm9vYmFy", 6},  {"Zm9vYmFy", 5},
        {"Z", 8},       {"Zm9vY", 8},     {"", 8},              {"=Zm9v", 8},     {"Zm9v!Zm9v", 8},
        {"Zm9v\nYmFy", 8}, {"Zm9-", 8},   {"Zm9vYg==", 4},      {"Zm9vYmE=", 5},  {"Zm9vYg===", 8},
        {"Zm9vYg=x", 8}, {"Zm9v\n", 8},   {"=", 8},             {"==", 8},        {"Zm9vYg=", 8},
        {"Zm9vYmFy==", 8}, {"Zm9v=Zm9v", 8},
        {std::string("Zm9v\0Zm9v", 9), 8},    // a zero byte ends the text
        {std::string("Zm9vYg\0x", 8), 8},
        {std::string("Zm9vY\0", 6), 8},
        {std::string("Zm9v\0Zm9vYmFyYmF6", 17), 3},   // too long for the capacity up to the zero byte only
    };
    for (const auto &c : cases) {
        for (Base64Text enText : {Base64Text::Prefix, Base64Text::Whole}) {
            uint8_t expect[8];
            uint8_t got[8];
            memset(expect, 0xAA, sizeof(expect));
            memset(got, 0xAA, sizeof(got));
            const int nExpect = Base64Decode(c.strCoded.c_str(), c.dwCapacity, expect, enText);
            const int nGot = Base64Decode(c.strCoded.data(), c.strCoded.size(), c.dwCapacity, got, enText);
            ASSERT_EQ(nGot, nExpect) << c.strCoded << (enText == Base64Text::Whole ? " (whole)" : " (prefix)");
            EXPECT_EQ(memcmp(got, expect, static_cast<size_t>(nExpect)), 0) << c.strCoded;
        }
    }

    std::string strPlain(200 * 1024 + 2, '\0');
    for (size_t i = 0; i < strPlain.size(); ++i)
        strPlain[i] = static_cast<char>((i * 7919) >> 3);
    std::string strCoded(strPlain.size() / 3 * 4 + 8, '\0');
    strCoded.resize(static_cast<size_t>(
        Base64Encode(Bytes(strPlain.c_str()), static_cast<uint32_t>(strPlain.size()), &strCoded[0])));
    std::vector<uint8_t> out(strPlain.size());
    ASSERT_EQ(Base64Decode(strCoded.data(), strCoded.size(), static_cast<uint32_t>(out.size()), out.data(),
                           Base64Text::Whole),
              static_cast<int>(strPlain.size()));
    EXPECT_EQ(memcmp(out.data(), strPlain.data(), out.size()), 0);
    strCoded[strCoded.size() / 2] = '-';   // one stray character deep inside refuses all of it
    EXPECT_EQ(Base64Decode(strCoded.data(), strCoded.size(), static_cast<uint32_t>(out.size()), out.data(),
                           Base64Text::Whole),
              0);
}

namespace {

// A decoder as plain as can be, to hold the fast one to: characters through the alphabet's
// positions, stopping at the first one outside it.
std::string ReferenceDecode(const std::string &strCoded, size_t &nRun)
{
    static const std::string s_strAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut;
    uint32_t v = 0;
    int nBits = 0;
    for (nRun = 0; nRun < strCoded.size(); ++nRun) {
        const size_t nValue = strCoded[nRun] == '\0' ? std::string::npos : s_strAlphabet.find(strCoded[nRun]);
        if (nValue == std::string::npos)
            break;
        v = (v << 6) | static_cast<uint32_t>(nValue);
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            strOut.push_back(static_cast<char>(v >> nBits));
            v &= (1u << nBits) - 1;
        }
    }
    return strOut;
}

} // namespace

// Long texts go through the wide steps where the processor has them: every byte value at
// every place of the first blocks and the tail, and every length around the step sizes,
// decode as the plain decoder does, with the run ending exactly at the first stray byte.
TEST(Base64, LongTextsDecodeAsAPlainDecoderDoes)
{
    std::string strPlain(120, '\0');
    for (size_t i = 0; i < strPlain.size(); ++i)
        strPlain[i] = static_cast<char>(i * 37 + 11);
    std::string strFull(strPlain.size() / 3 * 4 + 8, '\0');
    strFull.resize(static_cast<size_t>(
        Base64Encode(Bytes(strPlain.c_str()), static_cast<uint32_t>(strPlain.size()), &strFull[0])));
    ASSERT_EQ(strFull.size(), 160u);

    std::vector<uint8_t> out(256);
    for (size_t nLen = 0; nLen <= strFull.size(); ++nLen) {
        const std::string strCoded = strFull.substr(0, nLen);
        size_t nRun = 0;
        const std::string strExpect = ReferenceDecode(strCoded, nRun);
        const bool bDecodes = nLen % 4 != 1 && nLen != 0;
        for (Base64Text enText : {Base64Text::Prefix, Base64Text::Whole}) {
            const int n = Base64Decode(strCoded.data(), strCoded.size(), static_cast<uint32_t>(out.size()), out.data(),
                                       enText);
            ASSERT_EQ(n, bDecodes ? static_cast<int>(strExpect.size()) : 0) << "length " << nLen;
            EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data()), static_cast<size_t>(n)),
                      strExpect.substr(0, static_cast<size_t>(n)));
        }
    }

    for (size_t nAt = 0; nAt < strFull.size(); ++nAt) {
        for (int c = 0; c < 256; ++c) {
            std::string strCoded = strFull;
            strCoded[nAt] = static_cast<char>(c);
            size_t nRun = 0;
            const std::string strExpect = ReferenceDecode(strCoded, nRun);
            const bool bStray = nRun < strCoded.size();
            // The whole form refuses a stray byte, the prefix form decodes up to it.
            const int nWhole = Base64Decode(strCoded.data(), strCoded.size(), static_cast<uint32_t>(out.size()),
                                            out.data(), Base64Text::Whole);
            if (!bStray) {
                ASSERT_EQ(nWhole, static_cast<int>(strExpect.size())) << "byte " << c << " at " << nAt;
                ASSERT_EQ(memcmp(out.data(), strExpect.data(), strExpect.size()), 0) << "byte " << c << " at " << nAt;
            } else if (c != '=' || nAt < strCoded.size() - 2) {
                ASSERT_EQ(nWhole, c == 0 && nRun % 4 != 1 && nRun != 0 ? static_cast<int>(strExpect.size()) : 0)
                    << "byte " << c << " at " << nAt;
            }
            const int nPrefix = Base64Decode(strCoded.data(), strCoded.size(), static_cast<uint32_t>(out.size()),
                                             out.data(), Base64Text::Prefix);
            ASSERT_EQ(nPrefix, nRun % 4 == 1 || nRun == 0 ? 0 : static_cast<int>(strExpect.size()))
                << "byte " << c << " at " << nAt;
            ASSERT_EQ(memcmp(out.data(), strExpect.data(), static_cast<size_t>(nPrefix)), 0)
                << "byte " << c << " at " << nAt;
        }
    }
}

// ---- client nonce ----

namespace {

std::string Nonce()
{
    char sz[64];
    EXPECT_EQ(CalcNonce(sizeof(sz), sz), 0);
    return sz;
}

} // namespace

TEST(CalcNonce, CounterTimeAndFormat)
{
    SetNonceCounterForTest(0x1234);
    const uint32_t dwBefore = static_cast<uint32_t>(time(nullptr));
    std::string a = Nonce();
    std::string b = Nonce();
    const uint32_t dwAfter = static_cast<uint32_t>(time(nullptr));
    for (const std::string &s : {a, b}) {
        ASSERT_EQ(s.size(), 20u) << s;
        ASSERT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos) << s;
    }
    EXPECT_EQ(a.substr(0, 4), "1234");
    EXPECT_EQ(b.substr(0, 4), "1235");
    EXPECT_LE(std::stoul(a.substr(4, 8), nullptr, 16), 32767u);
    const uint32_t dwTime = static_cast<uint32_t>(std::stoul(a.substr(12, 8), nullptr, 16));
    EXPECT_GE(dwTime, dwBefore);
    EXPECT_LE(dwTime, dwAfter);

    SetNonceCounterForTest(0xffff);
    EXPECT_EQ(Nonce().substr(0, 4), "ffff");
    EXPECT_EQ(Nonce().substr(0, 4), "0000");
    EXPECT_EQ(Nonce().substr(0, 4), "0001");
}

TEST(CalcNonce, RefusesNullAndStaysWithinSmallBuffer)
{
    auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(CalcNonce(64, nullptr), -1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "CalcNonce, Invalid param, pszNonce : "), 1);

    char sz[12];
    memset(sz, 'X', sizeof(sz));
    EXPECT_EQ(CalcNonce(8, sz), 0);
    EXPECT_EQ(strlen(sz), 7u);
    EXPECT_EQ(sz[8], 'X');
}

TEST(CalcNonce, ConcurrentCallsTakeDistinctCounters)
{
    SetNonceCounterForTest(0);
    constexpr int THREADS = 8, CALLS = 1000;
    std::vector<std::vector<std::string>> results(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&results, t] {
            for (int i = 0; i < CALLS; ++i)
                results[t].push_back(Nonce().substr(0, 4));
        });
    for (auto &th : threads)
        th.join();
    std::set<std::string> seen;
    for (auto &v : results)
        seen.insert(v.begin(), v.end());
    EXPECT_EQ(seen.size(), static_cast<size_t>(THREADS * CALLS));
}

// Once the global object exists its client-nonce lock is the one taken.
TEST(CalcNonce, WaitsForTheGlobalObjectsNonceLock)
{
    CSigleObject single;
    g_pSigleObject = &single;
    std::future<std::string> fut;
    {
        CWriteGuard guard(single.m_rwNonce);
        fut = std::async(std::launch::async, Nonce);
        EXPECT_EQ(fut.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    }
    EXPECT_EQ(fut.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(fut.get().size(), 20u);
    g_pSigleObject = nullptr;
}

// The lock handed in is the one taken, until it is taken back.
TEST(CalcNonce, TakesTheLockHandedInUntilItIsTakenBack)
{
    CRWLock lock;
    SetNonceLock(&lock);
    ASSERT_TRUE(lock.Lock());
    std::future<std::string> fut = std::async(std::launch::async, Nonce);
    EXPECT_EQ(fut.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    SetNonceLock(nullptr);
    EXPECT_EQ(std::async(std::launch::async, Nonce).wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "taken back: the module's own lock serves";
    ASSERT_TRUE(lock.Unlock());
    EXPECT_EQ(fut.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(fut.get().size(), 20u);
}

// ---- addresses ----

TEST(IsValidIPv4, Table)
{
    struct Case {
        const char *pszIp;
        int32_t nValid;
    } cases[] = {
        {"192.168.1.10", 1}, {"127.0.0.1", 1}, {"10.1.2", 1}, {"10.1", 1}, {"255.255.255.254", 1},
        {"0.0.0.0", 0}, {"255.255.255.255", 0}, {"255.255.0.0", 0}, {"192.168.1.10 ", 0},
        {" 192.168.1.10", 0}, {"192.168.1.10\t", 0}, {"abc", 0}, {"192.168.1.a", 0},
        {"256.1.1.1", 0}, {"", 0}, {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidIPv4(c.pszIp), c.nValid) << (c.pszIp != nullptr ? c.pszIp : "(null)");
}

namespace {

// A listening TCP socket on 127.0.0.1 and a free port the system picked.
class Listener {
public:
    Listener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLen = sizeof(addr);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || listen(m_fd, 4) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &nLen) != 0)
            return;
        m_wPort = ntohs(addr.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            testsys::CloseSocket(m_fd);
    }
    uint16_t Port() const { return m_wPort; }

private:
    int m_fd = -1;
    uint16_t m_wPort = 0;
};

} // namespace

TEST(GetLocalIPAddress, TowardLoopbackListener)
{
    Listener listener;
    ASSERT_NE(listener.Port(), 0);
    std::string strLocal = "unchanged";
    ASSERT_EQ(GetLocalIPAddress("127.0.0.1", listener.Port(), strLocal), 0);
    EXPECT_EQ(strLocal, "127.0.0.1");
}

TEST(GetLocalIPAddress, RefusedOrInvalidPeer)
{
    uint16_t wClosedPort;
    {
        Listener listener;
        wClosedPort = listener.Port();
    }
    auto tStart = std::chrono::steady_clock::now();
    std::string strLocal = "unchanged";
    int32_t nRet = GetLocalIPAddress("127.0.0.1", wClosedPort, strLocal);
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::seconds(2)) << "a refusal is no time-out";
    // A refusal leaves the socket either bound to the route or unbound; both are answered.
    EXPECT_TRUE((nRet == 0 && strLocal == "127.0.0.1") || (nRet == -1 && strLocal == "unchanged")) << strLocal;

    EXPECT_EQ(GetLocalIPAddress(nullptr, 80, strLocal), -1);
}

// ---- text conversion ----

TEST(Utf8ToAnsi, BoundedStrictCopy)
{
    constexpr int NO_ROOM = plat::ANSI_NO_ROOM;
    constexpr int NOT_UTF8 = plat::ANSI_NO_WIDE_LENGTH;
    struct Case {
        const char *pszIn;
        int nOutSize;
        int nRet;
    } cases[] = {
        {"abc", 4, 0},                          // exact fit
        {"abc", 3, NO_ROOM},                    // one short
        {"", 1, 0},
        {"\xC3", 8, NOT_UTF8},                  // cut before its trailing byte
        {"a\xE4\xB8", 8, NOT_UTF8},
        {"\xC3\x28", 8, NOT_UTF8},              // trailing byte missing
        {"\x80", 8, NOT_UTF8},                  // stray trailing byte
        {"\xC0\xAF", 8, NOT_UTF8},              // overlong '/'
        {"\xC1\xBF", 8, NOT_UTF8},
        {"\xE0\x80\xAF", 8, NOT_UTF8},
        {"\xF0\x80\x80\xAF", 8, NOT_UTF8},
        {"\xED\xA0\x80", 8, NOT_UTF8},          // UTF-16 surrogate
        {"\xF4\x90\x80\x80", 8, NOT_UTF8},      // past U+10FFFF
        {"\xF5\x80\x80\x80", 8, NOT_UTF8},
        {"\xFF", 8, NOT_UTF8},
        {nullptr, 8, NOT_UTF8},
    };
    // Well-formed text that only UTF-8 as the local encoding copies as it is.
    const Case utf8[] = {
        {"caf\xC3\xA9", 6, 0},
        {"\xE4\xB8\xAD\xE6\x96\x87", 7, 0},    // two CJK characters
        {"\xE4\xB8\xAD\xE6\x96\x87", 6, NO_ROOM},
        {"\xF0\x9F\x98\x80", 5, 0},            // U+1F600
        {"\xF4\x8F\xBF\xBF", 5, 0},            // U+10FFFF, the last code point
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (testsys::AnsiCodePage() == 65001)
        all.insert(all.end(), std::begin(utf8), std::end(utf8));
    for (const Case &c : all) {
        const std::string strName = c.pszIn != nullptr ? c.pszIn : "(null)";
        char szOut[16];
        memset(szOut, 'X', sizeof(szOut));
        ASSERT_EQ(plat::Utf8ToAnsi(c.pszIn, szOut, c.nOutSize), c.nRet) << strName;
        EXPECT_EQ(std::string(szOut), c.nRet == 0 ? strName : std::string()) << strName;
        EXPECT_EQ(std::string(szOut + c.nOutSize, sizeof(szOut) - c.nOutSize), std::string(sizeof(szOut) - c.nOutSize, 'X'))
            << strName << ": wrote past the output";
    }
    char cOut = 'X';
    EXPECT_EQ(plat::Utf8ToAnsi("", &cOut, 0), plat::ANSI_NO_ROOM);
    EXPECT_EQ(cOut, 'X');
}

// The Western European ANSI code page that Windows, and Wine, use for English: what it
// spells is converted, what it cannot spell is refused rather than guessed at.
TEST(Utf8ToAnsi, WindowsWesternCodePage)
{
    if (testsys::AnsiCodePage() != 1252)
        GTEST_SKIP() << "the local 8-bit text is code page " << testsys::AnsiCodePage();
    const struct {
        const char *pszIn;
        int nRet;
        const char *pszOut;
    } cases[] = {
        {"caf\xC3\xA9", 0, "caf\xE9"},
        {"\xE2\x82\xAC 5", 0, "\x80 5"},            // the euro sign
        {"\xE4\xB8\xAD\xE6\x96\x87", plat::ANSI_NO_LOCAL_LENGTH, ""},   // CJK: not in the code page
        {"\xC4\x80", plat::ANSI_NO_LOCAL_LENGTH, ""},   // A with macron: a best fit would give 'A'
    };
    for (const auto &c : cases) {
        char szOut[16];
        EXPECT_EQ(plat::Utf8ToAnsi(c.pszIn, szOut, sizeof(szOut)), c.nRet) << c.pszIn;
        EXPECT_EQ(std::string(szOut), c.pszOut) << c.pszIn;
    }
    char szShort[4];
    // 5 bytes with the terminator
    EXPECT_EQ(plat::Utf8ToAnsi("caf\xC3\xA9", szShort, sizeof(szShort)), plat::ANSI_NO_ROOM);
    EXPECT_EQ(std::string(szShort), "");
}

// The library's form keeps the last byte of the output out of reach, and names the failure.
TEST(Utf8ToAnsi, LibraryFormUsesSizeMinusOneAndLogs)
{
    char szOut[8];
    memset(szOut, 'X', sizeof(szOut));
    EXPECT_EQ(Utf8ToAnsi("abc", 5, szOut), 0);
    EXPECT_STREQ(szOut, "abc");

    auto mark = LogTail::Instance().Mark();
    memset(szOut, 'X', sizeof(szOut));
    EXPECT_EQ(Utf8ToAnsi("abc", 4, szOut), -1);
    EXPECT_EQ(szOut[3], 'X');
    EXPECT_EQ(LogTail::Instance().Count(mark, "Unicode to Mutil Byte fail."), 1);

    // No usable byte at all: refused without touching the output.
    memset(szOut, 'X', sizeof(szOut));
    for (int32_t nSize : {1, 0, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(Utf8ToAnsi("", nSize, szOut), -1) << nSize;
        EXPECT_EQ(szOut[0], 'X') << nSize;
    }

    mark = LogTail::Instance().Mark();
    EXPECT_EQ(Utf8ToAnsi("\xC0\xAF", 8, szOut), -1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Utf-8 to Unicode fail, size = 0."), 1);
}

// Each refusal writes the line of the step that refused and none of the others. The UTF-16
// conversion itself ("Utf-8 to Unicode fail.") cannot fail once the text is known to be
// well-formed, and a character the local encoding cannot spell needs a code page that lacks
// it (the Western one of Windows).
TEST(Utf8ToAnsi, EachRefusalWritesTheLineOfItsStep)
{
    const char *const apszLines[] = {"Utf-8 to Unicode fail, size = 0.", "Utf-8 to Unicode fail.",
                                     "Unicode to Mutil Byte, size = 0", "Unicode to Mutil Byte fail."};
    const struct {
        const char *pszName;
        const char *pszIn;
        int32_t nOutSize;
        size_t nLine;       // index in apszLines
        bool bCanOccur;
    } cases[] = {
        {"invalid UTF-8", "a\xC3\x28", 16, 0, true},
        {"null", nullptr, 16, 0, true},
        {"CJK in the Western code page", "\xE4\xB8\xAD", 16, 2, testsys::AnsiCodePage() == 1252},
        {"does not fit", "abcdef", 6, 3, true},
        {"no room at all", "", 1, 3, true},
    };
    for (const auto &c : cases) {
        if (!c.bCanOccur)
            continue;
        SCOPED_TRACE(c.pszName);
        char szOut[16];
        const auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(Utf8ToAnsi(c.pszIn, c.nOutSize, szOut), -1);
        for (size_t i = 0; i < sizeof(apszLines) / sizeof(apszLines[0]); ++i)
            EXPECT_EQ(LogTail::Instance().Count(mark, apszLines[i]), i == c.nLine ? 1 : 0) << apszLines[i];
    }
}

// ---- folders and URLs ----

class CreateDirectoryRecursiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strRoot = testsys::MakeTempDir("quelmar-dir-");
        ASSERT_FALSE(m_strRoot.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_strRoot, ec);
    }
    std::string m_strRoot;
};

TEST_F(CreateDirectoryRecursiveTest, CreatesMissingChainOnce)
{
    const std::string strFile = m_strRoot + "/a/b/list.csv";
    ASSERT_EQ(CreateDirectoryRecursive(strFile.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(m_strRoot + "/a/b"));
    EXPECT_FALSE(fs::exists(strFile)) << "only the folders are made";
    EXPECT_EQ(CreateDirectoryRecursive(strFile.c_str()), 0) << "existing chain";
}

// Folders that exist up to the root need nothing and log nothing; a file right in the
// root leaves the root itself as its folder, not an empty name.
TEST_F(CreateDirectoryRecursiveTest, ExistingFoldersUpToTheRootNeedNothing)
{
    for (const std::string &strFile : {std::string("/list.csv"), m_strRoot + "/list.csv"}) {
        SCOPED_TRACE(strFile);
        auto mark = LogTail::Instance().Mark();
        EXPECT_EQ(CreateDirectoryRecursive(strFile.c_str()), 0);
        EXPECT_EQ(LogTail::Instance().Since(mark), "");
    }
}

TEST_F(CreateDirectoryRecursiveTest, Failures)
{
    auto mark = LogTail::Instance().Mark();
    EXPECT_EQ(CreateDirectoryRecursive(nullptr), -1);
    EXPECT_EQ(CreateDirectoryRecursive("list.csv"), -1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Create Directory. Invalid param, pszPath : "), 1);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Create Directory fail, not find '\\' in path. path : list.csv"), 1);

    // A file where a folder should be: the chain cannot be made.
    { std::ofstream(m_strRoot + "/plain"); }
    const std::string strFile = m_strRoot + "/plain/sub/list.csv";
    mark = LogTail::Instance().Mark();
    EXPECT_EQ(CreateDirectoryRecursive(strFile.c_str()), -1);
    EXPECT_GE(LogTail::Instance().Count(mark, "Create Directory fail, path : " + strFile), 1);
}

TEST(Replace2RtspUrl, InsertsCredentialsAfterScheme)
{
    struct Case {
        const char *pszUrl;
        const char *pszExpected;
    } cases[] = {
        {"rtsp://192.168.1.10:554/live/main", "rtsp://admin:p@ss:w@192.168.1.10:554/live/main"},
        {"url=rtsp://cam/stream", "rtsp://admin:p@ss:w@cam/stream"},   // text before the scheme goes
        {"rtsp://", "rtsp://admin:p@ss:w@"},
    };
    for (const Case &c : cases) {
        std::string strUrl = c.pszUrl;
        Replace2RtspUrl("admin", "p@ss:w", strUrl);
        EXPECT_EQ(strUrl, c.pszExpected);
    }
}

TEST(Replace2RtspUrl, UrlWithoutSchemeIsKeptAndLoggedOnce)
{
    auto mark = LogTail::Instance().Mark();
    std::string strUrl = "RTSP://cam/stream";
    Replace2RtspUrl("admin", "secret", strUrl);
    EXPECT_EQ(strUrl, "RTSP://cam/stream");
    const std::string strLine = LogTail::Instance().Since(mark);
    EXPECT_EQ(LogTail::Instance().Count(mark, "Replace2RtspUrl fail, Can not find \xA1\xAE" "rtsp://"
                                              "\xA1\xAF, strUrl : RTSP://cam/stream"), 1) << strLine;
    EXPECT_EQ(strLine.find("secret"), std::string::npos);
}
