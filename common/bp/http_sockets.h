// The registry of the sockets libcurl opens for the library's transfers, so that
// QUELMAR_Cleanup can end every transfer in flight at once and refuse new ones.
#ifndef QUELMAR_COMMON_BP_HTTP_SOCKETS_H
#define QUELMAR_COMMON_BP_HTTP_SOCKETS_H

#include <cstddef>

#include <curl/curl.h>

namespace ns_Marobi {

// Has the handle's sockets opened and closed through the registry, and its transfer ended
// by libcurl's progress check while the registry refuses.
void RegisterHttpSockets(CURL *pCurl);
// Shuts every registered socket down, so that each transfer on one fails at once (where
// the system wakes libcurl's wait for it; elsewhere at libcurl's next progress check, within
// a second), and refuses new sockets (their transfers fail to connect) until
// AllowHttpSockets.
void ShutDownHttpSockets();
void AllowHttpSockets();
size_t OpenHttpSocketCount();   // for tests

} // namespace ns_Marobi

#endif
