// Compile-time check of the log formats that live in tables: -Wformat cannot see through a
// table slot, so each slot states the conversions its caller passes and a wrong entry fails
// the build.
#ifndef QUELMAR_SRC_LOG_SLOT_CHECK_H
#define QUELMAR_SRC_LOG_SLOT_CHECK_H

#include <cstddef>

namespace ns_Marobi {

namespace logfmt {

// The argument class of one conversion: 'd' int, 'u' unsigned int, 'L' long long,
// 'U' unsigned long long, 'z' size_t, 'f' double, 's' text, 'p' pointer; 0 for a
// conversion this check does not accept (a '*' width, an unknown letter).
constexpr char ClassOf(char cLength, char cLength2, char cConv)
{
    const bool bLL = cLength == 'l' && cLength2 == 'l';
    switch (cConv) {
    case 'd': case 'i': case 'c':
        return bLL ? 'L' : (cLength == 'z' ? 0 : (cLength == 'l' ? 0 : 'd'));
    case 'u': case 'x': case 'X': case 'o':
        return bLL ? 'U' : (cLength == 'z' ? 'z' : (cLength == 'l' ? 0 : 'u'));
    case 's':
        return cLength == 0 ? 's' : 0;
    case 'p':
        return cLength == 0 ? 'p' : 0;
    case 'f': case 'g': case 'e':
        return cLength == 0 || cLength == 'l' ? 'f' : 0;
    default:
        return 0;
    }
}

// True when the conversions of pszFormat are, in order, the classes listed in pszWant.
constexpr bool FormatMatches(const char *pszFormat, const char *pszWant)
{
    if (pszFormat == nullptr)
        return false;
    const char *p = pszFormat;
    const char *w = pszWant;
    while (*p != '\0') {
        if (*p++ != '%')
            continue;
        if (*p == '%') {
            ++p;
            continue;
        }
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        char cLength = 0;
        char cLength2 = 0;
        if (*p == 'h' || *p == 'l' || *p == 'z') {
            cLength = *p++;
            if (*p == cLength) {
                cLength2 = *p++;
                if (cLength == 'h')
                    cLength = cLength2 = 0;   // "%hhd" takes a promoted int
            }
            if (cLength == 'h')
                cLength = 0;                  // "%hu" takes a promoted int
        }
        if (*p == '\0')
            return false;
        const char cClass = ClassOf(cLength, cLength2, *p++);
        if (cClass == 0 || *w != cClass)
            return false;
        ++w;
    }
    return *w == '\0';
}

void FormatMismatch();   // never defined: reaching it in a constant expression fails the build

} // namespace logfmt

// A log format of a table slot whose caller passes the argument classes Conv...
// ('d', 's', 'p', ...). Declare the table constexpr: a format that does not match is then
// a compile error. A slot may be left null where its caller tests for that.
template <char... Conv>
class LogFormat {
public:
    constexpr LogFormat() : m_psz(nullptr) {}
    constexpr LogFormat(std::nullptr_t) : m_psz(nullptr) {}
    constexpr LogFormat(const char *psz) : m_psz(Check(psz)) {}
    constexpr const char *get() const { return m_psz; }
    constexpr operator const char *() const { return m_psz; }
    constexpr bool empty() const { return m_psz == nullptr; }

private:
    static constexpr const char *Check(const char *psz)
    {
        constexpr char szWant[] = {Conv..., '\0'};
        if (psz != nullptr && !logfmt::FormatMatches(psz, szWant))
            logfmt::FormatMismatch();
        return psz;
    }
    const char *m_psz;
};

} // namespace ns_Marobi

#endif
