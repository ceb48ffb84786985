// The parking paths of the simulated device: what a test reads back from the device's
// state after a request, or sets before one.
#ifndef QUELMAR_TESTS_DEVSIM_PARK_H
#define QUELMAR_TESTS_DEVSIM_PARK_H

#include <cstdint>
#include <string>

#include "devsim/devsim.h"

namespace devsim {
namespace park {

// The JSON document the device holds for a path: what its GET answers as "Data", or the
// last body a PUT or POST left there. Empty when the path holds nothing.
std::string Document(const Device &dev, const std::string &strPath);
// Replaces the document; false when the text is not a JSON object.
bool SetDocument(Device &dev, const std::string &strPath, const std::string &strJson);
// How often an action without a body (capture trigger, gate open) was performed.
int ActionCount(const Device &dev, const std::string &strPath);
// The present status of one alarm input (1 to 8), as the input-status request lists it.
void SetInputStatus(Device &dev, uint32_t dwId, uint32_t dwStatus);

constexpr int kStatusBadBody = 60001;   // a body that is not a JSON object

} // namespace park
} // namespace devsim

#endif
