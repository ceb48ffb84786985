// Test helper: sends the library's log to a fresh temporary folder and reads back the
// lines written after a mark, so a test can check the one line a failure logs.
#ifndef QUELMAR_TESTS_LOG_TAIL_H
#define QUELMAR_TESTS_LOG_TAIL_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/bp/bp_log.h"
#include "test_sys.h"

class LogTail {
public:
    static LogTail &Instance()
    {
        static LogTail s_tail;
        return s_tail;
    }
    // Where the next lines start.
    std::streamoff Mark() const
    {
        std::error_code ec;
        auto n = std::filesystem::file_size(m_strFile, ec);
        return ec ? 0 : static_cast<std::streamoff>(n);
    }
    std::string Since(std::streamoff mark) const
    {
        std::ifstream in(m_strFile, std::ios::binary);
        in.seekg(mark);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Number of lines after the mark that contain the text ("(nil)" in it: a null pointer).
    int Count(std::streamoff mark, const std::string &strExpected) const
    {
        const std::string strText = testsys::WithNullPointers(strExpected);
        std::istringstream in(Since(mark));
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find(strText) != std::string::npos ? 1 : 0;
        return n;
    }

    // Count, once it has reached nAtLeast or a few seconds have passed: for lines written
    // by another thread after the call that causes them returns.
    int CountWhenWritten(std::streamoff mark, const std::string &strExpected, int nAtLeast = 1) const
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int n = Count(mark, strExpected);
        while (n < nAtLeast && std::chrono::steady_clock::now() < tEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            n = Count(mark, strExpected);
        }
        return n;
    }

private:
    LogTail()
    {
        m_strDir = testsys::MakeTempDir("quelmar-log-");
        ns_Marobi::SetLogPath(m_strDir.c_str());
        m_strFile = m_strDir + "/common.log";
    }
    ~LogTail()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    std::string m_strDir;
    std::string m_strFile;
};

// Redirect at start-up, so that no test of a program writes beside the executable.
inline const bool g_bLogTailReady = (LogTail::Instance(), true);

#endif
