// MD5 (RFC 1321), used for HTTP Digest authentication.
#ifndef QUELMAR_BASE_MD5_H
#define QUELMAR_BASE_MD5_H

#include <cstdint>

namespace ns_Marobi {

struct MD5_CTX {
    uint32_t state[4];
    uint32_t count[2];     // bit count, low word first
    uint8_t buffer[64];
};

void MD5Init(MD5_CTX *pCtx);
void MD5Update(MD5_CTX *pCtx, const uint8_t *pData, uint32_t dwLen);
void MD5Final(uint8_t digest[16], MD5_CTX *pCtx);   // wipes the context
void MD5Digest(const void *pData, int32_t nLen, uint8_t digest[16]);
// 32 lower-case hexadecimal digits and a terminator; pszOut holds at least 33 characters.
void MD5HexString(const void *pData, int32_t nLen, char *pszOut);

} // namespace ns_Marobi

#endif
