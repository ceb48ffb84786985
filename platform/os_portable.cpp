// The halves of os.h that are the same on every system: the executable's folder out of its
// path, and a moment's local time out of the broken-down time each system gives.
#include "platform/os.h"

#include "platform/system_half.h"

namespace plat {

std::string ExeDir()
{
    const std::string strPath = ExePath();
    const size_t pos = strPath.find_last_of(PATH_SEPARATORS);
    if (pos == std::string::npos)
        return std::string();
    return strPath.substr(0, pos + 1);
}

LocalTime LocalTimeAt(int64_t llEpochMs)
{
    const int64_t llSecond = llEpochMs >= 0 ? llEpochMs / 1000 : (llEpochMs - 999) / 1000;
    // Zeroed first, so that a moment the system refuses (Windows refuses those before 1970)
    // gives no stack garbage.
    struct tm tmLocal = {};
    (void)LocalCalendar(static_cast<time_t>(llSecond), tmLocal);
    return LocalTime{tmLocal.tm_year + 1900, tmLocal.tm_mon + 1, tmLocal.tm_mday, tmLocal.tm_hour,
                     tmLocal.tm_min, tmLocal.tm_sec, static_cast<int>(llEpochMs - llSecond * 1000)};
}

} // namespace plat
