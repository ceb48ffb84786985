// The in-place parser against cJSON_Parse: for a table of notification texts both give the
// same result, the same records byte for byte and the same log lines, whether the parser
// reads a copy or the listener's own buffer, which it must leave as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "event_test_util.h"
#include "log_tail.h"
#include "src/alarmParse_KEPO.h"
#include "src/lent_request.h"
#include "src/listener_framing.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

// The log lines written since a mark, without their time, thread and source prefix.
std::vector<std::string> Messages(std::streamoff mark)
{
    std::vector<std::string> lines;
    std::istringstream in(LogTail::Instance().Since(mark));
    for (std::string line; std::getline(in, line);) {
        const size_t nThr = line.find("[thr:");
        const size_t nMsg = nThr == std::string::npos ? std::string::npos : line.find("] ", nThr);
        lines.push_back(nMsg == std::string::npos ? line : line.substr(nMsg + 2));
    }
    return lines;
}

// Everything the three parsers make of one text, pointers replaced by what they point at.
struct Outcome {
    int32_t nVehicle = 0, nReport = 0, nGate = 0;
    std::string strVehicle, strReport, strGate;
    std::vector<std::string> logs;
    bool bFast = false;     // the vehicle parse was read in place
    bool bInLent = false;   // ... and in the lent text itself
    bool bTextKept = true;  // every lent text was as it was after its parse

    bool operator==(const Outcome &o) const
    {
        return nVehicle == o.nVehicle && nReport == o.nReport && nGate == o.nGate && strVehicle == o.strVehicle &&
               strReport == o.strReport && strGate == o.strGate && logs == o.logs;
    }
};

template <typename T>
std::string Bytes(const T &st)
{
    return std::string(reinterpret_cast<const char *>(&st), sizeof(st));
}

// The text as the listener lends it to the handlers: its own buffer with the terminator and
// the slack, marked free of backslashes as the listener's framing found it.
class LentText {
public:
    LentText(const std::string &strText, bool bLend, Outcome &o) : m_strText(strText), m_o(o)
    {
        m_buf.assign(strText.begin(), strText.end());
        m_buf.resize(strText.size() + 1 + LENT_TEXT_SLACK, '\0');
        CRequestFraming framing;
        framing.Feed(strText.data(), strText.size());
        if (bLend)
            m_pLent = std::make_unique<LentRequest>(LentRequest{m_buf.data(), strText.size(), !framing.SawBackslash()});
    }
    ~LentText()
    {
        m_pLent.reset();
        m_o.bTextKept &= std::string(m_buf.data(), m_strText.size()) == m_strText;
    }
    const char *c_str() const { return m_buf.data(); }
    // What the listener hands the parsers with the text: null when it is not lent.
    const LentRequest *lent() const { return m_pLent.get(); }

private:
    const std::string &m_strText;
    Outcome &m_o;
    std::vector<char> m_buf;
    std::unique_ptr<LentRequest> m_pLent;
};

Outcome ParseAll(const std::string &strText, bool bFast, bool bLend = false)
{
    SetJsonFastPathForTest(bFast);
    Outcome o;
    const auto mark = LogTail::Instance().Mark();

    VehicleInfoData stVehicle{};
    {
        LentText text(strText, bLend, o);
        o.nVehicle = parseVehicleInfoData(text.c_str(), &stVehicle, text.lent());
        o.bFast = LastParseWasFastForTest();
        o.bInLent = LastParseWasInLentTextForTest();
    }
    VehicleInfoData stFlat = stVehicle;
    stFlat.ImageInfoList = nullptr;
    o.strVehicle = Bytes(stFlat);
    for (uint32_t i = 0; i < stVehicle.udwImageNum; ++i) {
        ImageInfo img = stVehicle.ImageInfoList[i];
        if (img.Data != nullptr)
            o.strVehicle.append(reinterpret_cast<const char *>(img.Data), img.Size + 1);
        img.Data = nullptr;
        o.strVehicle += Bytes(img);
    }
    freeVehicleInfo(stVehicle);

    KepoReportInfo stReport{};
    {
        LentText text(strText, bLend, o);
        o.nReport = ParseKEPOEventMsg(text.c_str(), &stReport, text.lent());
    }
    KepoReportInfo stReportFlat = stReport;
    stReportFlat.stEventInfo.pstExtraResInfos = nullptr;
    o.strReport = Bytes(stReportFlat);
    if (stReport.stEventInfo.pstExtraResInfos != nullptr)
        o.strReport.append(reinterpret_cast<const char *>(stReport.stEventInfo.pstExtraResInfos),
                           sizeof(KepoResInfo) * static_cast<size_t>(stReport.stEventInfo.Num - QUELMAR_RES_INFO_INLINE));
    freeReportInfo(stReport);

    GateAlarmInfo stGate{};
    {
        LentText text(strText, bLend, o);
        o.nGate = parseGateAlarmInfo(text.c_str(), &stGate, text.lent());
    }
    o.strGate = Bytes(stGate);

    o.logs = Messages(mark);
    SetJsonFastPathForTest(true);
    return o;
}

