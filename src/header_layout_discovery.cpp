// Compile-time pins of the discovery records' layout: the host reads them by offset, so a
// changed field size or order must fail the build.
#include <cstddef>

#include "QUELMARSDK.h"

static_assert(offsetof(DiscoveryDeviceInfo, Hardware) == 64 && offsetof(DiscoveryDeviceInfo, SerialNumber) == 128 &&
                  offsetof(DiscoveryDeviceInfo, MacAddress) == 192 && offsetof(DiscoveryDeviceInfo, Name) == 256 &&
                  offsetof(DiscoveryDeviceInfo, Version) == 320,
              "DiscoveryDeviceInfo texts");
static_assert(offsetof(DiscoveryDeviceInfo, DeviceType) == 384 && offsetof(DiscoveryDeviceInfo, Port) == 388 &&
                  offsetof(DiscoveryDeviceInfo, Manufacturer) == 392 && offsetof(DiscoveryDeviceInfo, ActiveCode) == 456 &&
                  offsetof(DiscoveryDeviceInfo, CloudUserName) == 520 && offsetof(DiscoveryDeviceInfo, Reserved) == 584,
              "DiscoveryDeviceInfo numbers and later texts");
static_assert(sizeof(DiscoveryDeviceInfo) == 652, "DiscoveryDeviceInfo size");

static_assert(offsetof(ModifyDeviceAddrInfo, Password) == 64 && offsetof(ModifyDeviceAddrInfo, IPAddress) == 128 &&
                  offsetof(ModifyDeviceAddrInfo, Gateway) == 160 && offsetof(ModifyDeviceAddrInfo, Netmask) == 192 &&
                  offsetof(ModifyDeviceAddrInfo, SerialNumber) == 224 && offsetof(ModifyDeviceAddrInfo, DeviceID) == 288,
              "ModifyDeviceAddrInfo fields");
static_assert(sizeof(ModifyDeviceAddrInfo) == 352, "ModifyDeviceAddrInfo size");
