// Small shared helpers: the Digest client nonce, Base64, text conversion, folder chains,
// RTSP credentials, the local address toward a device, the IPv4 text test, JSON getters.
#include "base/marobi_func.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <cjson/cJSON.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "base/lock.h"
#include "common/bp/bp_log.h"
#include "platform/net.h"
#include "platform/os.h"

namespace ns_Marobi {

namespace {

// Atomic as well as locked: a call racing QUELMAR_Init may take the fallback lock while
// another takes the global object's, and the counter must still not tear.
std::atomic<uint16_t> g_wNonceCounter{0x3f2a};

// The global object's client-nonce lock, handed in while the object lives.
std::atomic<CRWLock *> g_pNonceLock{nullptr};

// The handed lock, or ours before QUELMAR_Init and after cleanup.
CRWLock &NonceLock()
{
    CRWLock *pLock = g_pNonceLock.load();
    if (pLock != nullptr)
        return *pLock;
    static CRWLock *s_pFallback = new CRWLock();   // never destroyed: threads may run at exit
    return *s_pFallback;
}

constexpr char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a Base64 character, -1 outside the alphabet; and the same
// value already moved to its place in a group's 24 bits (Shift[k] for the k-th character),
// with bit 24 set outside the alphabet, so that one OR of four lookups both decodes a
// group and tells whether it was Base64: a picture is hundreds of thousands of characters.
constexpr uint32_t BASE64_BAD = 1u << 24;
struct Base64Table {
    int8_t v[256];
    uint32_t shift[4][256];
    constexpr Base64Table() : v(), shift()
    {
        for (int i = 0; i < 256; ++i) {
            v[i] = -1;
            for (int k = 0; k < 4; ++k)
                shift[k][i] = BASE64_BAD;
        }
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(BASE64_ALPHABET[i]);
            v[c] = static_cast<int8_t>(i);
            for (int k = 0; k < 4; ++k)
                shift[k][c] = static_cast<uint32_t>(i) << (18 - 6 * k);
        }
    }
};
constexpr Base64Table BASE64_TABLE;

int Base64Value(unsigned char c)
{
    return BASE64_TABLE.v[c];
}

uint32_t Base64Group(const unsigned char *p)
{
    return BASE64_TABLE.shift[0][p[0]] | BASE64_TABLE.shift[1][p[1]] | BASE64_TABLE.shift[2][p[2]] |
           BASE64_TABLE.shift[3][p[3]];
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QUELMAR_BASE64_AVX2 1
// Thirty-two characters a step where the processor has AVX2 (a picture is hundreds of
// thousands of characters): the high and low half of each byte, looked up, both tell
// whether it is in the alphabet and give what to add to it for its value; the values are
// then packed to 24 bytes. Returns how many characters it took, a multiple of 32, stopping
// before the first block that holds anything outside the alphabet. Every step stores 32
// bytes of which 24 count, so it stops while at least 48 characters remain: the 8 extra
// bytes then fall where the rest's own bytes go.
__attribute__((target("avx2"))) size_t Base64RunAvx2(const unsigned char *pIn, size_t nMax, uint8_t *pOut)
{
    // For each low half, the high halves that are outside the alphabet with it, as bits
    // (0x10: 0-1 and 8-F, 0x01: 2, 0x02: 3, 0x04: 4 and 6, 0x08: 5 and 7).
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What to add by high half ('/' is moved to row 1 of its own): '/' +16, '+' +19,
    // digits +4, capitals -65, small letters -71.
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i pairs = _mm256_set1_epi32(0x01400140);   // a * 64 + b, c * 64 + d
    const __m256i quads = _mm256_set1_epi32(0x00011000);   // ab * 4096 + cd
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                                           10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    size_t i = 0;
    for (; i + 48 <= nMax; i += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pIn + i));
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
        const __m256i lo = _mm256_and_si256(in, nibble);
        const __m256i bad = _mm256_and_si256(_mm256_shuffle_epi8(lutLo, lo), _mm256_shuffle_epi8(lutHi, hi));
        if (!_mm256_testz_si256(bad, bad))
            break;
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(in, slash), hi));
        const __m256i values = _mm256_add_epi8(in, roll);
        const __m256i merged = _mm256_madd_epi16(_mm256_maddubs_epi16(values, pairs), quads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(merged, order), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pOut), packed);
        pOut += 24;
    }
    return i;
}

bool HasAvx2()
{
    static const bool s_bAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return s_bAvx2;
}
#endif

