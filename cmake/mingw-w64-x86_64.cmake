# Cross-build for 64-bit Windows with Debian's MinGW-w64 GCC (the "posix"
# thread model, which std::thread and std::mutex need), run under Wine:
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
#
# Every program is linked with -static: the C++ run-time, libgcc and
# winpthread go into the .exe, which then loads only Windows' own DLLs and
# whatever imported DLL a target links (libpq.dll). Import libraries given by
# full path, as CMake gives those of imported targets, are still taken.
#
# Programs run on this machine (tests, test discovery, try_run) go through
# scripts/wineprefix, which starts them with Wine in a throwaway prefix of the
# build tree (CORVALE_WINEPREFIX, default <build>/wineprefix), made at first
# use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_SYSTEM_VERSION 10.0)

set(_corvale_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_corvale_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_corvale_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_corvale_mingw}-windres)
set(CMAKE_AR ${_corvale_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_corvale_mingw}-ranlib CACHE FILEPATH "")

# Headers and libraries come from the MinGW-w64 tree only; programs that the
# build runs come from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_corvale_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 / Server 2016 API level (_WIN32_WINNT_WIN10).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CORVALE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
    "Wine prefix in which tests and test discovery run (made at first use)")
get_filename_component(_corvale_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_corvale_source_dir}/scripts/wineprefix;run;${CORVALE_WINEPREFIX}")
