// MD5 against the test suite of RFC 1321, fed whole and in pieces across block edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/md5.h"

using namespace ns_Marobi;

namespace {

struct Vector {
    const char *pszInput;
    const char *pszDigest;
};

// RFC 1321, appendix A.5.
const Vector RFC1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string Hex(const uint8_t digest[16])
{
    char sz[33];
    for (int i = 0; i < 16; ++i)
        snprintf(sz + 2 * i, 3, "%02x", digest[i]);
    return sz;
}

} // namespace

TEST(Md5, Rfc1321Suite)
{
    for (const Vector &v : RFC1321) {
        char szHex[40];
        memset(szHex, 'X', sizeof(szHex));
        MD5HexString(v.pszInput, static_cast<int32_t>(strlen(v.pszInput)), szHex);
        EXPECT_STREQ(szHex, v.pszDigest) << "input \"" << v.pszInput << "\"";
        EXPECT_EQ(szHex[33], 'X') << "wrote past the terminator";

        uint8_t digest[16];
        MD5Digest(v.pszInput, static_cast<int32_t>(strlen(v.pszInput)), digest);
        EXPECT_EQ(Hex(digest), v.pszDigest);
    }
}

// Pieces that end short of, on and across the 56- and 64-byte edges must give the digest
// of the whole; the context is wiped afterwards.
TEST(Md5, PiecewiseUpdateMatchesWholeAndFinalWipes)
{
    std::string strData;
    for (int i = 0; i < 300; ++i)
        strData += static_cast<char>('A' + i % 53);
    for (size_t nLen : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
        char szWhole[33];
        MD5HexString(strData.data(), static_cast<int32_t>(nLen), szWhole);
        for (size_t nPiece : {1u, 7u, 63u, 64u, 65u}) {
            MD5_CTX ctx;
            MD5Init(&ctx);
            for (size_t i = 0; i < nLen; i += nPiece) {
                size_t n = std::min(nPiece, nLen - i);
                MD5Update(&ctx, reinterpret_cast<const uint8_t *>(strData.data()) + i, static_cast<uint32_t>(n));
            }
            uint8_t digest[16];
            MD5Final(digest, &ctx);
            EXPECT_EQ(Hex(digest), szWhole) << "length " << nLen << ", pieces of " << nPiece;

            MD5_CTX zero;
            memset(&zero, 0, sizeof(zero));
            EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
        }
    }
}

// The long vector of the common MD5 test sets: a million 'a', fed in uneven pieces.
TEST(Md5, MillionA)
{
    const std::string strPiece(999, 'a');
    MD5_CTX ctx;
    MD5Init(&ctx);
    uint32_t nLeft = 1000000;
    while (nLeft > 0) {
        uint32_t n = std::min<uint32_t>(nLeft, static_cast<uint32_t>(strPiece.size()));
        MD5Update(&ctx, reinterpret_cast<const uint8_t *>(strPiece.data()), n);
        nLeft -= n;
    }
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    EXPECT_EQ(Hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}
