// Exports of the library's lifecycle and log settings.
#include "QUELMARSDK.h"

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

    // 5. keep-alive pool
    g_pSigleObject->startKeepAliveThread();

    // 6. serial-channel receiver: bound before we return, so a start finds its port
    g_pSigleObject->startTransChanelThread();

    // 7. libcurl (it counts its starts); transfers may open sockets again after a cleanup
    curl_global_init(CURL_GLOBAL_ALL);
    AllowHttpSockets();

    // 8. discovery thread
    Discovery_Init();

    // 9. media libraries, once per process (their callbacks again after a cleanup)
    initMediaModules(MEDIA_DECODE_CHANNELS);

    // 10. notification listener: bound before we return, so a login finds its port
    g_pSigleObject->startThread(&CSigleObject::m_pAlarmServerThread);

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

    // 0. media sessions left open, then the media libraries' callbacks: none may reach a
    //    session, device or thread of ours once the steps below have freed them
    shutMediaModules();

    // 1. notification listener
    WRITE_LOG(2, "CAlarmServerThreadKEPO_Old ReleaseInstance.");
    CAlarmServerThreadKEPO_Old::ReleaseInstance();
    if (g_pSigleObject != nullptr)
        g_pSigleObject->m_pAlarmServerThread.store(nullptr);

    // 2.-4. alarm, vehicle and gate-alarm report threads; what they still hold is dropped
    CKepoAlarmReportThread::ReleaseInstance();
    WRITE_LOG(2, "CVehicleInfoReportThread ReleaseInstance.");
    CVehicleInfoReportThread::ReleaseInstance();
    WRITE_LOG(2, "CGateAlarmReportThread ReleaseInstance.");
    CGateAlarmReportThread::ReleaseInstance();
    if (g_pSigleObject != nullptr) {
        g_pSigleObject->m_pAlarmReportThread.store(nullptr);
        g_pSigleObject->m_pVehicleReportThread.store(nullptr);
        g_pSigleObject->m_pGateAlarmReportThread.store(nullptr);
    }

    // 5. park API thread
    releaseParkApiThread();

    // 6. keep-alive pool
    WRITE_LOG(2, "stopKeepAliveThread ReleaseInstance.");
    if (g_pSigleObject != nullptr)
        g_pSigleObject->stopKeepAliveThread();

    // 7. serial-channel receiver; the channels still open are the host's to stop
    WRITE_LOG(2, "stopTransChanelThread ReleaseInstance.");
    if (g_pSigleObject != nullptr)
        g_pSigleObject->stopTransChanelThread();

    // 8. exception report thread
    WRITE_LOG(2, "CExceptionReportThread ReleaseInstance.");
    CExceptionReportThread::ReleaseInstance();
    if (g_pSigleObject != nullptr)
        g_pSigleObject->m_pExceptionThread.store(nullptr);

    // 9. resubscribe thread
    WRITE_LOG(2, "CReSubScribeThread ReleaseInstance.");
    CReSubScribeThread::ReleaseInstance();
    if (g_pSigleObject != nullptr)
        g_pSigleObject->m_pReSubscribeThread.store(nullptr);

    // 10. libcurl
    WRITE_LOG(2, "curl_global_cleanup ReleaseInstance.");
    curl_global_cleanup();

    // 11. discovery thread
    WRITE_LOG(2, "Discovery_Uninit ReleaseInstance.");
    Discovery_Uninit();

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
