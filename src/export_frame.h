// The frame every export follows: argument checks with 102, the device lookup with its
// reference released on every path, a failure code into the last error, the 1/0 result.
#ifndef QUELMAR_SRC_EXPORT_FRAME_H
#define QUELMAR_SRC_EXPORT_FRAME_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "QUELMARSDK.h"
#include "common/bp/bp_log.h"
#include "src/NetKEPO.h"
#include "src/log_slot_check.h"
#include "src/sigleObject.h"

// An export is written in one of three shapes. Its texts are a static constexpr table, so a
// slot whose conversions differ from what the frame passes ("%p" handle, "%d" code) fails
// the build. A null slot writes no line.
//
// A device export: null handle (102), start line, lookup (101200), the device call, then its
// failure line or the end line; the reference is released on every path.
//     static constexpr ExportTexts<> TEXTS = {
//         "QUELMAR_Trigger. Invalid param, lpUserID : %p", {}, "Trigger start userID:%p",
//         "QUELMAR_Trigger. Not find the device userID : %p", "Trigger fail, retcode : %d, userID : %p",
//         "Trigger end lpUserID:%p"};
//     return RunDeviceExport(lpUserID, TEXTS, [](CNetKEPO &dev) { return dev.trigger(); });
//
// A device export with records: each pointer is checked after the handle, in its order,
// and a null one is logged with the line of its place (102). The media exports put their
// own not-found code last.
//     static constexpr ExportTexts<1> TEXTS = {
//         "QUELMAR_GetLEDAudioLevel. Invalid param, lpUserID : %p",
//         {"QUELMAR_GetLEDAudioLevel. Invalid param, pdwAudioLevel : %p"}, ...};
//     return RunDeviceExport(lpUserID, TEXTS, {pdwAudioLevel},
//                            [&](CNetKEPO &dev) { return dev.getLEDAudioLevel(pdwAudioLevel); });
// An opening of the export's own (a start line with more than the handle, a check of an
// argument's value) may come between the records and the lookup: see the last overload.
//
// An export without a device: its records as above, then the body; a failure is logged
// with the "%d" line and stored. Before QUELMAR_Init it answers 0 and stores nothing,
// unless its texts say it runs before QUELMAR_Init too (the log settings).
//     static constexpr NoDeviceTexts<> TEXTS = {{}, "QUELMAR_SetDiscoveryCallBack fail, retcode : %d"};
//     return RunExport(TEXTS, [&] { return Discovery_SetCallBack(pfCallBack, pUser); });
//
// A body answers a device call's status (an int32_t) or an ExportStatus: a step's own
// failure line (a body of several device calls), a failure it has logged itself, or a
// refusal that leaves the last error alone.

namespace ns_Marobi {

// The library-wide gate every export passes before it reaches the global object. Cleanup
// closes it, so that a call arriving meanwhile fails as before QUELMAR_Init, and frees
// nothing before the calls inside have left. An export called from inside another passes
// again (the login runs the logout, the logout the media stops).
namespace gate {
bool Enter();    // false while closed: the call does not go in
void Leave();
void Close();    // refuses new calls
void Drain();    // waits until the calls inside have left
void Open();
} // namespace gate

// One pass through the gate, left on every path.
class CGateEntry {
public:
    CGateEntry() : m_bIn(gate::Enter()) {}
    ~CGateEntry()
    {
        if (m_bIn)
            gate::Leave();
    }
    CGateEntry(const CGateEntry &) = delete;
    CGateEntry &operator=(const CGateEntry &) = delete;
    explicit operator bool() const { return m_bIn; }
private:
    bool m_bIn;
};

// Stores a code as the last error; without the global object, or while Cleanup holds the
// gate closed, nothing is stored.
void StoreLastError(int32_t nCode);

// Holds one reference to a looked-up device and releases it when it ends.
class CDeviceRef {
public:
    explicit CDeviceRef(CNetKEPO *pDevice) : m_pDevice(pDevice) {}
    ~CDeviceRef();
    CDeviceRef(const CDeviceRef &) = delete;
    CDeviceRef &operator=(const CDeviceRef &) = delete;
    CNetKEPO *get() const { return m_pDevice; }
    CNetKEPO *operator->() const { return m_pDevice; }
    explicit operator bool() const { return m_pDevice != nullptr; }
private:
    CNetKEPO *m_pDevice;
};

using FailFormat = LogFormat<'d', 'p'>;   // "%d" code, "%p" handle

// The log texts of a device export with N records, in the order the frame writes them.
template <size_t N = 0>
struct ExportTexts {
    LogFormat<'p'> pszNullHandle;                    // 102
    std::array<LogFormat<'p'>, N> apszNullRecord;    // 102, one line per record in its order
    LogFormat<'p'> pszStart;                         // level 2
    LogFormat<'p'> pszNotFound;                      // nNotFoundCode
    FailFormat pszFail;                              // the device call's code
    LogFormat<'p'> pszEnd = nullptr;                 // level 2
    int32_t nNotFoundCode = QUELMAR_ERR_DEVICE_NOT_FOUND;
};

// The log texts of an export that takes no device.
template <size_t N = 0>
struct NoDeviceTexts {
    std::array<LogFormat<'p'>, N> apszNullRecord;   // 102
    LogFormat<'d'> pszFail = nullptr;               // the body's code
    bool bBeforeInit = false;   // runs without the global object too (the log settings)
};

// What a body answers; an int32_t status converts to it.
class ExportStatus {
public:
    // A device call's status: non-zero is a failure reported with the export's own line.
    ExportStatus(int32_t nCode) : m_nCode(nCode), m_enKind(nCode == 0 ? OK : FAIL) {}
    // A step's status with the step's own failure line.
    ExportStatus(int32_t nCode, const FailFormat &fail) : ExportStatus(nCode) { m_fail = fail; }
    // A failure the body has logged: the code is only stored.
    static ExportStatus Logged(int32_t nCode) { return ExportStatus(nCode, LOGGED); }
    // A refusal the body has logged: the export answers 0 and the last error stays.
    static ExportStatus Refused() { return ExportStatus(0, REFUSED); }

