# CPack post-build script of the Debian package: takes the entry of /opt
# itself out of the archive. CPack lists every parent folder of the files it
# packs, so dpkg would take /opt for this package's own folder and remove it
# with the package (or warn, with anything else in it) although the system
# made it. /opt is always there on Debian (base-files makes it), so
# /opt/corvale needs no entry for its parent.

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(work "${deb}.repack")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ar x "${deb}" WORKING_DIRECTORY "${work}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB data RELATIVE "${work}" "${work}/data.tar.*")
  file(GLOB control RELATIVE "${work}" "${work}/control.tar.*")
  if(NOT data MATCHES "^data\\.tar\\.gz$" OR NOT control)
    message(FATAL_ERROR "${deb}: unexpected members '${data}' '${control}'")
  endif()
  # Unpacked and packed again from the same list of entries, in the same
  # order, with every mode and time kept and root as the owner.
  file(MAKE_DIRECTORY "${work}/data")
  execute_process(COMMAND tar -xpzf ../data.tar.gz WORKING_DIRECTORY "${work}/data"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND tar -tzf data.tar.gz WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "(^|\n)\./opt/\n" "\\1" entries "${entries}")
  file(WRITE "${work}/entries" "${entries}")
  execute_process(COMMAND tar -czf ../data.tar.gz --no-recursion --owner=root:0 --group=root:0
                          --format=gnu -T ../entries
                  WORKING_DIRECTORY "${work}/data" COMMAND_ERROR_IS_FATAL ANY)
  # dpkg wants debian-binary first, then the control archive, then the data.
  file(REMOVE "${deb}")
  execute_process(COMMAND ar rcD "${deb}" debian-binary ${control} data.tar.gz
                  WORKING_DIRECTORY "${work}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${work}")
endforeach()
