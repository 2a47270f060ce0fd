# The manual pages corvale(1) and corvale-stockservice(1), written in
# packaging/man/ with the man macros; the build puts the version in and
# compresses each page as Debian installs them (gzip -9n: no name, no time
# stamp, the same bytes on every build).
#
# CORVALE_MAN_PAGES: the pages as written, for `cmake --install`;
# CORVALE_MAN_PAGES_GZ: the compressed ones, for the Debian package.

set(CORVALE_MAN_PAGES)
set(CORVALE_MAN_PAGES_GZ)
foreach(page IN ITEMS corvale corvale-stockservice)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page}.1.in ${out} @ONLY)
  add_custom_command(OUTPUT ${out}.gz
                     COMMAND gzip -9nkf ${out}
                     DEPENDS ${out}
                     COMMENT "Compressing the manual page ${page}(1)"
                     VERBATIM)
  list(APPEND CORVALE_MAN_PAGES ${out})
  list(APPEND CORVALE_MAN_PAGES_GZ ${out}.gz)
endforeach()
add_custom_target(corvale_man_pages ALL DEPENDS ${CORVALE_MAN_PAGES_GZ})
