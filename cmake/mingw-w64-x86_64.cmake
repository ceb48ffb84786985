# Cross-building the 64-bit Windows DLL on Debian with mingw-w64. The posix thread model
# is the one whose runtime has std::thread, std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUELMAR_MINGW_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QUELMAR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELMAR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELMAR_MINGW_PREFIX}-windres)
set(CMAKE_AR ${QUELMAR_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QUELMAR_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# The runtime (libstdc++, libgcc, winpthread) linked in, so no DLL of it need lie beside ours.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Libraries and headers come from the mingw sysroot and the dependency prefixes we add;
# programs (soapcpp2) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELMAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The prefix the dependencies were installed to (scripts/windows.sh passes it), searched
# like the sysroot, also by the checks CMake compiles.
if(QUELMAR_WIN_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${QUELMAR_WIN_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUELMAR_WIN_DEPS)
