// The Windows headers in the order Winsock 2 needs them, for the platform's Windows files
// only: nothing outside platform/ includes this.
#ifndef QUELMAR_PLATFORM_SYS_WIN_H
#define QUELMAR_PLATFORM_SYS_WIN_H

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace plat {

// Winsock sockets are kernel handles, which Windows keeps to 32 significant bits so that
// 32-bit and 64-bit processes can share them; the platform's int descriptors carry them
// unchanged, and INVALID_SOCKET becomes -1.
inline SOCKET ToSocket(int fd)
{
    return fd < 0 ? INVALID_SOCKET : static_cast<SOCKET>(static_cast<unsigned int>(fd));
}

inline int FromSocket(SOCKET s)
{
    return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

} // namespace plat

#endif
