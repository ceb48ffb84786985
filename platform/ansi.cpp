// UTF-8 to the local 8-bit encoding for paths handed to the media libraries. That encoding
// is UTF-8 here, so the conversion is a bounded copy of text checked to be well-formed.
#include "platform/os.h"

#include <cstring>

namespace plat {

int Utf8ToAnsi(const char *pszUtf8, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize <= 0)
        return -1;
    const size_t nLen = IsValidUtf8(pszUtf8) ? strlen(pszUtf8) : 0;
    // A cut path would name another file: refuse it and leave the output empty.
    if (!IsValidUtf8(pszUtf8) || nLen >= static_cast<size_t>(nOutSize)) {
        pszOut[0] = '\0';
        return -1;
    }
    memcpy(pszOut, pszUtf8, nLen + 1);
    return 0;
}

} // namespace plat
