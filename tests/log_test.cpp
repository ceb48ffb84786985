// The rotating log: line format and limits, the on/off flag, rotation names and ring,
// recreation of a deleted file, folder switches and the log-setting exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
// GCC 12 reports a false maybe-uninitialized inside <regex> in sanitizer builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QUELMARSDK.h"
#include "base/marobi_func.h"
#include "common/bp/bp_log.h"
#include "platform/os.h"
#include "src/export_frame.h"
#include "src/kepo_area.h"
#include "src/test_hooks.h"
#include "test_sys.h"

namespace fs = std::filesystem;
using namespace ns_Marobi;

namespace {

struct LogLine {
    bool ok = false;
    std::string time;   // "YYYY-MM-DD hh:mm:ss", milliseconds left out
    long thr = 0;
    std::string file;
    int line = 0;
    std::string msg;
};

// A POSIX extended expression.
LogLine Parse(const std::string &strLine)
{
    static const std::regex s_re(
        "^\\[([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}):[0-9]{3}\\] \\[id:355\\] "
        "\\[thr:([0-9]+)\\]\\[([^]]+):([0-9]+)\\] (.*)$",
        std::regex::extended);
    LogLine parsed;
    std::smatch m;
    if (!std::regex_match(strLine, m, s_re))
        return parsed;
    auto group = [&](int i) { return m[i].str(); };
    parsed.ok = true;
    parsed.time = group(1);
    parsed.thr = std::stol(group(2));
    parsed.file = group(3);
    parsed.line = std::stoi(group(4));
    parsed.msg = group(5);
    return parsed;
}

std::string ReadAll(const std::string &strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The lines of a file without their '\n'; an unterminated last line shows up as a line
// that no parse accepts.
std::vector<std::string> Lines(const std::string &strPath)
{
    const std::string strText = ReadAll(strPath);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = strText.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(strText.substr(start, nl - start));
    if (start < strText.size())
        lines.push_back("<unterminated>" + strText.substr(start));
    return lines;
}

std::vector<std::string> Messages(const std::string &strPath)
{
    std::vector<std::string> msgs;
    for (const std::string &l : Lines(strPath)) {
        LogLine p = Parse(l);
        msgs.push_back(p.ok ? p.msg : "<bad line> " + l);
    }
    return msgs;
}

std::string LastMessage(const std::string &strPath)
{
    std::vector<std::string> msgs = Messages(strPath);
    return msgs.empty() ? std::string("<empty>") : msgs.back();
}

std::set<std::string> Names(const std::string &strDir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(strDir))
        names.insert(entry.path().filename().string());
    return names;
}

std::string NowText()
{
    // The log's own clock: time() reads a coarse clock that can lag it across a second.
    const plat::LocalTime t = plat::Now();
    char sz[32];
    snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return sz;
}

// One line from a fixed source position, so that lines differ only by their message.
void Log(const std::string &strMsg)
{
    WriteLog(2, "t.cpp", 7, LOG_MODULE_ID, "%s", strMsg.c_str());
}

// Each test gets its own folder holding the live "QUELMARSDK.log", opened the way the
// host opens it; the process-wide log is reset around every test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLogForTest();
        m_strDir = testsys::MakeTempDir("quelmar_log_");
        ASSERT_FALSE(m_strDir.empty());
        SetDefaultLogName(LOG_DEFAULT_NAME);
        ASSERT_EQ(SetLogPath(m_strDir.c_str()), 0);
        ASSERT_EQ(LogPathForTest(), Live());
    }
    void TearDown() override
    {
        ResetLogForTest();
        std::error_code ec;
        fs::remove_all(m_strDir, ec);
    }
    std::string Live() const { return m_strDir + "/QUELMARSDK.log"; }
    std::string Rotated(const std::string &strIndex) const { return m_strDir + "/QUELMARSDK" + strIndex + ".log"; }

    std::string m_strDir;
};

