/* quelmar_lane: one car-park lane. Logs in to the lane camera, writes the pictures of each
 * vehicle passage to files, opens the gate for plates on the allow list, shows the plate on
 * the LED display, and logs out cleanly on Ctrl-C or after a number of passages or seconds.
 * Uses only the public header (and POSIX threads and signals). Run with --help for usage. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "QUELMARSDK.h"

#define LANE_QUEUE_LEN   16     /* passages waiting for the main thread */
#define LANE_ALLOW_MAX   32     /* --allow plates */
#define LANE_PATH_LEN    1024

typedef struct {
    const char *pszAddress;
    int nPort;
    const char *pszUser;
    const char *pszPassword;
    const char *pszOutDir;
    const char *apszAllow[LANE_ALLOW_MAX];
    uint32_t dwAllowNum;
    uint32_t dwGateCommand;     /* the device's own value for "open" */
    long lPassages;             /* stop after this many passages; 0: no limit */
    long lSeconds;              /* stop after this many seconds; 0: no limit */
} LaneOptions;

/* What the callback hands to the main thread: the plate, copied, since the record dies
 * with the callback. The library's thread must not wait on the device for us. */
typedef struct {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    char aszPlate[LANE_QUEUE_LEN][QUELMAR_PLATE_LEN];
    unsigned uHead;
    unsigned uCount;
    unsigned long ulSeen;       /* passages received, numbering the picture files */
    unsigned long ulDropped;
    const char *pszOutDir;
} LaneQueue;

static volatile sig_atomic_t g_bStop = 0;

static void onSignal(int nSig)
{
    (void)nSig;
    g_bStop = 1;
}

static void usage(FILE *pOut, const char *pszName)
{
    fprintf(pOut,
            "usage: %s [options]\n"
            "  --address A       device address (127.0.0.1)\n"
            "  --port P          device HTTP port (8082)\n"
            "  --user U          user name (admin)\n"
            "  --password W      password (admin123)\n"
            "  --out DIR         folder the pictures are written to (.)\n"
            "  --allow PLATE     put PLATE on the device's allow list first (repeatable)\n"
            "  --gate-command N  the device's gate command that opens the barrier (1)\n"
            "  --passages N      log out after N passages (0: no limit)\n"
            "  --seconds S       log out after S seconds (0: no limit)\n"
            "Ctrl-C logs out at any time.\n",
            pszName);
}

static int parseNumber(const char *pszText, long lMax, long *plOut)
{
    char *pszEnd = NULL;
    long l;
    errno = 0;
    l = strtol(pszText, &pszEnd, 10);
    if (errno != 0 || pszEnd == pszText || *pszEnd != '\0' || l < 0 || l > lMax)
        return 0;
    *plOut = l;
    return 1;
}