// Decodes the alphabet characters from the start, at most nMax of them, in one pass; the
// result is how many there were (the first character outside the alphabet ends the run).
// Every group of four gives three bytes, a rest of two or three one or two more.
size_t Base64Run(const unsigned char *pIn, size_t nMax, uint8_t *pOut)
{
    size_t i = 0;
#ifdef QUELMAR_BASE64_AVX2
    if (HasAvx2()) {
        i = Base64RunAvx2(pIn, nMax, pOut);
        pOut += i / 4 * 3;
    }
#endif
    // All groups but the last write a fourth byte that the next group overwrites.
    for (; i + 8 <= nMax; i += 4) {
        const uint32_t q = Base64Group(pIn + i);
        if (q & BASE64_BAD)
            break;
        const uint8_t b[4] = {static_cast<uint8_t>(q >> 16), static_cast<uint8_t>(q >> 8), static_cast<uint8_t>(q), 0};
        memcpy(pOut, b, 4);
        pOut += 3;
    }
    for (; i + 4 <= nMax; i += 4) {
        const uint32_t q = Base64Group(pIn + i);
        if (q & BASE64_BAD)
            break;
        *pOut++ = static_cast<uint8_t>(q >> 16);
        *pOut++ = static_cast<uint8_t>(q >> 8);
        *pOut++ = static_cast<uint8_t>(q);
    }
    // The rest, or the group that holds the end of the run, character by character.
    uint32_t v = 0;
    int nBits = 0;
    for (; i < nMax && Base64Value(pIn[i]) >= 0; ++i) {
        v = (v << 6) | static_cast<uint32_t>(Base64Value(pIn[i]));
        nBits += 6;
        if (nBits >= 8) {
            nBits -= 8;
            *pOut++ = static_cast<uint8_t>(v >> nBits);
            v &= (1u << nBits) - 1;   // keep only the bits not yet written
        }
    }
    return i;
}

// How many characters the alphabet run from the start holds, at most nMax.
size_t Base64Count(const unsigned char *pIn, size_t nMax)
{
    size_t n = 0;
    while (n < nMax && Base64Value(pIn[n]) >= 0)
        ++n;
    return n;
}

// The decoded length of a run of nChars characters; -1 for a run that decodes to nothing
// (empty, or a rest of one) or that does not fit the capacity.
long long Base64Length(size_t nChars, uint32_t dwCapacity)
{
    const size_t nRest = nChars % 4;
    if (nChars == 0 || nRest == 1)
        return -1;
    const size_t nOut = nChars / 4 * 3 + (nRest == 0 ? 0 : nRest - 1);
    if (nOut > dwCapacity || nOut > static_cast<size_t>(std::numeric_limits<int>::max()))
        return -1;
    return static_cast<long long>(nOut);
}

bool Base64Args(const char *pucCodedSrc, const uint8_t *pucPlainDst)
{
    if (pucCodedSrc != nullptr && pucPlainDst != nullptr)
        return true;
    WRITE_LOG(4, "Base64Decode. Invalid param, pucCodedSrc : %p, pucPlainDst : %p",
              static_cast<const void *>(pucCodedSrc), static_cast<const void *>(pucPlainDst));
    return false;
}

constexpr size_t MAX_DIR_PATH = 259;

} // namespace

void SetNonceLock(CRWLock *pLock)
{
    g_pNonceLock.store(pLock);
}

// A test hook (src/test_hooks.h, which this layer does not include).
void SetNonceCounterForTest(uint16_t wValue)
{
    CWriteGuard guard(NonceLock());
    g_wNonceCounter.store(wValue);
}

int32_t CalcNonce(int32_t nSize, char *pszNonce)
{
    if (pszNonce == nullptr || nSize <= 0) {
        WRITE_LOG(4, "CalcNonce, Invalid param, pszNonce : %p", static_cast<void *>(pszNonce));
        return -1;
    }
    uint32_t dwTime;
    uint16_t wCounter;
    unsigned int nRandom;
    {
        CWriteGuard guard(NonceLock());
        dwTime = static_cast<uint32_t>(time(nullptr));
        wCounter = g_wNonceCounter.fetch_add(1);
        nRandom = static_cast<unsigned int>(rand()) & 0x7fff;   // the 15 bits every runtime gives
    }
    snprintf(pszNonce, static_cast<size_t>(nSize), "%4.4hx%8.8x%8.8x", static_cast<unsigned short>(wCounter),
             nRandom, static_cast<unsigned int>(dwTime));
    return 0;
}

