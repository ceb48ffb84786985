// The rotating log: process-wide settings, WriteLog and FileRotator. Every line is
// written and flushed at once under the one log lock, the last lock in the lock order.
#include "common/bp/bp_log.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "platform/os.h"

namespace ns_Marobi {

namespace {

const char kFallbackName[] = "common.log";

// Settings that live from the loading of the library to its unloading.
struct LogState {
    std::atomic<uint8_t> bWriteLog{1};   // read without the lock on every call
    int32_t nMaxSize = LOG_DEFAULT_FILE_SIZE;
    int32_t nMaxNum = LOG_DEFAULT_FILE_NUM;
    std::string strFolder;
    std::string strFileName;
    // A standard mutex rather than base/'s wrappers: base/ writes through this log, so
    // the log must not lean on base/ in turn.
    std::mutex mtxLog;
    FileRotator *pRotator = nullptr;
};

using LogGuard = std::lock_guard<std::mutex>;

LogState &State()
{
    static LogState *s_pState = new LogState();   // never destroyed: threads may log at exit
    return *s_pState;
}

const char *FileName(const LogState &st)
{
    return st.strFileName.empty() ? kFallbackName : st.strFileName.c_str();
}

// Caller holds the log lock.
int32_t OpenLogLocked(LogState &st)
{
    if (st.pRotator != nullptr)
        return 0;
    std::string strPath;
    if (st.strFolder.empty()) {
        const std::string strDir = GetModuleDir();
        const std::string strLogDir = strDir + "/log/";
        strPath = (CreateDir(strLogDir.c_str()) == 0 ? strLogDir : strDir) + FileName(st);
    } else {
        strPath = st.strFolder + "/" + FileName(st);
    }
    FileRotator *pRotator = new FileRotator(st.nMaxSize, strPath, st.nMaxNum);
    if (!pRotator->Open()) {
        delete pRotator;
        return -1;
    }
    st.pRotator = pRotator;
    return 0;
}

// Appends to a fixed buffer the way snprintf would fill it: what does not fit is cut, and
// a cut line gets its last character replaced by the newline so that it still ends.
class LineBuilder {
public:
    LineBuilder(char *pBuf, size_t nSize) : m_pBegin(pBuf), m_p(pBuf), m_pEnd(pBuf + nSize - 1) {}

