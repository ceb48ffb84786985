// The IO area's serial requests: the serial port list (read and written whole, at most two
// ports) and one block of serial data pushed through the device.
#include "src/io_KEPO.h"

#include <cjson/cJSON.h>

#include <algorithm>

#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "src/kepo_body.h"
#include "src/sdk_codes.h"

namespace ns_Marobi {

namespace {

const char SERIAL_PORT_PATH[] = "/KEPO/V1.0/IO/SerialPort";

constexpr KepoRequest GET_SERIAL_PORT = {KepoMethod::Get, SERIAL_PORT_PATH,
    CodeUrlText("Http get SerialPort fail, retcode: %d, url: %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SET_SERIAL_PORT = {KepoMethod::Put, SERIAL_PORT_PATH,
    CodeUrlText("HTTP PUT setSerialPort fail, retcode: %d, url : %s"), {}, KEPO_PARSE_FAIL};
constexpr KepoRequest SERIAL_DATA = {KepoMethod::Put, "/KEPO/V1.0/IO/SerialDataTrans",
    CodeUrlText("HTTP PUT setSerialDataTrans fail, retcode: %d, url : %s"), {},
    "setSerialDataTrans Parse Response fail, retcode : %d, url : %s, response : %s"};

constexpr uint32_t SERIAL_PORT_MAX = 2;   // the host's record holds two

const char *const SERIAL_PARAMS[] = {"BaudRate", "DataBit", "FlowCtrl", "Parity", "StopBit"};

int32_t *SerialParam(SerialPortCfgInfo &st, size_t nIndex)
{
    int32_t *params[] = {&st.BaudRate, &st.DataBit, &st.FlowCtrl, &st.Parity, &st.StopBit};
    return params[nIndex];
}

void ReadPort(const cJSON *pEntry, SerialPortCfgInfo &st)
{
    GetJsonInt32(pEntry, "ChannelID", st.ChannelID);
    GetJsonInt32(pEntry, "Mode", st.Mode);
    const cJSON *pParam = cJSON_GetObjectItem(pEntry, "SerialParam");
    if (pParam == nullptr)
        return;
    for (size_t i = 0; i < sizeof(SERIAL_PARAMS) / sizeof(SERIAL_PARAMS[0]); ++i)
        GetJsonInt32(pParam, SERIAL_PARAMS[i], *SerialParam(st, i));
}

cJSON *PortObject(SerialPortCfgInfo st)
{
    cJSON *pEntry = cJSON_CreateObject();
    cJSON_AddNumberToObject(pEntry, "ChannelID", st.ChannelID);
    cJSON_AddNumberToObject(pEntry, "Mode", st.Mode);
    cJSON *pParam = cJSON_AddObjectToObject(pEntry, "SerialParam");
    for (size_t i = 0; i < sizeof(SERIAL_PARAMS) / sizeof(SERIAL_PARAMS[0]); ++i)
        cJSON_AddNumberToObject(pParam, SERIAL_PARAMS[i], *SerialParam(st, i));
    return pEntry;
}

} // namespace

int32_t CKepoIo::getSerialPort(SerialPortsInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    KepoReply reply;
    KepoCall info;
    const int32_t nRet = restCall(GET_SERIAL_PORT, GET_SERIAL_PORT.pszPath, KepoTransfer::text(nullptr), reply, &info);
    if (nRet != CODE_OK)
        return nRet;
    int32_t nNum = static_cast<int32_t>(pstInfo->Num);
    if (GetJsonInt32(reply.pData, "Num", nNum) == 0)
        pstInfo->Num = static_cast<uint32_t>(nNum);
    const cJSON *pList = cJSON_GetObjectItem(reply.pData, "SerialPortList");
    if (pList == nullptr) {
        WRITE_LOG(4, "getSerialPort. Infos Data NULL, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return QUELMAR_ERR_GENERAL;
    }
    const int nCount = cJSON_GetArraySize(pList);
    if (nCount <= 0) {
        WRITE_LOG(4, "getSerialPort. pJsSerialPortList is empty, url : %s, response : %s", info.strUrl.c_str(),
                  info.strReply.c_str());
        return QUELMAR_ERR_NO_SERIAL_PORT;
    }
    pstInfo->Num = std::min(static_cast<uint32_t>(nCount), SERIAL_PORT_MAX);
    for (uint32_t i = 0; i < pstInfo->Num; ++i) {
        const cJSON *pEntry = cJSON_GetArrayItem(pList, static_cast<int>(i));
        if (pEntry == nullptr) {
            WRITE_LOG(4, "getSerialPort. Enter count null, retcode: %d, url : %s, response : %s", CODE_OK,
                      info.strUrl.c_str(), info.strReply.c_str());
            break;
        }
        ReadPort(pEntry, pstInfo->PortList[i].stCfg);
    }
    return CODE_OK;
}

int32_t CKepoIo::setSerialPort(const SerialPortsInfo *pstInfo)
{
    if (pstInfo == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    const uint32_t nNum = std::min(pstInfo->Num, SERIAL_PORT_MAX);
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "Num", nNum);
    cJSON *pList = cJSON_AddArrayToObject(pRoot, "SerialPortList");
    for (uint32_t i = 0; i < nNum; ++i)
        cJSON_AddItemToArray(pList, PortObject(pstInfo->PortList[i].stCfg));
    return sendBody(SET_SERIAL_PORT, SET_SERIAL_PORT.pszPath, pRoot);
}

int32_t CKepoIo::setSerialDataTrans(const SerialDataTransInfo *pstInfo)
{
    // A null text would reach cJSON as a null string; nothing is sent for it.
    if (pstInfo == nullptr || pstInfo->Data == nullptr)
        return QUELMAR_ERR_INVALID_PARAM;
    cJSON *pRoot = cJSON_CreateObject();
    cJSON_AddNumberToObject(pRoot, "ChannelID", pstInfo->ChannelID);
    cJSON_AddNumberToObject(pRoot, "DataLen", pstInfo->DataLen);
    cJSON_AddStringToObject(pRoot, "Data", pstInfo->Data);
    return sendBody(SERIAL_DATA, SERIAL_DATA.pszPath, pRoot, true);
}

SerialPortCfgInfo *CKepoIo::findSerialPort(SerialPortsInfo &stPorts, int32_t nChannelID)
{
    const uint32_t nNum = std::min(stPorts.Num, SERIAL_PORT_MAX);
    for (uint32_t i = 0; i < nNum; ++i) {
        if (stPorts.PortList[i].stCfg.ChannelID == nChannelID)
            return &stPorts.PortList[i].stCfg;
    }
    return nullptr;
}

} // namespace ns_Marobi
