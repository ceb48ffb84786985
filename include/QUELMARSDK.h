/* QUELMARSDK.h: the public interface of the car-park device library.
 * Plain C (C99 and C++), fixed-width types; every export returns 1/0 or a handle/NULL,
 * and QUELMAR_GetLastError explains a failure. */
#ifndef QUELMARSDK_H
#define QUELMARSDK_H

#include <stdint.h>

#if defined(_WIN32)
#  ifdef QUELMARSDK_EXPORTS
#    define QUELMAR_API __declspec(dllexport)
#  else
#    define QUELMAR_API __declspec(dllimport)
#  endif
#  define QUELMAR_CALL __stdcall
#else
#  define QUELMAR_API __attribute__((visibility("default")))
#  define QUELMAR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* How an export reports.
 * - Exports that create something return a handle or NULL; the others 1 on success and 0
 *   on failure. A failure stores a code, one value for the whole process, which
 *   QUELMAR_GetLastError returns until the next failure; a success leaves it alone. An
 *   export documented as failing "with the last error unchanged" stores nothing.
 * - Before QUELMAR_Init and after QUELMAR_Cleanup every export answers 0 (or NULL) and
 *   stores nothing, except QUELMAR_GetSDKVersion and the three log settings.
 * - A device export takes the handle of QUELMAR_Login first. It fails with 102 for a null
 *   handle or a null pointer argument (in argument order, before anything is sent) and
 *   with 101200 for a handle that names no logged-in device (11202 in the media exports).
 *   Pointers may not be NULL unless the comment says so; texts end with a NUL.
 * - "REST codes": a device request runs on the caller's thread and blocks it for at most
 *   two HTTP exchanges (10 s each). It can fail with -1 (no connection or answer; also a
 *   reply that lacks what the export reads), 114 (a GET timed out), a libcurl code (a PUT
 *   with a body failed), 11201, 202, 5, or the device's own "StatusCode".
 * - Callbacks run on threads of the library or of the media libraries, never under a lock
 *   of the library; a record passed to a callback, and all it points to, is valid only
 *   during the call: copy what you keep.
 * - Exports may be called from inside a callback: a gate command or a list query from the
 *   vehicle callback is the usual lane. Such a call blocks the callback's thread for its
 *   exchanges, and the next events of that kind wait meanwhile. Never from a callback:
 *   QUELMAR_Init and QUELMAR_Cleanup (Cleanup stops and joins the thread that runs the
 *   callback), and QUELMAR_ModifyDeviceAddr from the discovery callback (the answer it
 *   waits for is read by the thread it blocks, so it waits out its time and fails).
 *
 * The codes QUELMAR_GetLastError can return, one line each:
 *       0  nothing has failed yet
 *      -1  QUELMAR_ERR_GENERAL                general failure: no connection or answer, a reply without what
 *                                             the export reads, an unknown serial handle, a media or discovery step
 *       5  QUELMAR_ERR_SESSION_REFUSED       the device's "ResponseCode" 5: user or session refused
 *      11  QUELMAR_ERR_NO_SERIAL_PORT         the device lists no serial port or transparent channel
 *      31  QUELMAR_ERR_OSD_DATE_AREA_TEXT     the device's OSD date area holds a text item
 *     101  QUELMAR_ERR_NO_THREAD             an event setter could not start a library thread
 *     102  QUELMAR_ERR_INVALID_PARAM          an argument was refused; nothing was sent
 *     105  QUELMAR_ERR_NO_MEMORY              out of memory
 *     114  QUELMAR_ERR_TIMEOUT                a GET request (or the login's key request) timed out
 *     200  QUELMAR_ERR_NO_PROBE_REPLY         login: the device did not answer the first request
 *     201  QUELMAR_ERR_DEVICE_INFO            the device-information exchange failed
 *     201  QUELMAR_ERR_NO_REPLY               the reboot's exchange failed (the device may go down first)
 *     202  QUELMAR_ERR_BAD_REPLY              the reply is no readable "Response" envelope or lacks "Data"
 *     204  QUELMAR_ERR_OSD_ALIGN_LIST         QUELMAR_GetDevOSDInfo: an OSD alignment could not be read
 *     204  QUELMAR_ERR_MEDIA_NO_URL           a media start: the device's reply carries no "URL"
 *     207  QUELMAR_ERR_NO_PARK_THREAD         login: the LED request thread could not be started
 *     208  QUELMAR_ERR_ENTRY_REFUSED          the device refused the entry of a single-entry list request
 *     220  QUELMAR_ERR_SERIAL_ENTRY_GONE      serial stop: the device no longer lists the entry
 *     221  QUELMAR_ERR_SERIAL_NO_PORT         serial start: the library has no UDP receive port
 *     222  QUELMAR_ERR_SERIAL_BAD_PEER        serial send: the entry's peer is no IPv4 address and port
 *     316  QUELMAR_ERR_MEDIA_NO_LOCAL_PORT    a voice start found no free local UDP port
 *  1000+n  QUELMAR_ERR_PLAYER_BASE            the player library failed with its own error code n
 *    2001  QUELMAR_ERR_MEDIA_STREAM_START     the stream did not start (also a direct-connection URL, no send socket)
 *    2003  QUELMAR_ERR_MEDIA_NO_SESSION       the device has no live view (or no voice talk) open
 *    2004  QUELMAR_ERR_MEDIA_STREAM_BUSY      the streaming library's start code 313
 *    2101  QUELMAR_ERR_MEDIA_NO_VOICE_SESSION a voice stop or voice input found no session
 *    2301  QUELMAR_ERR_MEDIA_STREAM_REFUSED   the streaming library's start code 318
 *   11201  QUELMAR_ERR_AUTH                   authentication refused, or no supported scheme offered
 *   11202  QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND a media export's handle names no logged-in device
 *   12800  QUELMAR_ERR_DISCOVERY_REFUSED      the device refused the address change
 *  101200  QUELMAR_ERR_DEVICE_NOT_FOUND       the handle names no logged-in device
 *   other  (device)                           the device's "StatusCode" as sent: see the table below
 *   other  (libcurl)                          a CURLcode of a failed PUT with a body (e.g. 7 no connection,
 *                                             28 time-out); these small values may equal 5, 11 or 31 above
 * Each name is defined with its section below. Exception events (QUELMAR_EXCEPTION_*) are
 * no last-error codes: they reach the exception callback.
 *
 * The device's own codes: a device that refuses a request says why in its reply's
 * "StatusCode" (or "ResponseCode"), and the export hands that number on unchanged as the
 * last error. The ones the library knows by their meaning:
 *       3  a refusal whose reply still carries "Data", read like 11201 and 11211 (its meaning
 *          is the device's)
 *       5  "ResponseCode" 5: the user or the session is not known (also QUELMAR_ERR_SESSION_REFUSED
 *          above); from the keep-alive it becomes exception event 0x8000
 *   11201  login refused: wrong user name or password (the same number as QUELMAR_ERR_AUTH); the
 *          reply's "RemainLockTimes" tells the refusals left before the device locks its logins
 *   11209  keep-alive refused, "Not Valid Period": exception event 0x8003, no last error
 *   11211  login locked after too many refusals; "RemainUnlockTime" tells how long it lasts, and
 *          the right password is refused too until then
 *   11213  keep-alive refused, "Not Valid Time": exception event 0x8004, no last error
 * Any other value (a list entry that does not exist, a value out of the device's range, ...)
 * is the device firmware's own; the library gives it no meaning. The simulated device
 * quelmar-devsim answers 4 for a path, list entry, plate or subscription it does not know.
 * The address change has result codes of its own, mapped before they reach the host: 256
 * success, 261 refused credentials (11201), 262 refused change (12800), 257 and others -1.
 * A list edit reports each entry's device code in its ResultCode instead (0 done). */
#define QUELMAR_ERR_GENERAL            (-1)
#define QUELMAR_ERR_INVALID_PARAM      102
#define QUELMAR_ERR_NO_MEMORY          105
#define QUELMAR_ERR_TIMEOUT            114
#define QUELMAR_ERR_BAD_REPLY          202
#define QUELMAR_ERR_AUTH               11201
#define QUELMAR_ERR_DEVICE_NOT_FOUND   101200
#define QUELMAR_ERR_NO_PROBE_REPLY     200   /* the login probe got no reply */
#define QUELMAR_ERR_DEVICE_INFO        201   /* the device-information exchange failed */
#define QUELMAR_ERR_NO_PARK_THREAD     207
#define QUELMAR_ERR_SESSION_REFUSED    5     /* the device's "ResponseCode" 5 */
#define QUELMAR_ERR_NO_THREAD          101   /* a library thread could not be started */

/* The version text is 24 characters; the buffer needs 25 bytes. */
#define QUELMAR_VERSION_LEN 25

/* What a device is: filled by QUELMAR_GetDeviceBaseInfo. Texts are NUL-terminated. */
typedef struct {
    int32_t Year;
    int32_t Month;
    int32_t Day;
    int32_t Hour;
    int32_t Minute;
} DeviceBuildDate;

typedef struct {
    int32_t ID;
    int32_t DeviceType;      /* 1, 101, 103 or 501 (mapped from the device's own code) */
    int32_t DeviceCode;
    int32_t CurrentLang;
    DeviceBuildDate BuildDate;
    uint8_t Reserved1[32];
    char SerialNumber[32];
    uint8_t Reserved2[64];
    char DeviceName[256];
    char DeviceModel[256];
    char VIIDVersion[256];
    char SoftwareVersion[256];
    char FirmwareVersion[256];
    char HardewareID[256];
    char UbootVersion[256];
    char Manufacturer[64];
} DeviceInfo;

/* Exception events: 0x8000 session lost (no answer, refused, device rebooted),
 * 0x8003 and 0x8004 session refused by the device's validity rules. */
#define QUELMAR_EXCEPTION_SESSION_LOST    0x8000
#define QUELMAR_EXCEPTION_INVALID_PERIOD  0x8003
#define QUELMAR_EXCEPTION_INVALID_TIME    0x8004

typedef struct {
    uint32_t dwValue;
    uint64_t ullValue;
    uint8_t Reserved[128];
} ExceptionInfo;

typedef void (QUELMAR_CALL *ExceptionCallBack_PF)(void *lpUserID, uint32_t dwType, void *pReserved, void *pUser,
                                                  ExceptionInfo *pstExceptionInfo);

/* Lifecycle and log settings. */
/* First call: sockets, log, the global object, the keep-alive, serial-receive, discovery
 * and listener threads, libcurl and the media libraries. Always 1, even when a thread
 * failed to start. Call it from one thread while no other export runs. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Init(void);
/* Last call: stops every library thread and frees the global object; always 1. It logs
 * no device out: log out and stop serial channels first (media sessions still open are
 * closed). It joins the library's threads: never call it from a callback. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Cleanup(void);
/* Writes "ZARAZIDI305V64I02V230926" into pszVersion (QUELMAR_VERSION_LEN bytes, NUL
 * included); works before QUELMAR_Init too. 0 with 102 for a null buffer. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSDKVersion(char *pszVersion);
/* The code of the last failure of any export on any thread; 0 before QUELMAR_Init. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLastError(void);
/* The log is on from the start and goes to "QUELMARSDK.log" in a folder "log" beside the
 * host's executable, made at the first line (the executable's own folder when "log" cannot
 * be made): for a program in /usr/bin that is /usr/bin/log, and a plain user's program can
 * write neither there nor in /usr/bin, so its lines are lost. At 31457280 bytes the file is
 * renamed to the first free of QUELMARSDK0.log to QUELMARSDK9.log, and once all ten exist
 * they are replaced in turn. QUELMAR_SetLogPath moves it at once; called before QUELMAR_Init
 * it catches Init's first lines too. No environment variable or file moves it.
 * The log settings work before QUELMAR_Init too, but store a code only after it.
 * SetLogPath: the folder of "QUELMARSDK.log" (created when missing); 102 for NULL, -1 when
 * the folder or file cannot be made. ConfigLogFile: the size in bytes at which the log
 * rotates and the number of files kept; 102 when either is negative. SetWriteLogFlag:
 * non-zero writes the log (the default), 0 stops it; always 1. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLogPath(const char *pszLogPath);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ConfigLogFile(int32_t dwLogFileSize, int32_t dwLogFileNum);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetWriteLogFlag(int32_t bWriteLog);

/* ---- Event records and callbacks ---- */

/* Every record below, and every array and picture it points to, belongs to the library
 * and lives only until the callback that receives it returns: copy what you keep. */

/* One resource entry of a resource-event notification. */
typedef struct {
    int32_t ResType;
    int32_t ResID;
    int32_t FirstSubResID;
    int32_t SecondSubResID;
    uint8_t Reserved[16];
} KepoResInfo;

#define QUELMAR_REPORT_ALARM        0      /* KepoReportInfo.nReportType: stAlarmInfo is filled */
#define QUELMAR_REPORT_RES_INFOS    1      /* KepoReportInfo.nReportType: stEventInfo is filled */
#define QUELMAR_RES_INFO_INLINE     1024   /* resource entries held inside the record */
#define QUELMAR_ALARM_PARK_INPUT_IO 9      /* alarm type of an IO-input alarm */
#define QUELMAR_ALARM_UNKNOWN       0xFFFF /* alarm type text not known to the library */

typedef struct {
    int32_t nAlarmType;     /* code of the device's "AlarmType" text, QUELMAR_ALARM_UNKNOWN if unknown */
    int32_t nChannelID;     /* AlarmSrcID / 100 for an IO-input alarm, else AlarmSrcID */
    int32_t AlarmSeq;
    int32_t AlarmSrcID;
    int32_t nSubIndex;      /* AlarmSrcID % 100 for an IO-input alarm, else 0 */
    int64_t TimeStamp;      /* the device's "TimeStamp", unchanged (the simulated device sends
                               milliseconds since 1970) */
    char AlarmSrcName[68];
    int32_t AlarmLevel;
    uint8_t Reserved[480];
} KepoAlarmInfo;

typedef struct {
    int32_t Num;                            /* number of resource entries */
    KepoResInfo ResInfos[QUELMAR_RES_INFO_INLINE];   /* the first ones */
    int32_t Action;
    KepoResInfo *pstExtraResInfos;          /* entries beyond the inline ones (Num - 1024), or NULL */
    uint8_t Reserved[32];
} KepoEventInfo;

/* A general notification: an alarm or a list of resource events. */
typedef struct {
    int32_t nReportType;    /* QUELMAR_REPORT_ALARM or QUELMAR_REPORT_RES_INFOS */
    KepoAlarmInfo stAlarmInfo;
    KepoEventInfo stEventInfo;
} KepoReportInfo;

/* One picture of a vehicle passage: Size bytes at Data, followed by one zero byte.
 * A picture that could not be taken has Size 0 and Data NULL.
 * Index, Type, Format, Width and Height are the device's numbers as it sent them: the
 * library reads no meaning into them. The simulated device numbers its pictures from 1 and
 * sends Type 1 for the scene and 2 for the plate close-up, Format 1; a host that must know
 * the file format can tell it from the first bytes (JPEG FF D8 FF, PNG 89 50 4E 47, BMP
 * "BM"), as examples/quelmar_lane.c does. CaptureTime: when the picture was taken, in
 * seconds since 1970-01-01 00:00 UTC (Unix time), as the device sent it. */
typedef struct {
    uint32_t Index;
    uint32_t Type;
    uint32_t Format;
    uint32_t Width;
    uint32_t Height;
    uint32_t CaptureTime;
    uint32_t Size;
    uint8_t *Data;
    uint8_t Reserved[128];
} ImageInfo;

typedef struct {
    uint32_t Type;
    uint32_t Color;
    uint32_t SpeedUnit;
    uint32_t SpeedValue;
    uint32_t SpeedType;
    char VehicleBrand[128];
    uint32_t ImageDirection;
    uint32_t DriveStatus;
    uint8_t Reserved[96];
} KepoVehicleAttribute;

typedef struct {
    char szPlateNo[32];
    uint32_t udwColor;
    uint32_t udwType;
    uint8_t Reserved[132];
} KepoPlateAttribute;

/* A vehicle passage: the vehicle, its plate and its pictures. TimeStamp: when the vehicle
 * passed, in seconds since 1970-01-01 00:00 UTC (Unix time), as the device sent it. The
 * other numbers (types, colours, speed) are the device's, passed on unchanged. */
typedef struct {
    char Reference[32];
    char DeviceID[32];
    uint32_t NotificationType;
    uint32_t TimeStamp;
    char Position[32];
    uint32_t TriggerType;
    KepoVehicleAttribute VehicleAttributeInfo;
    KepoPlateAttribute PlateAttributeInfo;
    uint32_t udwImageNum;         /* entries of ImageInfoList */
    ImageInfo *ImageInfoList;     /* NULL when there are none */
    uint8_t Reserved[128];
} VehicleInfoData;

/* A gate alarm. CurrentTime is "YYYY-MM-DD hh:mm:ss". */
typedef struct {
    char CameraID[32];
    char CurrentTime[20];
    uint32_t EventType;
    uint8_t Reserved[128];
} GateAlarmInfo;

/* An IO-input alarm, taken from a general alarm of type QUELMAR_ALARM_PARK_INPUT_IO. */
typedef struct {
    uint32_t dwChannelID;   /* the alarm's AlarmSrcID */
    char szName[64];        /* the alarm's AlarmSrcName */
    int64_t TimeStamp;      /* the alarm's TimeStamp */
    uint32_t dwValue;       /* the alarm's AlarmLevel */
    uint8_t Reserved[100];
} IOInputAlarmInfo;

/* Event callbacks run on library threads, one thread per event kind, never under a lock
 * of the library; the first argument is the device handle. */
typedef void (QUELMAR_CALL *AlarmMessCallBack_PF)(void *lpUserID, KepoReportInfo *pstReportInfo, void *pReserved,
                                                  int32_t nReserved, void *pUser);
typedef void (QUELMAR_CALL *VehicleInfoCallBack_PF)(void *lpUserID, VehicleInfoData *pstVehicleInfo, void *pUser);
typedef void (QUELMAR_CALL *GateAlarmCallBack_PF)(void *lpUserID, GateAlarmInfo *pstGateAlarmInfo, void *pUser);
typedef void (QUELMAR_CALL *IOInAlarmMessCallBack_PF)(void *lpUserID, IOInputAlarmInfo *pstIOInputAlarmInfo,
                                                      void *pUser);


/* ---- Parking: gate, trigger, capture test, recognition area, plate identification,
 *      white-list rule, LED display and voice, IO outputs and inputs ---- */

/* The plate capture test; the device interprets every value. */
typedef struct {
    int32_t Enable;
    int32_t VehicleColor;
    int32_t lVehicleType;
    char szPlate[32];            /* NUL-terminated */
} PlateCaptureParam;

/* One corner of a recognition area, in picture units (the picture is 100000000 square units). */
typedef struct {
    int32_t X;
    int32_t Y;
} AreaPoint;

/* The recognition area: top-left, top-right, bottom-right, bottom-left. */
typedef struct {
    AreaPoint Point[4];
} AreaInfo;

/* How plates are matched against the allow list. */
typedef struct {
    uint32_t Enabled;
    uint32_t MatchMode;
    uint32_t ChineseIgnored;
    uint32_t LetterFuzzyMatchLevel;
} InfoMatchRule;

/* One text spoken by the LED's loudspeaker. */
typedef struct {
    uint32_t voiceLevel;
    char ContentText[128];       /* NUL-terminated, at most 127 characters */
} LedVoiceBroadcastInfo;

/* One scene of the LED display. */
typedef struct {
    uint32_t runType;
    uint32_t isBroadcast;
    uint32_t colorType;
    char customContext[512];     /* NUL-terminated, at most 511 characters */
} LedSceneInfo;

/* What the LED display shows: always four scenes. */
typedef struct {
    uint32_t msgType;
    uint32_t showTime;
    uint32_t voiceLevel;
    LedSceneInfo scenes[4];
} LedListCfgs;

/* A relay output's basic settings. */
typedef struct {
    uint32_t ID;
    char Name[64];               /* NUL-terminated, at most 63 characters */
    uint32_t RunMode;
    int32_t Duration;
    uint32_t RelayMode;
} IOOutputInfo;

/* An alarm input's basic settings. */
typedef struct {
    uint32_t ID;
    char Name[64];               /* NUL-terminated, at most 63 characters */
    uint32_t RunMode;
    int32_t Enabled;             /* a flag, 0 or 1 */
} IOInputInfo;

/* A relay output's automatic duration. */
typedef struct {
    uint32_t ID;
    uint32_t Duration;
} IOOutputAutoInfo;

/* A relay output's lock. */
typedef struct {
    uint32_t ID;
    uint32_t LockStatus;
} IOOutputLockInfo;


/* ---- Parking: allow and block vehicle lists ---- */

/* List type of the vehicle-list exports. */
#define QUELMAR_LIST_ALLOW 1
#define QUELMAR_LIST_BLOCK 2

/* Result lists of the edit exports hold at most this many entries (the caller's array
 * needs room for as many); a page of a batch query at most QUELMAR_QUERY_PAGE_MAX. */
#define QUELMAR_VEHICLE_RESULT_MAX 32
#define QUELMAR_QUERY_PAGE_MAX     10
#define QUELMAR_PLATE_LEN          32

/* The device refused the one entry of a single-entry request. */
#define QUELMAR_ERR_ENTRY_REFUSED  208

/* Texts are NUL-terminated within their field. Times are the device's unit. */
typedef struct {
    int32_t ID;
    char Plate[QUELMAR_PLATE_LEN];
    int64_t BeginTime;
    int64_t EndTime;
} VehicleRecord;

typedef struct {
    int32_t ID;
    int32_t Enabled;
    char Plate[QUELMAR_PLATE_LEN];
    int64_t BeginTime;
    int64_t EndTime;
    uint32_t UserDefined;
    char Comment[32];
    int32_t ReqSeq;            /* sent by QUELMAR_AddBlockAllowInfoList only */
    uint8_t Reserved[96];
} VehicleRecordEx;

/* ResultCode is the device's code for the entry; 0 means done. */
typedef struct {
    int32_t VehicleID;
    int32_t ResultCode;
} VehicleResult;

typedef struct {
    int32_t ReqSeq;
    int32_t VehicleID;
    int32_t ResultCode;
} VehicleResultEx;

typedef struct {
    char Plate[QUELMAR_PLATE_LEN];
    int32_t ResultCode;
} VehiclePlateResultInfo;

/* Input lists: Num entries at the pointer. */
typedef struct {
    uint32_t Num;
    VehicleRecord *pstVehicleRecord;
} VehicleRecordExtern;

typedef struct {
    uint32_t Num;
    VehicleRecordEx *pstVehicleRecordEx;
} VehicleRecordExternEx;

typedef struct {
    uint32_t Num;
    int32_t *pnVehicleID;
} VehicleRecordIdList;

typedef struct {
    uint32_t Num;
    char (*pszPlate)[QUELMAR_PLATE_LEN];
} VehicleRecordPlateList;

/* Output lists: the library sets Num and writes at most QUELMAR_VEHICLE_RESULT_MAX entries. */
typedef struct {
    uint32_t Num;
    VehicleResult *pstVehicleResult;
} VehicleResultInfo;

typedef struct {
    uint32_t Num;
    VehicleResultEx *pstVehicleResultEx;
} VehicleResultInfoEx;

typedef struct {
    uint32_t Num;
    VehiclePlateResultInfo *pstPlateResult;
} VehiclePlateResultList;

/* One query condition; QryType, Data and Mode are the device's. */
typedef struct {
    uint32_t QryType;
    char Data[128];
    uint32_t Mode;
} BatchQueryRule;

/* A condition plus ExtraValue, sent as a second condition with QryType 4 and Mode 4. */
typedef struct {
    uint32_t QryType;
    char Data[128];
    uint32_t Mode;
    uint32_t ExtraValue;
} BatchQueryRuleInfo;

typedef struct {
    uint32_t Num;
    BatchQueryRule *pstBatchQueryRule;
} BatchQueryRuleList;

/* One page: the device's totals and Num (at most QUELMAR_QUERY_PAGE_MAX) entries. */
typedef struct {
    int32_t Total;
    int32_t TotalPage;
    int32_t CurPage;
    uint32_t Num;
    VehicleRecord VehicleInfo[QUELMAR_QUERY_PAGE_MAX];
} BatchQueryResultInfo;

typedef struct {
    int32_t Total;
    int32_t TotalPage;
    int32_t CurPage;
    uint32_t Num;
    VehicleRecordEx VehicleInfo[QUELMAR_QUERY_PAGE_MAX];
} BatchQueryResultInfoEx;


/* Sessions. The handle is the device; NULL on failure. */
/* Logs in to the device at pszDevIP (address text) and HTTP port dwPort (cut to 16 bits),
 * fetches its key, keeps the session alive and subscribes it to events; returns the device
 * handle. pstDevInfo is required but not filled. Blocks for several exchanges. Codes: 102
 * (a null text or record, an empty user name), 200, 114, 207, the REST codes of the login
 * and of the subscription (11201 refused, 11211 locked: see the device's codes above; each
 * refusal counts toward the device's lock, so do not retry a refused password in a loop). A
 * second login to the same device gets a handle of its own. */
QUELMAR_API void *QUELMAR_CALL QUELMAR_Login(const char *pszDevIP, int32_t dwPort, const char *pszUserName,
                                             const char *pszPassword, DeviceInfo *pstDevInfo);
/* Ends the keep-alive and the event subscription, stops the device's live views and voice
 * talks, drops its queued LED requests and logs out (the device's refusal is ignored); the
 * handle is then invalid. Voice input and serial channels stay open until stopped. Codes:
 * 102, 101200. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Logout(void *lpUserID);
/* Fills pstDeviceInfo with what the device reports (members it leaves out keep their
 * values). Codes: 102, 101200, 201 (the exchange failed), REST codes. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDeviceBaseInfo(void *lpUserID, DeviceInfo *pstDeviceInfo);
/* One exception callback for all devices, NULL to hold events until one is set again.
 * It runs on the exception report thread, which this call starts: events raised before the
 * first call are dropped. Arguments: device handle, event (QUELMAR_EXCEPTION_*), NULL, pUser,
 * a record valid during the call. Sends nothing; fails with the last error unchanged when
 * the thread cannot start. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetExceptionCallBack(ExceptionCallBack_PF pfCallBack, void *pUser);

/* Where events come in: from QUELMAR_Init on, the library listens for the devices' HTTP
 * notifications over TCP on every local address, at the first free port from 55000 to
 * 55998 (with all of them taken it has no listener, and no event arrives). The login's
 * subscription tells the device that port and the local IPv4 address from which the
 * library reaches the device (the source address of a TCP connection to the device's HTTP
 * port). A firewall must let the device connect to that port; a device that reaches the
 * host only through address translation cannot post back. A notification is taken for the
 * first logged-in device whose address is the sender's.
 * Event callbacks. Each device has one of each kind; a notification is handed to the pair
 * set when it arrives. The records are valid only during the call. */
/* General alarms, on the general-alarm report thread. Cancels and renews the device's
 * subscription (blocks for both); NULL only cancels it, which stops every notification of
 * the device, vehicle passages and gate alarms included. The callback is kept only when
 * that went through. Codes: 102, 101200, 101, the subscription's REST codes. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetAlarmCallBack(void *lpUserID, AlarmMessCallBack_PF pfAlarmCallBack,
                                                          void *pUser);
/* IO-input alarms (general alarms of type QUELMAR_ALARM_PARK_INPUT_IO), on the
 * general-alarm report thread: the library's filter takes the place of the device's general
 * alarm callback, through QUELMAR_SetAlarmCallBack and with its codes. NULL stops the IO
 * calls but keeps the subscription. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInputAlarmCallBack(void *lpUserID,
                                                                 IOInAlarmMessCallBack_PF pfIOInAlarmCallBack,
                                                                 void *pUser);
/* Vehicle passages on the vehicle report thread, gate alarms on the gate-alarm report
 * thread; pictures and lists are freed when the callback returns. NULL stops the calls.
 * Nothing is sent (the login subscribed the device). Codes: 102, 101200, 101. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetVehicleInfoCallBack(void *lpUserID,
                                                                VehicleInfoCallBack_PF pfVehicleInfoCallBack,
                                                                void *pUser);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetGateAlarmCallBack(void *lpUserID, GateAlarmCallBack_PF pfGateAlarmCallBack,
                                                              void *pUser);


/* Parking: gate, trigger, capture test, recognition, white list, LED, IO. Each is a device
 * export (102, 101200) that sends one request and leaves its REST codes, unless its
 * comment says more; the records are read or filled in place. */
/* A manual capture trigger. A gate command: dwCommand reaches the device unchanged, as
 * {"Command":n} posted to "/KEPO/V1.0/ParkingLots/Entrances/Lanes/0/GateControl". Which
 * value opens, closes or holds the barrier is the device firmware's to say (its own
 * documentation); the library tests none and refuses none. The lane example opens the gate
 * with 1 (its --gate-command changes it); the simulated device takes any value. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Trigger(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GateControl(void *lpUserID, uint32_t dwCommand);
/* Sends the plate capture test as given. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_PlateCaptureTest(void *lpUserID, PlateCaptureParam *pstPlateCaptureParam);
/* The first detect area's four corners; four (0, 0) when the device has none. Also 105;
 * -1 for a reply without its area list. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo);
/* Refuses (0, last error unchanged) an area larger than two thirds of the picture. Else
 * three requests: read the plate-identification settings, write the area, write the
 * settings back unchanged; the first failing one's REST codes. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetRecogArea(void *lpUserID, AreaInfo *pstAreaInfo);
/* The allow-list match rule, sent as given. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetInfoWhiteList(void *lpUserID, InfoMatchRule *pstInfoMatchRule);
/* These two return once a copy of the record is queued; a library thread sends it and
 * only logs the device's answer, which the host never sees. Codes: 102, 101200, 105, -1
 * (no LED request thread). A logout drops the device's requests still queued. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDVoiceBroadcast(void *lpUserID,
                                                             LedVoiceBroadcastInfo *pstLedVoiceBroadcastInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDContentInfo(void *lpUserID, LedListCfgs *pstLedListCfgs);
/* The LED loudspeaker's volume level, read into *pdwAudioLevel or set. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetLEDAudioLevel(void *lpUserID, uint32_t *pdwAudioLevel);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetLEDAudioLevel(void *lpUserID, uint32_t dwAudioLevel);
/* IO: a channel is the switch's ID on the device. The *Info setters, the lock and the
 * automatic duration take it from the record's ID. The getters fill their record (the
 * members the device sends); GetIOOutPutCfg and GetIOOutPutCfgInfo are the same request,
 * as are GetIOInPutCfg and GetIOInPutCfgInfo. GetIOInPutValue reads every input's status
 * and writes the one of dwChannelID; -1 when the device lists no such input or no list. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                           IOOutputInfo *pstIOOutputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                       IOOutputInfo *pstIOOutputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutCfgInfo(void *lpUserID, IOOutputInfo *pstIOOutputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutCfgInfo(void *lpUserID, uint32_t dwChannelID,
                                                          IOInputInfo *pstIOInputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfg(void *lpUserID, uint32_t dwChannelID,
                                                      IOInputInfo *pstIOInputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOInPutCfgInfo(void *lpUserID, IOInputInfo *pstIOInputInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutAuto(void *lpUserID, IOOutputAutoInfo *pstIOOutputAutoInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetIOOutPutLock(void *lpUserID, IOOutputLockInfo *pstIOOutputLockInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOOutPutLock(void *lpUserID, uint32_t dwChannelID,
                                                        IOOutputLockInfo *pstIOOutputLockInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetIOInPutValue(void *lpUserID, uint32_t dwChannelID, uint32_t *pdwValue);


/* Parking: allow and block vehicle lists and their files. Device exports (102, 101200)
 * with one request each and its REST codes. dwListType is QUELMAR_LIST_ALLOW or
 * QUELMAR_LIST_BLOCK; any other type fails with 102 before anything is sent, as does an
 * input list with Num > 0 and a null array, or an output list with a null array. */
/* Edits of several entries: the result list gets one entry per entry the device answers,
 * at most QUELMAR_VEHICLE_RESULT_MAX (the caller's array has room for as many), and Num;
 * an entry's ResultCode does not fail the call. The add of short records sends them as full
 * ones with the other members zero. The two ID-list deletes are the same request. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_AddBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                          VehicleRecordExtern *pstVehicleRecordExtern,
                                                          VehicleResultInfo *pstVehicleResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_AddBlockAllowInfoList(void *lpUserID, uint32_t dwListType,
                                                              VehicleRecordExternEx *pstVehicleRecordExternEx,
                                                              VehicleResultInfoEx *pstVehicleResultInfo);
/* Changes of one entry, found by the record's ID (the short record sets the other members
 * to zero) or by its plate; the device's answer for it goes into the result record. 208
 * when the device refuses the entry (by ID: or names another ID); -1 for a reply without
 * "VehicleList". */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             VehicleRecord *pstVehicleRecord,
                                                             VehicleResult *pstVehicleResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowListByID(void *lpUserID, uint32_t dwListType,
                                                                 VehicleRecordEx *pstVehicleRecord,
                                                                 VehicleResult *pstVehicleResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyBlockAllowListByPlate(
    void *lpUserID, uint32_t dwListType, VehicleRecordEx *pstVehicleRecord,
    VehiclePlateResultInfo *pstVehiclePlateResultInfo);
/* One ID through the batch delete; 208 when the device's code for it is not 0. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_DeleteBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                             int32_t dwVehicleID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                               VehicleRecordIdList *pstVehicleRecordIdList,
                                                               VehicleResultInfo *pstVehicleResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByIDList(
    void *lpUserID, uint32_t dwListType, VehicleRecordIdList *pstVehicleRecordIdList,
    VehicleResultInfo *pstVehicleResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchDelBlockAllowListByPlateList(
    void *lpUserID, uint32_t dwListType, VehicleRecordPlateList *pstVehicleRecordPlateList,
    VehiclePlateResultList *pstVehiclePlateResultList);
/* Removes every entry of the list. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_EmptyBlockAllowList(void *lpUserID, uint32_t dwListType);

/* One entry by ID (short or full record) or by plate text, into the caller's record; -1
 * for a reply without "PlateAttr", and for the full record by ID when another ID answers. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfo(void *lpUserID, uint32_t dwListType,
                                                            int32_t dwVehicleID, VehicleRecord *pstVehicleRecord);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByID(void *lpUserID, uint32_t dwListType,
                                                                int32_t dwVehicleID,
                                                                VehicleRecordEx *pstVehicleRecord);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_QueryBlockAllowInfoByPlate(void *lpUserID, uint32_t dwListType,
                                                                   const char *pszPlateNo,
                                                                   VehicleRecordEx *pstVehicleRecord);
/* One page of the entries matching the conditions: at most QUELMAR_QUERY_PAGE_MAX entries,
 * their Num and the device's totals; -1 for a reply without "VehicleInfo". The first form
 * sends its condition and ExtraValue; the others every condition of the list. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryBlockAllowList(void *lpUserID, uint32_t dwListType,
                                                                 BatchQueryRuleInfo *pstBatchQueryRuleInfo,
                                                                 BatchQueryResultInfo *pstBatchQueryResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleList(void *lpUserID, uint32_t dwListType,
                                                              BatchQueryRuleList *pstBatchQueryRuleList,
                                                              BatchQueryResultInfo *pstBatchQueryResultInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_BatchQueryVehicleInfoList(void *lpUserID, uint32_t dwListType,
                                                                  BatchQueryRuleList *pstBatchQueryRuleList,
                                                                  BatchQueryResultInfoEx *pstBatchQueryResultInfo);

/* The file's base name chooses the list: "GateAllowlist.csv" or "GateBlocklist.csv" after
 * the path's last backslash, or else its last slash. The bytes travel unchanged. A path
 * without either separator or with another name fails with 102 before the handle is looked
 * up. Export: downloads the list and replaces pcFile only after a complete answer of
 * status 200 (its folders are created); else -1. Import: 102 for a file that cannot be
 * read; success once the upload completed (the device's answer is not read; up to 300 s).
 * Both: -1 for a failed transfer, 11201. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ExportBlockAllowListFile(void *lpUserID, const char *pcFile);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ImportBlockAllowListFile(void *lpUserID, const char *pcFile);

/* Serial transparent channel: a device relays one of its serial ports over UDP. A channel
 * opened on an entry of the device's list sends datagrams to the entry's peer address and
 * receives, on a library thread, every datagram that peer sends to the library's port.
 * That receive port is the first free UDP port from 57000 to 57998 on every local address,
 * bound by QUELMAR_Init; QUELMAR_SerialStart writes it, with the local address toward the
 * device, into the entry's LocalAddress. A firewall must let the device's datagrams in to
 * it. Datagrams to the device leave from a new socket each, on a port the system picks. */
/* A device that lists no transparent channel answers QUELMAR_ERR_NO_SERIAL_PORT (11), the
 * code of an empty serial-port list: the same condition, an empty list of the device's
 * serial ports, whether for their settings or for their relay. */
#define QUELMAR_ERR_SERIAL_ENTRY_GONE  220   /* stop: the device no longer lists the entry */
#define QUELMAR_ERR_SERIAL_NO_PORT     221   /* start: the library has no UDP receive port */
#define QUELMAR_ERR_SERIAL_BAD_PEER    222   /* send: the entry's peer is no IPv4 address and port */

/* Entries a list read fills at most: the caller's array has room for this many. */
#define QUELMAR_SERIAL_TRANS_MAX       2
/* The longest datagram a send takes (the payload of one UDP datagram over IPv4). */
#define QUELMAR_SERIAL_SEND_MAX        65507

typedef struct {
    int32_t AddressType;
    char IPAddress[64];      /* dotted IPv4 text, at most 63 characters */
    uint32_t Port;
    uint8_t Reserved[512];
} SerialTransAddress;

typedef struct {
    uint32_t Enabled;        /* 0 or 1 */
    int32_t SerialID;
    int32_t TransMode;
    SerialTransAddress LocalAddress;
    SerialTransAddress PeerAddress;
    uint8_t Reserved[1024];
} SerialTransCfgInfo;

typedef struct {
    int32_t ChannelID;
    SerialTransCfgInfo TransPortCfg;
} SerialTransInfo;

typedef struct {
    uint32_t Num;
    SerialTransInfo *pstSerialTransInfo;   /* the caller's array */
    uint8_t Reserved[512];
} DeviceSerialTransInfo;

typedef struct {
    uint32_t dwReserved;     /* not read */
    int32_t ChannelID;
} SerialStart;

/* Runs on the library's serial receive thread, once per datagram (at most 2048 bytes; a
 * longer one is dropped) with the serial handle first; the bytes are valid only during the
 * call. It may start, send on or stop channels. */
typedef void (QUELMAR_CALL *SerialDataCallBack_PF)(void *lpSerialHandle, uint32_t dwChannelID,
                                                   const char *pRecvBuf, int32_t dwBufSize, void *pUser);

/* Enables the device's entry for pstuSerialStart->ChannelID and points its LocalAddress at
 * the library's receive port; the serial handle, or NULL. NULL with the last error left as
 * it was when the device does not list the channel; QUELMAR_ERR_SERIAL_NO_PORT, with
 * nothing sent, while the library has no receive port. A null callback drops the data.
 * Codes also: 102, 101200, 105, the list read's codes (below) and the write's REST codes. */
QUELMAR_API void *QUELMAR_CALL QUELMAR_SerialStart(void *lpUserID, SerialStart *pstuSerialStart,
                                                   SerialDataCallBack_PF pfSerialDataCallBack, void *pUser);
/* One datagram of dwBufSize bytes (0 to QUELMAR_SERIAL_SEND_MAX) to the entry's peer;
 * nReserved is not read. A handle not open (or stopped) fails with QUELMAR_ERR_GENERAL;
 * 102 for a null handle or buffer or a size out of range, 222; a socket that fails gives 0
 * with the last error unchanged. Nothing is asked of the device. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SerialSend(void *lpSerialHandle, int32_t nReserved, const char *pSendBuf,
                                                    int32_t dwBufSize);
/* Closes the channel on every path past the handle's lookup and disables its entry. When
 * the device is logged out it sends nothing (QUELMAR_ERR_DEVICE_NOT_FOUND); when the device
 * no longer lists the entry it writes nothing (QUELMAR_ERR_SERIAL_ENTRY_GONE). A logout does
 * not close the device's channels: they go on sending and receiving until stopped. Codes:
 * 102, -1 (a handle not open), 101200, 220, the list read's codes and the write's REST codes. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SerialStop(void *lpSerialHandle);
/* The device's list: at most QUELMAR_SERIAL_TRANS_MAX entries into the caller's array, and
 * never more than the device sent. The set writes the first Num entries of the array.
 * Codes: 102 (a null record; a null array, for the set only with Num > 0), 101200, 11 (no
 * entry listed), -1 (no list in the reply), REST codes. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialTrans(void *lpUserID,
                                                        DeviceSerialTransInfo *pstDeviceSerialTransInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialTrans(void *lpUserID, DeviceSerialTransInfo *pstSerialTrans);
/* One entry, chosen by its serial port: the get takes the entry whose SerialID is
 * dwSerialID and returns the entry's ChannelID in the record's SerialID; the set takes the
 * entry whose SerialID is the record's SerialID and writes that value into the entry's
 * ChannelID. Both agree on a device whose entries have equal ChannelID and SerialID. No
 * such entry: 0 with the last error left as it was, nothing sent. Codes: 102 for a null
 * record, else those of QUELMAR_GetSerialTrans (and of QUELMAR_SetSerialTrans for the set). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialTransCfgInfo(void *lpUserID, int32_t dwSerialID,
                                                               SerialTransCfgInfo *pstSerialTransCfgInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialTransCfgInfo(void *lpUserID,
                                                               SerialTransCfgInfo *pstSerialTransCfgInfo);



/* ---- Device configuration and maintenance: time and device ID, network interface, OSD,
 *      lamp, PTZ, reboot, firmware upgrade, serial ports and serial data ---- */

/* Codes of the configuration exports besides the general ones above. */
#define QUELMAR_ERR_NO_SERIAL_PORT      11    /* the device lists no serial port (also no transparent channel) */
#define QUELMAR_ERR_OSD_DATE_AREA_TEXT  31    /* the device's date area holds a text item */
#define QUELMAR_ERR_OSD_ALIGN_LIST      204   /* an OSD alignment could not be read */
#define QUELMAR_ERR_NO_REPLY            QUELMAR_ERR_DEVICE_INFO /* 201: the exchange failed (reboot) */

/* The device's clock; TimeZone is the device's own code, passed through unchanged. */
typedef struct {
    int32_t TimeZone;
    int32_t Year;
    int32_t Month;
    int32_t MonthDay;
    int32_t Hour;
    int32_t Minute;
    int32_t Second;
} SystemTimeInfo;

/* QUELMAR_GetDeviceID's buffer: at most 31 characters and the terminator. */
#define QUELMAR_CAMERA_ID_LEN 32
/* QUELMAR_SetDeviceID takes a text of at most 639 characters. */
#define QUELMAR_DEVICE_ID_MAX 640

/* The network interface. Texts are NUL-terminated within their fields; the address
 * lists hold at most 8 entries, of which AddressNum are valid after a read. */
typedef struct {
    char LoginName[64];
    uint8_t Reserved[128];
} NetworkPPPoEInfo;

typedef struct {
    char Address[64];
    char Netmask[64];
    char Gateway[64];
} NetworkIPv4Address;

typedef struct {
    uint32_t IPGetType;
    NetworkPPPoEInfo PPPoE;
    uint32_t AddressNum;
    NetworkIPv4Address AddressList[8];
} NetworkIPv4Info;

typedef struct {
    uint32_t PrefixLenth;
    char Address[64];
    char Gateway[64];
} NetworkIPv6Address;

typedef struct {
    uint32_t IPGetType;
    uint32_t AddressNum;
    NetworkIPv6Address AddressList[8];
} NetworkIPv6Info;

typedef struct {
    uint32_t ID;
    char Name[256];
    uint8_t Reserved1[392];
    uint32_t MTU;
    char MAC[48];
    uint32_t NegotiationMode;
    NetworkIPv4Info IPv4;
    NetworkIPv6Info IPv6;
    uint8_t Reserved2[128];
} NetworkConfigInfo;

/* The short form: entry 0 of the IPv4 address list. */
typedef struct {
    char IPAddress[64];
    char Netmask[64];
    char Gateway[64];
} NetworkInfo;

/* The on-screen display: one style, the date-and-time area and seven text areas. */
typedef struct {
    uint32_t FontStyle;
    uint32_t FontSize;
    uint32_t Color;
    uint32_t Margin;
} OSDContentStyle;

typedef struct {
    int32_t Enable;
    uint32_t X;
    uint32_t Y;
    char Text[68];               /* NUL-terminated, at most 67 characters */
} OSDContentItem;

typedef struct {
    int32_t Enable;
    uint32_t DateFormat;
    uint32_t TimeFormat;
    uint32_t InfoType;
    uint32_t X;
    uint32_t Y;
    OSDContentItem ItemList[7];
} OSDContent;

/* The video lamp; Mode and Level are the device's values. */
typedef struct {
    int32_t Enable;
    uint32_t Mode;
    uint32_t Level;
} LampCtrlInfo;

/* QUELMAR_UpgradeDevice's task ID buffer: at most 63 characters and the terminator. */
#define QUELMAR_TASK_ID_LEN 64

/* Serial ports: the device's values, passed through unchanged. */
typedef struct {
    int32_t ChannelID;
    int32_t Mode;
    int32_t BaudRate;
    int32_t DataBit;
    int32_t FlowCtrl;
    int32_t Parity;
    int32_t StopBit;
} SerialPortCfgInfo;

typedef struct {
    SerialPortCfgInfo stCfg;
    uint8_t Reserved[1024];
} SerialPortInfo;

typedef struct {
    uint32_t Num;                /* valid entries, at most 2 */
    SerialPortInfo PortList[2];
    uint8_t Reserved[512];
} SerialPortsInfo;

/* One block of serial data; Data is sent whole, DataLen as given. */
typedef struct {
    int32_t ChannelID;
    uint32_t DataLen;
    const char *Data;            /* NUL-terminated */
} SerialDataTransInfo;

/* Configuration exports: 1 on success, 0 on failure (QUELMAR_GetLastError tells why).
 * Each is a device export (102, 101200) whose requests leave their REST codes, unless
 * its comment says more; getters fill the members the device sends. */
/* The device's clock and time zone, read or set whole. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSystemTimeCfg(void *lpUserID, SystemTimeInfo *pstSystemTimeInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSystemTimeCfg(void *lpUserID, SystemTimeInfo *pstSystemTimeInfo);
/* CameraID holds QUELMAR_CAMERA_ID_LEN bytes; a text of QUELMAR_DEVICE_ID_MAX or more
 * characters is refused with QUELMAR_ERR_INVALID_PARAM before anything is sent. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDeviceID(void *lpUserID, char *CameraID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDeviceID(void *lpUserID, const char *pszDeviceID);

/* The modify sends entry 0 of each address list with the record's counts. The short forms
 * read the whole record and change only IPv4 entry 0. The read fails with -1 for a reply
 * without its IPv4 or IPv6 address list. The short forms check their record first (102)
 * and then leave the codes of the full-record exports they call. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetNetworkConfig(void *lpUserID, NetworkConfigInfo *pstNetworkConfigInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyNetworkConfig(void *lpUserID,
                                                            NetworkConfigInfo *pstNetworkConfigInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetNetworkCfgInfo(void *lpUserID, NetworkInfo *pstNetworkInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetNetworkCfgInfo(void *lpUserID, NetworkInfo *pstNetworkInfo);

/* The OSD in two requests each. The get reads the style (filled in even when the content
 * read then fails) and the content: also 204, 31, -1 for a reply without its area list.
 * The set and the clear write the content, then the style only after a kept content. The
 * clear disables every area and puts back the default style. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetDevOSDInfo(void *lpUserID, OSDContentStyle *pstOSDContentStyle,
                                                      OSDContent *pstOSDContent);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDevOSDInfo(void *lpUserID, OSDContentStyle *pstOSDContentStyle,
                                                      OSDContent *pstOSDContent);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ClearDevOSDInfo(void *lpUserID);

/* The video lamp; a zoom or focus command (the device's value, sent unchanged). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_LampCtrl(void *lpUserID, LampCtrlInfo *pstLampCtrlInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CtrlZoomFocus(void *lpUserID, uint32_t dwPTZCommand);
/* A device that goes down without answering gives QUELMAR_ERR_NO_REPLY; the handle stays. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Reboot(void *lpUserID);

/* Announce, upload for the task, poll. pszTaskNo of the announcement holds
 * QUELMAR_TASK_ID_LEN bytes and is left untouched when the device names no task. The upload
 * takes an empty task ID for none; a file that cannot be opened or a task ID too long for
 * the URL is refused with QUELMAR_ERR_INVALID_PARAM before anything is sent, and a device
 * that refuses the firmware gives its own code; the upload may take up to 300 s. The poll
 * writes the device's "UpdateStatus" into *piUploadDevStatus. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UpgradeDevice(void *lpUserID, uint32_t dwUpgradeType, char *pszTaskNo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UploadDeviceFirmware(void *lpUserID, const char *pszPath,
                                                             const char *pszTaskNo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_UpDateDevStatus(void *lpUserID, int32_t *piUploadDevStatus);

/* The device's serial ports: at most 2 read (11 for an empty list, -1 for none) or the
 * first Num (at most 2) written. The per-entry forms read the whole list; a ChannelID the
 * device does not list gives 0 with the last error unchanged; 102 for a null record, else
 * the codes of the whole-list exports. Serial data needs its Data text (102). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialPort(void *lpUserID, SerialPortsInfo *pstSerialPortsInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialPort(void *lpUserID, SerialPortsInfo *pstSerialPortsInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSerialPortCfgInfo(void *lpUserID, int32_t nChannelID,
                                                             SerialPortCfgInfo *pstSerialPortCfgInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialPortCfgInfo(void *lpUserID,
                                                             SerialPortCfgInfo *pstSerialPortCfgInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetSerialDataTrans(void *lpUserID,
                                                           SerialDataTransInfo *pstSerialDataTransInfo);


/* ---- Live view, recording, snapshot and voice ----
 * Every media export takes the device handle; the library finds the device's session of
 * the export's kind (live view, voice talk or voice input). Video display, recording and
 * voice run through the maker's player and streaming libraries. Each is a device export
 * with 11202 for an unknown handle; an export on an open session fails with 2003 or 2101
 * when the device has none of its kind, and with 1000 plus the player's code when the
 * player refuses. A start that opens a session while one of its kind is open opens another;
 * the other exports act on the first. */
#define QUELMAR_ERR_MEDIA_DEVICE_NOT_FOUND  11202  /* the media exports' unknown device handle */
#define QUELMAR_ERR_MEDIA_NO_SESSION        2003   /* no live view or voice talk of the device */
#define QUELMAR_ERR_MEDIA_NO_VOICE_SESSION  2101   /* no voice session for a voice stop or voice input */
#define QUELMAR_ERR_MEDIA_STREAM_START      2001   /* the stream did not start, a direct-connection URL,
                                                      or no send socket for voice */
#define QUELMAR_ERR_MEDIA_STREAM_BUSY       2004   /* the streaming library's start code 313 */
#define QUELMAR_ERR_MEDIA_STREAM_REFUSED    2301   /* the streaming library's start code 318 */
#define QUELMAR_ERR_MEDIA_NO_LOCAL_PORT     316    /* no free local UDP port for a voice stream */
#define QUELMAR_ERR_MEDIA_NO_URL            204    /* the device's reply carries no "URL" text */
#define QUELMAR_ERR_PLAYER_BASE             1000   /* plus the player's own error code */

/* Exception events of a media session's device: 401 to 406 for the stream's error types 0
 * to 5, 0xFFFF for any other stream error, 1000 plus the player's error type. */
#define QUELMAR_EXCEPTION_STREAM_BASE   401
#define QUELMAR_EXCEPTION_STREAM_OTHER  0xFFFF
#define QUELMAR_EXCEPTION_PLAYER_BASE   1000

/* The buffer the recording and snapshot convert a file name into. */
#define QUELMAR_MEDIA_FILE_NAME_LEN     260

/* Records handed to the media callbacks; valid only during the call. */
typedef struct {
    uint64_t u64TimeStamp;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nFrameType;      /* 0, 1 or 2; a type the library does not know as the player gave it */
    int32_t nFrameRate;
    int32_t nFrameLen;
    uint64_t u64FrameNo;
    uint8_t byReserved[8];   /* zero */
} ParseVideoFrameInfo;

typedef struct {
    uint64_t u64TimeStamp;
    uint64_t u64PlaneY;
    uint64_t u64PlaneU;
    uint64_t u64PlaneV;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nStrideY;
    int32_t nStrideU;
    int32_t nStrideV;
    int32_t nPixelFormat;
    uint8_t byReserved[8];   /* zero */
    uint64_t u64FrameNo;
} DecodeVideoFrameInfo;

typedef struct {
    uint64_t u64TimeStamp;
    int32_t nSampleRate;
    int32_t nChannels;
} AudioFrameInfo;

/* What accompanies one block of voice data; passed to the player unchanged. */
typedef struct {
    int32_t nEncodeType;
    int32_t nSampleRate;
    int32_t nChannels;
} VoiceInputInfo;

/* The media callbacks run on the player's threads with the device handle first; they may
 * call media exports of the same device. Buffers and records are valid only during the call. */
typedef void (QUELMAR_CALL *PlayDataCallBack_PF)(void *lpUserID, const uint8_t *pBuffer, uint32_t dwBufSize,
                                                 uint32_t dwDataType, void *pUser);
typedef void (QUELMAR_CALL *PlayParseCallBack_PF)(void *lpUserID, const ParseVideoFrameInfo *pstFrameInfo,
                                                  void *pUser);
typedef void (QUELMAR_CALL *PlayDecodeVideoCallBack_PF)(void *lpUserID, const DecodeVideoFrameInfo *pstFrameInfo,
                                                        void *pUser);
typedef void (QUELMAR_CALL *PlayDisplayCallBack_PF)(void *lpUserID, void *hDC, void *pUser);
typedef void (QUELMAR_CALL *DecodeAudioCallBack_PF)(void *lpUserID, const AudioFrameInfo *pstFrameInfo, void *pUser);
typedef void (QUELMAR_CALL *ParseVoiceCallBack_PF)(void *lpUserID, const AudioFrameInfo *pstFrameInfo, void *pUser,
                                                   int32_t nValue);

/* Live view: a null window decodes the stream without showing it. The callback setters act
 * on the device's live view; a null callback removes the registration; dwFlag goes to the
 * player unchanged. Codes: 102, 11202, 2003, 105, 1000 + n. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDataCallBack(void *lpUserID, PlayDataCallBack_PF pfCallBack,
                                                             int32_t dwFlag, void *pUser);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayParseCB(void *lpUserID, PlayParseCallBack_PF pfCallBack,
                                                        int32_t dwFlag, void *pUser);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDecodeVideoCB(void *lpUserID, PlayDecodeVideoCallBack_PF pfCallBack,
                                                              int32_t dwFlag, void *pUser);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetPlayDisplayCB(void *lpUserID, PlayDisplayCallBack_PF pfCallBack,
                                                          void *pUser);
/* Asks the device for channel 1's live-stream URL of stream dwStreamType, starts the
 * stream and, with a window, shows it. Codes: 102, 11202, the URL request's REST codes,
 * 204, 105, 2001, 2004, 2301, 1000 + n, -1. The stop closes the first live view (2003). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_RealPlay(void *lpUserID, int32_t dwStreamType, void *hPlayWnd);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopRealPlay(void *lpUserID);
/* File names are non-empty UTF-8 texts of at most QUELMAR_MEDIA_FILE_NAME_LEN - 2 bytes;
 * any other name is refused with 102. These four act on the live view through the player:
 * recording to a file (dwFormat and dwCaptureMode go to the player unchanged), its stop,
 * the picture size into *pdwWidth and *pdwHeight, one snapshot. Codes: 102, 11202, 2003,
 * 1000 + n. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SaveRealData(void *lpUserID, const char *pszFileName, int32_t dwFormat);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopSaveRealData(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetResolution(void *lpUserID, int32_t *pdwWidth, int32_t *pdwHeight);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CapturePicture(void *lpUserID, const char *pszFileName,
                                                        int32_t dwCaptureMode);

/* Voice talk: the device's audio plays on the host's sound output and the microphone is
 * sent to the device; the sound and microphone exports act on it. The start asks the device
 * for the talk URL and opens sound and microphone; pfCallBack (may be NULL) gets the decoded
 * audio on the player's threads. Start codes: 102, 11202, the URL request's REST codes, 204,
 * 105, 316, 2001, 1000 + n, -1. Stop: 2101 without a voice talk. The volume, mute, sound and
 * microphone exports pass their values to the player: 102, 11202, 2003, 1000 + n. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StartVoiceCom(void *lpUserID, DecodeAudioCallBack_PF pfCallBack,
                                                       void *pUser);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopVoiceCom(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_OpenMic(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CloseMic(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_MicVolumeControl(void *lpUserID, int32_t dwVolume);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetMicVolume(void *lpUserID, int32_t *pdwVolume);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetMuteStatus(void *lpUserID, int32_t *pdwStatus);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetMuteStatus(void *lpUserID, int32_t dwStatus);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_OpenSound(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SoundVolumeControl(void *lpUserID, int32_t dwVolume);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_GetSoundVolume(void *lpUserID, int32_t *pdwVolume);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_CloseSound(void *lpUserID);

/* Voice input: the host hands blocks of voice data to be sent to the device. The start is
 * the voice talk's without microphone or callback, with its codes; the stop, the data and
 * the callback setter fail with 2101 without a voice input. The data: 102 for a null pData
 * or a negative length; pstVoiceInfo may be NULL (zeros). A logout leaves the voice input
 * open and its handle then unknown (11202): stop it before QUELMAR_Logout. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StartInputVoiceSrv(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_StopInputVoiceSrv(void *lpUserID);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_InputVoiceData(void *lpUserID, const uint8_t *pData, int32_t dwDataLen,
                                                        const VoiceInputInfo *pstVoiceInfo);
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetParseVoiceDataCB(void *lpUserID, ParseVoiceCallBack_PF pfCallBack,
                                                             int32_t dwFlag, void *pUser);


/* Discovery: devices found on the local network, and a device's address change.
 * WS-Discovery over UDP: probes go to port 3702, from each local interface to the multicast
 * group 239.255.255.250 and to the broadcast address 255.255.255.255, or to each address
 * probed; they leave from the discovery port, the first free UDP port from 3705 to 3804
 * (chosen by QUELMAR_Init), and the answers come back to it. The address change is
 * broadcast the same way. A firewall must let UDP in to that port; with all of 3705 to 3804
 * taken, searches and address changes hear no answer. */
#define QUELMAR_DISCOVERY_TEXT_LEN 64

/* One answering device, handed to the discovery callback; valid during the call only.
 * Texts are NUL-terminated (at most 63 characters), empty when the device gave none. */
typedef struct {
    char IPAddress[QUELMAR_DISCOVERY_TEXT_LEN];     /* sender of the answer, dotted */
    char Hardware[QUELMAR_DISCOVERY_TEXT_LEN];      /* the model */
    char SerialNumber[QUELMAR_DISCOVERY_TEXT_LEN];
    char MacAddress[QUELMAR_DISCOVERY_TEXT_LEN];
    char Name[QUELMAR_DISCOVERY_TEXT_LEN];
    char Version[QUELMAR_DISCOVERY_TEXT_LEN];
    int32_t DeviceType;    /* 1 IPC, 2 fish-eye, 3 economic fish-eye, 101/102 recorders,
                              201 decoder, 202 media controller, 301 encoder, 501 VMS,
                              601 DMC; 0 unknown */
    int32_t Port;          /* HTTP port from the device's address list; 80 when none */
    char Manufacturer[QUELMAR_DISCOVERY_TEXT_LEN];
    char ActiveCode[QUELMAR_DISCOVERY_TEXT_LEN];
    char CloudUserName[QUELMAR_DISCOVERY_TEXT_LEN];
    uint8_t Reserved[68];
} DiscoveryDeviceInfo;

typedef void (QUELMAR_CALL *DiscoveryCallBack_PF)(DiscoveryDeviceInfo *pstDiscoveryDeviceInfo, void *pUser);

/* A device's new address. Every text must end within its field. */
typedef struct {
    char UserName[64];
    char Password[64];
    char IPAddress[32];
    char Gateway[32];
    char Netmask[32];
    char SerialNumber[64];
    char DeviceID[64];
} ModifyDeviceAddrInfo;

#define QUELMAR_ERR_DISCOVERY_REFUSED  12800   /* the device refused the address change */

/* The callback runs on the discovery thread, once per answering device; null drops answers.
 * It belongs to the running library: set it again after QUELMAR_Cleanup and QUELMAR_Init.
 * The record is valid only during the call. -1 when the discovery thread is not running. */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_SetDiscoveryCallBack(DiscoveryCallBack_PF pfCallBack, void *pUser);
/* "0.0.0.0" twice searches the whole local network; one address, or a range of at most
 * 2049 addresses (the end at most 2048 above the begin), is probed by unicast. Returns once
 * the probes are sent; the devices arrive through the callback. Codes: 102 (a null text,
 * no address, a range too long or reversed), -1 (discovery not running, nothing sent). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_Discovery(const char *pszBeginIP, const char *pszEndIP);
/* Blocks until the device answers, or about 9 seconds per local interface. Needs no login:
 * the device checks the record's user and password. Codes: 102 (a text that does not end
 * within its field), 11201 (refused credentials), 12800, -1 (no answer, no interface). */
QUELMAR_API int32_t QUELMAR_CALL QUELMAR_ModifyDeviceAddr(ModifyDeviceAddrInfo *pstModifyDeviceAddrInfo);


#ifdef __cplusplus
}
#endif

#endif /* QUELMARSDK_H */
