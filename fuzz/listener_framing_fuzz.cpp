// libFuzzer target for the listener's framing: any bytes a peer may send, cut into any
// chunks. Where a request ends must not depend on how the bytes arrived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "src/listener_framing.h"

using namespace ns_Marobi;

namespace {

void Check(bool bOk)
{
    if (!bOk)
        abort();
}

} // namespace

// Counts, not depth: the brace that balances may be an opening one ("}{").
// The first two bytes choose the limit (so that it is reached) and the seed of the chunk
// sizes; the rest is the request.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    const size_t nMax = 1 + static_cast<size_t>(pData[0]) * 16;
    uint32_t nSeed = pData[1];
    const char *pText = reinterpret_cast<const char *>(pData + 2);
    const size_t nLen = nSize - 2;

    CRequestFraming whole(nMax);
    whole.Feed(pText, nLen);
    CRequestFraming chunked(nMax);
    for (size_t i = 0; i < nLen;) {
        nSeed = nSeed * 1103515245u + 12345u;
        const size_t nChunk = std::min<size_t>(nLen - i, 1 + (nSeed >> 16) % 64);
        chunked.Feed(pText + i, nChunk);
        i += nChunk;
    }
    Check(whole.State() == chunked.State());
    Check(whole.Length() == chunked.Length());
    Check(whole.Length() <= nMax && whole.Length() <= nLen);
    switch (whole.State()) {
    case CRequestFraming::FRAME_COMPLETE:
        Check(whole.Length() > 0 && (pText[whole.Length() - 1] == '}' || pText[whole.Length() - 1] == '{'));
        break;
    case CRequestFraming::FRAME_TOO_LARGE:
        Check(nLen > nMax);
        break;
    case CRequestFraming::FRAME_NEED_MORE:
        Check(whole.Length() == nLen && nLen <= nMax);
        break;
    }
    return 0;
}
