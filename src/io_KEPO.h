// The IO area: serial ports, serial data and the serial transparent channel.
#ifndef QUELMAR_SRC_IO_KEPO_H
#define QUELMAR_SRC_IO_KEPO_H

#include "QUELMARSDK.h"
#include "src/kepo_area.h"

namespace ns_Marobi {

class CKepoIo : public CKepoArea {
public:
    // ---- serial ports and serial data ----
    // 11 when the device lists no serial port, -1 when the reply has no list.
    int32_t getSerialPort(SerialPortsInfo *pstInfo);
    int32_t setSerialPort(const SerialPortsInfo *pstInfo);
    int32_t setSerialDataTrans(const SerialDataTransInfo *pstInfo);
    // The first of the list's valid entries with that channel, or null.
    static SerialPortCfgInfo *findSerialPort(SerialPortsInfo &stPorts, int32_t nChannelID);
    // serial transparent channel (io_KEPO_serialtrans.cpp)
    // Reads at most QUELMAR_SERIAL_TRANS_MAX entries, and never more than the device sent,
    // into the record's array; the record's Num is the number read.
    int32_t getSerialTrans(DeviceSerialTransInfo *pstInfo);
    // Writes the record's Num and its first Num entries.
    int32_t setSerialTrans(const DeviceSerialTransInfo *pstInfo);
};

} // namespace ns_Marobi

#endif