int Base64Encode(const uint8_t *pucPlainSrc, uint32_t dwLen, char *pszCodedDst)
{
    // The result is an int: refuse a length whose text would not fit one.
    if (pucPlainSrc == nullptr || pszCodedDst == nullptr ||
        dwLen > static_cast<uint32_t>(std::numeric_limits<int>::max() / 4) * 3) {
        WRITE_LOG(4, "Base64Encode. Invalid param, pucPlainSrc : %p, pszCodedDst : %p",
                  static_cast<const void *>(pucPlainSrc), static_cast<void *>(pszCodedDst));
        return 0;
    }
    if (dwLen == 0)
        return 0;
    char *pOut = pszCodedDst;
    uint32_t i = 0;
    for (; i + 2 < dwLen; i += 3) {
        uint32_t v = (uint32_t(pucPlainSrc[i]) << 16) | (uint32_t(pucPlainSrc[i + 1]) << 8) | pucPlainSrc[i + 2];
        *pOut++ = BASE64_ALPHABET[v >> 18];
        *pOut++ = BASE64_ALPHABET[(v >> 12) & 0x3f];
        *pOut++ = BASE64_ALPHABET[(v >> 6) & 0x3f];
        *pOut++ = BASE64_ALPHABET[v & 0x3f];
    }
    if (i < dwLen) {
        bool bTwo = i + 1 < dwLen;
        uint32_t v = (uint32_t(pucPlainSrc[i]) << 16) | (bTwo ? uint32_t(pucPlainSrc[i + 1]) << 8 : 0);
        *pOut++ = BASE64_ALPHABET[v >> 18];
        *pOut++ = BASE64_ALPHABET[(v >> 12) & 0x3f];
        *pOut++ = bTwo ? BASE64_ALPHABET[(v >> 6) & 0x3f] : '=';
        *pOut++ = '=';
    }
    *pOut = '\0';
    return static_cast<int>(pOut - pszCodedDst);
}

int Base64Decode(const char *pucCodedSrc, uint32_t dwCapacity, uint8_t *pucPlainDst, Base64Text enText)
{
    if (!Base64Args(pucCodedSrc, pucPlainDst))
        return 0;
    // The text's end is not known: find it first, so that a refused text writes nothing.
    const unsigned char *pIn = reinterpret_cast<const unsigned char *>(pucCodedSrc);
    const size_t nChars = Base64Count(pIn, std::numeric_limits<size_t>::max());
    if (enText == Base64Text::Whole) {
        size_t nPad = 0;
        while (nPad < 2 && pIn[nChars + nPad] == '=')
            ++nPad;
        if (pIn[nChars + nPad] != '\0')
            return 0;
    }
    const long long nOut = Base64Length(nChars, dwCapacity);
    if (nOut < 0)
        return 0;
    Base64Run(pIn, nChars, pucPlainDst);
    return static_cast<int>(nOut);
}

int Base64Decode(const char *pucCodedSrc, size_t nLen, uint32_t dwCapacity, uint8_t *pucPlainDst, Base64Text enText)
{
    if (!Base64Args(pucCodedSrc, pucPlainDst))
        return 0;
    const unsigned char *pIn = reinterpret_cast<const unsigned char *>(pucCodedSrc);
    if (enText == Base64Text::Prefix) {
        const size_t nChars = Base64Count(pIn, nLen);   // a zero byte is outside the alphabet
        const long long nOut = Base64Length(nChars, dwCapacity);
        if (nOut < 0)
            return 0;
        Base64Run(pIn, nChars, pucPlainDst);
        return static_cast<int>(nOut);
    }
    // A whole text: its end is known, so the padding is found from the end and the rest is
    // decoded and checked in the same pass.
    size_t nChars = nLen;
    for (int nPad = 0; nPad < 2 && nChars > 0 && pIn[nChars - 1] == '='; ++nPad)
        --nChars;
    const long long nOut = Base64Length(nChars, dwCapacity);
    if (nOut >= 0 && Base64Run(pIn, nChars, pucPlainDst) == nChars)
        return static_cast<int>(nOut);
    // A zero byte ends the text, as it ends the text of the other form.
    const void *pZero = memchr(pIn, 0, nLen);
    if (pZero == nullptr)
        return 0;
    return Base64Decode(pucCodedSrc, static_cast<size_t>(static_cast<const unsigned char *>(pZero) - pIn), dwCapacity,
                        pucPlainDst, enText);
}

