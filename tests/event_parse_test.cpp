// The notification parsers on their own: what each field becomes, the pictures byte for
// byte, the resource list beyond the inline entries, and input that must not hurt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "event_test_util.h"
#include "log_tail.h"
#include "src/alarmParse_KEPO.h"

using namespace ns_Marobi;

namespace {

// A parsed record that frees what it owns on every path of a test.
struct Vehicle {
    VehicleInfoData st{};
    ~Vehicle() { freeVehicleInfo(st); }
};
struct Report {
    KepoReportInfo st{};
    ~Report() { freeReportInfo(st); }
};

std::string Request(const std::string &strBody)
{
    return evt::HttpRequest(evt::kAlarmPath, strBody);
}

TEST(AlarmTypeTable, NamesMatchExactlyAndUnknownIs0xFFFF)
{
    const struct {
        const char *pszName;
        int32_t nCode;
    } cases[] = {
        {"MotionAlarmOn", 1},     {"motionalarmon", 0xFFFF},   {"EmergencyAlarm", 100002},
        {"AlarmSubTypeNotConfigured", 0}, {"ParkInputIO", 9},  {"NetworkDisconnectedCleared", 806},
        {"NetworkDisconnected", 805}, {"DeviceFailure", 100001}, {"MaskImageAlarmOff", 6},
        {"", 0xFFFF},             {"ParkInputIO ", 0xFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getAlarmTypeCode(c.pszName), c.nCode) << c.pszName;
    EXPECT_EQ(getAlarmTypeCode(nullptr), 0xFFFF);
}

TEST(ParseAlarm, ChannelAndSubIndexOfAnIOInput)
{
    const struct {
        std::string strType;
        int32_t nSrcId;
        int32_t nType, nChannel, nSub;
    } cases[] = {
        {"ParkInputIO", 102, 9, 1, 2},
        {"ParkInputIO", -102, 9, -1, -2},   // truncation toward zero, remainder keeps the sign
        {"VideoLossAlarmOn", 9, 3, 9, 0},
        {"VideoLossAlarmOn", 102, 3, 102, 0},
        {"NoSuchAlarm", 5, 0xFFFF, 5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.strType + " " + std::to_string(c.nSrcId));
        Report r;
        ASSERT_EQ(ParseKEPOEventMsg(Request(evt::AlarmBody(c.strType, c.nSrcId, 4, "Gate in")).c_str(), &r.st), 0);
        EXPECT_EQ(r.st.nReportType, QUELMAR_REPORT_ALARM);
        EXPECT_EQ(r.st.stAlarmInfo.nAlarmType, c.nType);
        EXPECT_EQ(r.st.stAlarmInfo.nChannelID, c.nChannel);
        EXPECT_EQ(r.st.stAlarmInfo.nSubIndex, c.nSub);
        EXPECT_EQ(r.st.stAlarmInfo.AlarmSrcID, c.nSrcId);
        EXPECT_EQ(r.st.stAlarmInfo.AlarmLevel, 4);
        EXPECT_EQ(r.st.stAlarmInfo.AlarmSeq, 77);
        EXPECT_EQ(r.st.stAlarmInfo.TimeStamp, 1700000123456LL);
        EXPECT_STREQ(r.st.stAlarmInfo.AlarmSrcName, "Gate in");
        EXPECT_EQ(r.st.stEventInfo.Num, 0) << "the event group stays empty for an alarm";
    }
}

TEST(ParseAlarm, AlarmWinsOverResourcesAndNamesAreCut)
{
    Report r;
    const std::string strBody = "{\"ResInfos\":[{\"ResType\":1}],\"alarminfo\":{\"AlarmType\":\"MotionAlarmOn\","
                                "\"AlarmSrcName\":\"" + std::string(100, 'n') + "\"}}";
    ASSERT_EQ(ParseKEPOEventMsg(Request(strBody).c_str(), &r.st), 0);
    EXPECT_EQ(r.st.nReportType, QUELMAR_REPORT_ALARM) << "member names are found without regard to case";
    EXPECT_EQ(r.st.stAlarmInfo.nAlarmType, 1);
    EXPECT_EQ(std::string(r.st.stAlarmInfo.AlarmSrcName), std::string(67, 'n'));

    Report noType;
    ASSERT_EQ(ParseKEPOEventMsg(Request("{\"AlarmInfo\":{\"AlarmSrcID\":3}}").c_str(), &noType.st), 0);
    EXPECT_EQ(noType.st.stAlarmInfo.nAlarmType, 0xFFFF);
}

TEST(ParseResources, InlineEntriesThenTheFurtherArray)
{
    for (int nCount : {1, 1024, 1025, 3000}) {
        SCOPED_TRACE(nCount);
        Report r;
        ASSERT_EQ(ParseKEPOEventMsg(Request(evt::ResInfosBody(nCount, 6)).c_str(), &r.st), 0);
        const KepoEventInfo &ev = r.st.stEventInfo;
        EXPECT_EQ(r.st.nReportType, QUELMAR_REPORT_RES_INFOS);
        EXPECT_EQ(ev.Num, nCount);
        EXPECT_EQ(ev.Action, 6);
        ASSERT_EQ(ev.pstExtraResInfos != nullptr, nCount > 1024);
        for (int i = 0; i < nCount; ++i) {
            const KepoResInfo &res = i < 1024 ? ev.ResInfos[i] : ev.pstExtraResInfos[i - 1024];
            ASSERT_EQ(res.ResType, i);
            ASSERT_EQ(res.ResID, 10000 + i);
            ASSERT_EQ(res.FirstSubResID, i % 7);
            ASSERT_EQ(res.SecondSubResID, i % 11);
        }
        EXPECT_EQ(r.st.stAlarmInfo.nAlarmType, 0) << "the alarm group stays empty for resource events";
    }
}

TEST(ParseGeneral, FailuresAndTheirCodes)
{
    const struct {
        const char *pszText;
        int32_t nGeneral, nOther;
    } cases[] = {
        {"POST /x HTTP/1.1\r\n\r\n", 202, -1},        // no brace at all
        {"POST /x HTTP/1.1\r\n\r\n{\"a\":1", 202, -1}, // no closing brace
        {"} {\"AlarmInfo\":", 202, -1},                 // braces present, no JSON
        {"{\"Other\":1}", 202, 0},                      // neither member; the others parse it
        {"{\"ResInfos\":[]}", 205, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszText);
        Report r;
        Vehicle v;
        GateAlarmInfo g{};
        EXPECT_EQ(ParseKEPOEventMsg(c.pszText, &r.st), c.nGeneral);
        EXPECT_EQ(parseVehicleInfoData(c.pszText, &v.st), c.nOther);
        EXPECT_EQ(parseGateAlarmInfo(c.pszText, &g), c.nOther);
    }
    KepoReportInfo r{};
    VehicleInfoData v{};
    GateAlarmInfo g{};
    EXPECT_EQ(ParseKEPOEventMsg(nullptr, &r), 102);
    EXPECT_EQ(ParseKEPOEventMsg("{}", nullptr), 102);
    EXPECT_EQ(parseVehicleInfoData(nullptr, &v), 102);
    EXPECT_EQ(parseVehicleInfoData("{}", nullptr), 102);
    EXPECT_EQ(parseGateAlarmInfo(nullptr, &g), 102);
    EXPECT_EQ(parseGateAlarmInfo("{}", nullptr), 102);

    // Neither member is a quiet failure; an empty list is logged.
    const auto mark = LogTail::Instance().Mark();
    ParseKEPOEventMsg("{\"Other\":1}", &r);
    EXPECT_EQ(LogTail::Instance().Count(mark, "ParseKEPOEventMsg"), 0);
    ParseKEPOEventMsg("{\"ResInfos\":[]}", &r);
    EXPECT_EQ(LogTail::Instance().Count(mark, "ParseKEPOEventMsg, Event info list is empty"), 1);
}

TEST(ParseVehicle, PassageWithTwoPicturesArrivesByteIdentical)
{
    const std::string strScene = evt::Picture(200 * 1024, 1);
    const std::string strPlate = evt::Picture(3001, 2);   // a length that needs padding
    Vehicle v;
    const std::string strText =
        evt::HttpRequest(evt::kStructurePath, evt::VehicleBody("ABC123", 2, {evt::GoodPicture(strScene, 1),
                                                                              evt::GoodPicture(strPlate, 2)}));
    ASSERT_EQ(parseVehicleInfoData(strText.c_str(), &v.st), 0);
    EXPECT_STREQ(v.st.Reference, "ref-1");
    EXPECT_STREQ(v.st.DeviceID, "CAM-0042");
    EXPECT_EQ(v.st.NotificationType, 1u);
    EXPECT_EQ(v.st.TimeStamp, 1700000000u);
    EXPECT_STREQ(v.st.Position, "10,20,300,400");
    EXPECT_EQ(v.st.TriggerType, 3u);
    const KepoVehicleAttribute &a = v.st.VehicleAttributeInfo;
    EXPECT_EQ(a.Type, 4u);
    EXPECT_EQ(a.Color, 5u);
    EXPECT_EQ(a.SpeedUnit, 1u);
    EXPECT_EQ(a.SpeedValue, 42u);
    EXPECT_EQ(a.SpeedType, 2u);
    EXPECT_STREQ(a.VehicleBrand, "Brand {x}");
    EXPECT_EQ(a.ImageDirection, 1u);
    EXPECT_EQ(a.DriveStatus, 2u);
    EXPECT_STREQ(v.st.PlateAttributeInfo.szPlateNo, "ABC123");
    EXPECT_EQ(v.st.PlateAttributeInfo.udwColor, 2u);
    EXPECT_EQ(v.st.PlateAttributeInfo.udwType, 7u);
    ASSERT_EQ(v.st.udwImageNum, 2u);
    ASSERT_NE(v.st.ImageInfoList, nullptr);
    const std::string *expected[] = {&strScene, &strPlate};
    for (uint32_t i = 0; i < 2; ++i) {
        const ImageInfo &img = v.st.ImageInfoList[i];
        EXPECT_EQ(img.Index, i + 1);
        EXPECT_EQ(img.Type, i + 1);
        EXPECT_EQ(img.Format, 1u);
        EXPECT_EQ(img.Width, 1920u);
        EXPECT_EQ(img.Height, 1080u);
        EXPECT_EQ(img.CaptureTime, 1700000001u);
        ASSERT_EQ(img.Size, expected[i]->size());
        ASSERT_NE(img.Data, nullptr);
        EXPECT_EQ(memcmp(img.Data, expected[i]->data(), img.Size), 0) << "picture " << i;
        EXPECT_EQ(img.Data[img.Size], 0) << "a zero byte follows the picture";
    }
}

// Size is what the record holds; a picture is delivered whole or not at all.
TEST(ParseVehicle, PictureSizeAlwaysMatchesItsData)
{
    const std::string strEight = "12345678";
    const std::string strBig = evt::Picture(3 * 1024 * 1024, 3);   // beyond a 2 MiB work buffer
    struct Case {
        const char *pszName;
        evt::PictureSpec pic;
        std::string strExpected;   // empty: no data, Size 0
    };
    // Built by assignment: brace-initialised records of strings trip a false
    // maybe-uninitialized warning in optimised GCC builds.
    const auto AsSent = [](std::string strData, uint32_t dwSize, bool bWithData) {
        evt::PictureSpec pic;
        pic.strData = std::move(strData);
        pic.dwDeviceSize = dwSize;
        pic.bWithData = bWithData;
        return pic;
    };
    std::vector<Case> cases;
    cases.push_back({"device Size smaller than the picture", AsSent(evt::Base64(strEight), 8, true), strEight});
    cases.push_back({"device Size 0", AsSent(evt::Base64(strEight), 0, true), strEight});
    cases.push_back({"device Size far too large", AsSent(evt::Base64(strEight), 4000000, true), strEight});
    cases.push_back({"unpadded text", AsSent("MTIzNDU2Nzg", 8, true), strEight});
    cases.push_back({"3 MiB picture", evt::GoodPicture(strBig), strBig});
    cases.push_back({"no Data member", AsSent("", 5000, false), ""});
    cases.push_back({"empty Data", AsSent("", 5000, true), ""});
    cases.push_back({"bad character inside", AsSent("MTIz*DU2Nzg=", 8, true), ""});
    cases.push_back({"text after the padding", AsSent("MTIzNDU2Nzg=AAAA", 8, true), ""});
    cases.push_back({"one character too many", AsSent("MTIzNDU2NzgxA", 9, true), ""});
    cases.push_back({"three padding characters", AsSent("MTIzNDU2Nzg===", 8, true), ""});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        Vehicle v;
        ASSERT_EQ(parseVehicleInfoData(evt::VehicleBody("P1", 1, {c.pic}).c_str(), &v.st), 0);
        ASSERT_EQ(v.st.udwImageNum, 1u);
        const ImageInfo &img = v.st.ImageInfoList[0];
        if (c.strExpected.empty()) {
            EXPECT_EQ(img.Size, 0u);
            EXPECT_EQ(img.Data, nullptr);
        } else {
            ASSERT_EQ(img.Size, c.strExpected.size());
            ASSERT_NE(img.Data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(img.Data), img.Size), c.strExpected);
        }
    }
}

