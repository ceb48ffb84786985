// The compile-time check of table log formats: which conversions match which slot.
#include <gtest/gtest.h>

#include "src/log_slot_check.h"

using ns_Marobi::LogFormat;
using ns_Marobi::logfmt::FormatMatches;

namespace {

// pszWant holds one letter per conversion, in the order of the format; a match needs the same
// letters and the same number of them.
struct Case {
    const char *pszFormat;
    const char *pszWant;
    bool bMatch;
};

// Flags, width and precision do not change the class: "%-8s|%08x|%.3d|%5.2f" reads as s, u, d, f.
// "%%" takes no argument and so adds no letter.
constexpr Case CASES[] = {
    {"fail, retcode: %d, url : %s", "ds", true},
    {"Invalid param, lpUserID : %p", "p", true},
    {"no conversion at all", "", true},
    {"100%% done, %d left", "d", true},
    {"%-8s|%08x|%.3d|%5.2f", "suDf", false},       // 'D' is no class
    {"%-8s|%08x|%.3d|%5.2f", "sudf", true},
    {"%lld and %llu and %zu", "LUz", true},
    {"%hu and %hhd", "ud", true},
    {"%d where a pointer goes", "p", false},       // the undefined case -Wformat cannot see
    {"%s where a code goes", "d", false},
    {"%d %s", "d", false},                          // one argument short
    {"%d", "ds", false},                            // one argument too many
    {"%ld is not used by us", "d", false},
    {"%*d takes a width argument", "d", false},
    {"trailing %", "", false},
};

TEST(LogFormatTest, ConversionsAgainstSlotClasses)
{
    for (const Case &c : CASES)
        EXPECT_EQ(FormatMatches(c.pszFormat, c.pszWant), c.bMatch) << c.pszFormat << " vs " << c.pszWant;
    // A null format does not match even an empty list, whereas a text without conversions does.
    EXPECT_FALSE(FormatMatches(nullptr, ""));
}

TEST(LogFormatTest, TableSlotsAreCheckedWhenConstexpr)
{
    struct Texts {
        LogFormat<'d', 's'> pszFail;
        LogFormat<'p'> pszStart;
    };
    // Being constexpr, the slots are built and checked during compilation. pszStart may be null
    // although its slot asks for a 'p', and it then reads as empty.
    constexpr Texts texts = {"HTTP GET x fail, retcode: %d, url : %s", nullptr};
    static_assert(FormatMatches(texts.pszFail.get(), "ds"), "the slot keeps its text");
    EXPECT_STREQ(texts.pszFail, "HTTP GET x fail, retcode: %d, url : %s");
    EXPECT_TRUE(texts.pszStart.empty());
}

} // namespace
