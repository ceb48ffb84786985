// URL texts: the user name and password put into an RTSP URL.
#include "base/marobi_func.h"

#include "common/bp/bp_log.h"

namespace ns_Marobi {

void Replace2RtspUrl(const std::string &strUser, const std::string &strPassword, std::string &strUrl)
{
    static const char SCHEME[] = "rtsp://";
    size_t pos = strUrl.find(SCHEME);
    if (pos == std::string::npos) {
        // The quotation marks are the full-width ones of code page 936.
        WRITE_LOG(4, "Replace2RtspUrl fail, Can not find \xA1\xAE" "rtsp://" "\xA1\xAF, strUrl : %s", strUrl.c_str());
        return;
    }
    strUrl = SCHEME + strUser + ":" + strPassword + "@" + strUrl.substr(pos + sizeof(SCHEME) - 1);
}

} // namespace ns_Marobi
