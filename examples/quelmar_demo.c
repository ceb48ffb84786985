/* quelmar_demo: a small host program that logs in to one device, prints what the device
 * is, logs out and cleans up. Uses only the public header.
 * Usage: quelmar_demo [address [port [user [password]]]], defaults 127.0.0.1 8082 admin admin123. */
#include <stdio.h>
#include <stdlib.h>

#include "QUELMARSDK.h"

static int fail(const char *pszStep)
{
    printf("failed, last error %d\n", (int)QUELMAR_GetLastError());
    fprintf(stderr, "quelmar_demo: %s failed\n", pszStep);
    return 1;
}

static void printDeviceInfo(const DeviceInfo *pst)
{
    printf("  ID:               %d\n", (int)pst->ID);
    printf("  device type:      %d\n", (int)pst->DeviceType);
    printf("  device code:      %d\n", (int)pst->DeviceCode);
    printf("  name:             %s\n", pst->DeviceName);
    printf("  model:            %s\n", pst->DeviceModel);
    printf("  serial number:    %s\n", pst->SerialNumber);
    printf("  manufacturer:     %s\n", pst->Manufacturer);
    printf("  software version: %s\n", pst->SoftwareVersion);
    printf("  firmware version: %s\n", pst->FirmwareVersion);
    printf("  hardware ID:      %s\n", pst->HardewareID);
    printf("  U-Boot version:   %s\n", pst->UbootVersion);
    printf("  VIID version:     %s\n", pst->VIIDVersion);
    printf("  language:         %d\n", (int)pst->CurrentLang);
    printf("  build date:       %04d-%02d-%02d %02d:%02d\n", (int)pst->BuildDate.Year, (int)pst->BuildDate.Month,
           (int)pst->BuildDate.Day, (int)pst->BuildDate.Hour, (int)pst->BuildDate.Minute);
}

int main(int argc, char **argv)
{
    const char *pszAddress = argc > 1 ? argv[1] : "127.0.0.1";
    const int nPort = argc > 2 ? atoi(argv[2]) : 8082;
    const char *pszUser = argc > 3 ? argv[3] : "admin";
    const char *pszPassword = argc > 4 ? argv[4] : "admin123";
    char szVersion[QUELMAR_VERSION_LEN];
    DeviceInfo stInfo = {0};
    void *lpUserID;
    int nResult = 0;

    if (argc > 5 || nPort <= 0 || nPort > 65535) {
        fprintf(stderr, "usage: %s [address [port [user [password]]]]\n", argv[0]);
        return 2;
    }

    printf("QUELMAR_Init ... ");
    if (!QUELMAR_Init())
        return fail("QUELMAR_Init");
    printf("done\n");
    if (QUELMAR_GetSDKVersion(szVersion))
        printf("SDK version: %s\n", szVersion);

    printf("QUELMAR_Login %s:%d as %s ... ", pszAddress, nPort, pszUser);
    fflush(stdout);
    lpUserID = QUELMAR_Login(pszAddress, nPort, pszUser, pszPassword, &stInfo);
    if (lpUserID == NULL) {
        nResult = fail("QUELMAR_Login");
    } else {
        printf("done\n");
        printf("QUELMAR_GetDeviceBaseInfo ... ");
        if (QUELMAR_GetDeviceBaseInfo(lpUserID, &stInfo)) {
            printf("done\n");
            printDeviceInfo(&stInfo);
        } else {
            nResult = fail("QUELMAR_GetDeviceBaseInfo");
        }
        printf("QUELMAR_Logout ... ");
        if (QUELMAR_Logout(lpUserID))
            printf("done\n");
        else
            nResult = fail("QUELMAR_Logout");
    }

    printf("QUELMAR_Cleanup ... ");
    QUELMAR_Cleanup();
    printf("done\n");
    return nResult;
}