int32_t Utf8ToAnsi(const char *pszUtf8, int32_t nOutSize, char *pszOut)
{
    // The last byte of the output is kept out of reach of the copy.
    switch (plat::Utf8ToAnsi(pszUtf8, pszOut, nOutSize > 0 ? nOutSize - 1 : 0)) {
    case plat::ANSI_DONE:
        return 0;
    case plat::ANSI_NO_WIDE_LENGTH:
        WRITE_LOG(4, "Utf-8 to Unicode fail, size = 0.");
        break;
    case plat::ANSI_WIDE_FAILED:
        WRITE_LOG(4, "Utf-8 to Unicode fail.");
        break;
    case plat::ANSI_NO_LOCAL_LENGTH:
        WRITE_LOG(4, "Unicode to Mutil Byte, size = 0");
        break;
    default:
        WRITE_LOG(4, "Unicode to Mutil Byte fail.");
        break;
    }
    return -1;
}

int32_t CreateDirectoryRecursive(const char *pszPath)
{
    if (pszPath == nullptr) {
        WRITE_LOG(4, "Create Directory. Invalid param, pszPath : %p", static_cast<const void *>(pszPath));
        return -1;
    }
    std::string strDir(pszPath, strnlen(pszPath, MAX_DIR_PATH));
    size_t pos = strDir.rfind('\\');
    if (pos == std::string::npos)
        pos = strDir.rfind('/');
    if (pos == std::string::npos) {
        WRITE_LOG(4, "Create Directory fail, not find '\\' in path. path : %s", pszPath);
        return -1;
    }
    // A file right in the root: its folder is "/" itself, not the empty text before it.
    strDir.resize(pos == 0 && strDir[0] == '/' && strDir.size() > 1 ? 1 : pos);
    if (plat::MakeDir(strDir.c_str()) == 0)
        return 0;
    // Each call cuts the text shorter, so the recursion ends at the first separator.
    int32_t nRet = CreateDirectoryRecursive(strDir.c_str());
    if (nRet != 0) {
        WRITE_LOG(4, "Create Directory fail, path : %s", pszPath);
        return nRet;
    }
    if (plat::MakeDir(strDir.c_str()) == 0)
        return 0;
    WRITE_LOG(4, "Create Directory fail, path : %s", pszPath);
    return -1;
}

void Replace2RtspUrl(const std::string &strUser, const std::string &strPassword, std::string &strUrl)
{
    static const char SCHEME[] = "rtsp://";
    size_t pos = strUrl.find(SCHEME);
    if (pos == std::string::npos) {
        // The quotation marks are the full-width ones of code page 936.
        WRITE_LOG(4, "Replace2RtspUrl fail, Can not find \xA1\xAE" "rtsp://" "\xA1\xAF, strUrl : %s", strUrl.c_str());
        return;
    }
    strUrl = SCHEME + strUser + ":" + strPassword + "@" + strUrl.substr(pos + sizeof(SCHEME) - 1);
}

int32_t GetLocalIPAddress(const char *pszDevIp, uint16_t wPort, std::string &strLocalIp)
{
    std::string strLocal;
    if (plat::LocalAddressToward(pszDevIp, wPort, 5000, strLocal) != 0)
        return -1;
    if (strLocal == "0.0.0.0") {
        WRITE_LOG(4, "Get local IP address fail, local IP : %s", strLocal.c_str());
        return -1;
    }
    strLocalIp = strLocal;
    return 0;
}

int32_t IsValidIPv4(const char *pszIp)
{
    if (pszIp == nullptr)
        return 0;
    // The system's conversion stops at white space and would accept what precedes it.
    for (const char *p = pszIp; *p != '\0'; ++p)
        if (isspace(static_cast<unsigned char>(*p)))
            return 0;
    uint32_t dwAddr = plat::InetAddr(plat::InetNtoa(plat::InetAddr(pszIp)).c_str());
    static const uint32_t dwRefused[] = {plat::InetAddr("0.0.0.0"), plat::InetAddr("255.255.0.0"),
                                         plat::InetAddr("255.255.255.255")};
    for (uint32_t dw : dwRefused)
        if (dwAddr == dw)
            return 0;
    return 1;
}

// ---- JSON getters ----

