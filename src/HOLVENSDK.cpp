// Exports of the library's lifecycle and log settings.
#include "QUELMARSDK.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <curl/curl.h>

#include "common/bp/bp_log.h"
#include "common/bp/http_sockets.h"
#include "discovery/DiscoveryO.h"
#include "platform/net.h"
#include "src/NetMedia.h"
#include "src/export_frame.h"
#include "src/alarmThread_KEPO.h"
#include "src/eventServer_thread.h"
#include "src/parkApi_thread.h"
#include "src/sigleObject.h"

using namespace ns_Marobi;

namespace {

const char g_szSdkVersion[] = "ZARAZIDI305V64I02V230926";
static_assert(sizeof(g_szSdkVersion) == QUELMAR_VERSION_LEN, "version text is 24 characters");

// Init and Cleanup one at a time, whichever host threads call them.
std::mutex g_mtxLifecycle;

// Stops a worker kept as its class's singleton and empties the global object's copy of
// the pointer (there may be no global object: a cleanup without an init).
template <class Thread, std::atomic<Thread *> CSigleObject::*pmThread>
void ReleaseWorker(CSigleObject *pGlobal)
{
    Thread::ReleaseInstance();
    if (pGlobal != nullptr)
        (pGlobal->*pmThread).store(nullptr);
}

// One of the library's workers. Init starts those it has a step for, in the order of those
// steps; Cleanup stops every one in the table's order. The two orders are not mirror images
// (the keep-alive pool and the serial receiver, libcurl and discovery go in the same order
// both ways), so a row carries its place in Init's order.
struct Worker {
    int32_t nInitStep;               // 0: started on first use, not by Init
    void (*fnStart)(CSigleObject &global);
    const char *pszStopLine;         // logged (level 2) before the stop; null: no line
    void (*fnStop)(CSigleObject *pGlobal);
};

// In Cleanup's order; the Init steps before 5 (sockets, log name, version, the global
// object) and Cleanup's last (the global object, sockets) are not workers.
constexpr Worker WORKERS[] = {
    // media sessions left open, then the media libraries' callbacks: none may reach a
    // session, device or thread of ours once the rows below have freed them; the libraries
    // themselves start once per process (their callbacks again after a cleanup)
    {9, [](CSigleObject &) { initMediaModules(MEDIA_DECODE_CHANNELS); }, nullptr,
     [](CSigleObject *) { shutMediaModules(); }},
    // notification listener: bound before Init returns, so a login finds its port
    {10, [](CSigleObject &global) { global.startThread(&CSigleObject::m_pAlarmServerThread); },
     "CAlarmServerThreadKEPO_Old ReleaseInstance.",
     ReleaseWorker<CAlarmServerThreadKEPO_Old, &CSigleObject::m_pAlarmServerThread>},
    // alarm, vehicle and gate-alarm report threads; what they still hold is dropped
    {0, nullptr, nullptr, ReleaseWorker<CKepoAlarmReportThread, &CSigleObject::m_pAlarmReportThread>},
    {0, nullptr, "CVehicleInfoReportThread ReleaseInstance.",
     ReleaseWorker<CVehicleInfoReportThread, &CSigleObject::m_pVehicleReportThread>},
    {0, nullptr, "CGateAlarmReportThread ReleaseInstance.",
     ReleaseWorker<CGateAlarmReportThread, &CSigleObject::m_pGateAlarmReportThread>},
    {0, nullptr, nullptr, [](CSigleObject *) { releaseParkApiThread(); }},
    {5, [](CSigleObject &global) { global.startKeepAliveThread(); }, "stopKeepAliveThread ReleaseInstance.",
     [](CSigleObject *pGlobal) {
         if (pGlobal != nullptr)
             pGlobal->stopKeepAliveThread();
     }},
    // serial-channel receiver: bound before Init returns, so a start finds its port; the
    // channels still open at the cleanup are the host's to stop
    {6, [](CSigleObject &global) { global.startTransChanelThread(); }, "stopTransChanelThread ReleaseInstance.",
     [](CSigleObject *pGlobal) {
         if (pGlobal != nullptr)
             pGlobal->stopTransChanelThread();
     }},
    {0, nullptr, "CExceptionReportThread ReleaseInstance.",
     ReleaseWorker<CExceptionReportThread, &CSigleObject::m_pExceptionThread>},
    {0, nullptr, "CReSubScribeThread ReleaseInstance.",
     ReleaseWorker<CReSubScribeThread, &CSigleObject::m_pReSubscribeThread>},
    // libcurl counts its starts; transfers may open sockets again after a cleanup
    {7,
     [](CSigleObject &) {
         curl_global_init(CURL_GLOBAL_ALL);
         AllowHttpSockets();
     },
     "curl_global_cleanup ReleaseInstance.", [](CSigleObject *) { curl_global_cleanup(); }},
    {8, [](CSigleObject &) { Discovery_Init(); }, "Discovery_Uninit ReleaseInstance.",
     [](CSigleObject *) { Discovery_Uninit(); }},
};

constexpr int32_t FIRST_WORKER_STEP = 5;

// Init's steps for the workers are FIRST_WORKER_STEP on, each held by exactly one row.
constexpr bool InitStepsAreARun()
{
    int32_t nStarted = 0;
    for (const Worker &worker : WORKERS)
        nStarted += worker.nInitStep != 0 ? 1 : 0;
    for (int32_t nStep = FIRST_WORKER_STEP; nStep < FIRST_WORKER_STEP + nStarted; ++nStep) {
        int32_t nRows = 0;
        for (const Worker &worker : WORKERS)
            nRows += worker.nInitStep == nStep && worker.fnStart != nullptr ? 1 : 0;
        if (nRows != 1)
            return false;
    }
    return true;
}
static_assert(InitStepsAreARun(), "every Init step of a worker is one row, without gaps");

void StartWorkers(CSigleObject &global)
{
    for (int32_t nStep = FIRST_WORKER_STEP;; ++nStep) {
        const Worker *pWorker = nullptr;
        for (const Worker &worker : WORKERS)
            if (worker.nInitStep == nStep)
                pWorker = &worker;
        if (pWorker == nullptr)
            return;
        pWorker->fnStart(global);
    }
}

void StopWorkers(CSigleObject *pGlobal)
{
    for (const Worker &worker : WORKERS) {
        if (worker.pszStopLine != nullptr)
            WRITE_LOG(2, "%s", worker.pszStopLine);
        worker.fnStop(pGlobal);
    }
}

} // namespace

