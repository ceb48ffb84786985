// A host whose SOAP code is a plug-in it loads after the library (the plug-in carries the
// generated serializers and the namespace table, and links Debian's shared gSOAP runtime).
#include <dlfcn.h>

#include "soap_host_cases.h"

HostSoapRoundTrip_PF HostRoundTrip()
{
    // Loaded once, by the first case, and kept for the process as a host keeps its plug-in.
    static void *s_pPlugin = dlopen(QUELMAR_HOST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (s_pPlugin == nullptr) {
        ADD_FAILURE() << "dlopen " << QUELMAR_HOST_PLUGIN << ": " << dlerror();
        return nullptr;
    }
    return reinterpret_cast<HostSoapRoundTrip_PF>(dlsym(s_pPlugin, "HostSoapRoundTrip"));
}

namespace soaphost {
QUELMAR_SOAP_HOST_CASES(PluginHost);
} // namespace soaphost
