// The small helpers every request body is built with: a host text taken up to its field's
// end, and the tree printed (formatted or not) into a text with the tree freed.
#ifndef QUELMAR_SRC_KEPO_BODY_H
#define QUELMAR_SRC_KEPO_BODY_H

#include <cstddef>
#include <string>

struct cJSON;

namespace ns_Marobi {

// A host text ends at its NUL or at its field's end (nField bytes), whichever comes first.
void AddText(cJSON *pObject, const char *pszName, const char *pszText, size_t nField);
// The tree printed without white space, or formatted; both free the tree. A print that
// fails gives an empty text.
std::string PrintUnformatted(cJSON *pRoot);
std::string PrintFormatted(cJSON *pRoot);

} // namespace ns_Marobi

#endif
