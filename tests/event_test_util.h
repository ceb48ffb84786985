// Test helpers for the event path: notification bodies as devices send them, deep copies
// of what a callback received, and a waiter for records that arrive on library threads.
#ifndef QUELMAR_TESTS_EVENT_TEST_UTIL_H
#define QUELMAR_TESTS_EVENT_TEST_UTIL_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "QUELMARSDK.h"
#include "base/marobi_func.h"

namespace evt {

constexpr const char *kStructurePath = "/KEPO/V1.0/System/Event/Notification/Structure";
constexpr const char *kGatePath = "/KEPO/V1.0/System/Event/Notification/GateEventInfo";
constexpr const char *kKeepAlivePath = "/KEPO/V1.0/System/Event/Notification/OpenSDKKeepLive";
constexpr const char *kAlarmPath = "/KEPO/V1.0/System/Event/Notification/Alarm";

// The listener's prepared answer, byte for byte.
inline const std::string &PreparedReply()
{
    static const std::string s =
        "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nContent-Type: application/json;charset=UTF-8\r\n\r\n"
        "{\n\t\"Result\":\t1\n}\r\n\r\n";
    return s;
}

// Bytes no text function would survive: zeros, high bytes, everything.
inline std::string Picture(size_t nSize, uint32_t nSeed)
{
    std::mt19937 gen(nSeed);
    std::string s(nSize, '\0');
    for (char &c : s)
        c = static_cast<char>(gen() & 0xff);
    if (nSize > 1)
        s[1] = '\0';
    return s;
}

inline std::string Base64(const std::string &strBytes)
{
    std::string strText(strBytes.size() / 3 * 4 + 8, '\0');
    int n = ns_Marobi::Base64Encode(reinterpret_cast<const uint8_t *>(strBytes.data()),
                                    static_cast<uint32_t>(strBytes.size()), &strText[0]);
    strText.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return strText;
}

struct PictureSpec {
    std::string strData;         // the Base64 text as sent (may be damaged on purpose)
    uint32_t dwDeviceSize = 0;   // the device's own "Size"
    uint32_t dwType = 2;
    bool bWithData = true;
};

inline PictureSpec GoodPicture(const std::string &strBytes, uint32_t dwType = 2)
{
    return PictureSpec{Base64(strBytes), static_cast<uint32_t>(strBytes.size()), dwType, true};
}

// A vehicle passage as a camera posts it: one vehicle, its plate, the pictures.
inline std::string VehicleBody(const std::string &strPlate, uint32_t dwPlateColor,
                               const std::vector<PictureSpec> &pictures, uint32_t dwVehicleNum = 1)
{
    std::string s = "{\"Reference\":\"ref-1\",\"DeviceID\":\"CAM-0042\",\"NotificationType\":1,"
                    "\"TimeStamp\":1700000000,\"StructureInfo\":{\"ObjInfo\":{\"VehicleNum\":" +
                    std::to_string(dwVehicleNum) +
                    ",\"VehicleInfoList\":[{\"Position\":\"10,20,300,400\",\"TriggerType\":3,"
                    "\"VehicleAttributeInfo\":{\"Type\":4,\"Color\":5,\"SpeedUnit\":1,\"SpeedValue\":42,"
                    "\"SpeedType\":2,\"VehicleBrand\":\"Brand {x}\",\"ImageDirection\":1,\"DriveStatus\":2},"
                    "\"PlateAttributeInfo\":{\"PlateNo\":\"" +
                    strPlate + "\",\"Color\":" + std::to_string(dwPlateColor) +
                    ",\"Type\":7}}]},\"ImageNum\":" + std::to_string(pictures.size()) + ",\"ImageInfoList\":[";
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PictureSpec &p = pictures[i];
        s += i ? "," : "";
        s += "{\"Index\":" + std::to_string(i + 1) + ",\"Type\":" + std::to_string(p.dwType) +
             ",\"Format\":1,\"Width\":1920,\"Height\":1080,\"CaptureTime\":1700000001,\"Size\":" +
             std::to_string(p.dwDeviceSize);
        if (p.bWithData)
            s += ",\"Data\":\"" + p.strData + "\"";
        s += "}";
    }
    return s + "]}}";
}