TEST_F(LogTest, LineCarriesTimeModuleThreadSourceAndMessage)
{
    const std::string strBefore = NowText();
    const int nLine = __LINE__ + 1;
    WRITE_LOG(2, "format %s %d", "check", 42);
    long lOtherTid = 0;
    std::thread other([&] {
        lOtherTid = testsys::ThreadId();
        WRITE_LOG(5, "from %s", "thread");
    });
    other.join();
    const std::string strAfter = NowText();

    const std::vector<std::string> lines = Lines(Live());
    ASSERT_GE(lines.size(), 2u);
    const LogLine mine = Parse(lines[lines.size() - 2]);
    const LogLine theirs = Parse(lines.back());
    ASSERT_TRUE(mine.ok) << lines[lines.size() - 2];
    ASSERT_TRUE(theirs.ok) << lines.back();
    EXPECT_GE(mine.time, strBefore);
    EXPECT_LE(mine.time, strAfter);
    EXPECT_EQ(mine.thr, testsys::ThreadId());
    EXPECT_EQ(mine.file, __FILE__);
    EXPECT_EQ(mine.line, nLine);
    EXPECT_EQ(mine.msg, "format check 42");
    EXPECT_EQ(theirs.thr, lOtherTid);
    EXPECT_NE(theirs.thr, mine.thr);
    EXPECT_EQ(theirs.msg, "from thread");
}

// A line names its source file as it lies in the source tree, whatever folder the library
// was built in: no build machine's path reaches a host's log.
TEST_F(LogTest, SourceFileIsRelativeToTheSourceTree)
{
    KepoReply reply;
    int32_t nValue = 0;
    const struct {
        const char *pszFile;
        std::function<void()> write;
    } kCases[] = {
        {"src/kepo_area.cpp", [&reply] { ParseResponse(nullptr, reply); }},
        {"base/marobi_func_json.cpp", [&nValue] { GetJsonInt32(nullptr, "absent", nValue); }},
        {"tests/log_test.cpp", [] { WRITE_LOG(2, "%s", "from the test"); }},
    };
    for (const auto &c : kCases) {
        c.write();
        const LogLine last = Parse(Lines(Live()).back());
        ASSERT_TRUE(last.ok) << Lines(Live()).back();
        EXPECT_EQ(last.file, c.pszFile);
    }
}

TEST_F(LogTest, SourceLineNumbersAreWrittenInFull)
{
    for (int32_t nLine : {0, 7, 12345, -3, INT32_MAX, INT32_MIN}) {
        WriteLog(2, "t.cpp", nLine, LOG_MODULE_ID, "%s", "m");
        const std::string strLast = Lines(Live()).back();
        EXPECT_NE(strLast.find("[t.cpp:" + std::to_string(nLine) + "] m"), std::string::npos) << strLast;
    }
}

TEST_F(LogTest, MessageIsCutTo511AndLineTo1023)
{
    for (size_t nLen : {0u, 510u, 511u, 512u, 600u}) {
        std::string strMsg;
        for (size_t i = 0; i < nLen; ++i)
            strMsg += static_cast<char>('a' + i % 26);
        Log(strMsg);
        EXPECT_EQ(LastMessage(Live()), strMsg.substr(0, 511)) << "length " << nLen;
    }

    // A source path long enough to push the line past its buffer: the line is cut but
    // still ends with its newline.
    const auto nBefore = fs::file_size(Live());
    const std::string strLongFile(900, 'f');
    WriteLog(2, strLongFile.c_str(), 1, LOG_MODULE_ID, "%s", std::string(600, 'm').c_str());
    const std::string strText = ReadAll(Live());
    EXPECT_EQ(strText.size() - nBefore, 1023u);
    EXPECT_EQ(strText.back(), '\n');
}

TEST_F(LogTest, FlagOffWritesNothingUntilSwitchedOn)
{
    if (!testsys::CAN_REMOVE_OPEN_FILES)
        GTEST_SKIP() << "the open log file cannot be removed on this system";
    fs::remove(Live());
    EXPECT_EQ(QUELMAR_SetWriteLogFlag(0), 1);
    WRITE_LOG(4, "hidden");
    EXPECT_FALSE(fs::exists(Live()));   // not even the recreation of the deleted file

    EXPECT_EQ(QUELMAR_SetWriteLogFlag(2), 1);
    WRITE_LOG(4, "shown");
    EXPECT_EQ(Messages(Live()), std::vector<std::string>{"shown"});
}

