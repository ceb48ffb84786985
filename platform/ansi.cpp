// UTF-8 to the local 8-bit encoding for paths handed to the media libraries. That encoding
// is UTF-8 here, so the conversion is a bounded copy of text checked to be well-formed.
#include "platform/os.h"

#include <cstring>

namespace plat {

int Utf8ToAnsi(const char *pszUtf8, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize <= 0)
        return ANSI_NO_ROOM;
    pszOut[0] = '\0';
    if (!IsValidUtf8(pszUtf8))
        return ANSI_NO_WIDE_LENGTH;
    // A cut path would name another file: refuse it and leave the output empty.
    const size_t nLen = strlen(pszUtf8);
    if (nLen >= static_cast<size_t>(nOutSize))
        return ANSI_NO_ROOM;
    memcpy(pszOut, pszUtf8, nLen + 1);
    return ANSI_DONE;
}

} // namespace plat
