// Compile-time checks of the configuration records of the public header: every field's
// offset and every record's size, so a host built against another copy sees the same bytes.
#include <cstddef>

#include "QUELMARSDK.h"

#define QUELMAR_PIN(rec, field, off) static_assert(offsetof(rec, field) == (off), #rec "." #field)

static_assert(sizeof(SystemTimeInfo) == 7 * 4, "SystemTimeInfo is seven int32");
QUELMAR_PIN(SystemTimeInfo, TimeZone, 0);
QUELMAR_PIN(SystemTimeInfo, Year, 4);
QUELMAR_PIN(SystemTimeInfo, Month, 8);
QUELMAR_PIN(SystemTimeInfo, MonthDay, 12);
QUELMAR_PIN(SystemTimeInfo, Hour, 16);
QUELMAR_PIN(SystemTimeInfo, Minute, 20);
QUELMAR_PIN(SystemTimeInfo, Second, 24);
static_assert(QUELMAR_CAMERA_ID_LEN == 32 && QUELMAR_DEVICE_ID_MAX == 640, "device ID buffers");

static_assert(sizeof(NetworkPPPoEInfo) == 64 + 128, "login name and its reserved block");
static_assert(sizeof(NetworkIPv4Address) == 3 * 64, "IPv4 address entry");
QUELMAR_PIN(NetworkIPv4Address, Netmask, 64);
QUELMAR_PIN(NetworkIPv4Address, Gateway, 128);
static_assert(sizeof(NetworkIPv6Address) == 4 + 2 * 64, "IPv6 address entry");
QUELMAR_PIN(NetworkIPv6Address, Address, 4);
QUELMAR_PIN(NetworkIPv6Address, Gateway, 68);
QUELMAR_PIN(NetworkConfigInfo, ID, 0);
QUELMAR_PIN(NetworkConfigInfo, Name, 4);
QUELMAR_PIN(NetworkConfigInfo, Reserved1, 260);
QUELMAR_PIN(NetworkConfigInfo, MTU, 652);
QUELMAR_PIN(NetworkConfigInfo, MAC, 656);
QUELMAR_PIN(NetworkConfigInfo, NegotiationMode, 704);
QUELMAR_PIN(NetworkConfigInfo, IPv4.IPGetType, 708);
QUELMAR_PIN(NetworkConfigInfo, IPv4.PPPoE.LoginName, 712);
QUELMAR_PIN(NetworkConfigInfo, IPv4.PPPoE.Reserved, 776);
QUELMAR_PIN(NetworkConfigInfo, IPv4.AddressNum, 904);
QUELMAR_PIN(NetworkConfigInfo, IPv4.AddressList, 908);
QUELMAR_PIN(NetworkConfigInfo, IPv6.IPGetType, 908 + 8 * 192);
QUELMAR_PIN(NetworkConfigInfo, IPv6.AddressNum, 2448);
QUELMAR_PIN(NetworkConfigInfo, IPv6.AddressList, 2452);
QUELMAR_PIN(NetworkConfigInfo, Reserved2, 2452 + 8 * 132);
static_assert(sizeof(NetworkConfigInfo) == 3508 + 128, "NetworkConfigInfo size");
static_assert(sizeof(NetworkInfo) == 3 * 64, "NetworkInfo size");
QUELMAR_PIN(NetworkInfo, Netmask, 64);
QUELMAR_PIN(NetworkInfo, Gateway, 128);

static_assert(sizeof(OSDContentStyle) == 4 * 4, "OSDContentStyle size");
QUELMAR_PIN(OSDContentStyle, FontSize, 4);
QUELMAR_PIN(OSDContentStyle, Color, 8);
QUELMAR_PIN(OSDContentStyle, Margin, 12);
static_assert(sizeof(OSDContentItem) == 12 + 68, "OSDContentItem size");
QUELMAR_PIN(OSDContentItem, X, 4);
QUELMAR_PIN(OSDContentItem, Y, 8);
QUELMAR_PIN(OSDContentItem, Text, 12);
QUELMAR_PIN(OSDContent, DateFormat, 4);
QUELMAR_PIN(OSDContent, TimeFormat, 8);
QUELMAR_PIN(OSDContent, InfoType, 12);
QUELMAR_PIN(OSDContent, X, 16);
QUELMAR_PIN(OSDContent, Y, 20);
QUELMAR_PIN(OSDContent, ItemList, 24);
static_assert(sizeof(OSDContent) == 24 + 7 * 80, "OSDContent size");

static_assert(sizeof(LampCtrlInfo) == 12, "LampCtrlInfo size");
QUELMAR_PIN(LampCtrlInfo, Mode, 4);
QUELMAR_PIN(LampCtrlInfo, Level, 8);
static_assert(QUELMAR_TASK_ID_LEN == 64, "task ID buffer");

static_assert(sizeof(SerialPortCfgInfo) == 7 * 4, "SerialPortCfgInfo size");
QUELMAR_PIN(SerialPortCfgInfo, Mode, 4);
QUELMAR_PIN(SerialPortCfgInfo, BaudRate, 8);
QUELMAR_PIN(SerialPortCfgInfo, DataBit, 12);
QUELMAR_PIN(SerialPortCfgInfo, FlowCtrl, 16);
QUELMAR_PIN(SerialPortCfgInfo, Parity, 20);
QUELMAR_PIN(SerialPortCfgInfo, StopBit, 24);
static_assert(sizeof(SerialPortInfo) == 28 + 1024, "SerialPortInfo size");
QUELMAR_PIN(SerialPortInfo, Reserved, 28);
QUELMAR_PIN(SerialPortsInfo, PortList, 4);
QUELMAR_PIN(SerialPortsInfo, Reserved, 4 + 2 * 1052);
static_assert(sizeof(SerialPortsInfo) == 2108 + 512, "SerialPortsInfo size");
QUELMAR_PIN(SerialDataTransInfo, DataLen, 4);
QUELMAR_PIN(SerialDataTransInfo, Data, 8);
static_assert(sizeof(SerialDataTransInfo) == 8 + sizeof(void *), "SerialDataTransInfo: natural alignment");

#undef QUELMAR_PIN