    void Char(char c)
    {
        if (m_p < m_pEnd)
            *m_p++ = c;
        else
            m_bCut = true;
    }
    void Text(const char *psz)
    {
        const size_t nLen = strlen(psz);
        const size_t nRoom = static_cast<size_t>(m_pEnd - m_p);
        const size_t n = nLen < nRoom ? nLen : nRoom;
        memcpy(m_p, psz, n);
        m_p += n;
        m_bCut |= n < nLen;
    }
    // printf's %d, %<w>d and %0<w>d.
    void Int(int32_t nValue, int nWidth, char cPad)
    {
        char szDigits[12];
        char *pDigit = szDigits + sizeof(szDigits);
        uint32_t dwMag = nValue < 0 ? 0u - static_cast<uint32_t>(nValue) : static_cast<uint32_t>(nValue);
        do {
            *--pDigit = static_cast<char>('0' + dwMag % 10);
            dwMag /= 10;
        } while (dwMag != 0);
        const int nLen = static_cast<int>(szDigits + sizeof(szDigits) - pDigit) + (nValue < 0 ? 1 : 0);
        if (cPad == ' ')
            for (int i = nLen; i < nWidth; ++i)
                Char(' ');
        if (nValue < 0)
            Char('-');
        if (cPad == '0')
            for (int i = nLen; i < nWidth; ++i)
                Char('0');
        for (; pDigit < szDigits + sizeof(szDigits); ++pDigit)
            Char(*pDigit);
    }
    // Terminates the text and returns its length.
    size_t Finish()
    {
        if (m_bCut && m_p > m_pBegin)
            m_p[-1] = '\n';
        *m_p = '\0';
        return static_cast<size_t>(m_p - m_pBegin);
    }

private:
    char *m_pBegin;
    char *m_p;
    char *m_pEnd;   // the terminator's place
    bool m_bCut = false;
};

} // namespace

FileRotator::FileRotator(int32_t nMaxSize, const std::string &strPath, int32_t nMaxNum)
    : m_pFile(nullptr), m_nMaxSize(nMaxSize), m_strPath(strPath), m_nNextFree(0), m_nRing(0),
      m_nMaxNum(nMaxNum)
{
    m_szLine[0] = '\0';
    const size_t pos = strPath.find_last_of("\\/");
    m_strFolder = pos == std::string::npos ? std::string() : strPath.substr(0, pos);
    SplitPath();
    // As many digits as the largest index of the count needs: 10 -> 0..9, 100 -> 00..99.
    int nDigits = 0;
    for (long long llPow = 1; llPow < nMaxNum; llPow *= 10)
        ++nDigits;
    snprintf(m_szNameFormat, sizeof(m_szNameFormat), "%%s%%0%dd%%s", nDigits > 0 ? nDigits : 1);
}

FileRotator::~FileRotator()
{
    Close();
}

void FileRotator::SplitPath()
{
    const size_t dot = m_strPath.rfind('.');
    m_strBase = m_strPath.substr(0, dot);
    m_strExt = dot == std::string::npos ? std::string() : m_strPath.substr(dot);
}

bool FileRotator::Open()
{
    if (m_pFile == nullptr) {
        m_pFile = fopen(m_strPath.c_str(), "ab+");   // binary: lines end in \n on every system
        if (m_pFile != nullptr && fseek(m_pFile, 0, SEEK_END) == 0) {
            const long lEnd = ftell(m_pFile);
            m_llWritePos = lEnd > 0 ? lEnd : 0;
        }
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
    char szName[4096];
    snprintf(szName, sizeof(szName), m_szNameFormat, m_strBase.c_str(), nIndex, m_strExt.c_str());
    return szName;
}

// The live file is closed at its path. Free names are used first; once all are taken the
// ring index picks the one to replace. A failed rename is not reported: the live file
// then simply stays where it is and is reopened for appending.
void FileRotator::Rotate()
{
    for (int32_t i = m_nNextFree; i < m_nMaxNum; ++i) {
        const std::string strName = RotatedName(i);
        if (!plat::PathExists(strName.c_str())) {
            (void)plat::RenameReplacing(m_strPath.c_str(), strName.c_str());
            m_nNextFree = i + 1;
            return;
        }
    }
    // The rename replaces the old rotated file in one step, so it goes only once the live
    // file has really taken its place.
    (void)plat::RenameReplacing(m_strPath.c_str(), RotatedName(m_nRing).c_str());
    m_nRing = m_nRing + 1 < m_nMaxNum ? m_nRing + 1 : 0;
}

void FileRotator::CheckRotate()
{
    if (m_pFile == nullptr)
        return;
    // A deleted file is seen at once on the open file itself; one renamed away keeps its
    // names, so the path is looked at too, once a second.
    const int nLinks = plat::FileLinkCount(m_pFile);
    bool bGone = nLinks == 0;
    if (nLinks < 0) {
        bGone = !plat::PathExists(m_strPath.c_str());
    } else if (!bGone) {
        const int64_t llSecond = plat::EpochMs() / 1000;
        if (llSecond != m_llPathSecond) {
            m_llPathSecond = llSecond;
            bGone = !plat::PathExists(m_strPath.c_str());
        }
    }
    if (bGone) {
        // Deleted under us: start a new file, recreating its folder when that went too.
        Close();
        if (CreateDir(m_strFolder.c_str()) != 0)
            return;
        m_pFile = fopen(m_strPath.c_str(), "wb+");
        if (m_pFile == nullptr)
            return;
        m_llWritePos = 0;
    }
    // The write position is counted rather than asked of the stream: for a file opened to
    // append, every ftell is a trip to the kernel.
    if (m_llWritePos > static_cast<long long>(m_nMaxSize)) {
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
    (void)nLevel;   // levels are neither written nor filtered
    if (pszMessage == nullptr)
        return -1;
    CheckRotate();
    if (m_pFile == nullptr)
        return -1;
    // The date and time of day change once a second; the milliseconds every line.
    const int64_t llNowMs = plat::EpochMs();
    const int64_t llSecond = llNowMs / 1000;
    if (llSecond != m_llStampSecond)
        BuildStamp(llSecond);
    // "[%4d-%02d-%02d %02d:%02d:%02d:%03d] [id:%d] [thr:%d][%s:%d] %s\n", built by hand:
    // snprintf with twelve conversions was the largest cost of a line outside the kernel.
    LineBuilder b(m_szLine, sizeof(m_szLine));
    b.Text(m_szStamp);
    b.Int(static_cast<int32_t>(llNowMs - llSecond * 1000), 3, '0');
    b.Text("] [id:");
    b.Int(nModule, 0, ' ');
    b.Text("] [thr:");
    b.Int(static_cast<int32_t>(plat::ThreadId()), 0, ' ');
    b.Text("][");
    b.Text(pszFile != nullptr ? pszFile : "");
    b.Char(':');
    b.Int(nLine, 0, ' ');
    b.Text("] ");
    b.Text(pszMessage);
    b.Char('\n');
    // One system call per line, and nothing left in a buffer: the line is in the file.
    m_llWritePos += static_cast<long long>(plat::WriteDirect(m_pFile, m_szLine, b.Finish()));
    return 0;
}

void FileRotator::BuildStamp(int64_t llSecond)
{
    const plat::LocalTime t = plat::LocalTimeAt(llSecond * 1000);
    LineBuilder b(m_szStamp, sizeof(m_szStamp));
    b.Char('[');
    b.Int(t.year, 4, ' ');
    b.Char('-');
    b.Int(t.month, 2, '0');
    b.Char('-');
    b.Int(t.day, 2, '0');
    b.Char(' ');
    b.Int(t.hour, 2, '0');
    b.Char(':');
    b.Int(t.minute, 2, '0');
    b.Char(':');
    b.Int(t.second, 2, '0');
    b.Char(':');
    b.Finish();
    m_llStampSecond = llSecond;
}

int32_t WriteLog(int32_t nLevel, const char *pszFile, int32_t nLine, int32_t nModule, const char *pszFormat, ...)
{
    if (State().bWriteLog.load(std::memory_order_relaxed) != 1 || pszFormat == nullptr)
        return 0;
    char szMessage[512];
    va_list args;
    va_start(args, pszFormat);
    const int n = vsnprintf(szMessage, sizeof(szMessage), pszFormat, args);
    va_end(args);
    if (n < 0)
        return -1;
    return LogToFile(nLevel, nModule, pszFile, nLine, szMessage);
}

int32_t LogToFile(int32_t nLevel, int32_t nModule, const char *pszFile, int32_t nLine, const char *pszMessage)
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    if (st.pRotator == nullptr && OpenLogLocked(st) != 0)
        return -1;
    st.pRotator->WriteLine(nLevel, nModule, pszFile, nLine, pszMessage);   // a lost line is not reported
    return 0;
}

int32_t OpenLog()
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    return OpenLogLocked(st);
}

void SetDefaultLogName(const char *pszName)
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    if (st.strFileName.empty() && pszName != nullptr)
        st.strFileName = pszName;
}