/* 1 when the options are good, 0 to print the usage and fail, -1 for --help. */
static int parseOptions(int argc, char **argv, LaneOptions *pst)
{
    int i;
    long l;
    pst->pszAddress = "127.0.0.1";
    pst->nPort = 8082;
    pst->pszUser = "admin";
    pst->pszPassword = "admin123";
    pst->pszOutDir = ".";
    pst->dwAllowNum = 0;
    pst->dwGateCommand = 1;
    pst->lPassages = 0;
    pst->lSeconds = 0;
    for (i = 1; i < argc; ++i) {
        const char *pszOpt = argv[i];
        const char *pszVal = i + 1 < argc ? argv[i + 1] : NULL;
        if (strcmp(pszOpt, "--help") == 0 || strcmp(pszOpt, "-h") == 0)
            return -1;
        if (pszVal == NULL)
            return 0;
        ++i;
        if (strcmp(pszOpt, "--address") == 0) {
            pst->pszAddress = pszVal;
        } else if (strcmp(pszOpt, "--port") == 0) {
            if (!parseNumber(pszVal, 65535, &l) || l == 0)
                return 0;
            pst->nPort = (int)l;
        } else if (strcmp(pszOpt, "--user") == 0) {
            pst->pszUser = pszVal;
        } else if (strcmp(pszOpt, "--password") == 0) {
            pst->pszPassword = pszVal;
        } else if (strcmp(pszOpt, "--out") == 0) {
            pst->pszOutDir = pszVal;
        } else if (strcmp(pszOpt, "--allow") == 0) {
            if (pst->dwAllowNum == LANE_ALLOW_MAX || strlen(pszVal) >= QUELMAR_PLATE_LEN)
                return 0;
            pst->apszAllow[pst->dwAllowNum++] = pszVal;
        } else if (strcmp(pszOpt, "--gate-command") == 0) {
            if (!parseNumber(pszVal, 2147483647L, &l))
                return 0;
            pst->dwGateCommand = (uint32_t)l;
        } else if (strcmp(pszOpt, "--passages") == 0) {
            if (!parseNumber(pszVal, 1000000L, &pst->lPassages))
                return 0;
        } else if (strcmp(pszOpt, "--seconds") == 0) {
            if (!parseNumber(pszVal, 86400L * 365, &pst->lSeconds))
                return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

/* The file extension from the picture's first bytes; the record's Format is the device's. */
static const char *pictureExtension(const ImageInfo *pstImage)
{
    const uint8_t *p = pstImage->Data;
    if (pstImage->Size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return "jpg";
    if (pstImage->Size >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return "png";
    if (pstImage->Size >= 2 && p[0] == 'B' && p[1] == 'M')
        return "bmp";
    return "bin";
}

static void writePicture(const char *pszOutDir, unsigned long ulPassage, uint32_t dwIndex, const ImageInfo *pstImage)
{
    char szPath[LANE_PATH_LEN];
    FILE *pFile;
    size_t nWritten;
    if (pstImage->Data == NULL || pstImage->Size == 0) {
        printf("  picture %u: none taken\n", (unsigned)dwIndex);
        return;
    }
    snprintf(szPath, sizeof(szPath), "%s/passage-%04lu-%u.%s", pszOutDir, ulPassage, (unsigned)dwIndex,
             pictureExtension(pstImage));
    pFile = fopen(szPath, "wb");
    if (pFile == NULL) {
        fprintf(stderr, "quelmar_lane: cannot write %s: %s\n", szPath, strerror(errno));
        return;
    }
    nWritten = fwrite(pstImage->Data, 1, pstImage->Size, pFile);
    if (fclose(pFile) != 0 || nWritten != pstImage->Size)
        fprintf(stderr, "quelmar_lane: writing %s failed\n", szPath);
    else
        printf("  wrote %s (%u bytes)\n", szPath, (unsigned)pstImage->Size);
}

/* On the library's vehicle thread: the pictures are written here, while the record lives;
 * the plate goes to the main thread, which talks to the device. */
static void QUELMAR_CALL onVehicle(void *lpUserID, VehicleInfoData *pstInfo, void *pUser)
{
    LaneQueue *pQueue = (LaneQueue *)pUser;
    const char *pszPlate = pstInfo->PlateAttributeInfo.szPlateNo;
    unsigned long ulPassage;
    uint32_t i;
    (void)lpUserID;

    pthread_mutex_lock(&pQueue->mutex);
    ulPassage = ++pQueue->ulSeen;
    pthread_mutex_unlock(&pQueue->mutex);

    printf("passage %lu: plate %.*s, %u picture(s)\n", ulPassage, QUELMAR_PLATE_LEN - 1, pszPlate,
           (unsigned)pstInfo->udwImageNum);
    for (i = 0; i < pstInfo->udwImageNum && pstInfo->ImageInfoList != NULL; ++i)
        writePicture(pQueue->pszOutDir, ulPassage, i + 1, &pstInfo->ImageInfoList[i]);
    fflush(stdout);

    pthread_mutex_lock(&pQueue->mutex);
    if (pQueue->uCount < LANE_QUEUE_LEN) {
        char *pszSlot = pQueue->aszPlate[(pQueue->uHead + pQueue->uCount) % LANE_QUEUE_LEN];
        snprintf(pszSlot, QUELMAR_PLATE_LEN, "%.*s", QUELMAR_PLATE_LEN - 1, pszPlate);
        ++pQueue->uCount;
        pthread_cond_signal(&pQueue->cond);
    } else {
        ++pQueue->ulDropped;
    }
    pthread_mutex_unlock(&pQueue->mutex);
}

/* Waits up to 200 ms for a plate, so a signal or the time limit is seen soon. */
static int takePlate(LaneQueue *pQueue, char *pszPlate)
{
    struct timespec stUntil;
    int bTaken = 0;
    clock_gettime(CLOCK_REALTIME, &stUntil);
    stUntil.tv_nsec += 200L * 1000 * 1000;
    if (stUntil.tv_nsec >= 1000L * 1000 * 1000) {
        stUntil.tv_nsec -= 1000L * 1000 * 1000;
        ++stUntil.tv_sec;
    }
    pthread_mutex_lock(&pQueue->mutex);
    if (pQueue->uCount == 0)
        pthread_cond_timedwait(&pQueue->cond, &pQueue->mutex, &stUntil);
    if (pQueue->uCount > 0) {
        memcpy(pszPlate, pQueue->aszPlate[pQueue->uHead], QUELMAR_PLATE_LEN);
        pQueue->uHead = (pQueue->uHead + 1) % LANE_QUEUE_LEN;
        --pQueue->uCount;
        bTaken = 1;
    }
    pthread_mutex_unlock(&pQueue->mutex);
    return bTaken;
}

static void allowPlates(void *lpUserID, const LaneOptions *pst)
{
    VehicleRecord astRecord[LANE_ALLOW_MAX];
    VehicleResult astResult[QUELMAR_VEHICLE_RESULT_MAX];
    VehicleRecordExtern stList;
    VehicleResultInfo stResults;
    uint32_t i;
    if (pst->dwAllowNum == 0)
        return;
    memset(astRecord, 0, sizeof(astRecord));
    for (i = 0; i < pst->dwAllowNum; ++i) {
        strcpy(astRecord[i].Plate, pst->apszAllow[i]);   /* length checked with the options */
        astRecord[i].BeginTime = 0;
        astRecord[i].EndTime = 0;
    }
    stList.Num = pst->dwAllowNum;
    stList.pstVehicleRecord = astRecord;
    stResults.Num = 0;
    stResults.pstVehicleResult = astResult;
    if (!QUELMAR_AddBlockAllowList(lpUserID, QUELMAR_LIST_ALLOW, &stList, &stResults)) {
        fprintf(stderr, "quelmar_lane: adding to the allow list failed, last error %d\n",
                (int)QUELMAR_GetLastError());
        return;
    }
    for (i = 0; i < stResults.Num && i < pst->dwAllowNum; ++i)
        printf("allow list: %s -> %s (ID %d)\n", pst->apszAllow[i],
               astResult[i].ResultCode == 0 ? "added" : "refused", (int)astResult[i].VehicleID);
}

static void showOnLed(void *lpUserID, const char *pszPlate, int bAllowed)
{
    LedListCfgs stLed;
    memset(&stLed, 0, sizeof(stLed));
    stLed.msgType = 1;
    stLed.showTime = 5;
    stLed.voiceLevel = 3;
    snprintf(stLed.scenes[0].customContext, sizeof(stLed.scenes[0].customContext), "%s", pszPlate);
    snprintf(stLed.scenes[1].customContext, sizeof(stLed.scenes[1].customContext), "%s",
             bAllowed ? "Welcome" : "No entry");
    stLed.scenes[1].isBroadcast = 1;
    if (QUELMAR_SetLEDContentInfo(lpUserID, &stLed))
        printf("LED: %s / %s\n", pszPlate, stLed.scenes[1].customContext);
    else
        fprintf(stderr, "quelmar_lane: LED content failed, last error %d\n", (int)QUELMAR_GetLastError());
}

static void handlePassage(void *lpUserID, const LaneOptions *pst, const char *pszPlate)
{
    VehicleRecordEx stEntry;
    int bAllowed;
    memset(&stEntry, 0, sizeof(stEntry));
    bAllowed = pszPlate[0] != '\0' &&
               QUELMAR_QueryBlockAllowInfoByPlate(lpUserID, QUELMAR_LIST_ALLOW, pszPlate, &stEntry) &&
               strcmp(stEntry.Plate, pszPlate) == 0;
    if (!bAllowed) {
        printf("%s: not on the allow list, gate stays closed\n", pszPlate);
    } else if (QUELMAR_GateControl(lpUserID, pst->dwGateCommand)) {
        printf("%s: on the allow list (ID %d), gate opened\n", pszPlate, (int)stEntry.ID);
    } else {
        fprintf(stderr, "quelmar_lane: opening the gate failed, last error %d\n", (int)QUELMAR_GetLastError());
    }
    showOnLed(lpUserID, pszPlate, bAllowed);
    fflush(stdout);
}

static int runLane(void *lpUserID, const LaneOptions *pst, LaneQueue *pQueue)
{
    const time_t tStart = time(NULL);
    long lHandled = 0;
    char szPlate[QUELMAR_PLATE_LEN];

    allowPlates(lpUserID, pst);
    if (!QUELMAR_SetVehicleInfoCallBack(lpUserID, onVehicle, pQueue)) {
        fprintf(stderr, "quelmar_lane: vehicle callback failed, last error %d\n", (int)QUELMAR_GetLastError());
        return 1;
    }
    printf("waiting for vehicles (Ctrl-C to stop)\n");
    fflush(stdout);
    while (!g_bStop) {
        if (pst->lSeconds > 0 && time(NULL) - tStart >= pst->lSeconds) {
            printf("time limit of %ld s reached\n", pst->lSeconds);
            break;
        }
        if (!takePlate(pQueue, szPlate))
            continue;
        handlePassage(lpUserID, pst, szPlate);
        if (pst->lPassages > 0 && ++lHandled >= pst->lPassages) {
            printf("%ld passage(s) handled\n", lHandled);
            break;
        }
    }
    /* No new passages; one already on its way may still arrive until QUELMAR_Cleanup,
     * so the queue stays locked and alive until then. */
    QUELMAR_SetVehicleInfoCallBack(lpUserID, NULL, NULL);
    pthread_mutex_lock(&pQueue->mutex);
    if (pQueue->ulDropped > 0)
        printf("%lu passage(s) arrived faster than the gate could be served\n", pQueue->ulDropped);
    pthread_mutex_unlock(&pQueue->mutex);
    return 0;
}

int main(int argc, char **argv)
{
    LaneOptions stOpt;
    LaneQueue stQueue;
#ifndef _WIN32
    struct sigaction stAction;
#endif
    DeviceInfo stInfo;
    void *lpUserID;
    int nResult;

    nResult = parseOptions(argc, argv, &stOpt);
    if (nResult <= 0) {
        usage(nResult < 0 ? stdout : stderr, argv[0]);
        return nResult < 0 ? 0 : 2;
    }
#ifdef _WIN32
    /* The C runtime's signals: Ctrl+C arrives as SIGINT. */
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
#else
    memset(&stAction, 0, sizeof(stAction));
    stAction.sa_handler = onSignal;
    sigemptyset(&stAction.sa_mask);
    sigaction(SIGINT, &stAction, NULL);
    sigaction(SIGTERM, &stAction, NULL);
#endif

    memset(&stQueue, 0, sizeof(stQueue));
    pthread_mutex_init(&stQueue.mutex, NULL);
    pthread_cond_init(&stQueue.cond, NULL);
    stQueue.pszOutDir = stOpt.pszOutDir;

    if (!QUELMAR_Init()) {
        fprintf(stderr, "quelmar_lane: QUELMAR_Init failed, last error %d\n", (int)QUELMAR_GetLastError());
        return 1;
    }
    memset(&stInfo, 0, sizeof(stInfo));
    lpUserID = QUELMAR_Login(stOpt.pszAddress, stOpt.nPort, stOpt.pszUser, stOpt.pszPassword, &stInfo);
    if (lpUserID == NULL) {
        fprintf(stderr, "quelmar_lane: login to %s:%d failed, last error %d\n", stOpt.pszAddress, stOpt.nPort,
                (int)QUELMAR_GetLastError());
        nResult = 1;
    } else {
        printf("logged in to %s:%d\n", stOpt.pszAddress, stOpt.nPort);
        nResult = runLane(lpUserID, &stOpt, &stQueue);
        if (QUELMAR_Logout(lpUserID)) {
            printf("logged out\n");
        } else {
            fprintf(stderr, "quelmar_lane: logout failed, last error %d\n", (int)QUELMAR_GetLastError());
            nResult = 1;
        }
    }
    QUELMAR_Cleanup();
    pthread_cond_destroy(&stQueue.cond);
    pthread_mutex_destroy(&stQueue.mutex);
    return nResult;
}
