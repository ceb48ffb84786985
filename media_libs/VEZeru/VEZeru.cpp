// Our stand-in for the VEZeru RTMP library: its set-up call, and the control that feeds its
// callbacks so that tests can show what the client library does with them.
#include "VEZeru_control.h"

#include "stub_core.h"

#include <string>
#include <vector>

namespace {

using media_stub::CCallbackThread;
using media_stub::Texts;

struct Rtmp {
    std::mutex mutex;  // the three callbacks
    VEZeru_ErrorCB pfError = nullptr;
    VEZeru_DataCB pfData = nullptr;
    VEZeru_LogCB pfLog = nullptr;
    media_stub::CCallLog log;
    CCallbackThread callbacks;  // declared last: stops before the state it reads goes
};

// Never destroyed: at process exit Windows ends the callback thread before the library's
// destructors run, and joining it then would wait for ever.
Rtmp &g = *new Rtmp;

// Posts a task that calls the registered callback of the member, read when it runs.
template <class F, class Invoke>
int32_t Deliver(int64_t nKey, F Rtmp::*pMember, Invoke invoke)
{
    g.callbacks.Post(nKey, [pMember, invoke]() {
        F pf;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            pf = g.*pMember;
        }
        if (pf)
            invoke(pf);
    });
    return 0;
}

} // namespace

extern "C" {

VEZERU_API int32_t VEZeru_Init(int32_t nMaxSessions, VEZeru_ErrorCB pfError, VEZeru_DataCB pfData,
                               VEZeru_LogCB pfLog)
{
    int32_t nError = 0;
    if (g.log.TakeFailure(__func__, nError)) {
        nError = nError ? nError : -1;
    } else {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.pfError = pfError;
        g.pfData = pfData;
        g.pfLog = pfLog;
    }
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, false);
    g.log.Add(__func__, Texts(nMaxSessions, pfError, pfData, pfLog), nError);
    return nError;
}

// ---- Control ----

MEDIA_STUB_CALL_LOG_EXPORTS(VEZeruCtl_, g.log, VEZERU_API)

VEZERU_API void VEZeruCtl_Reset(void)
{
    g.callbacks.Quiesce(CCallbackThread::kAnyKey, true);
    g.log.Clear();
}

VEZERU_API int32_t VEZeruCtl_PushData(int32_t nSessionNo, const uint8_t *pData, uint32_t dwLen)
{
    std::vector<uint8_t> data(pData, pData + (pData ? dwLen : 0));
    return Deliver(nSessionNo, &Rtmp::pfData, [nSessionNo, data](VEZeru_DataCB pf) {
        pf(nSessionNo, data.data(), static_cast<uint32_t>(data.size()));
    });
}

VEZERU_API int32_t VEZeruCtl_FireError(int32_t nSessionNo, int32_t nErrorType)
{
    return Deliver(nSessionNo, &Rtmp::pfError,
                   [nSessionNo, nErrorType](VEZeru_ErrorCB pf) { pf(nSessionNo, nErrorType); });
}

VEZERU_API int32_t VEZeruCtl_FireLog(int32_t nLevel, const char *pszFile, int32_t nLine, const char *pszText)
{
    std::string strFile = pszFile ? pszFile : "", strText = pszText ? pszText : "";
    return Deliver(0, &Rtmp::pfLog, [=](VEZeru_LogCB pf) { pf(nLevel, strFile.c_str(), nLine, strText.c_str()); });
}

VEZERU_API int32_t VEZeruCtl_Flush(void)
{
    return g.callbacks.Flush() ? 0 : -1;
}

} // extern "C"
