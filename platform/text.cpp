// The UTF-8 check for text handed to the media libraries, the same on every system; the
// conversion to the local 8-bit encoding lives in ansi.cpp and ansi_win.cpp.
#include "platform/os.h"

#include <cstring>

namespace plat {

namespace {

// Byte length of well-formed UTF-8 text, or -1 (RFC 3629 table 4 of well-formed sequences).
long Utf8ValidLength(const char *pszUtf8)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszUtf8);
    const unsigned char *pStart = p;
    while (*p != 0) {
        unsigned char c = *p;
        int nTrail;
        unsigned char lo = 0x80, hi = 0xBF;   // range of the first trailing byte
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            nTrail = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            nTrail = 2;
            if (c == 0xE0)
                lo = 0xA0;        // overlong below U+0800
            else if (c == 0xED)
                hi = 0x9F;        // UTF-16 surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            nTrail = 3;
            if (c == 0xF0)
                lo = 0x90;        // overlong below U+10000
            else if (c == 0xF4)
                hi = 0x8F;        // past U+10FFFF
        } else {
            return -1;            // stray trailing byte, C0/C1 overlong lead, F5..FF
        }
        if (p[1] < lo || p[1] > hi)
            return -1;
        for (int i = 2; i <= nTrail; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF)
                return -1;        // also stops at the terminator: it is below 0x80
        p += nTrail + 1;
    }
    return static_cast<long>(p - pStart);
}

} // namespace

bool IsValidUtf8(const char *pszUtf8)
{
    return pszUtf8 != nullptr && Utf8ValidLength(pszUtf8) >= 0;
}

} // namespace plat
