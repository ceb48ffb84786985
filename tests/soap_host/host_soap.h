// The test host's own SOAP round trip: one echo call of its own service over 127.0.0.1,
// with a ticket in its own header, served by a context of its own on a thread.
#ifndef QUELMAR_TESTS_SOAP_HOST_HOST_SOAP_H
#define QUELMAR_TESTS_SOAP_HOST_HOST_SOAP_H

#include <cstddef>

// 1 when the echo came back whole (text and ticket), else 0 with what failed in pszError.
extern "C" int HostSoapRoundTrip(const char *pszText, char *pszError, size_t nErrorLen);
typedef int (*HostSoapRoundTrip_PF)(const char *pszText, char *pszError, size_t nErrorLen);

#endif
