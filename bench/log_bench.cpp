// Lines per second through WriteLog against a plain fprintf+fflush loop that writes lines
// of the same length into the same folder; both measured in this run, best of the rounds.
// Usage: log_bench [lines per round] [folder]   (default 200000 lines, a fresh /tmp folder)
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "common/bp/bp_log.h"
#include "src/test_hooks.h"

using namespace ns_Marobi;

namespace {

constexpr int kRounds = 5;
const char kPayload[] = "vehicle record from device 192.168.1.64, plate tested, gate opened";

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double LogRate(int nLines)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < nLines; ++i)
        WRITE_LOG(2, "bench %06d %s", i % 1000000, kPayload);
    return nLines / Seconds(start);
}

double PlainRate(FILE *pFile, const std::string &strPad, int nLines)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < nLines; ++i) {
        fprintf(pFile, "%s%06d\n", strPad.c_str(), i % 1000000);
        fflush(pFile);
    }
    return nLines / Seconds(start);
}

} // namespace

int main(int argc, char **argv)
{
    const int nLines = argc > 1 ? atoi(argv[1]) : 200000;
    std::string strDir;
    if (argc > 2) {
        strDir = argv[2];
    } else {
        char szTemplate[] = "/tmp/quelmar_log_bench_XXXXXX";
        if (mkdtemp(szTemplate) == nullptr) {
            perror("mkdtemp");
            return 1;
        }
        strDir = szTemplate;
    }

    SetDefaultLogName(LOG_DEFAULT_NAME);
    if (SetLogPath(strDir.c_str()) != 0) {
        fprintf(stderr, "cannot open the log in %s\n", strDir.c_str());
        return 1;
    }
    SetLogFileSize(INT_MAX);   // one file: the figure is the per-line cost, not rotation
    const std::string strLog = strDir + "/QUELMARSDK.log";

    // The baseline writes lines exactly as long as the log's own.
    const auto nBefore = std::filesystem::file_size(strLog);
    WRITE_LOG(2, "bench %06d %s", 0, kPayload);
    const size_t nLineLen = std::filesystem::file_size(strLog) - nBefore;
    const std::string strPad(nLineLen - 7, 'p');   // 6 digits and '\n' follow
    const std::string strPlain = strDir + "/plain.log";
    FILE *pPlain = fopen(strPlain.c_str(), "a");
    if (pPlain == nullptr) {
        perror("fopen");
        return 1;
    }

    double dBestLog = 0, dBestPlain = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double dLog = LogRate(nLines);
        const double dPlain = PlainRate(pPlain, strPad, nLines);
        printf("round %d: WriteLog %.0f lines/s, fprintf+fflush %.0f lines/s\n", r + 1, dLog, dPlain);
        dBestLog = dLog > dBestLog ? dLog : dBestLog;
        dBestPlain = dPlain > dBestPlain ? dPlain : dBestPlain;
    }
    fclose(pPlain);

    printf("line length %zu bytes, %d lines per round, folder %s\n", nLineLen, nLines, strDir.c_str());
    printf("WriteLog        %12.0f lines/s\n", dBestLog);
    printf("fprintf+fflush  %12.0f lines/s\n", dBestPlain);
    printf("ratio           %12.3f (target >= 0.55)\n", dBestLog / dBestPlain);

    if (argc <= 2) {
        ResetLogForTest();   // closes the file before its folder goes
        std::error_code ec;
        std::filesystem::remove_all(strDir, ec);
    }
    return 0;
}
