// UTF-8 to the process's ANSI code page for paths handed to the media libraries, through
// UTF-16 as Windows converts; text the code page cannot spell is refused, not guessed at.
#include "platform/os.h"

#include "platform/sys_win.h"

#include <cstring>
#include <vector>

namespace plat {

int Utf8ToAnsi(const char *pszUtf8, char *pszOut, int nOutSize)
{
    if (pszOut == nullptr || nOutSize <= 0)
        return ANSI_NO_ROOM;
    pszOut[0] = '\0';
    if (!IsValidUtf8(pszUtf8))
        return ANSI_NO_WIDE_LENGTH;
    // A system set to UTF-8 as its ANSI code page takes the text as it is; the conversion
    // functions refuse the best-fit flag for that code page.
    if (GetACP() == CP_UTF8) {
        const size_t nLen = strlen(pszUtf8);
        if (nLen >= static_cast<size_t>(nOutSize))
            return ANSI_NO_ROOM;
        memcpy(pszOut, pszUtf8, nLen + 1);
        return ANSI_DONE;
    }
    const int nWide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, nullptr, 0);
    if (nWide <= 0)
        return ANSI_NO_WIDE_LENGTH;
    std::vector<wchar_t> vecWide(static_cast<size_t>(nWide));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pszUtf8, -1, vecWide.data(), nWide) != nWide)
        return ANSI_WIDE_FAILED;
    // A best-fit or default character would make the path name another file: such a text
    // has no length of its own in the code page.
    BOOL bLossy = FALSE;
    const int nAnsi = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, vecWide.data(), nWide, nullptr, 0,
                                          nullptr, &bLossy);
    if (nAnsi <= 0 || bLossy)
        return ANSI_NO_LOCAL_LENGTH;
    if (nAnsi > nOutSize)
        return ANSI_NO_ROOM;
    if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, vecWide.data(), nWide, pszOut, nOutSize, nullptr,
                            &bLossy) != nAnsi || bLossy) {
        pszOut[0] = '\0';
        return ANSI_NO_LOCAL_LENGTH;
    }
    return ANSI_DONE;
}

} // namespace plat