TEST(ParseVehicle, VehicleAndImageCounts)
{
    const std::string strPic = evt::Base64("xyz");
    // Two vehicles: no vehicle member is read, the pictures still are.
    const auto mark = LogTail::Instance().Mark();
    Vehicle two;
    ASSERT_EQ(parseVehicleInfoData(evt::VehicleBody("TWO", 3, {{strPic, 3, 2, true}}, 2).c_str(), &two.st), 0);
    EXPECT_EQ(LogTail::Instance().Count(mark, "pJsObjInfo, parse fail, vehicle Info Num:1"), 1)
        << "logged with the smaller of VehicleNum and the list's length";
    EXPECT_STREQ(two.st.PlateAttributeInfo.szPlateNo, "");
    EXPECT_STREQ(two.st.Position, "");
    EXPECT_EQ(two.st.VehicleAttributeInfo.Color, 0u);
    ASSERT_EQ(two.st.udwImageNum, 1u);
    EXPECT_EQ(two.st.ImageInfoList[0].Size, 3u);

    // ImageNum is a bound, so is the list: the smaller wins.
    std::string strBody = evt::VehicleBody("P", 1, {{strPic, 3, 2, true}, {strPic, 3, 2, true}});
    const std::string strNum = "\"ImageNum\":2";
    for (const auto &c : std::vector<std::pair<std::string, uint32_t>>{{"\"ImageNum\":3", 2}, {"\"ImageNum\":0", 0},
                                                                         {"\"ImageNum\":1", 1}}) {
        SCOPED_TRACE(c.first);
        std::string s = strBody;
        s.replace(s.find(strNum), strNum.size(), c.first);
        Vehicle v;
        ASSERT_EQ(parseVehicleInfoData(s.c_str(), &v.st), 0);
        EXPECT_EQ(v.st.udwImageNum, c.second);
        EXPECT_EQ(v.st.ImageInfoList != nullptr, c.second > 0);
    }
    EXPECT_EQ(LogTail::Instance().Count(mark, "pJsImageInfoList, parse fail, ImageInfoList Number:0"), 1);

    // No StructureInfo: the four top-level members and nothing else.
    Vehicle bare;
    ASSERT_EQ(parseVehicleInfoData("{\"Reference\":\"r\",\"DeviceID\":\"d\",\"TimeStamp\":5,\"NotificationType\":2}",
                                   &bare.st),
              0);
    EXPECT_STREQ(bare.st.Reference, "r");
    EXPECT_EQ(bare.st.TimeStamp, 5u);
    EXPECT_EQ(bare.st.udwImageNum, 0u);
    EXPECT_EQ(bare.st.ImageInfoList, nullptr);
}

