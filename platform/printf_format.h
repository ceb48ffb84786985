// The printf-checking attribute of our variadic log functions, following the rules of the
// printf that formats their text: on mingw that is its C99 printf, whose rules are GNU's.
#ifndef QUELMAR_PLATFORM_PRINTF_FORMAT_H
#define QUELMAR_PLATFORM_PRINTF_FORMAT_H

#include <cstdio>

#if defined(__MINGW32__)
#define PLAT_PRINTF_FORMAT(nFormat, nFirstArg) __attribute__((format(__MINGW_PRINTF_FORMAT, nFormat, nFirstArg)))
#else
#define PLAT_PRINTF_FORMAT(nFormat, nFirstArg) __attribute__((format(printf, nFormat, nFirstArg)))
#endif

#endif
