// The rotating log: process-wide settings, WriteLog and FileRotator. Every line is
// written and flushed at once under the one log lock, the last lock in the lock order.
#include "common/bp/bp_log.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "base/lock.h"
#include "platform/os.h"

namespace ns_Marobi {

namespace {

// Settings that live from the loading of the library to its unloading.
struct LogState {
    volatile uint8_t bWriteLog = 1;
    int32_t nMaxSize = LOG_DEFAULT_FILE_SIZE;
    int32_t nMaxNum = LOG_DEFAULT_FILE_NUM;
    std::string strFolder;
    std::string strFileName;
    CCriticalSection csLog;
    FileRotator *pRotator = nullptr;
    LogState() { csLog.Init(); }
    ~LogState() { delete pRotator; pRotator = nullptr; }
};

LogState &State()
{
    static LogState *s_pState = new LogState();   // never destroyed: threads may log at exit
    return *s_pState;
}

int32_t OpenLogLocked(LogState &st)
{
    if (st.pRotator != nullptr)
        return 0;
    std::string strPath;
    const std::string strName = st.strFileName.empty() ? std::string("common.log") : st.strFileName;
    if (st.strFolder.empty()) {
        std::string strDir = GetModuleDir();
        std::string strLogDir = strDir + "/log/";
        if (CreateDir(strLogDir.c_str()) == 0)
            strPath = strLogDir + strName;
        else
            strPath = strDir + strName;
    } else {
        strPath = st.strFolder + "/" + strName;
    }
    FileRotator *pRotator = new FileRotator(st.nMaxSize, strPath, st.nMaxNum);
    if (!pRotator->Open()) {
        delete pRotator;
        return -1;
    }
    st.pRotator = pRotator;
    return 0;
}

} // namespace

FileRotator::FileRotator(int32_t nMaxSize, const std::string &strPath, int32_t nMaxNum)
    : m_pFile(nullptr), m_nMaxSize(nMaxSize), m_strPath(strPath), m_nNextFree(0), m_nRing(0),
      m_nMaxNum(nMaxNum)
{
    m_szLine[0] = '\0';
    size_t pos = strPath.find_last_of("\\/");
    m_strFolder = pos == std::string::npos ? std::string() : strPath.substr(0, pos);
    SplitPath();
    int nDigits = 0;
    for (long long llPow = 1; llPow < nMaxNum; llPow *= 10)
        ++nDigits;
    if (nDigits == 0)
        nDigits = 1;   // "%0d" would still write one digit; keep the format well-formed
    snprintf(m_szNameFormat, sizeof(m_szNameFormat), "%%0%dd", nDigits);
}

FileRotator::~FileRotator()
{
    Close();
}

void FileRotator::SplitPath()
{
    size_t dot = m_strPath.rfind('.');
    size_t sep = m_strPath.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        m_strBase = m_strPath;
        m_strExt.clear();
    } else {
        m_strBase = m_strPath.substr(0, dot);
        m_strExt = m_strPath.substr(dot);
    }
}

bool FileRotator::Open()
{
    if (m_pFile == nullptr) {
        m_pFile = fopen(m_strPath.c_str(), "a+");
        if (m_pFile != nullptr)
            fseek(m_pFile, 0, SEEK_END);   // the size check reads the write position
    }
    return m_pFile != nullptr;
}

void FileRotator::Close()
{
    if (m_pFile != nullptr) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
}

void FileRotator::SetPath(const std::string &strPath, const std::string &strFolder)
{
    m_strPath = strPath;
    m_strFolder = strFolder;
    SplitPath();
}

void FileRotator::SetMaxFileSize(int32_t nMaxSize)
{
    m_nMaxSize = nMaxSize;
}

void FileRotator::SetMaxFileNum(int32_t nMaxNum)
{
    m_nMaxNum = nMaxNum;
}

std::string FileRotator::RotatedName(int32_t nIndex) const
{
    char szIndex[32];
    snprintf(szIndex, sizeof(szIndex), m_szNameFormat, nIndex);
    return m_strBase + szIndex + m_strExt;
}

void FileRotator::Rotate()
{
    for (int32_t i = m_nNextFree; i < m_nMaxNum; ++i) {
        std::string strName = RotatedName(i);
        if (!plat::PathExists(strName.c_str())) {
            if (rename(m_strPath.c_str(), strName.c_str()) == 0)
                m_nNextFree = i + 1;
            return;
        }
    }
    if (m_nMaxNum <= 0)
        return;   // no rotated names at all: the live file is kept and keeps growing
    if (m_nRing >= m_nMaxNum)
        m_nRing = 0;
    std::string strName = RotatedName(m_nRing);
    // rename() replaces the target atomically, so the old rotated file goes only when the
    // live file has really taken its place; on failure the live file stays where it is.
    if (rename(m_strPath.c_str(), strName.c_str()) == 0)
        m_nRing = m_nRing + 1 < m_nMaxNum ? m_nRing + 1 : 0;
}

