// Base64: the encoder, and the decoder of a prefix or a whole text, which decodes four
// characters with one table lookup each and, where the processor has AVX2, 32 a step.
#include "base/marobi_func.h"

#include <cstring>
#include <limits>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "common/bp/bp_log.h"

namespace ns_Marobi {

namespace {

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

} // namespace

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

} // namespace ns_Marobi