namespace {

// strtoul with a 32-bit unsigned long, the width the device maker's runtime has: a
// negative value counts modulo 2^32 and a value past the range reads as 4294967295.
uint32_t StrToUInt32(const char *pszText)
{
    const char *p = pszText;
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return 0;
    errno = 0;
    unsigned long long ullValue = strtoull(p, nullptr, 10);
    if (errno == ERANGE || ullValue > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    uint32_t dwValue = static_cast<uint32_t>(ullValue);
    return bNegative ? 0u - dwValue : dwValue;
}

// atoi with the 32-bit reading it promises: glibc's atoi cuts a 64-bit strtol (so
// "4294967297" would read 1), and C leaves an out-of-range atoi undefined; a value past
// the range is held at its end, as the device maker's runtime does.
int32_t AtoiInt32(const char *pszText)
{
    long long llValue = strtoll(pszText, nullptr, 10);
    if (llValue > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (llValue < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(llValue);
}

} // namespace

uint32_t JsonItemToUInt32(const cJSON *pItem)
{
    if (pItem == nullptr)
        return 0;
    char *pszText = cJSON_Print(pItem);
    if (pszText == nullptr)
        return 0;
    uint32_t dwValue = StrToUInt32(pszText);
    cJSON_free(pszText);
    return dwValue;
}

int32_t GetJsonStdString(const cJSON *pJson, const char *pszItemName, std::string &strValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get Std String. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (!cJSON_IsString(pItem)) {
        WRITE_LOG(4, "Get Std String. Unknown json type : %d", pItem->type);
        return -1;
    }
    if (pItem->valuestring == nullptr) {
        WRITE_LOG(4, "Get Std String. Item->valuestring is NULL");
        return -1;
    }
    strValue = pItem->valuestring;
    return 0;
}

int32_t GetJsonString(const cJSON *pJson, const char *pszItemName, char *pszValue, int32_t nSize)
{
    std::string strValue;
    if (GetJsonStdString(pJson, pszItemName, strValue) != 0)
        return -1;
    if (pszValue == nullptr || nSize <= 0)
        return -1;
    size_t nCopy = strValue.size() < static_cast<size_t>(nSize) ? strValue.size() : static_cast<size_t>(nSize) - 1;
    memcpy(pszValue, strValue.data(), nCopy);
    pszValue[nCopy] = '\0';
    return 0;
}

int32_t GetJsonInt64(const cJSON *pJson, const char *pszItemName, int64_t &llValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get INT64. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (cJSON_IsString(pItem)) {
        if (pItem->valuestring == nullptr) {
            WRITE_LOG(4, "Get INT64. Item->valuestring is NULL");
            return -1;
        }
        llValue = AtoiInt32(pItem->valuestring);
        return 0;
    }
    if (cJSON_IsNumber(pItem)) {
        // Cut toward zero; a value past the int64 range is held at its end, not left undefined.
        double d = pItem->valuedouble;
        if (d >= 9223372036854775807.0)
            llValue = std::numeric_limits<int64_t>::max();
        else if (d <= -9223372036854775808.0)
            llValue = std::numeric_limits<int64_t>::min();
        else
            llValue = static_cast<int64_t>(d);
        return 0;
    }
    WRITE_LOG(4, "Get INT64. Unknown json type %d", pItem->type);
    return -1;
}

int32_t GetJsonInt32(const cJSON *pJson, const char *pszItemName, int32_t &nValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get INT32. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    if (cJSON_IsString(pItem)) {
        if (pItem->valuestring == nullptr) {
            WRITE_LOG(4, "Get INT32. Item->valuestring is NULL");
            return -1;
        }
        nValue = AtoiInt32(pItem->valuestring);
        return 0;
    }
    if (cJSON_IsNumber(pItem)) {
        nValue = pItem->valueint;
        return 0;
    }
    WRITE_LOG(4, "Get INT32. Unknown json type %d", pItem->type);
    return -1;
}

int32_t GetJsonUInt32(const cJSON *pJson, const char *pszItemName, uint32_t &dwValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get UINT32. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    dwValue = JsonItemToUInt32(pItem);
    return 0;
}

int32_t GetJsonBool(const cJSON *pJson, const char *pszItemName, uint32_t &bValue)
{
    const cJSON *pItem = cJSON_GetObjectItem(pJson, pszItemName);
    if (pItem == nullptr) {
        WRITE_LOG(4, "Get BOOL. Get item fail, pszItemName : %s", pszItemName != nullptr ? pszItemName : "");
        return -1;
    }
    // JSON true and false read as the flags they are; the printed text of true would read 0.
    if (cJSON_IsBool(pItem))
        bValue = cJSON_IsTrue(pItem) ? 1 : 0;
    else
        bValue = JsonItemToUInt32(pItem);
    return 0;
}

} // namespace ns_Marobi