TEST_F(LogTest, FlagOffBeforeFirstLineOpensNoFile)
{
    ResetLogForTest();
    SetWriteLogFlag(0);
    WRITE_LOG(4, "hidden");
    EXPECT_EQ(LogPathForTest(), "");
}

// The default folder is "log" beside the executable, shared by every test program, so
// this test only appends one line there.
TEST_F(LogTest, FirstLineBeforeAnySettingGoesToCommonLogBesideExecutable)
{
    ResetLogForTest();
    const std::string strMark = "default folder " + std::to_string(testsys::ProcessId());
    Log(strMark);
    const fs::path expected = fs::path(testsys::ExePath()).parent_path() / "log" / "common.log";
    EXPECT_EQ(fs::path(LogPathForTest()).lexically_normal(), expected);
    EXPECT_NE(ReadAll(expected.string()).find(strMark), std::string::npos);

    EXPECT_EQ(QUELMAR_SetLogPath(m_strDir.c_str()), 1);
    EXPECT_EQ(LogPathForTest(), Live());
}

TEST_F(LogTest, LineThatFindsPositionAboveSizeStartsTheNewFile)
{
    SetLogFileSize(1000);
    for (int i = 0; i < 100 && fs::file_size(Live()) <= 1000; ++i)
        Log("line " + std::to_string(i));
    ASSERT_GT(fs::file_size(Live()), 1000u);
    EXPECT_FALSE(fs::exists(Rotated("0")));
    const std::string strFull = ReadAll(Live());

    Log("first of the new file");
    EXPECT_EQ(ReadAll(Rotated("0")), strFull);
    EXPECT_EQ(Messages(Live()), std::vector<std::string>{"first of the new file"});
    EXPECT_FALSE(fs::exists(Rotated("1")));
}

TEST_F(LogTest, PositionEqualToSizeDoesNotRotate)
{
    SetLogFileSize(static_cast<int32_t>(fs::file_size(Live())));
    Log("at the limit");
    EXPECT_FALSE(fs::exists(Rotated("0")));
    Log("above the limit");
    EXPECT_TRUE(fs::exists(Rotated("0")));
}

TEST_F(LogTest, EleventhRotationReplacesTheOldestAndNoIndexTenAppears)
{
    SetLogFileSize(0);   // every line finds the position above the size and rotates first
    for (int i = 0; i <= 10; ++i)
        Log("r" + std::to_string(i));   // eleven rotations; the first moves the set-up lines

    std::set<std::string> expected{"QUELMARSDK.log"};
    for (int i = 0; i < 10; ++i)
        expected.insert("QUELMARSDK" + std::to_string(i) + ".log");
    EXPECT_EQ(Names(m_strDir), expected);
    EXPECT_EQ(LastMessage(Rotated("0")), "r9");
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(LastMessage(Rotated(std::to_string(i))), "r" + std::to_string(i - 1));
    EXPECT_EQ(LastMessage(Live()), "r10");

    Log("r11");   // the ring goes on with 1
    EXPECT_EQ(LastMessage(Rotated("1")), "r10");
    EXPECT_EQ(LastMessage(Rotated("0")), "r9");
    EXPECT_EQ(Names(m_strDir), expected);
}

