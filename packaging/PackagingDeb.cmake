# Installation and the Debian package (Linux).
#
# `cmake --install <build> --prefix P` puts corvale and corvale-stockservice
# into P/bin, the commented sample settings into
# P/share/doc/corvale/Corvale.ini.sample and the manual pages into
# P/share/man/man1.
#
# `cpack -G DEB` (in the build folder) packs the layout a shop installs:
# the programs and Corvale.ini in /opt/corvale, because corvale reads its
# settings beside its own file, /usr/bin/corvale a symbolic link to it, the
# sample in /usr/share/doc/corvale and the manual pages, compressed, in
# /usr/share/man/man1; /opt itself is the system's, not the package's
# (packaging/deb/LeaveOpt.cmake). Corvale.ini is a conffile, so an upgrade keeps the
# shop's settings. It holds the database password: the archive carries it as
# root:root 0640, and postinst gives it to the system group corvale (see
# packaging/deb/postinst).

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/ManualPages.cmake)

set(CORVALE_SAMPLE_INI ${CMAKE_CURRENT_LIST_DIR}/Corvale.ini)
install(FILES ${CORVALE_SAMPLE_INI} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME Corvale.ini.sample)
install(FILES ${CORVALE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's layout: a component of its own, left out of plain installs.
install(TARGETS corvale corvale-stockservice
        RUNTIME DESTINATION opt/corvale COMPONENT deb EXCLUDE_FROM_ALL)
# Never readable by everyone, not even between unpacking and postinst.
install(FILES ${CORVALE_SAMPLE_INI} DESTINATION opt/corvale
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CORVALE_SAMPLE_INI} DESTINATION usr/share/doc/corvale
        RENAME Corvale.ini.sample COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CORVALE_MAN_PAGES_GZ} DESTINATION usr/share/man/man1
        COMPONENT deb EXCLUDE_FROM_ALL)
install(CODE [[
  set(bindir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/usr/bin")
  file(MAKE_DIRECTORY "${bindir}")
  file(CREATE_LINK /opt/corvale/corvale "${bindir}/corvale" SYMBOLIC)
]] COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvale maintainers <corvale@localhost>" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "records one stock movement of a retail shop in its PostgreSQL database")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "corvale adds one stock movement (shop~barcode~quantity) to the shop's\n"
       "availability table and reports it to the stock web service. It reads\n"
       "/opt/corvale/Corvale.ini and logs to corvale.log in the current directory.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
set(CPACK_STRIP_FILES ON)

# libpq5 above all; dpkg-shlibdeps finds it with the exact versions (CPack
# adds them to the list). adduser: postinst creates the group with addgroup.
find_program(CORVALE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CORVALE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpq5, libstdc++6, libc6, adduser")
endif()

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles "/opt/corvale/Corvale.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/deb/conffiles
    ${CMAKE_CURRENT_LIST_DIR}/deb/postinst ${CMAKE_CURRENT_LIST_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb/LeaveOpt.cmake)

include(CPack)
