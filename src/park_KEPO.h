// The parking area: gate, trigger, lists, recognition, LED and IO requests.
#ifndef QUELMAR_SRC_PARK_KEPO_H
#define QUELMAR_SRC_PARK_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoPark : public CKepoArea {
public:
    // gate, trigger, capture test, recognition area, plate identification, white list,
    // LED, IO


    // allow and block vehicle lists and their files

};

} // namespace ns_Marobi

#endif
