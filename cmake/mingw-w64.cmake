# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64). The -posix
# compilers: with the win32 thread model std::mutex does not compile. Everything is linked
# statically, so the programs need no DLL beside them (libstdc++, libgcc, winpthread).
#
# The cross-built SDL2, libpng and GoogleTest are found under the prefixes that
# scripts/build-windows-deps.sh lists in $MOLDRAKE_WINDOWS_DEPS/prefixes.cmake; zlib comes from
# libz-mingw-w64-dev in the compiler's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MOLDRAKE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MOLDRAKE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MOLDRAKE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MOLDRAKE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MOLDRAKE_MINGW})
if(DEFINED ENV{MOLDRAKE_WINDOWS_DEPS} AND EXISTS $ENV{MOLDRAKE_WINDOWS_DEPS}/prefixes.cmake)
  include($ENV{MOLDRAKE_WINDOWS_DEPS}/prefixes.cmake)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# zlib's static library, not its import library (libz-mingw-w64-dev has both).
set(ZLIB_USE_STATIC_LIBS ON)