void FileRotator::CheckRotate()
{
    if (m_pFile == nullptr)
        return;
    if (!plat::PathExists(m_strPath.c_str())) {
        Close();
        if (CreateDir(m_strFolder.c_str()) != 0 && !m_strFolder.empty())
            return;
        m_pFile = fopen(m_strPath.c_str(), "w+");
        if (m_pFile == nullptr)
            return;
    }

    long lPos = ftell(m_pFile);
    if (lPos > static_cast<long>(m_nMaxSize)) {
        Close();
        Rotate();
        // "a+" rather than "w+": when the rename failed the live file is still here and its
        // content must survive; after a successful rename the file is new and empty anyway.
        Open();
    }
}

int32_t FileRotator::WriteLine(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine,
                               const char *pszMessage)
{
    (void)nLevel;
    if (pszMessage == nullptr)
        return -1;
    CheckRotate();
    if (m_pFile == nullptr)
        return -1;
    plat::LocalTime t = plat::Now();
    int n = snprintf(m_szLine, sizeof(m_szLine), "[%4d-%02d-%02d %02d:%02d:%02d:%03d] [id:%d] [thr:%d][%s:%d] %s\n",
                     t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, nModule,
                     static_cast<int>(plat::ThreadId()), pszFile != nullptr ? pszFile : "", nLine, pszMessage);
    if (n < 0)
        return -1;
    size_t len = static_cast<size_t>(n) < sizeof(m_szLine) ? static_cast<size_t>(n) : sizeof(m_szLine) - 1;
    if (len > 0 && static_cast<size_t>(n) >= sizeof(m_szLine))
        m_szLine[len - 1] = '\n';   // a cut line still ends the line
    fwrite(m_szLine, 1, len, m_pFile);
    fflush(m_pFile);
    return 0;
}

int32_t WriteLog(int32_t nLevel, const char *pszFile, int32_t nLine, int32_t nModule, const char *pszFormat, ...)
{
    LogState &st = State();
    if (st.bWriteLog != 1 || pszFormat == nullptr)
        return 0;
    char szMessage[512];
    va_list args;
    va_start(args, pszFormat);
    int n = vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);
    if (n < 0)
        return -1;
    return LogToFile(nLevel, nModule, pszFile, nLine, szMessage);
}

int32_t LogToFile(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine, const char *pszMessage)
{
    LogState &st = State();
    CCriticalSectionGuard guard(st.csLog);
    if (st.pRotator == nullptr && OpenLogLocked(st) != 0)
        return -1;
    return st.pRotator->WriteLine(nLevel, nModule, pszFile, nLine, pszMessage);
}

int32_t OpenLog()
{
    LogState &st = State();
    CCriticalSectionGuard guard(st.csLog);
    return OpenLogLocked(st);
}

void SetDefaultLogName(const char *pszName)
{
    LogState &st = State();
    CCriticalSectionGuard guard(st.csLog);
    if (st.strFileName.empty() && pszName != nullptr)
        st.strFileName = pszName;
}

void SetLogFileSize(int32_t nBytes)
{
    LogState &st = State();
    CCriticalSectionGuard guard(st.csLog);
    st.nMaxSize = nBytes;
    if (st.pRotator != nullptr)
        st.pRotator->SetMaxFileSize(nBytes);
}

void SetLogFileNum(int32_t nCount)
{
    LogState &st = State();
    CCriticalSectionGuard guard(st.csLog);
    st.nMaxNum = nCount;
    if (st.pRotator != nullptr)
        st.pRotator->SetMaxFileNum(nCount);
}

int32_t SetWriteLogFlag(int32_t nFlag)
{
    State().bWriteLog = nFlag != 0 ? 1 : 0;
    return 0;
}

int32_t SetLogPath(const char *pszFolder)
{
    if (pszFolder == nullptr)
        return -1;
    LogState &st = State();
    {
        CCriticalSectionGuard guard(st.csLog);
        st.strFolder = pszFolder;
    }
    WRITE_LOG(4, "access start");
    int nExists = plat::PathExists(pszFolder) ? 0 : -1;
    WRITE_LOG(4, "access end : %d", nExists);
    if (nExists != 0 && CreateDir(pszFolder) != 0)
        return -1;
    CCriticalSectionGuard guard(st.csLog);
    if (st.pRotator == nullptr && OpenLogLocked(st) != 0)
        return -1;
    const std::string strName = st.strFileName.empty() ? std::string("common.log") : st.strFileName;
    st.pRotator->SetPath(st.strFolder + "/" + strName, st.strFolder);
    st.pRotator->Close();
    return st.pRotator->Open() ? 0 : -1;
}

std::string GetModuleDir()
{
    return plat::ExeDir();
}

int32_t CreateDir(const char *pszFolder)
{
    return plat::MakeDir(pszFolder) == 0 ? 0 : -1;
}

} // namespace ns_Marobi
