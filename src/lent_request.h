// The request a handler is running on, as the listener lends it for the length of the
// handler: the parsers may read its body where it lies instead of copying half a megabyte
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
// its strings; only then may a parser write into pText.
struct LentRequest {
    char *pText;
    size_t nLen;
    bool bNoBackslash;
};

} // namespace ns_Marobi

#endif
