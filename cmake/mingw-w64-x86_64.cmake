# Cross-compiling for Windows x64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix).
# Used for Qt itself (scripts/windows-qt.sh) and, chain-loaded by Qt's own
# qt.toolchain.cmake, for ostrelk.exe and its tests (./test.sh --windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# The posix threading flavour: Qt 6 and our code use std::mutex and
# std::thread, which the win32 flavour of GCC 12 does not provide.
set(OSTRELK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${OSTRELK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTRELK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${OSTRELK_MINGW}-windres)

# Headers and libraries come from the MinGW sysroot (and the Qt prefix Qt's
# toolchain file adds), never from the Linux system; programs run on the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${OSTRELK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
