// The listener's framing, apart from any socket: a request ends where the '{' and '}' of
// its JSON body balance, braces inside JSON strings not counted; fed in chunks of any size.
#ifndef QUELMAR_SRC_LISTENER_FRAMING_H
#define QUELMAR_SRC_LISTENER_FRAMING_H

#include <cstddef>

namespace ns_Marobi {

// The longest request taken whole; a 4K camera's passage with two pictures runs to 5 MiB.
constexpr size_t ALARM_REQUEST_MAX = 16 * 1024 * 1024;

// There is no HTTP parsing: the request line and headers are scanned too, as devices send
// no brace before their body. Quotes count only from the first '{' on, so a quoted header
// value cannot turn the body's strings inside out.
class CRequestFraming {
public:
    enum EState { FRAME_NEED_MORE, FRAME_COMPLETE, FRAME_TOO_LARGE };

    explicit CRequestFraming(size_t nMax = ALARM_REQUEST_MAX) : m_nMax(nMax) {}

    // Scans the next nLen bytes of the request. Once complete or too large, further bytes
    // change nothing.
    EState Feed(const char *pData, size_t nLen);
    EState State() const { return m_eState; }
    // Complete: the request's length, up to and including the brace that balanced it (what
    // follows is not part of it). Otherwise: the bytes scanned so far.
    size_t Length() const { return m_nLength; }
    // Whether a '\\' was among the bytes scanned, in a string or out of one.
    bool SawBackslash() const { return m_bBackslash; }

private:
    const char *scanString(const char *p, const char *pEnd);
    const char *scanBody(const char *p, const char *pEnd);

    size_t m_nMax;
    size_t m_nLength = 0;
    size_t m_nOpen = 0;
    size_t m_nClose = 0;
    bool m_bInString = false;
    bool m_bEscape = false;
    bool m_bBackslash = false;
    EState m_eState = FRAME_NEED_MORE;
};

} // namespace ns_Marobi

#endif
