// The parking area: gate, trigger, lists, recognition, LED and IO requests.
#ifndef QUELMAR_SRC_PARK_KEPO_H
#define QUELMAR_SRC_PARK_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoPark : public CKepoArea {
};

} // namespace ns_Marobi

#endif
