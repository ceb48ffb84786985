// The process-wide rotating log: WriteLog and its settings, and FileRotator, which keeps
// one live file and a ring of rotated files beside it.
#ifndef QUELMAR_COMMON_BP_LOG_H
#define QUELMAR_COMMON_BP_LOG_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/printf_format.h"

namespace ns_Marobi {

constexpr int32_t LOG_MODULE_ID = 355;
constexpr int32_t LOG_DEFAULT_FILE_SIZE = 31457280;
constexpr int32_t LOG_DEFAULT_FILE_NUM = 10;
constexpr const char *LOG_DEFAULT_NAME = "QUELMARSDK.log";

class FileRotator {
public:
    FileRotator(int32_t nMaxSize, const std::string &strPath, int32_t nMaxNum);
    virtual ~FileRotator();
    bool Open();
    void Close();
    void SetPath(const std::string &strPath, const std::string &strFolder);
    void SetMaxFileSize(int32_t nMaxSize);
    void SetMaxFileNum(int32_t nMaxNum);
    void CheckRotate();
    void Rotate();
    int32_t WriteLine(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine,
                      const char *pszMessage);
    const std::string &Path() const { return m_strPath; }
private:
    std::string RotatedName(int32_t nIndex) const;
    void SplitPath();

    void BuildStamp(int64_t llSecond);

    FILE *m_pFile;
    long long m_llWritePos = 0;   // bytes in the live file, counted as lines are written
    int64_t m_llPathSecond = -1;  // the second of the last look at the path
    int64_t m_llStampSecond = -1; // the second m_szStamp shows
    char m_szStamp[32] = {};      // "[YYYY-MM-DD hh:mm:ss:" of that second
    int32_t m_nMaxSize;
    std::string m_strFolder;
    std::string m_strPath;
    std::string m_strBase;
    std::string m_strExt;
    char m_szLine[1024];
    int32_t m_nNextFree;
    int32_t m_nRing;
    int32_t m_nMaxNum;
    char m_szNameFormat[64];
};

int32_t WriteLog(int32_t nLevel, const char *pszFile, int32_t nLine, int32_t nModule,
                 const char *pszFormat, ...) PLAT_PRINTF_FORMAT(5, 6);
int32_t LogToFile(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine,
                  const char *pszMessage);
int32_t OpenLog();
void SetDefaultLogName(const char *pszName);
void SetLogFileSize(int32_t nBytes);
void SetLogFileNum(int32_t nCount);
int32_t SetWriteLogFlag(int32_t nFlag);
int32_t SetLogPath(const char *pszFolder);
std::string GetModuleDir();
int32_t CreateDir(const char *pszFolder);

} // namespace ns_Marobi

// The one way code writes a log line: file and line are supplied here.
#define WRITE_LOG(level, ...) \
    ::ns_Marobi::WriteLog((level), __FILE__, __LINE__, ::ns_Marobi::LOG_MODULE_ID, __VA_ARGS__)

#endif
