// The operating system's services the library needs besides sockets: executable folder,
// folders and files, thread numbers, local time, code-page conversion.
#ifndef QUELMAR_PLATFORM_OS_H
#define QUELMAR_PLATFORM_OS_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Folder of the host executable, ending with the system's separator; empty when it
// cannot be read.
std::string ExeDir();
// Creates one folder (parents are not created); 0 also when it exists, else -1.
int MakeDir(const char *pszPath);
bool PathExists(const char *pszPath);
// True for a regular file this process can open for reading.
bool IsReadableFile(const char *pszPath);
// Moves a file over another in one step, so a reader sees the old file or the new one; 0, else -1.
int RenameReplacing(const char *pszFrom, const char *pszTo);
// The kernel's number of the calling thread.
uint32_t ThreadId();

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime Now();
// The calendar time in milliseconds since 1970 (cheap: no time-zone work), and the local
// time of such a moment.
int64_t EpochMs();
LocalTime LocalTimeAt(int64_t llEpochMs);
// How many names the open file has (0 once it was deleted); -1 when that cannot be asked.
// Asks for the link count alone: a full fstat costs more, and makes the next write dearer.
int FileLinkCount(FILE *pFile);
// Writes the bytes to the open file's descriptor at once, past the stream's buffer (which
// must hold nothing); the number of bytes written.
size_t WriteDirect(FILE *pFile, const char *pData, size_t nLen);

// Copies UTF-8 text to the local 8-bit encoding (UTF-8 on POSIX, the ANSI code page on
// Windows) within nOutSize bytes, terminator included; nothing past the output is ever
// written, and on failure the output is left empty when nOutSize > 0. The result is
// ANSI_DONE or the step that refused the text, in the order Windows converts (through
// UTF-16): invalid UTF-8 or null has no UTF-16 length; the UTF-16 conversion failed; a
// character the encoding cannot spell leaves no length there; the text does not fit.
enum AnsiResult {
    ANSI_DONE = 0,
    ANSI_NO_WIDE_LENGTH = -1,
    ANSI_WIDE_FAILED = -2,
    ANSI_NO_LOCAL_LENGTH = -3,
    ANSI_NO_ROOM = -4,
};
int Utf8ToAnsi(const char *pszUtf8, char *pszOut, int nOutSize);
// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF); false for null.
bool IsValidUtf8(const char *pszUtf8);

} // namespace plat

#endif