// Once the free names are used up, the ring replaces them in the order 0 to count - 1 and
// then 0 again, turn after turn, and never makes a name of the count's own index.
TEST_F(LogTest, RingReplacesNamesInTurnAndWrapsAtTheCount)
{
    for (int32_t nCount : {1, 3, 10}) {
        SCOPED_TRACE("count " + std::to_string(nCount));
        const std::string strDir = m_strDir + "/count" + std::to_string(nCount);
        ResetLogForTest();
        SetDefaultLogName(LOG_DEFAULT_NAME);
        SetLogFileNum(nCount);
        ASSERT_EQ(SetLogPath(strDir.c_str()), 0);
        Log("r-1");
        SetLogFileSize(0);   // every line finds the position above the size and rotates first

        std::set<std::string> expected{"QUELMARSDK.log"};
        for (int32_t i = 0; i < nCount; ++i)
            expected.insert("QUELMARSDK" + std::to_string(i) + ".log");
        // Line i's rotation moves the file line i - 1 ended: to the free name i while there
        // is one, then to the ring's name; three turns of the ring and one rotation more.
        for (int32_t i = 0; i <= 4 * nCount; ++i) {
            SCOPED_TRACE("rotation " + std::to_string(i));
            Log("r" + std::to_string(i));
            const int32_t nTarget = i < nCount ? i : (i - nCount) % nCount;
            EXPECT_EQ(LastMessage(strDir + "/QUELMARSDK" + std::to_string(nTarget) + ".log"), "r" + std::to_string(i - 1));
            if (i >= nCount - 1) {
                ASSERT_EQ(Names(strDir), expected);
            }
        }
    }
}

// After a restart the indexes begin at 0 again: names already present are skipped while
// free ones remain, then the ring starts replacing at 0.
TEST_F(LogTest, ExistingRotatedNamesAreSkippedThenRingStartsAtZero)
{
    for (const char *pszIndex : {"0", "1", "3"})
        std::ofstream(Rotated(pszIndex), std::ios::binary) << "old\n";
    SetLogFileSize(0);
    for (int i = 0; i <= 6; ++i)
        Log("l" + std::to_string(i));   // fills 2, 4, 5, 6, 7, 8, 9
    EXPECT_EQ(LastMessage(Rotated("4")), "l0");
    EXPECT_EQ(LastMessage(Rotated("9")), "l5");
    EXPECT_EQ(ReadAll(Rotated("0")), "old\n");

    Log("l7");
    EXPECT_EQ(LastMessage(Rotated("0")), "l6");
    EXPECT_EQ(ReadAll(Rotated("1")), "old\n");
    Log("l8");
    EXPECT_EQ(LastMessage(Rotated("1")), "l7");
    EXPECT_EQ(ReadAll(Rotated("3")), "old\n");
}

TEST_F(LogTest, RotatedNamesHaveTheDigitsOfTheCountAtConstruction)
{
    const struct {
        int32_t nCount;
        std::set<std::string> names;   // after two rotations
        const char *pszOldestFirst;    // what the first rotated name then holds
    } cases[] = {
        {0, {"QUELMARSDK.log", "QUELMARSDK0.log"}, "b"},
        {1, {"QUELMARSDK.log", "QUELMARSDK0.log"}, "b"},
        {10, {"QUELMARSDK.log", "QUELMARSDK0.log", "QUELMARSDK1.log"}, "a"},
        {11, {"QUELMARSDK.log", "QUELMARSDK00.log", "QUELMARSDK01.log"}, "a"},
        {100, {"QUELMARSDK.log", "QUELMARSDK00.log", "QUELMARSDK01.log"}, "a"},
        {101, {"QUELMARSDK.log", "QUELMARSDK000.log", "QUELMARSDK001.log"}, "a"},
    };
    for (const auto &c : cases) {
        const std::string strDir = m_strDir + "/count" + std::to_string(c.nCount);
        ASSERT_TRUE(fs::create_directory(strDir));
        FileRotator rotator(0, strDir + "/QUELMARSDK.log", c.nCount);
        ASSERT_TRUE(rotator.Open());
        for (const char *pszMsg : {"a", "b", "c"})   // the first line finds an empty file
            EXPECT_EQ(rotator.WriteLine(2, LOG_MODULE_ID, "t.cpp", 1, pszMsg), 0);
        EXPECT_EQ(Names(strDir), c.names) << "count " << c.nCount;
        EXPECT_EQ(LastMessage(strDir + "/" + *std::next(c.names.begin())), c.pszOldestFirst)
            << "count " << c.nCount;
        EXPECT_EQ(LastMessage(strDir + "/QUELMARSDK.log"), "c");
    }
}

