/* quelmar_demo: a small host program that starts the library, prints its version,
 * and cleans up. Uses only the public header. */
#include <stdio.h>

#include "QUELMARSDK.h"

int main(void)
{
    char szVersion[QUELMAR_VERSION_LEN];

    printf("QUELMAR_Init ... ");
    QUELMAR_Init();
    printf("done\n");
    if (!QUELMAR_GetSDKVersion(szVersion)) {
        printf("QUELMAR_GetSDKVersion failed, last error %d\n", (int)QUELMAR_GetLastError());
        QUELMAR_Cleanup();
        return 1;
    }
    printf("SDK version: %s\n", szVersion);
    printf("QUELMAR_Cleanup ... ");
    QUELMAR_Cleanup();
    printf("done\n");
    return 0;
}
