# Cross-building vql.exe for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The -posix compilers, because the -win32 ones have no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VQL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VQL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VQL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VQL_MINGW_PREFIX}-windres)

# Look for libraries and headers only in the cross environment, never in the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${VQL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would hand out the host's SDL2 and ALSA.
set(CMAKE_DISABLE_FIND_PACKAGE_PkgConfig TRUE)
set(PKG_CONFIG_EXECUTABLE "" CACHE FILEPATH "No pkg-config when cross-building for Windows" FORCE)
