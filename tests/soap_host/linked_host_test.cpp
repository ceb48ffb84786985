// A host linked with SOAP code of its own (soapcpp2-generated serializers, its own global
// namespace table, Debian's shared gSOAP runtime) beside the library.
#include "soap_host_cases.h"

HostSoapRoundTrip_PF HostRoundTrip()
{
    return HostSoapRoundTrip;
}

namespace soaphost {
QUELMAR_SOAP_HOST_CASES(LinkedHost);
} // namespace soaphost
