// The listener's framing: brace counts outside JSON strings, kept across chunks, with the
// escape state of a string that a chunk boundary cut.
#include "src/listener_framing.h"

#include <cstring>

namespace ns_Marobi {

// Inside a string only '"' and '\\' matter; pictures are long Base64 strings holding
// neither, so memchr crosses them in one step each.
const char *CRequestFraming::scanString(const char *p, const char *pEnd)
{
    if (m_bEscape) {
        m_bEscape = false;
        ++p;
    }
    while (p < pEnd) {
        const size_t nLeft = static_cast<size_t>(pEnd - p);
        const char *pQuote = static_cast<const char *>(memchr(p, '"', nLeft));
        const char *pStop = pQuote != nullptr ? pQuote : pEnd;
        const char *pSlash = static_cast<const char *>(memchr(p, '\\', static_cast<size_t>(pStop - p)));
        if (pSlash != nullptr) {
            m_bBackslash = true;
            if (pSlash + 1 == pEnd) {
                m_bEscape = true;   // the escaped byte comes in the next chunk
                return pEnd;
            }
            p = pSlash + 2;
            continue;
        }
        if (pQuote == nullptr)
            return pEnd;
        m_bInString = false;
        return pQuote + 1;
    }
    return pEnd;
}

// Outside strings: counts the braces, enters strings once the body has begun. Returns the
// byte after the balancing brace, or pEnd.
const char *CRequestFraming::scanBody(const char *p, const char *pEnd)
{
    while (p < pEnd) {
        if (m_bInString) {
            p = scanString(p, pEnd);
            continue;
        }
        const char c = *p++;
        if (c == '{')
            ++m_nOpen;
        else if (c == '}')
            ++m_nClose;
        else if (c == '"' && m_nOpen != 0)
            m_bInString = true;
        else {
            m_bBackslash |= c == '\\';
            continue;
        }
        if (c != '"' && m_nOpen == m_nClose && m_nOpen != 0) {
            m_eState = FRAME_COMPLETE;
            return p;
        }
    }
    return pEnd;
}

CRequestFraming::EState CRequestFraming::Feed(const char *pData, size_t nLen)
{
    if (m_eState != FRAME_NEED_MORE || nLen == 0)
        return m_eState;
    // Only the bytes up to the limit can belong to a request that is taken.
    const size_t nRoom = m_nMax - m_nLength;
    const size_t nScan = nLen < nRoom ? nLen : nRoom;
    const char *pEnd = scanBody(pData, pData + nScan);
    m_nLength += static_cast<size_t>(pEnd - pData);
    if (m_eState == FRAME_NEED_MORE && nLen > nRoom)
        m_eState = FRAME_TOO_LARGE;
    return m_eState;
}

} // namespace ns_Marobi
