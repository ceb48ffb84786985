// Small shared helpers, one file each behind this one header: the Digest client nonce
// (marobi_func_nonce), Base64 (_base64), text conversion (_text), folder chains (_dir), RTSP
// credentials and percent-encoding (_url), the local address and the IPv4 text test (_addr),
// JSON getters (_json).
#ifndef QUELMAR_BASE_MAROBI_FUNC_H
#define QUELMAR_BASE_MAROBI_FUNC_H

#include <cstddef>
#include <cstdint>
#include <string>

struct cJSON;

namespace ns_Marobi {

class CRWLock;

// The lock CalcNonce serialises under: the global object hands in its own while it lives
// (null takes it back); until then a lock of this module serves.
void SetNonceLock(CRWLock *pLock);
int32_t CalcNonce(int32_t nSize, char *pszNonce);
int Base64Encode(const uint8_t *pucPlainSrc, uint32_t dwLen, char *pszCodedDst);
// How much of a text Base64Decode takes: the characters up to the first one outside the
// alphabet (Prefix), or only a text that is Base64 to its end, with at most two "="
// (Whole; anything else decodes nothing).
enum class Base64Text { Prefix, Whole };
int Base64Decode(const char *pucCodedSrc, uint32_t dwCapacity, uint8_t *pucPlainDst,
                 Base64Text enText = Base64Text::Prefix);
// The same for a text whose length is known (a zero byte before it still ends the text):
// the same results, but a whole text is checked while it is decoded, in one pass, so a
// text refused for a character outside the alphabet may leave bytes in the output.
int Base64Decode(const char *pucCodedSrc, size_t nLen, uint32_t dwCapacity, uint8_t *pucPlainDst, Base64Text enText);
int32_t Utf8ToAnsi(const char *pszUtf8, int32_t nOutSize, char *pszOut);
int32_t CreateDirectoryRecursive(const char *pszPath);
void Replace2RtspUrl(const std::string &strUser, const std::string &strPassword, std::string &strUrl);
// Every byte outside RFC 3986's unreserved set (A-Z a-z 0-9 - . _ ~) as %XX, so that a text
// put into a URL's user part or query cannot end that part early or name another host.
std::string PercentEncode(const std::string &strText);
int32_t GetLocalIPAddress(const char *pszDevIp, uint16_t wPort, std::string &strLocalIp);
int32_t IsValidIPv4(const char *pszIp);

// Typed reads of one member of a JSON object, found without regard to case.
int32_t GetJsonStdString(const cJSON *pJson, const char *pszItemName, std::string &strValue);
int32_t GetJsonString(const cJSON *pJson, const char *pszItemName, char *pszValue, int32_t nSize);
int32_t GetJsonInt64(const cJSON *pJson, const char *pszItemName, int64_t &llValue);
int32_t GetJsonInt32(const cJSON *pJson, const char *pszItemName, int32_t &nValue);
int32_t GetJsonUInt32(const cJSON *pJson, const char *pszItemName, uint32_t &dwValue);
int32_t GetJsonBool(const cJSON *pJson, const char *pszItemName, uint32_t &bValue);
uint32_t JsonItemToUInt32(const cJSON *pItem);

} // namespace ns_Marobi

#endif
