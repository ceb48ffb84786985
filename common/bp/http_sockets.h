// The registry of the sockets libcurl opens for the library's transfers and of the
// transfers' waits, so that QUELMAR_Cleanup can end every transfer in flight at once and
// refuse new ones.
#ifndef QUELMAR_COMMON_BP_HTTP_SOCKETS_H
#define QUELMAR_COMMON_BP_HTTP_SOCKETS_H

#include <cstddef>

#include <curl/curl.h>

namespace ns_Marobi {

// Has the handle's sockets opened and closed through the registry, and its transfer ended
// by libcurl's progress check while the registry refuses.
void RegisterHttpSockets(CURL *pCurl);
// curl_easy_perform, with the transfer's wait in the registry.
CURLcode PerformHttpTransfer(CURL *pCurl);
// Shuts every registered socket down and wakes every registered wait, so that each transfer
// in flight fails at once, and refuses new sockets (their transfers fail to connect) until
// AllowHttpSockets.
void ShutDownHttpSockets();
void AllowHttpSockets();

} // namespace ns_Marobi

#endif
