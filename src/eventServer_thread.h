// The notification listener the devices post their events to.
#ifndef QUELMAR_SRC_EVENTSERVER_THREAD_H
#define QUELMAR_SRC_EVENTSERVER_THREAD_H

#include <cstdint>

namespace ns_Marobi {

// The listener's TCP port, 0 while no listener is bound.
uint16_t getAlarmServerPort();

} // namespace ns_Marobi

#endif