inline std::string GateBody(const std::string &strCamera, const std::string &strTime, uint32_t dwEventType)
{
    return "{\"CameraID\":\"" + strCamera + "\",\"CurrentTime\":\"" + strTime +
           "\",\"EventType\":" + std::to_string(dwEventType) + "}";
}

inline std::string AlarmBody(const std::string &strType, int32_t nSrcId, int32_t nLevel = 1,
                             const std::string &strName = "Input 1")
{
    return "{\"AlarmInfo\":{\"AlarmType\":\"" + strType + "\",\"TimeStamp\":1700000123456,\"AlarmLevel\":" +
           std::to_string(nLevel) + ",\"AlarmSeq\":77,\"AlarmSrcID\":" + std::to_string(nSrcId) +
           ",\"AlarmSrcName\":\"" + strName + "\"}}";
}

// ResInfos entry i carries ResType i, ResID 10000 + i, sub IDs i % 7 and i % 11.
inline std::string ResInfosBody(int nCount, int nAction = 3)
{
    std::string s = "{\"Action\":" + std::to_string(nAction) + ",\"ResInfos\":[";
    for (int i = 0; i < nCount; ++i) {
        s += i ? "," : "";
        s += "{\"ResType\":" + std::to_string(i) + ",\"ResID\":" + std::to_string(10000 + i) +
             ",\"FirstSubResID\":" + std::to_string(i % 7) + ",\"SecondSubResID\":" + std::to_string(i % 11) + "}";
    }
    return s + "]}";
}

// A request as the listener reads it: request line, headers, body.
inline std::string HttpRequest(const std::string &strPath, const std::string &strBody)
{
    return "POST " + strPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(strBody.size()) + "\r\n\r\n" + strBody;
}

// What a callback saw, copied while the record was still valid.
struct VehicleCopy {
    void *lpUserID = nullptr;
    void *pUser = nullptr;
    VehicleInfoData stInfo{};          // its pointers are not to be followed
    std::vector<ImageInfo> images;     // likewise
    std::vector<std::string> pictures; // the bytes of each picture
    std::vector<bool> terminated;      // a zero byte after each picture's bytes
};

inline VehicleCopy CopyVehicle(void *lpUserID, const VehicleInfoData *p, void *pUser)
{
    VehicleCopy c;
    c.lpUserID = lpUserID;
    c.pUser = pUser;
    c.stInfo = *p;
    for (uint32_t i = 0; i < p->udwImageNum && p->ImageInfoList != nullptr; ++i) {
        const ImageInfo &img = p->ImageInfoList[i];
        c.images.push_back(img);
        c.pictures.push_back(img.Data != nullptr ? std::string(reinterpret_cast<const char *>(img.Data), img.Size)
                                                 : std::string());
        c.terminated.push_back(img.Data != nullptr && img.Data[img.Size] == 0);
    }
    return c;
}

// Records collected from a library thread, waited for by the test.
template <class T>
class Inbox {
public:
    void Put(T item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
        m_cv.notify_all();
    }
    bool WaitFor(size_t n, int nTimeoutMs = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return m_items.size() >= n; });
    }
    std::vector<T> Items()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<T> m_items;
};

// Callbacks that only note, into the evt::Inbox<void *> given as user data, the user data
// they were called with: which registration a record reached.
inline void QUELMAR_CALL OnAlarmSeen(void *, KepoReportInfo *, void *, int32_t, void *pUser)
{
    static_cast<Inbox<void *> *>(pUser)->Put(pUser);
}

inline void QUELMAR_CALL OnIOSeen(void *, IOInputAlarmInfo *, void *pUser)
{
    static_cast<Inbox<void *> *>(pUser)->Put(pUser);
}

inline void QUELMAR_CALL OnVehicleSeen(void *, VehicleInfoData *, void *pUser)
{
    static_cast<Inbox<void *> *>(pUser)->Put(pUser);
}

inline void QUELMAR_CALL OnGateSeen(void *, GateAlarmInfo *, void *pUser)
{
    static_cast<Inbox<void *> *>(pUser)->Put(pUser);
}

} // namespace evt

#endif
