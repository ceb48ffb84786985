// libFuzzer target for Base64Decode: any text, as a picture's "Data" or a Basic line, into
// an output of any capacity; and Base64Encode of any bytes decoding back to them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/marobi_func.h"
#include "fuzz/fuzz_check.h"

using namespace ns_Marobi;

namespace {

bool InAlphabet(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/';
}

// The length the prefix of alphabet characters decodes to; 0 for one that cannot be.
uint32_t PrefixLength(const char *psz)
{
    uint32_t n = 0;
    while (InAlphabet(psz[n]))
        ++n;
    if (n % 4 == 1)
        return 0;
    return n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    // The first two bytes choose the capacity, up to a little more than the text can give,
    // in an output of exactly that size so that one byte beyond it is seen.
    const std::string strText(reinterpret_cast<const char *>(pData) + 2, nSize - 2);
    const uint32_t dwCapacity = (pData[0] | (pData[1] << 8)) % (static_cast<uint32_t>(strText.size()) * 3 / 4 + 4);
    std::unique_ptr<uint8_t[]> pOut(new uint8_t[dwCapacity]);
    const uint32_t dwExpected = PrefixLength(strText.c_str());
    const int nPrefix = Base64Decode(strText.c_str(), dwCapacity, pOut.get(), Base64Text::Prefix);
    Check(nPrefix == static_cast<int>(dwExpected <= dwCapacity ? dwExpected : 0));
    const int nWhole = Base64Decode(strText.c_str(), dwCapacity, pOut.get(), Base64Text::Whole);
    Check(nWhole == 0 || nWhole == nPrefix);

    const std::string &strPlain = strText;
    std::string strCoded((strPlain.size() + 2) / 3 * 4 + 1, '\0');
    const int nCoded = Base64Encode(reinterpret_cast<const uint8_t *>(strPlain.data()),
                                    static_cast<uint32_t>(strPlain.size()), &strCoded[0]);
    Check(nCoded == static_cast<int>(strCoded.size() - 1) || (strPlain.empty() && nCoded == 0));
    std::unique_ptr<uint8_t[]> pBack(new uint8_t[strPlain.size() + 1]);
    const int nBack = Base64Decode(strCoded.c_str(), static_cast<uint32_t>(strPlain.size()), pBack.get(),
                                   Base64Text::Whole);
    Check(nBack == static_cast<int>(strPlain.size()) && memcmp(pBack.get(), strPlain.data(), strPlain.size()) == 0);
    return 0;
}
