// Text conversion: UTF-8 from the host into the local 8-bit encoding the media libraries
// read, with the line of the step that refused a text.
#include "base/marobi_func.h"

#include "common/bp/bp_log.h"
#include "platform/os.h"

namespace ns_Marobi {

int32_t Utf8ToAnsi(const char *pszUtf8, int32_t nOutSize, char *pszOut)
{
    // The last byte of the output is kept out of reach of the copy.
    switch (plat::Utf8ToAnsi(pszUtf8, pszOut, nOutSize > 0 ? nOutSize - 1 : 0)) {
    case plat::ANSI_DONE:
        return 0;
    case plat::ANSI_NO_WIDE_LENGTH:
        WRITE_LOG(4, "Utf-8 to Unicode fail, size = 0.");
        break;
    case plat::ANSI_WIDE_FAILED:
        WRITE_LOG(4, "Utf-8 to Unicode fail.");
        break;
    case plat::ANSI_NO_LOCAL_LENGTH:
        WRITE_LOG(4, "Unicode to Mutil Byte, size = 0");
        break;
    default:
        WRITE_LOG(4, "Unicode to Mutil Byte fail.");
        break;
    }
    return -1;
}

} // namespace ns_Marobi
