// The six typed JSON getters over one document: lookup without regard to case, the
// conversion rules of each kind, the failure lines, and destinations left alone on failure.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/marobi_func.h"
#include "log_tail.h"

using namespace ns_Marobi;

namespace {

const char DOCUMENT[] = R"({
  "Name": "gate-01", "Count": "12abc", "Letters": "abc", "NullText": "x",
  "Long": "0123456789abcdefghijklmnopqrstuvwxyzABCD",
  "Wrap": "4294967297", "NegHugeText": "-99999999999",
  "Num": 42, "Frac": 4.9, "NegFrac": -4.9, "One": 1, "Zero": 0, "Big": 300, "Minus": -1,
  "Huge": 1e30, "Beyond": 5000000000,
  "Flag": true, "Off": false, "Nul": null, "Arr": [1], "Obj": {"a": 1}
})";

// Each getter run with a destination that starts at a marker value, read back as text.
using Getter = std::function<std::pair<int32_t, std::string>(const cJSON *, const char *)>;

std::pair<int32_t, std::string> StdString(const cJSON *p, const char *n)
{
    std::string s = "unchanged";
    int32_t r = GetJsonStdString(p, n, s);
    return {r, s};
}

std::pair<int32_t, std::string> String32(const cJSON *p, const char *n)
{
    char sz[40];
    memset(sz, 'X', sizeof(sz));
    strcpy(sz, "unchanged");
    int32_t r = GetJsonString(p, n, sz, 32);
    if (sz[32] != 'X')
        return {r, "wrote past the buffer"};
    return {r, sz};
}

template <typename T, int32_t (*Fn)(const cJSON *, const char *, T &)>
std::pair<int32_t, std::string> Number(const cJSON *p, const char *n)
{
    T v = 777;
    int32_t r = Fn(p, n, v);
    return {r, std::to_string(v)};
}

const Getter GET_STD_STRING = StdString, GET_STRING32 = String32, GET_INT64 = Number<int64_t, GetJsonInt64>,
             GET_INT32 = Number<int32_t, GetJsonInt32>, GET_UINT32 = Number<uint32_t, GetJsonUInt32>,
             GET_BOOL = Number<uint32_t, GetJsonBool>;

} // namespace

class JsonGetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pDoc = cJSON_Parse(DOCUMENT);
        ASSERT_NE(m_pDoc, nullptr);
        // A string item without text, which a parser never makes but a builder can.
        cJSON *pNull = cJSON_GetObjectItem(m_pDoc, "NullText");
        cJSON_free(pNull->valuestring);
        pNull->valuestring = nullptr;
    }
    void TearDown() override { cJSON_Delete(m_pDoc); }
    cJSON *m_pDoc = nullptr;
};

