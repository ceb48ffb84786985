// The simulated device's side of the keep-alive and channel-list tests: refusals of a
// keep-alive, and the channel list with its reply data under the test's control.
#ifndef QUELMAR_TESTS_DEVSIM_KEEPALIVE_H
#define QUELMAR_TESTS_DEVSIM_KEEPALIVE_H

#include <string>

#include "devsim/devsim.h"

namespace devsim {

constexpr const char *kKeepAlivePath = "/KEPO/V1.0/System/Security/KeepAlive";
constexpr const char *kChannelPath = "/KEPO/V1.0/Manage/Channel";

// A keep-alive answered with a code: 5 goes out as "ResponseCode" 5 (the user is gone),
// any other as "StatusCode" (11209 not a valid period, 11213 not a valid time, ...).
Override KeepAliveCode(int nCode);

// Adds GET on the channel path. Its "Data" is {"Channel":[]} until SetChannelData.
void AddChannelRoute(Device &dev);
// The "Data" of the next channel replies, as it stands (a JSON object text).
void SetChannelData(Device &dev, const std::string &strDataJson);
// One element of the "Channel" array.
std::string ChannelJson(const std::string &strID, const std::string &strName, int nBound, int nOnline);

} // namespace devsim

#endif
