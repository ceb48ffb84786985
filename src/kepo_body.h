// The small helpers every request body is built with: a host text taken up to its field's
// end, numbers signed or not, the tree printed (formatted or not) into a text with the tree
// freed; and the two reply readers the parking area's requests share.
#ifndef QUELMAR_SRC_KEPO_BODY_H
#define QUELMAR_SRC_KEPO_BODY_H

#include <cstddef>
#include <cstdint>
#include <string>

struct cJSON;

namespace ns_Marobi {

// A host text ends at its NUL or at its field's end (nField bytes), whichever comes first.
void AddText(cJSON *pObject, const char *pszName, const char *pszText, size_t nField);
// cJSON keeps numbers as doubles, which hold every int32 and uint32 exactly, so a
// uint32 goes out unsigned and an int32 signed.
void AddUInt(cJSON *pObject, const char *pszName, uint32_t dwValue);
void AddInt(cJSON *pObject, const char *pszName, int32_t nValue);
// A member read by GetJsonBool into an int32 field; a missing member leaves it unchanged.
void ReadBool(const cJSON *pObject, const char *pszName, int32_t &nValue);
// The reply's entries in order, whether it writes them as an array or as an object whose
// members are the entries.
const cJSON *FirstEntry(const cJSON *pList);
// The tree printed without white space, or formatted; both free the tree. A print that
// fails gives an empty text.
std::string PrintUnformatted(cJSON *pRoot);
std::string PrintFormatted(cJSON *pRoot);

} // namespace ns_Marobi

#endif