extern "C" {

// Start-up, in this order; each step only when its part does not exist yet, and no
// step's failure stops the next.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Init(void)
{
    std::lock_guard<std::mutex> lifecycle(g_mtxLifecycle);
    // 1. sockets
    plat::NetStartup();

    // 2. default log file name, 3. version text
    SetDefaultLogName(LOG_DEFAULT_NAME);
    WRITE_LOG(2, "%s", g_szSdkVersion);

    // 4. the global object
    if (g_pSigleObject == nullptr)
        g_pSigleObject = new CSigleObject();

    // 5.-10. the workers Init starts
    StartWorkers(*g_pSigleObject);

    WRITE_LOG(4, "QUELMARSDK init succeed.");
    return 1;
}

// Shut-down, in this order; a step whose part does not exist does nothing.
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Cleanup(void)
{
    std::lock_guard<std::mutex> lifecycle(g_mtxLifecycle);
    // Before any step: no call comes in any more, every transfer in flight (the host's and
    // the workers') fails at once, and what the calls inside hold stays until they have left.
    gate::Close();
    ShutDownHttpSockets();
    Discovery_EndWaits();
    gate::Drain();

    // 0.-11. every worker
    StopWorkers(g_pSigleObject);

    // 12. the global object, 13. sockets
    delete g_pSigleObject;
    g_pSigleObject = nullptr;
    plat::NetCleanup();

    gate::Open();   // calls from now on find no global object, as before QUELMAR_Init
    WRITE_LOG(4, "QUELMARSDK clean up succeed.");
    return 1;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSDKVersion(char *pszVersion)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_GetSDKVersion Invalid param, pszVersion : %p"}, nullptr, true};
    return RunExport(TEXTS, {pszVersion}, [&] {
        memcpy(pszVersion, g_szSdkVersion, sizeof(g_szSdkVersion));
        return 0;
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLastError(void)
{
    CGateEntry entry;
    CSigleObject *pGlobal = entry ? g_pSigleObject.get() : nullptr;
    return pGlobal != nullptr ? pGlobal->getLastError() : 0;
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLogPath(const char *pszLogPath)
{
    static constexpr NoDeviceTexts<1> TEXTS = {{"QUELMAR_SetLogPath. Invalid param, pszLogPath : %p"}, nullptr, true};
    return RunExport(TEXTS, {pszLogPath}, [&] {
        SetDefaultLogName(LOG_DEFAULT_NAME);
        int32_t nRet = SetLogPath(pszLogPath);
        if (nRet != 0) {
            WRITE_LOG(4, "Set Log Path fail, retcode : %d , path : %s ", nRet, pszLogPath);
            return ExportStatus::Logged(nRet);
        }
        WRITE_LOG(2, "%s", g_szSdkVersion);
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ConfigLogFile(int32_t dwLogFileSize, int32_t dwLogFileNum)
{
    static constexpr NoDeviceTexts<> TEXTS = {{}, nullptr, true};
    return RunExport(TEXTS, [&] {
        if (dwLogFileNum < 0 || dwLogFileSize < 0) {
            WRITE_LOG(4, "Invalid param, dwLogFileNum : %d, dwLogFileSize : %d ", dwLogFileNum, dwLogFileSize);
            return ExportStatus::Logged(QUELMAR_ERR_INVALID_PARAM);
        }
        SetLogFileSize(dwLogFileSize);
        SetLogFileNum(dwLogFileNum);
        return ExportStatus(0);
    });
}

QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetWriteLogFlag(int32_t bWriteLog)
{
    SetWriteLogFlag(bWriteLog != 0 ? 1 : 0);
    return 1;
}

} // extern "C"