TEST(ParseGate, CurrentTimeKeepsAllNineteenCharacters)
{
    const struct {
        std::string strTime;
        const char *pszExpected;
    } cases[] = {
        {"2024-05-06 07:08:09", "2024-05-06 07:08:09"},
        {"2024-05-06 07:08:09.123456", "2024-05-06 07:08:09"},
        {"", ""},
    };
    for (const auto &c : cases) {
        GateAlarmInfo g{};
        ASSERT_EQ(parseGateAlarmInfo(evt::HttpRequest(evt::kGatePath,
                                                      evt::GateBody(std::string(40, 'C'), c.strTime, 3))
                                         .c_str(),
                                     &g),
                  0);
        EXPECT_STREQ(g.CurrentTime, c.pszExpected);
        EXPECT_EQ(std::string(g.CameraID), std::string(31, 'C'));
        EXPECT_EQ(g.EventType, 3u);
    }
}

// Whatever arrives, a parsed record points only at what it owns: every announced picture
// and entry is there, and the sanitizer build sees every byte of it touched and freed.
TEST(ParseHostileInput, RecordsStaySelfConsistent)
{
    const std::string strGood = evt::VehicleBody("P", 1, {evt::GoodPicture("abcdef")});
    std::vector<std::string> inputs = {
        "",
        std::string("\0{}", 3),
        "{",
        "}{",
        std::string(10000, '{') + std::string(10000, '}'),
        strGood.substr(0, strGood.size() / 2),
        "{\"StructureInfo\":5}",
        "{\"StructureInfo\":{\"ObjInfo\":[],\"ImageNum\":\"7\",\"ImageInfoList\":{\"a\":{\"Data\":\"QUJD\"}}}}",
        "{\"StructureInfo\":{\"ImageNum\":2,\"ImageInfoList\":[null,{\"Data\":12}]}}",
        "{\"StructureInfo\":{\"ObjInfo\":{\"VehicleNum\":1,\"VehicleInfoList\":7},\"ImageNum\":-1,"
        "\"ImageInfoList\":[{\"Data\":\"QUJD\"}]}}",
        "{\"StructureInfo\":{\"ObjInfo\":{\"VehicleNum\":1,\"VehicleInfoList\":[]},\"ImageNum\":1e30,"
        "\"ImageInfoList\":[{\"Data\":\"QUJD\",\"Size\":-5}]}}",
        "{\"AlarmInfo\":[],\"ResInfos\":5}",
        "{\"ResInfos\":\"text\"}",
        "{\"ResInfos\":{\"a\":1,\"b\":{\"ResType\":2}}}",
        "{\"ResInfos\":[1,2,null,\"x\",[]]}",
        "{\"AlarmInfo\":{\"AlarmType\":5,\"AlarmSrcID\":\"-2147483648\",\"AlarmSrcName\":[1]}}",
        "{\"CameraID\":{},\"CurrentTime\":12345678901234567890123,\"EventType\":\"x\"}",
    };
    for (const std::string &s : inputs) {
        SCOPED_TRACE(s.substr(0, 80));
        Vehicle v;
        if (parseVehicleInfoData(s.c_str(), &v.st) == 0) {
            ASSERT_EQ(v.st.ImageInfoList != nullptr, v.st.udwImageNum > 0);
            for (uint32_t i = 0; i < v.st.udwImageNum; ++i) {
                const ImageInfo &img = v.st.ImageInfoList[i];
                ASSERT_EQ(img.Data != nullptr, img.Size > 0);
                if (img.Data != nullptr) {
                    ASSERT_EQ(img.Data[img.Size], 0);
                }
            }
        }
        Report r;
        if (ParseKEPOEventMsg(s.c_str(), &r.st) == 0 && r.st.nReportType == QUELMAR_REPORT_RES_INFOS) {
            ASSERT_GE(r.st.stEventInfo.Num, 0);
            ASSERT_EQ(r.st.stEventInfo.pstExtraResInfos != nullptr, r.st.stEventInfo.Num > 1024);
        }
        GateAlarmInfo g{};
        if (parseGateAlarmInfo(s.c_str(), &g) == 0) {
            ASSERT_LT(strnlen(g.CameraID, sizeof(g.CameraID)), sizeof(g.CameraID));
            ASSERT_LT(strnlen(g.CurrentTime, sizeof(g.CurrentTime)), sizeof(g.CurrentTime));
        }
    }
}

} // namespace
