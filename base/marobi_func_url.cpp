// URL texts: the user name and password put into an RTSP URL, and the percent-encoding of a
// text bound for a URL's user part or query.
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

std::string PercentEncode(const std::string &strText)
{
    static const char s_szHex[] = "0123456789ABCDEF";
    std::string strOut;
    for (unsigned char ch : strText) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '.' || ch == '_' || ch == '~') {
            strOut += static_cast<char>(ch);
        } else {
            strOut += '%';
            strOut += s_szHex[ch >> 4];
            strOut += s_szHex[ch & 0x0F];
        }
    }
    return strOut;
}

} // namespace ns_Marobi