TEST_F(LogTest, DeletedFileOrFolderIsRecreatedEmptyAtNextLine)
{
    if (!testsys::CAN_REMOVE_OPEN_FILES)
        GTEST_SKIP() << "the open log file cannot be removed on this system";
    const struct {
        const char *pszWhat;
        void (*remove)(const std::string &strDir);
    } cases[] = {
        {"file", [](const std::string &strDir) { fs::remove(strDir + "/QUELMARSDK.log"); }},
        {"folder", [](const std::string &strDir) { fs::remove_all(strDir); }},
    };
    for (const auto &c : cases) {
        Log("before");
        c.remove(m_strDir);
        Log(std::string("after ") + c.pszWhat);
        EXPECT_EQ(Messages(Live()), std::vector<std::string>{std::string("after ") + c.pszWhat});
    }
}

// A file renamed away still has its name, so it is found by the look at the path, which
// comes at least once a second: the live file is back at its path within that, and every
// line is in one of the two files.
TEST_F(LogTest, FileRenamedAwayIsRecreatedWithinASecond)
{
    if (!testsys::CAN_REMOVE_OPEN_FILES)
        GTEST_SKIP() << "the open log file cannot be renamed on this system";
    Log("before");
    const std::string strMoved = m_strDir + "/moved.log";
    ASSERT_EQ(rename(Live().c_str(), strMoved.c_str()), 0);
    std::vector<std::string> sent;
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(Live()) && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500)) {
        sent.push_back("after " + std::to_string(sent.size()));
        Log(sent.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(Live()));
    std::vector<std::string> got = Messages(strMoved);
    const auto itBefore = std::find(got.begin(), got.end(), "before");
    ASSERT_NE(itBefore, got.end());
    got.erase(got.begin(), itBefore + 1);
    const std::vector<std::string> live = Messages(Live());
    got.insert(got.end(), live.begin(), live.end());
    EXPECT_EQ(got, sent);
}

TEST_F(LogTest, SetLogPathMovesLiveAndRotatedFiles)
{
    const std::string strSecond = m_strDir + "/second";
    ASSERT_EQ(SetLogPath(strSecond.c_str()), 0);
    EXPECT_EQ(LogPathForTest(), strSecond + "/QUELMARSDK.log");
    // The set-up switch found its folder, this one had to create it.
    EXPECT_EQ(Messages(Live()), (std::vector<std::string>{"access start", "access end : 0", "access start",
                                                          "access end : -1"}));

    SetLogFileSize(0);
    Log("a");
    Log("b");
    EXPECT_EQ(Names(strSecond), (std::set<std::string>{"QUELMARSDK.log", "QUELMARSDK0.log"}));
    EXPECT_EQ(Names(m_strDir), (std::set<std::string>{"QUELMARSDK.log", "second"}));
}

TEST_F(LogTest, SetLogPathFailsWhenParentIsMissing)
{
    const std::string strBad = m_strDir + "/missing/sub";
    EXPECT_EQ(SetLogPath(strBad.c_str()), -1);
    EXPECT_FALSE(fs::exists(m_strDir + "/missing"));
    EXPECT_EQ(LogPathForTest(), Live());   // the log stays where it was
    Log("still here");
    EXPECT_EQ(LastMessage(Live()), "still here");

    ASSERT_EQ(QUELMAR_Init(), 1);
    EXPECT_EQ(QUELMAR_SetLogPath(strBad.c_str()), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), -1);
    EXPECT_EQ(LastMessage(Live()), "Set Log Path fail, retcode : -1 , path : " + strBad + " ");

    EXPECT_EQ(QUELMAR_SetLogPath(nullptr), 0);
    EXPECT_EQ(QUELMAR_GetLastError(), 102);
    EXPECT_EQ(LastMessage(Live()), testsys::WithNullPointers("QUELMAR_SetLogPath. Invalid param, pszLogPath : (nil)"));

    const std::string strGood = m_strDir + "/good";
    EXPECT_EQ(QUELMAR_SetLogPath(strGood.c_str()), 1);
    EXPECT_EQ(LastMessage(strGood + "/QUELMARSDK.log"), "ZARAZIDI305V64I02V230926");
    EXPECT_EQ(QUELMAR_GetLastError(), 102);   // success leaves the last error alone
    QUELMAR_Cleanup();
}

