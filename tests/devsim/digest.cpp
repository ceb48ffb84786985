// MD5 (RFC 1321) and the Digest check of the simulated device's lenient mode, kept apart
// from the library's own code so that each checks the other.
#include "devsim/digest.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace devsim {

namespace {

// Turns an Authorization value into a name-to-value map, recomputes the response hash from the
// known credentials, and compares the two. ParseDigestParams builds the map that
// DigestAnswerValid, DigestResponse and OpaqueReturned read, so its lower-case names are what
// their lookups rely on. Hashing goes through Md5Hex, which feeds 64-byte blocks to Md5Block and
// carries the four state words from one to the next. Nothing is kept between calls. Whether a
// nonce was issued by the device is not decided here; it only enters the hash.
const uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// The constant added in each of the 64 steps, indexed by step like kShift; a changed or moved
// entry alters the digests.
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Mixes one 64-byte block into state. The caller must supply 64 readable bytes and pass the blocks
// in order, as each starts from the state the last one left.
void Md5Block(uint32_t state[4], const unsigned char *block)
{
    uint32_t m[16];
    // Words are assembled by shifts, so the result does not depend on the host's byte order: bytes
    // 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 |
               uint32_t(block[i * 4 + 2]) << 16 | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each round visits all 16 words in its own order; here step 16 takes word 1 and step
            // 17 word 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The sums rely on uint32_t wrapping modulo 2^32. The shifts lie between 4 and 23, so the
        // rotation below never shifts by 0 or 32.
        uint32_t t = a + f + kSine[i] + m[g];
        a = d;
        d = c;
        c = b;
        b = b + ((t << kShift[i]) | (t >> (32 - kShift[i])));
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

std::string Lower(std::string str)
{
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char &ch : str)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return str;
}

} // namespace

std::string Md5Hex(const std::string &strData)
{
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    size_t nLen = strData.size();
    size_t nFull = nLen / 64 * 64;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(strData.data());
    for (size_t off = 0; off < nFull; off += 64)
        Md5Block(state, p + off);

    // Tail: the rest, a 0x80 byte, zeros, and the bit length in 64 bits little-endian.
    unsigned char tail[128] = {0};
    size_t nRest = nLen - nFull;
    memcpy(tail, p + nFull, nRest);
    tail[nRest] = 0x80;
    // The 0x80 byte and the length need 9 bytes after the rest: 55 left over still fit one block,
    // 56 need two. Empty input gives one block of padding.
    size_t nTail = nRest + 1 + 8 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(nLen) * 8;
    for (int i = 0; i < 8; ++i)
        tail[nTail - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t off = 0; off < nTail; off += 64)
        Md5Block(state, tail + off);

    static const char kHex[] = "0123456789abcdef";
    std::string strHex;
    for (uint32_t word : state) {
        // Each word is written low byte first, so 0x67452301 would print as "01234567".
        for (int i = 0; i < 4; ++i) {
            unsigned byte = (word >> (8 * i)) & 0xff;
            strHex += kHex[byte >> 4];
            strHex += kHex[byte & 0xf];
        }
    }
    return strHex;
}

// Returns an empty map for another scheme. Malformed text ends the parsing but keeps the pairs
// read so far, and a repeated name keeps its last value.
std::map<std::string, std::string> ParseDigestParams(const std::string &strAuthorization)
{
    std::map<std::string, std::string> params;
    size_t pos = strAuthorization.find_first_not_of(' ');
    if (pos == std::string::npos || Lower(strAuthorization.substr(pos, 7)) != "digest ")
        return params;
    pos += 7;
    const size_t n = strAuthorization.size();
    while (pos < n) {
        while (pos < n && (strAuthorization[pos] == ' ' || strAuthorization[pos] == ','))
            ++pos;
        size_t eq = strAuthorization.find('=', pos);
        if (eq == std::string::npos)
            break;
        std::string strName = strAuthorization.substr(pos, eq - pos);
        while (!strName.empty() && strName.back() == ' ')
            strName.pop_back();
        pos = eq + 1;
        while (pos < n && strAuthorization[pos] == ' ')
            ++pos;
        std::string strValue;
        // A quoted value runs to the next quote, so commas and equals signs inside it survive, as
        // in uri="/a?x=1,2".
        if (pos < n && strAuthorization[pos] == '"') {
            size_t end = strAuthorization.find('"', pos + 1);
            if (end == std::string::npos)
                break;
            strValue = strAuthorization.substr(pos + 1, end - pos - 1);
            pos = end + 1;
        } else {
            size_t end = strAuthorization.find(',', pos);
            if (end == std::string::npos)
                end = n;
            strValue = strAuthorization.substr(pos, end - pos);
            while (!strValue.empty() && strValue.back() == ' ')
                strValue.pop_back();
            pos = end;
        }
        params[Lower(strName)] = strValue;
    }
    return params;
}

// Missing parameters hash as empty text. The realm comes from cred, not from the client, so an
// answer computed for another realm does not match.
std::string DigestResponse(const DigestCredentials &cred, const std::string &strMethod,
                           const std::map<std::string, std::string> &params)
{
    auto value = [&params](const char *pszName) {
        auto it = params.find(pszName);
        return it == params.end() ? std::string() : it->second;
    };
    std::string strHa1 = Md5Hex(cred.strUser + ":" + cred.strRealm + ":" + cred.strPassword);
    std::string strHa2 = Md5Hex(strMethod + ":" + value("uri"));
    std::string strQop = value("qop");
    // Without qop the older form applies, which leaves out nc and cnonce.
    if (strQop.empty())
        return Md5Hex(strHa1 + ":" + value("nonce") + ":" + strHa2);
    return Md5Hex(strHa1 + ":" + value("nonce") + ":" + value("nc") + ":" + value("cnonce") + ":" +
                  strQop + ":" + strHa2);
}

// strUri must equal the client's uri parameter exactly, query included. The hash covers only that
// parameter, so this comparison ties the answer to the actual request.
bool DigestAnswerValid(const DigestCredentials &cred, const std::string &strMethod,
                       const std::string &strUri, const std::map<std::string, std::string> &params)
{
    auto it = params.find("username");
    if (it == params.end() || it->second != cred.strUser)
        return false;
    it = params.find("uri");
    if (it == params.end() || it->second != strUri)
        return false;
    it = params.find("response");
    if (it == params.end())
        return false;
    // Md5Hex yields lower case, so lowering the client's text accepts upper-case hex too.
    return Lower(it->second) == DigestResponse(cred, strMethod, params);
}

// An absent opaque counts as not returned; a present one must match exactly, case included.
bool OpaqueReturned(const std::map<std::string, std::string> &params, const std::string &strOpaque)
{
    auto it = params.find("opaque");
    return it != params.end() && it->second == strOpaque;
}

} // namespace devsim
