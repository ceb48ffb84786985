// The DLL's entry function. It does no work of its own: the process-wide objects are
// made as the DLL is loaded, and everything else waits for QUELMAR_Init.
#include "platform/sys_win.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
{
    (void)hInstance;
    (void)dwReason;
    (void)lpReserved;
    return TRUE;
}
