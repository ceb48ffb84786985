// The network area: the channel list.
#ifndef QUELMAR_SRC_NETWORK_KEPO_H
#define QUELMAR_SRC_NETWORK_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoNetwork : public CKepoArea {
};

} // namespace ns_Marobi

#endif