TEST_F(JsonGetters, Table)
{
    struct Case {
        const char *pszGetter;
        const Getter &get;
        const char *pszName;
        int32_t nRet;
        const char *pszValue;
        std::string strLog;   // the one line logged, or empty for none
    };
    std::vector<Case> cases = {
        {"StdString", GET_STD_STRING, "name", 0, "gate-01", ""},   // case not regarded
        {"StdString", GET_STD_STRING, "NAME", 0, "gate-01", ""},
        {"StdString", GET_STD_STRING, "Num", -1, "unchanged", "Get Std String. Unknown json type : 8"},
        {"StdString", GET_STD_STRING, "NullText", -1, "unchanged", "Get Std String. Item->valuestring is NULL"},
        {"StdString", GET_STD_STRING, "Missing", -1, "unchanged", "Get Std String. Get item fail, pszItemName : Missing"},
        {"String", GET_STRING32, "Long", 0, "0123456789abcdefghijklmnopqrstu", ""},   // 40 into 32
        {"String", GET_STRING32, "name", 0, "gate-01", ""},
        {"String", GET_STRING32, "Flag", -1, "unchanged", "Get Std String. Unknown json type : 2"},
        {"String", GET_STRING32, "Missing", -1, "unchanged", "Get Std String. Get item fail, pszItemName : Missing"},

        // Numbers: Int32 takes cJSON's integer, Int64 cuts the double toward zero.
        {"Int32", GET_INT32, "Num", 0, "42", ""},
        {"Int32", GET_INT32, "Minus", 0, "-1", ""},
        {"Int64", GET_INT64, "Frac", 0, "4", ""},
        {"Int64", GET_INT64, "NegFrac", 0, "-4", ""},
        {"Int64", GET_INT64, "Beyond", 0, "5000000000", ""},
        {"Int64", GET_INT64, "Huge", 0, "9223372036854775807", ""},   // held at the end of the range

        {"Bool", GET_BOOL, "Flag", 0, "1", ""},
        {"Bool", GET_BOOL, "Off", 0, "0", ""},
        {"Bool", GET_BOOL, "One", 0, "1", ""},
        {"Bool", GET_BOOL, "Zero", 0, "0", ""},
        {"Bool", GET_BOOL, "Name", 0, "0", ""},
        {"Bool", GET_BOOL, "Missing", -1, "777", "Get BOOL. Get item fail, pszItemName : Missing"},

        {"UInt32", GET_UINT32, "Big", 0, "300", ""},
        {"UInt32", GET_UINT32, "Frac", 0, "4", ""},
        {"UInt32", GET_UINT32, "Minus", 0, "4294967295", ""},
        {"UInt32", GET_UINT32, "Beyond", 0, "4294967295", ""},   // strtoul range of 32 bits
        {"UInt32", GET_UINT32, "Flag", 0, "0", ""},              // the printed "true" reads 0
        {"UInt32", GET_UINT32, "Nul", 0, "0", ""},
        {"UInt32", GET_UINT32, "Count", 0, "0", ""},             // printed with its quotes
        {"UInt32", GET_UINT32, "Arr", 0, "0", ""},
        {"UInt32", GET_UINT32, "Missing", -1, "777", "Get UINT32. Get item fail, pszItemName : Missing"},
    };
    // The two integer getters read texts alike (atoi, as 32 bits, then widened) and fail
    // alike but for the name in their lines.
    const struct {
        const char *pszGetter;
        const Getter &get;
        const char *pszLogName;
    } integers[] = {{"Int32", GET_INT32, "INT32"}, {"Int64", GET_INT64, "INT64"}};
    for (const auto &i : integers) {
        const std::string strPrefix = std::string("Get ") + i.pszLogName + ". ";
        const Case shared[] = {
            {i.pszGetter, i.get, "count", 0, "12", ""},   // case not regarded, digits before letters
            {i.pszGetter, i.get, "Letters", 0, "0", ""},
            {i.pszGetter, i.get, "Wrap", 0, "2147483647", ""},   // a 32-bit reading: held, not cut to 1
            {i.pszGetter, i.get, "NegHugeText", 0, "-2147483648", ""},
            {i.pszGetter, i.get, "Flag", -1, "777", strPrefix + "Unknown json type 2"},
            {i.pszGetter, i.get, "Nul", -1, "777", strPrefix + "Unknown json type 4"},
            {i.pszGetter, i.get, "Obj", -1, "777", strPrefix + "Unknown json type 64"},
            {i.pszGetter, i.get, "NullText", -1, "777", strPrefix + "Item->valuestring is NULL"},
            {i.pszGetter, i.get, "Missing", -1, "777", strPrefix + "Get item fail, pszItemName : Missing"},
        };
        for (const Case &c : shared)
            cases.push_back(c);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszGetter) + " of " + c.pszName);
        auto mark = LogTail::Instance().Mark();
        auto result = c.get(m_pDoc, c.pszName);
        EXPECT_EQ(result.first, c.nRet);
        EXPECT_EQ(result.second, c.pszValue);
        if (c.strLog.empty())
            EXPECT_EQ(LogTail::Instance().Since(mark), "");
        else
            EXPECT_EQ(LogTail::Instance().Count(mark, c.strLog), 1) << LogTail::Instance().Since(mark);
    }
}

TEST_F(JsonGetters, NullDocumentAndJsonItemToUInt32OfNothing)
{
    EXPECT_EQ(GET_INT32(nullptr, "Num").first, -1);
    EXPECT_EQ(GET_STD_STRING(m_pDoc, nullptr).first, -1);
    EXPECT_EQ(JsonItemToUInt32(nullptr), 0u);
}
