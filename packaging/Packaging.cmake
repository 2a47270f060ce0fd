# Installation and packages: the Debian package on Linux, a ZIP on Windows.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingZip.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingDeb.cmake)
endif()
