// What the configuration requests share beyond the REST template's rows: the encoding of a
// text that goes into a URL's query.
#ifndef QUELMAR_SRC_KEPO_CONFIG_REQUEST_H
#define QUELMAR_SRC_KEPO_CONFIG_REQUEST_H

#include <string>

#include "src/kepo_area.h"
#include "src/kepo_body.h"

namespace ns_Marobi {

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX, for a text inside a URL's query.
std::string PercentEncode(const std::string &strText);

} // namespace ns_Marobi

#endif
