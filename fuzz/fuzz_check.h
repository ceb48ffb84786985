// What the fuzz targets share: a check that stops the run so libFuzzer keeps the input,
// and the start every target makes (no log: the readers log every missing member).
#ifndef QUELMAR_FUZZ_FUZZ_CHECK_H
#define QUELMAR_FUZZ_FUZZ_CHECK_H

#include <cstdlib>
#include <cstring>

#include "common/bp/bp_log.h"

inline void Check(bool bOk)
{
    if (!bOk)
        abort();
}

// A fixed text field is always terminated within its size.
template <size_t N>
inline void CheckTerminated(const char (&szField)[N])
{
    Check(memchr(szField, 0, N) != nullptr);
}

inline void QuietLog()
{
    ns_Marobi::SetWriteLogFlag(0);
}

#endif
