// The notification listener.
#include "src/eventServer_thread.h"

namespace ns_Marobi {

uint16_t getAlarmServerPort()
{
    return 0;   // no listener is bound yet
}

} // namespace ns_Marobi
