// The seams through which tests, fuzz targets and benchmarks set or read the library's
// process-wide state (clocks, periods, ports, counters). Nothing in the library calls them.
#ifndef QUELMAR_SRC_TEST_HOOKS_H
#define QUELMAR_SRC_TEST_HOOKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ns_Marobi {

// base/marobi_func.cpp: sets the client-nonce counter, so that its wrap can be seen.
void SetNonceCounterForTest(uint16_t wValue);

// common/bp/http.cpp: shortens the exchange time-out, so that silent-device cases run in a
// fraction of a second.
void SetHttpTimeoutForTest(int32_t nMilliseconds);
// common/bp/http_sockets.cpp: libcurl's sockets open now.
size_t OpenHttpSocketCount();

// common/bp/bp_log.cpp: the log is process-wide, so a test that needs a known state
// (nothing open, default settings) asks for it here. The first closes and forgets the open
// log and puts every setting back to its default; the second gives the full path of the
// open log file (empty while none is open); the third the stored maximum file size and
// count (what the next opened log starts with).
void ResetLogForTest();
std::string LogPathForTest();
void LogLimitsForTest(int32_t *pnMaxSize, int32_t *pnMaxNum);

// src/kepo_auth.cpp: every Digest line with qop uses this client nonce instead of a fresh
// one while it is set (null: fresh ones again). The text must outlive its use.
void setDigestCnonceForTest(const char *pszCnonce);

// src/NetMedia_libs.cpp: where the local-port candidate counter stands.
void setLocalPortCounterForTest(uint16_t usValue);

// src/alarmParse_KEPO_json.cpp: switch the in-place parser off (every text then goes to
// cJSON_Parse), and tell whether the last parse on this thread was read in place, and
// whether in the text a listener lent rather than in a copy.
void SetJsonFastPathForTest(bool bOn);
bool LastParseWasFastForTest();
bool LastParseWasInLentTextForTest();

// src/sigleObject.cpp: a shorter keep-alive period for the ten threads of the pool and of
// every pool started later.
void setKeepAlivePeriodForTest(int32_t nPeriodMs);

// src/eventServer_thread.cpp: whether every request handed to the listener's handlers so
// far has been handled within nTimeoutMs (true without a listener).
bool WaitListenerHandlersIdleForTest(int nTimeoutMs);

} // namespace ns_Marobi

// src/keepAlive_thread.cpp: the calendar clock in milliseconds that every keep-alive body
// reads (null for the system's), so that a clock set back or forward is tried without
// touching the machine's.
void setKeepAliveClockForTest(int64_t (*pfNowMs)());

// discovery/: discovery leaves by broadcast and multicast from the machine's interfaces,
// which a test on loopback replaces. A null pvecLocal, pszBroadcast or pszMulticast gives
// back the machine's interfaces or the standard address; an empty list means no interface.
void Discovery_SetRoutesForTest(const std::vector<std::string> *pvecLocal, const char *pszBroadcast,
                                const char *pszMulticast);
void Discovery_SetBasePortForTest(uint16_t wPort);
uint32_t Discovery_MsgSeqForTest();

#endif
