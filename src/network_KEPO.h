// The network area: the channel list.
#ifndef QUELMAR_SRC_NETWORK_KEPO_H
#define QUELMAR_SRC_NETWORK_KEPO_H

#include <map>
#include <string>

#include "src/kepo_area.h"

namespace ns_Marobi {

using KepoChannelMap = std::map<int32_t, KepoChannelInfo>;

class CKepoNetwork : public CKepoArea {
public:
    // The refresh: authenticates with the device, then reads the whole list into the map.
    int32_t getChannel();
    // One GET of the list into mapChannel with the given header line; answers no challenge.
    static int32_t getChannelList(const KepoLoginInfo &stLogin, const std::string &strHeader,
                                  KepoChannelMap &mapChannel);
    // The hexadecimal value of the ID's characters from the 15th on.
    static int32_t getChannelNoFromID(const std::string &strID);
    // For tests: nothing in the library reads the map.
    KepoChannelMap copyChannelMap();

private:
    CRWLock m_rwChannel;   // held exclusively for a whole refresh
    KepoChannelMap m_mapChannel;
};

} // namespace ns_Marobi

#endif