void SetLogFileSize(int32_t nBytes)
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    st.nMaxSize = nBytes;
    if (st.pRotator != nullptr)
        st.pRotator->SetMaxFileSize(nBytes);
}

void SetLogFileNum(int32_t nCount)
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    st.nMaxNum = nCount;
    if (st.pRotator != nullptr)
        st.pRotator->SetMaxFileNum(nCount);
}

int32_t SetWriteLogFlag(int32_t nFlag)
{
    State().bWriteLog.store(static_cast<uint8_t>(nFlag), std::memory_order_relaxed);
    return 0;
}

int32_t SetLogPath(const char *pszFolder)
{
    if (pszFolder == nullptr)
        return -1;
    LogState &st = State();
    {
        LogGuard guard(st.mtxLog);
        st.strFolder = pszFolder;
    }
    WRITE_LOG(4, "access start");
    const int nExists = plat::PathExists(pszFolder) ? 0 : -1;
    WRITE_LOG(4, "access end : %d", nExists);
    if (nExists != 0 && CreateDir(pszFolder) != 0)
        return -1;
    LogGuard guard(st.mtxLog);
    if (st.pRotator == nullptr && OpenLogLocked(st) != 0)
        return -1;
    st.pRotator->SetPath(st.strFolder + "/" + FileName(st), st.strFolder);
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

// Test hooks (src/test_hooks.h, which this layer does not include).
void ResetLogForTest()
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    delete st.pRotator;
    st.pRotator = nullptr;
    st.bWriteLog.store(1, std::memory_order_relaxed);
    st.nMaxSize = LOG_DEFAULT_FILE_SIZE;
    st.nMaxNum = LOG_DEFAULT_FILE_NUM;
    st.strFolder.clear();
    st.strFileName.clear();
}

std::string LogPathForTest()
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    return st.pRotator != nullptr ? st.pRotator->Path() : std::string();
}

void LogLimitsForTest(int32_t *pnMaxSize, int32_t *pnMaxNum)
{
    LogState &st = State();
    LogGuard guard(st.mtxLog);
    *pnMaxSize = st.nMaxSize;
    *pnMaxNum = st.nMaxNum;
}

} // namespace ns_Marobi