TEST_F(LogTest, ConfigLogFileRejectsNegativesAndStoresTheRest)
{
    ASSERT_EQ(QUELMAR_Init(), 1);
    ASSERT_EQ(QUELMAR_ConfigLogFile(777777, 7), 1);
    const struct {
        int32_t nSize, nNum;
        int32_t nResult, nLastError, nSizeAfter, nNumAfter;
    } cases[] = {
        {-1, 10, 0, 102, 777777, 7},
        {10, -1, 0, 102, 777777, 7},
        {0, 0, 1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        StoreLastError(0);
        EXPECT_EQ(QUELMAR_ConfigLogFile(c.nSize, c.nNum), c.nResult) << c.nSize << "," << c.nNum;
        EXPECT_EQ(QUELMAR_GetLastError(), c.nLastError) << c.nSize << "," << c.nNum;
        int32_t nSize = -2, nNum = -2;
        LogLimitsForTest(&nSize, &nNum);
        EXPECT_EQ(nSize, c.nSizeAfter) << c.nSize << "," << c.nNum;
        EXPECT_EQ(nNum, c.nNumAfter) << c.nSize << "," << c.nNum;
        if (c.nResult == 0) {
            EXPECT_EQ(LastMessage(Live()), "Invalid param, dwLogFileNum : " + std::to_string(c.nNum) +
                                               ", dwLogFileSize : " + std::to_string(c.nSize) + " ");
        }
    }
    QUELMAR_Cleanup();

    // Size 0 and count 0 reach the open log: each line rotates, always onto name 0.
    Log("x");
    Log("y");
    EXPECT_EQ(Names(m_strDir), (std::set<std::string>{"QUELMARSDK.log", "QUELMARSDK0.log"}));
    EXPECT_EQ(Messages(Rotated("0")), std::vector<std::string>{"x"});
}

// A rename that cannot happen (the rotated name is taken by a folder) must not cost the
// live file its content; once the name is free the next rotation moves all of it.
TEST_F(LogTest, FailedRenameKeepsTheLiveContent)
{
    SetLogFileNum(1);
    fs::create_directories(Rotated("0") + "/keep");
    SetLogFileSize(0);
    const std::string strBefore = ReadAll(Live());
    Log("kept");
    const std::string strAfter = ReadAll(Live());
    EXPECT_EQ(strAfter.substr(0, strBefore.size()), strBefore);
    EXPECT_EQ(LastMessage(Live()), "kept");

    fs::remove_all(Rotated("0"));
    Log("next");
    EXPECT_EQ(ReadAll(Rotated("0")), strAfter);
    EXPECT_EQ(Messages(Live()), std::vector<std::string>{"next"});
}

TEST_F(LogTest, ConcurrentLinesStayWholeAcrossRotations)
{
    SetLogFileNum(100);
    SetLogFileSize(4000);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n)
                WRITE_LOG(2, "t%d n%d", t, n);
        });
    }
    for (std::thread &th : threads)
        th.join();

    std::set<std::string> seen;
    size_t nBad = 0;
    for (const std::string &strName : Names(m_strDir)) {
        for (const std::string &l : Lines(m_strDir + "/" + strName)) {
            const LogLine p = Parse(l);
            if (!p.ok)
                ++nBad;
            else if (p.msg[0] == 't')
                seen.insert(p.msg);
        }
    }
    EXPECT_EQ(nBad, 0u);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_GT(Names(m_strDir).size(), 10u);   // rotated well past the old count of 10
}

} // namespace
