# What the Windows build (cmake/mingw-w64-x86_64.cmake) needs besides the
# compiler; included by the top-level CMakeLists.txt when WIN32.
#
# - PostgreSQL::PostgreSQL: libpq.dll with its import library and headers,
#   fetched at configure time by scripts/fetch-libpq-windows into
#   CORVALE_LIBPQ_WINDOWS_DIR (once; later runs only check the files). The
#   import library is the delay-load one: libpq.dll is loaded at the first
#   call into it, once corvale.exe has limited where DLLs are looked for
#   (ProtectProcess, LoadDatabaseLibrary), never by the loader at start,
#   which would look in the current folder and PATH too.
# - OpenSSL::SSL and OpenSSL::Crypto: the libssl-3-x64.dll and
#   libcrypto-3-x64.dll that libpq.dll loads, with delay-load import
#   libraries made by the same script (each DLL is loaded at the first call
#   into it, by an https post, not by the loader at start) and the headers of
#   Debian's libssl-dev (same major version).
# - CORVALE_WINDOWS_DLLS: the DLLs a program linked with libpq loads from its
#   own folder (libpq.dll and the DLLs it needs, none of Windows' own).
# - Every program is put into <build>/bin, and those DLLs beside them, so that
#   each program finds them where Windows looks first, also under Wine.
# - Programs run through the emulator (tests, test discovery) run in the Wine
#   prefix CORVALE_WINEPREFIX, made at configure time, and get the DLLs'
#   folder in WINEPATH, which Wine adds to the Windows PATH: a copy of a
#   program in another folder, and the programs it starts, still find them.
# - corvale_windows_googletest(): GTest::gtest and GTest::gtest_main built
#   from Debian's googletest sources with the cross compiler.
include_guard(GLOBAL)

set(CORVALE_LIBPQ_WINDOWS_DIR "${CMAKE_BINARY_DIR}/libpq-windows" CACHE PATH
    "Folder of the Windows libpq (scripts/fetch-libpq-windows fills it)")
set(CORVALE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources for the Windows build (Debian package googletest)")

execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-libpq-windows" "${CORVALE_LIBPQ_WINDOWS_DIR}"
  RESULT_VARIABLE _corvale_fetch_result)
if(NOT _corvale_fetch_result EQUAL 0)
  message(FATAL_ERROR "scripts/fetch-libpq-windows could not provide the Windows libpq "
                      "(${_corvale_fetch_result}); its message is above")
endif()
# Configuring again after the hash file changed fetches again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/cmake/libpq-windows.sha512")

add_library(PostgreSQL::PostgreSQL SHARED IMPORTED)
set_target_properties(PostgreSQL::PostgreSQL PROPERTIES
  IMPORTED_LOCATION "${CORVALE_LIBPQ_WINDOWS_DIR}/bin/libpq.dll"
  IMPORTED_IMPLIB "${CORVALE_LIBPQ_WINDOWS_DIR}/lib/libpq.delay.a"
  INTERFACE_INCLUDE_DIRECTORIES "${CORVALE_LIBPQ_WINDOWS_DIR}/include")

add_library(OpenSSL::Crypto SHARED IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION "${CORVALE_LIBPQ_WINDOWS_DIR}/bin/libcrypto-3-x64.dll"
  IMPORTED_IMPLIB "${CORVALE_LIBPQ_WINDOWS_DIR}/lib/libcrypto-3-x64.delay.a"
  INTERFACE_INCLUDE_DIRECTORIES "${CORVALE_LIBPQ_WINDOWS_DIR}/include")
add_library(OpenSSL::SSL SHARED IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION "${CORVALE_LIBPQ_WINDOWS_DIR}/bin/libssl-3-x64.dll"
  IMPORTED_IMPLIB "${CORVALE_LIBPQ_WINDOWS_DIR}/lib/libssl-3-x64.delay.a"
  INTERFACE_INCLUDE_DIRECTORIES "${CORVALE_LIBPQ_WINDOWS_DIR}/include"
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

file(GLOB CORVALE_WINDOWS_DLLS "${CORVALE_LIBPQ_WINDOWS_DIR}/bin/*.dll")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
file(COPY ${CORVALE_WINDOWS_DLLS} DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

if(CMAKE_CROSSCOMPILING_EMULATOR)
  # Made now (about 10 s, once) rather than by the first test discovery of
  # the build, whose time-out it would eat into.
  if(CORVALE_WINEPREFIX)
    execute_process(
      COMMAND "${PROJECT_SOURCE_DIR}/scripts/wineprefix" create "${CORVALE_WINEPREFIX}"
      RESULT_VARIABLE _corvale_prefix_result)
    if(NOT _corvale_prefix_result EQUAL 0)
      message(WARNING "No Wine prefix in ${CORVALE_WINEPREFIX}: the programs build, "
                      "but tests cannot run (install the Debian packages wine and wine64)")
    endif()
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${CMAKE_COMMAND};-E;env;WINEPATH=${CORVALE_LIBPQ_WINDOWS_DIR}/bin;${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

function(corvale_windows_googletest)
  if(TARGET GTest::gtest_main)
    return()
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${CORVALE_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                   EXCLUDE_FROM_ALL SYSTEM)
endfunction()
