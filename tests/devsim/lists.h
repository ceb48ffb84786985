// The simulated device's allow and block vehicle lists as tests see them: the entries it
// keeps, the CSV file it sends for a list, and the list files uploaded to it.
#ifndef QUELMAR_TESTS_DEVSIM_LISTS_H
#define QUELMAR_TESTS_DEVSIM_LISTS_H

#include "devsim/devsim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// List index as in the paths: 0 the allow list, 1 the block list.
constexpr int kAllowList = 0;
constexpr int kBlockList = 1;
constexpr int kListPageSize = 10;

// The device's ResultCode for one entry it refused.
constexpr int kResultNoPlate = 1;     // add: the entry has no plate
constexpr int kResultDuplicate = 2;   // add or modify: another entry of the list has the plate
constexpr int kResultNotFound = 3;    // modify or delete: no such entry

// Query conditions the device understands (QryType, Mode); others are ignored.
constexpr int kQueryPlate = 1;        // Mode 0: plate equals Data; Mode 1: plate contains Data
constexpr int kQueryPage = 4;         // Mode 4: Data is the page number, from 1

struct ListVehicle {
    int32_t id = 0;
    int32_t enabled = 0;
    uint32_t userDefined = 0;
    std::string comment;
    std::string plate;
    int64_t beginTime = 0;
    int64_t endTime = 0;
};

struct ListUpload {
    std::string path;
    std::string partName;   // name of the first multipart part
    std::string fileName;   // its filename parameter
    std::string content;    // its exact bytes
};

// The list's entries in ID order.
std::vector<ListVehicle> ListVehicles(const Device &dev, int nList);
// Puts an entry straight into a list with the next ID, which it returns.
int32_t SeedListVehicle(const Device &dev, int nList, ListVehicle vehicle);
// The bytes the device sends for the list's file: a header line and one line per entry.
std::string ListCsv(const Device &dev, int nList);
std::vector<ListUpload> ListUploads(const Device &dev);

} // namespace devsim

#endif