    bool ok() const { return m_enKind == OK; }
    // Logs and stores the failure; the export's result is then 0.
    int32_t report(const void *lpUserID, const FailFormat &exportFail) const;
    int32_t report(const LogFormat<'d'> &exportFail) const;

private:
    enum Kind { OK, FAIL, LOGGED, REFUSED };
    ExportStatus(int32_t nCode, Kind enKind) : m_nCode(nCode), m_enKind(enKind) {}
    int32_t m_nCode;
    Kind m_enKind;
    FailFormat m_fail;
};

namespace frame {

// A null pointer is logged with its line and stores 102: false.
bool Present(const void *p, const LogFormat<'p'> &pszNull);
// The first null record is logged with the line of its place and stores 102: false.
bool RecordsPresent(const LogFormat<'p'> *apszNullRecord, const void *const *apRecords, size_t nRecords);

struct NoOpening {
    ExportStatus operator()() const { return 0; }
};

template <size_t N, class Open, class Fn>
int32_t RunDevice(const void *lpUserID, const ExportTexts<N> &texts, const void *const *apRecords, Open &&fnOpen,
                  Fn &&fn)
{
    CGateEntry entry;
    CSigleObject *pGlobal = entry ? g_pSigleObject.get() : nullptr;
    if (pGlobal == nullptr)
        return 0;
    if (!Present(lpUserID, texts.pszNullHandle) || !RecordsPresent(texts.apszNullRecord.data(), apRecords, N))
        return 0;
    if (!texts.pszStart.empty())
        WRITE_LOG(2, texts.pszStart, lpUserID);
    const ExportStatus stOpen = fnOpen();
    if (!stOpen.ok())
        return stOpen.report(lpUserID, texts.pszFail);
    CDeviceRef device(pGlobal->findDevice(lpUserID));
    if (!device) {
        WRITE_LOG(4, texts.pszNotFound, lpUserID);
        pGlobal->setLastError(texts.nNotFoundCode);
        return 0;
    }
    const ExportStatus stStatus = fn(*device.get());
    if (!stStatus.ok())
        return stStatus.report(lpUserID, texts.pszFail);
    if (!texts.pszEnd.empty())
        WRITE_LOG(2, texts.pszEnd, lpUserID);
    return 1;
}

template <size_t N, class Fn>
int32_t RunNoDevice(const NoDeviceTexts<N> &texts, const void *const *apRecords, Fn &&fn)
{
    // The log settings run outside the gate too; they then store no code.
    CGateEntry entry;
    if ((!entry || g_pSigleObject == nullptr) && !texts.bBeforeInit)
        return 0;
    if (!RecordsPresent(texts.apszNullRecord.data(), apRecords, N))
        return 0;
    const ExportStatus stStatus = fn();
    return stStatus.ok() ? 1 : stStatus.report(texts.pszFail);
}

} // namespace frame

// Device exports: fn(CNetKEPO &) runs on the device behind lpUserID.
template <class Fn>
int32_t RunDeviceExport(const void *lpUserID, const ExportTexts<0> &texts, Fn &&fn)
{
    return frame::RunDevice(lpUserID, texts, nullptr, frame::NoOpening(), fn);
}

template <size_t N, class Fn>
int32_t RunDeviceExport(const void *lpUserID, const ExportTexts<N> &texts, const void *const (&apRecords)[N], Fn &&fn)
{
    return frame::RunDevice(lpUserID, texts, apRecords, frame::NoOpening(), fn);
}

// With the export's own opening before the lookup (a start line with more than the handle,
// a check of an argument's value); a failing opening ends the export like a failing body.
template <size_t N, class Open, class Fn>
int32_t RunDeviceExport(const void *lpUserID, const ExportTexts<N> &texts, const void *const (&apRecords)[N],
                        Open &&fnOpen, Fn &&fn)
{
    return frame::RunDevice(lpUserID, texts, apRecords, fnOpen, fn);
}

// Exports without a device: fn() is the export's work.
template <class Fn>
int32_t RunExport(const NoDeviceTexts<0> &texts, Fn &&fn)
{
    return frame::RunNoDevice(texts, nullptr, fn);
}

template <size_t N, class Fn>
int32_t RunExport(const NoDeviceTexts<N> &texts, const void *const (&apRecords)[N], Fn &&fn)
{
    return frame::RunNoDevice(texts, apRecords, fn);
}

} // namespace ns_Marobi

#endif
