// The request a handler is running on, lent by the listener to the parsers for the length
// of the handler: they may parse its body where it lies instead of copying half a megabyte
// of pictures first, provided they put back every byte they change before they are done.
#ifndef QUELMAR_SRC_LENT_REQUEST_H
#define QUELMAR_SRC_LENT_REQUEST_H

#include <cstddef>

namespace ns_Marobi {

// Zero bytes that follow a lent text's terminator: the parser's sixteen-byte loads may
// reach that far past it.
constexpr size_t LENT_TEXT_SLACK = 16;

// pText[nLen] is the terminator, LENT_TEXT_SLACK zero bytes follow it. bNoBackslash: no
// '\\' anywhere in the text, so a parse in place changes nothing but the closing quotes of
// its strings. One per thread at a time; only a parse of pText itself on the lending
// thread uses it.
class CLentRequest {
public:
    CLentRequest(char *pText, size_t nLen, bool bNoBackslash)
        : m_pText(pText), m_nLen(nLen), m_bNoBackslash(bNoBackslash), m_pOuter(Current())
    {
        Current() = this;
    }
    ~CLentRequest() { Current() = m_pOuter; }
    CLentRequest(const CLentRequest &) = delete;
    CLentRequest &operator=(const CLentRequest &) = delete;

    // The lent request whose text pszText is, on this thread; null for any other text.
    static const CLentRequest *For(const char *pszText)
    {
        const CLentRequest *p = Current();
        return p != nullptr && p->m_pText == pszText ? p : nullptr;
    }
    char *Text() const { return m_pText; }
    size_t Length() const { return m_nLen; }
    bool NoBackslash() const { return m_bNoBackslash; }

private:
    static const CLentRequest *&Current()
    {
        static thread_local const CLentRequest *t_pCurrent = nullptr;
        return t_pCurrent;
    }

    char *m_pText;
    size_t m_nLen;
    bool m_bNoBackslash;
    const CLentRequest *m_pOuter;
};

} // namespace ns_Marobi

#endif
