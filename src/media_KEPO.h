// The media area: live-stream and talk URLs.
#ifndef QUELMAR_SRC_MEDIA_KEPO_H
#define QUELMAR_SRC_MEDIA_KEPO_H

#include <string>

#include "src/kepo_area.h"

namespace ns_Marobi {

// What a live view asks the device for; the fields the library does not set stay zero.
struct PreviewInfo {
    int32_t dwChannel = 0;
    int32_t dwStreamType = 0;
    int32_t dwLinkMode = 0;      // 1 normal, 0 direct connection
    void *hPlayWnd = nullptr;
    int32_t dwFluency = 0;
    int32_t dwStreamOption = 0;
    int32_t dwTransType = 0;
};

class CKepoMedia : public CKepoArea {
public:
    // The stream URL of the preview's channel and stream type, with the stream's own user
    // name and password when the device hands them out (else empty); 0 or a status.
    int32_t getLiveStreamURL(const PreviewInfo &stPreview, std::string &strUrl, std::string &strUserName,
                             std::string &strPassword);
    // The talk URL of a channel (already mapped by the manager); 0 or a status.
    int32_t GetAudioComUrl(int32_t nChannel, std::string &strUrl);
};

} // namespace ns_Marobi

#endif
