// The export frame's out-of-line pieces: the record checks, the failure report, the
// release of the looked-up device.
#include "src/export_frame.h"

#include <condition_variable>
#include <mutex>

namespace ns_Marobi {

namespace gate {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable cvEmpty;
    int64_t nInside = 0;
    bool bClosed = false;
};

Gate &TheGate()
{
    static Gate *s_pGate = new Gate();   // lives as long as the process
    return *s_pGate;
}

thread_local int32_t t_nDepth = 0;   // this thread's exports, one inside the other

} // namespace

bool Enter()
{
    if (t_nDepth > 0) {
        ++t_nDepth;
        return true;
    }
    Gate &g = TheGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (g.bClosed)
        return false;
    ++g.nInside;
    t_nDepth = 1;
    return true;
}

void Leave()
{
    if (--t_nDepth > 0)
        return;
    Gate &g = TheGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (--g.nInside == 0)
        g.cvEmpty.notify_all();
}

void Close()
{
    Gate &g = TheGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.bClosed = true;
}

void Drain()
{
    Gate &g = TheGate();
    std::unique_lock<std::mutex> lock(g.mutex);
    // A Cleanup called from inside an export (a host's mistake) waits only for the others.
    g.cvEmpty.wait(lock, [&] { return g.nInside <= (t_nDepth > 0 ? 1 : 0); });
}

void Open()
{
    Gate &g = TheGate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.bClosed = false;
}

} // namespace gate

void StoreLastError(int32_t nCode)
{
    CGateEntry entry;   // while Cleanup runs the global object may be going
    if (!entry)
        return;
    CSigleObject *pGlobal = g_pSigleObject;
    if (pGlobal != nullptr)
        pGlobal->setLastError(nCode);
}

CDeviceRef::~CDeviceRef()
{
    if (m_pDevice != nullptr)
        m_pDevice->Release();
}

int32_t ExportStatus::report(const void *lpUserID, const FailFormat &exportFail) const
{
    if (m_enKind == REFUSED)
        return 0;
    const FailFormat &fail = m_fail.empty() ? exportFail : m_fail;
    if (m_enKind == FAIL && !fail.empty())
        WRITE_LOG(4, fail, m_nCode, lpUserID);
    StoreLastError(m_nCode);
    return 0;
}

int32_t ExportStatus::report(const LogFormat<'d'> &exportFail) const
{
    if (m_enKind == REFUSED)
        return 0;
    if (m_enKind == FAIL && !m_fail.empty())
        WRITE_LOG(4, m_fail, m_nCode, static_cast<const void *>(nullptr));
    else if (m_enKind == FAIL && !exportFail.empty())
        WRITE_LOG(4, exportFail, m_nCode);
    StoreLastError(m_nCode);
    return 0;
}

namespace frame {

bool Present(const void *p, const LogFormat<'p'> &pszNull)
{
    if (p != nullptr)
        return true;
    WRITE_LOG(4, pszNull, p);
    StoreLastError(QUELMAR_ERR_INVALID_PARAM);
    return false;
}

bool RecordsPresent(const LogFormat<'p'> *apszNullRecord, const void *const *apRecords, size_t nRecords)
{
    for (size_t i = 0; i < nRecords; ++i) {
        if (!Present(apRecords[i], apszNullRecord[i]))
            return false;
    }
    return true;
}

} // namespace frame

} // namespace ns_Marobi