std::string Nested(int nDepth, const std::string &strInner)
{
    std::string s;
    for (int i = 0; i < nDepth; ++i)
        s += "{\"n\":";
    s += strInner;
    return s + std::string(static_cast<size_t>(nDepth), '}');
}

std::string Vehicle(const std::string &strPlate, const std::vector<evt::PictureSpec> &pictures = {})
{
    return evt::VehicleBody(strPlate, 2, pictures);
}

} // namespace

TEST(ParsePaths, InPlaceAndCJsonGiveTheSameRecords)
{
    const std::string strPicture = evt::Picture(5000, 3);
    const std::string strCoded = evt::Base64(strPicture);
    const std::string strBig = std::string(64, '9');
    const struct {
        std::string strBody;
        bool bFast;   // read in place (else cJSON decided)
    } cases[] = {
        // What cameras send.
        {Vehicle("ABC123", {evt::GoodPicture(strPicture, 1), evt::GoodPicture(evt::Picture(3001, 4), 2)}), true},
        {evt::AlarmBody("ParkInputIO", 102), true},
        {evt::ResInfosBody(1030), true},
        {"{\"ResInfos\":[],\"Action\":1}", true},   // logs the text while its document is open
        {evt::GateBody("CAM-1", "2024-01-02 03:04:05", 3), true},
        // Escapes and unicode, a zero character ending a text early.
        {Vehicle("A\\\"B\\\\C\\/D\\n\\t\\b\\f\\r"), true},
        {Vehicle("\\u4eac\\u0041\\ud83d\\ude97\xe4\xba\xac"), true},
        {Vehicle("AB\\u0000CD"), true},
        {Vehicle("X", {{strCoded.substr(0, 400) + "\\u0000" + strCoded.substr(400), 5000, 2, true}}), true},
        {Vehicle("\\udc00"), false},   // a lone low surrogate: cJSON refuses it
        {Vehicle("\\ud83d"), false},
        {Vehicle("\\ud83dx"), false},
        {Vehicle("\\x41"), false},
        // Numbers, and numbers as text.
        {"{\"TimeStamp\":\"1700000000\",\"NotificationType\":\"2abc\",\"AlarmInfo\":{\"AlarmSrcID\":\"102\","
         "\"AlarmType\":\"ParkInputIO\",\"TimeStamp\":\"-17\",\"AlarmLevel\":4.9,\"AlarmSeq\":-4.9},"
         "\"EventType\":-1,\"CameraID\":12}", true},
        {"{\"TimeStamp\":1e3,\"NotificationType\":1E+2,\"EventType\":4294967296,\"AlarmInfo\":{\"TimeStamp\":"
         "1e300,\"AlarmLevel\":-1e300,\"AlarmSeq\":123456789012345678901234567890,\"AlarmSrcID\":-0}}", true},
        {"{\"TimeStamp\":1e400,\"AlarmInfo\":{\"TimeStamp\":-1e400}}", false},   // past a double
        {"{\"TimeStamp\":0.1,\"EventType\":2147483648,\"AlarmInfo\":{\"TimeStamp\":9.3e18,\"AlarmSrcID\":-2147483649,"
         "\"AlarmLevel\":2.5e-308}}", true},
        {"{\"TimeStamp\":" + strBig + ",\"EventType\":1}", false},          // longer than cJSON reads
        {"{\"TimeStamp\":" + strBig.substr(1) + ",\"EventType\":1}", true},
        {"{\"TimeStamp\":01,\"EventType\":+1}", false},
        {"{\"TimeStamp\":.5,\"EventType\":1.}", false},
        // Kinds a getter does not take.
        {"{\"TimeStamp\":true,\"NotificationType\":false,\"EventType\":null,\"CameraID\":[1],\"AlarmInfo\":"
         "{\"AlarmType\":9,\"AlarmSrcName\":{},\"AlarmLevel\":true,\"TimeStamp\":[],\"AlarmSeq\":null}}", true},
        // Duplicate members and names that differ in case: the first one counts.
        {"{\"plateno\":\"a\",\"CameraID\":\"first\",\"cameraid\":\"second\",\"CameraID\":\"third\","
         "\"EventType\":1,\"EventType\":2,\"ResInfos\":[{\"ResID\":1,\"resid\":2}],\"ResInfos\":[]}", true},
        // Nesting: cJSON reads up to 1000 levels.
        {Nested(100, "{\"CameraID\":\"deep\"}") , true},
        {"{\"CameraID\":\"x\",\"n\":" + Nested(700, "1") + "}", false},
        {"{\"CameraID\":\"x\",\"n\":" + Nested(1001, "1") + "}", false},
        {"{\"CameraID\":\"x\",\"n\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}", true},
        // Text after the body, blanks cJSON takes and the fast parser does not.
        {"{\"CameraID\":\"tail\"} trailing {junk", true},
        {"{\"CameraID\":\x01\"ctl\"\x1f}", false},
        {"{\"CameraID\":\"tab\tinside\"}", false},
        {"{ \"CameraID\" : \"spaced\" ,\r\n\t\"EventType\" : 7 }", true},
        // Not JSON.
        {"{\"CameraID\":\"x\",}", false},
        {"{\"CameraID\":\"x\"", false},
        {"{\"CameraID\":\"x", false},
        {"{'CameraID':'x'}", false},
        {"{\"CameraID\":\"x\" /* note */}", false},
        {"{\"CameraID\" \"x\"}", false},
        {"{\"CameraID\":tru}", false},
        {"{\"CameraID\":NaN}", false},
        {"{}", true},
        {"{\"EventType\":[1,2,]}", false},
    };
    for (const auto &c : cases) {
        const std::string strText = evt::HttpRequest(evt::kGatePath, c.strBody);
        const Outcome fast = ParseAll(strText, true);
        const Outcome slow = ParseAll(strText, false);
        const Outcome lent = ParseAll(strText, true, true);
        const std::string strShown = c.strBody.substr(0, 120);
        EXPECT_EQ(fast.bFast, c.bFast) << strShown;
        EXPECT_FALSE(slow.bFast) << strShown;
        EXPECT_FALSE(fast.bInLent) << strShown;
        EXPECT_TRUE(fast == slow) << strShown;
        EXPECT_EQ(fast.logs, slow.logs) << strShown;
        // Escapes move the texts they are in: such a text is parsed in a copy.
        EXPECT_EQ(lent.bInLent, c.bFast && strText.find('\\') == std::string::npos) << strShown;
        EXPECT_TRUE(lent == slow) << strShown;
        EXPECT_EQ(lent.logs, slow.logs) << strShown;
        EXPECT_TRUE(lent.bTextKept) << strShown;
    }
}

// The texts of a parse point into a copy of the body, never into the caller's text, which
// stays as it was for the log lines and for cJSON.
TEST(ParsePaths, CallersTextIsLeftAlone)
{
    const std::string strText = evt::HttpRequest(
        evt::kStructurePath, Vehicle("Q\\u0041", {evt::GoodPicture(evt::Picture(1000, 7), 1)}));
    const std::string strCopy = strText;
    VehicleInfoData st{};
    ASSERT_EQ(parseVehicleInfoData(strText.c_str(), &st), 0);
    EXPECT_TRUE(LastParseWasFastForTest());
    EXPECT_STREQ(st.PlateAttributeInfo.szPlateNo, "QA");
    freeVehicleInfo(st);
    EXPECT_EQ(strText, strCopy);
}
