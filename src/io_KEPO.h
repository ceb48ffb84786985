// The IO area: serial ports, serial data and the serial transparent channel.
#ifndef QUELMAR_SRC_IO_KEPO_H
#define QUELMAR_SRC_IO_KEPO_H

#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoIo : public CKepoArea {
};

} // namespace ns_Marobi

#endif
