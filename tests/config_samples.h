// Host records the configuration tests send, with the exact bodies they must give: shared by
// the request tests (through the device object) and the export tests (through the header).
#ifndef QUELMAR_TESTS_CONFIG_SAMPLES_H
#define QUELMAR_TESTS_CONFIG_SAMPLES_H

#include <cstring>

#include "QUELMARSDK.h"

namespace samples {

// 2024-02-29 23:59:58 in zone 27, formatted.
inline const SystemTimeInfo kTime = {27, 2024, 2, 29, 23, 59, 58};
constexpr const char *kTimeBody =
    "{\n\t\"TimeZone\":\t27,\n\t\"LocalTime\":\t{\n\t\t\"Year\":\t2024,\n\t\t\"Month\":\t2,\n\t\t\"MonthDay\":\t29,"
    "\n\t\t\"Hour\":\t23,\n\t\t\"Minute\":\t59,\n\t\t\"Second\":\t58\n\t}\n}";

// Three IPv4 addresses counted, two filled: only entry 0 goes out, with the count.
inline NetworkConfigInfo Network()
{
    NetworkConfigInfo st{};
    st.ID = 1;
    strcpy(st.Name, "eth0");
    st.MTU = 1400;
    strcpy(st.MAC, "00:11:22:33:44:55");
    st.NegotiationMode = 2;
    st.IPv4.IPGetType = 1;
    strcpy(st.IPv4.PPPoE.LoginName, "dialer");
    st.IPv4.AddressNum = 3;
    strcpy(st.IPv4.AddressList[0].Address, "172.16.0.9");
    strcpy(st.IPv4.AddressList[0].Netmask, "255.255.0.0");
    strcpy(st.IPv4.AddressList[0].Gateway, "172.16.0.1");
    strcpy(st.IPv4.AddressList[1].Address, "never.sent");
    st.IPv6.IPGetType = 0;
    st.IPv6.AddressNum = 1;
    st.IPv6.AddressList[0].PrefixLenth = 48;
    strcpy(st.IPv6.AddressList[0].Address, "2001:db8::9");
    strcpy(st.IPv6.AddressList[0].Gateway, "2001:db8::1");
    return st;
}
constexpr const char *kNetworkBody =
    "{\"ID\":1,\"Name\":\"eth0\",\"MAC\":\"00:11:22:33:44:55\",\"MTU\":1400,\"NegotiationMode\":2,"
    "\"IPv4\":{\"IPGetType\":1,\"PPPoE\":{\"LoginName\":\"dialer\"},\"AddressNum\":3,\"AddressList\":["
    "{\"Address\":\"172.16.0.9\",\"Netmask\":\"255.255.0.0\",\"Gateway\":\"172.16.0.1\"}]},"
    "\"IPv6\":{\"IPGetType\":0,\"AddressNum\":1,\"AddressList\":["
    "{\"PrefixLenth\":48,\"Address\":\"2001:db8::9\",\"Gateway\":\"2001:db8::1\"}]}}";

inline const LampCtrlInfo kLamp = {1, 2, 50};
constexpr const char *kLampBody =
    "{\"Enable\":1,\"Type\":1,\"Mode\":2,\"Num\":1,\"LampList\":[{\"Type\":1,\"Num\":1,\"PropertyList\":["
    "{\"Index\":0,\"Property\":0,\"Level\":50},{\"Index\":1,\"Property\":1,\"Level\":0},"
    "{\"Index\":2,\"Property\":2,\"Level\":0},{\"Index\":3,\"Property\":3,\"Level\":0}]}]}";

// PTZ command 3, formatted.
constexpr const char *kZoomBody =
    "{\n\t\"PTZCmd\":\t3,\n\t\"ContinueTime\":\t0,\n\t\"Para1\":\t0,\n\t\"Para2\":\t0,\n\t\"Para3\":\t0\n}";

// ChannelIDs 1 and 2, as the simulated device lists them.
inline SerialPortsInfo TwoPorts()
{
    SerialPortsInfo st{};
    st.Num = 2;
    st.PortList[0].stCfg = {1, 0, 9600, 8, 0, 0, 1};
    st.PortList[1].stCfg = {2, 1, 115200, 7, 1, 2, 2};
    return st;
}
constexpr const char *kTwoPortsBody =
    "{\"Num\":2,\"SerialPortList\":[{\"ChannelID\":1,\"Mode\":0,\"SerialParam\":{\"BaudRate\":9600,"
    "\"DataBit\":8,\"FlowCtrl\":0,\"Parity\":0,\"StopBit\":1}},{\"ChannelID\":2,\"Mode\":1,\"SerialParam\":"
    "{\"BaudRate\":115200,\"DataBit\":7,\"FlowCtrl\":1,\"Parity\":2,\"StopBit\":2}}]}";

// DataLen 3 with a six-character text: both go out as given.
inline const SerialDataTransInfo kSerialData = {1, 3, "ABCDEF"};
constexpr const char *kSerialDataBody = "{\n\t\"ChannelID\":\t1,\n\t\"DataLen\":\t3,\n\t\"Data\":\t\"ABCDEF\"\n}";

} // namespace samples

#endif
