# What the test build shares, for its three modes (tests/CMakeLists.txt
# chooses one): the Linux build, the Windows cross-build (its unit tests run
# under Wine), and a Linux build whose process tests run corvale.exe of a
# Windows build under Wine (CORVALE_WINDOWS_EXE).

include(GoogleTest)

# The Linux tests' throwaway PostgreSQL cluster, started once before the
# tests that need it and stopped (and removed) afterwards, also when tests
# fail (fixture pg); and a cluster that admits TLS sessions only, with a
# throwaway certificate for its address and a second address the
# certificate does not name (fixture pg_tls).
macro(corvale_test_clusters)
  set(CORVALE_PG_STATE ${CMAKE_BINARY_DIR}/pgcluster)
  add_test(NAME pgcluster_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster start ${CORVALE_PG_STATE})
  add_test(NAME pgcluster_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop ${CORVALE_PG_STATE})
  set_tests_properties(pgcluster_start PROPERTIES FIXTURES_SETUP pg)
  set_tests_properties(pgcluster_stop PROPERTIES FIXTURES_CLEANUP pg)

  set(CORVALE_PG_TLS_STATE ${CMAKE_BINARY_DIR}/pgcluster-tls)
  set(_tls_address 127.0.0.48)
  set(_tls_other_address 127.0.0.49)
  if(DEFINED ENV{CORVALE_PG_TLS_ADDRESS})
    set(_tls_address $ENV{CORVALE_PG_TLS_ADDRESS})
  endif()
  if(DEFINED ENV{CORVALE_PG_TLS_OTHER_ADDRESS})
    set(_tls_other_address $ENV{CORVALE_PG_TLS_OTHER_ADDRESS})
  endif()
  set(CORVALE_PG_TLS_ADDRESS ${_tls_address} CACHE STRING
      "Loopback address of the cluster that admits TLS sessions only")
  set(CORVALE_PG_TLS_OTHER_ADDRESS ${_tls_other_address} CACHE STRING
      "Second loopback address of that cluster, which its certificate does not name")
  add_test(NAME pgcluster_tls_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster start-tls ${CORVALE_PG_TLS_STATE}
                   ${CORVALE_PG_TLS_ADDRESS} ${CORVALE_PG_TLS_OTHER_ADDRESS})
  add_test(NAME pgcluster_tls_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop ${CORVALE_PG_TLS_STATE})
  set_tests_properties(pgcluster_tls_start PROPERTIES FIXTURES_SETUP pg_tls)
  set_tests_properties(pgcluster_tls_stop PROPERTIES FIXTURES_CLEANUP pg_tls)
endmacro()

# The servers beside the cluster that only the Linux build's tests use.
macro(corvale_test_servers)
  # PgBouncer in front of the cluster (on $CORVALE_PG_POOLER_ADDRESS, else
  # 127.0.0.43), for the tests that run again with corvale connecting
  # through it. Stopped before the cluster.
  add_test(NAME pgbouncer_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster pooler ${CORVALE_PG_STATE})
  add_test(NAME pgbouncer_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop-pooler ${CORVALE_PG_STATE})
  set_tests_properties(pgbouncer_start PROPERTIES FIXTURES_REQUIRED pg FIXTURES_SETUP pgbouncer)
  set_tests_properties(pgbouncer_stop PROPERTIES FIXTURES_REQUIRED pg FIXTURES_CLEANUP pgbouncer)

  # A hot standby of that cluster (on $CORVALE_PG_STANDBY_ADDRESS, else
  # 127.0.0.61), as a server that Ip may name after a failover: only the
  # tests that need it start it.
  add_test(NAME pgstandby_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster standby ${CORVALE_PG_STATE})
  add_test(NAME pgstandby_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop-standby ${CORVALE_PG_STATE})
  set_tests_properties(pgstandby_start PROPERTIES FIXTURES_REQUIRED pg FIXTURES_SETUP pgstandby
                       LABELS standby)
  set_tests_properties(pgstandby_stop PROPERTIES FIXTURES_REQUIRED pg FIXTURES_CLEANUP pgstandby
                       LABELS standby)

  # A second cluster, for the tests that stop and start the server under a run:
  # they must never take the first one away from the tests running beside them.
  set(CORVALE_PG_SERVER_STATE ${CMAKE_BINARY_DIR}/pgcluster-server)
  set(CORVALE_PG_SERVER_ADDRESS 127.0.0.52 CACHE STRING
      "Loopback address of the cluster that the server-stop tests stop and start")
  add_test(NAME pgcluster_server_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster start ${CORVALE_PG_SERVER_STATE}
                   ${CORVALE_PG_SERVER_ADDRESS})
  add_test(NAME pgcluster_server_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop ${CORVALE_PG_SERVER_STATE})
  set_tests_properties(pgcluster_server_start PROPERTIES FIXTURES_SETUP pg_server)
  set_tests_properties(pgcluster_server_stop PROPERTIES FIXTURES_CLEANUP pg_server)

  # A pg_auto_failover formation (a monitor and two data nodes, on
  # $CORVALE_PG_MONITOR_ADDRESS, $CORVALE_PG_NODE1_ADDRESS and
  # $CORVALE_PG_NODE2_ADDRESS, else 127.0.0.66, .64 and .65), for the tests
  # that switch and fail its primary over (label failover). Where pg_autoctl
  # is not installed the start says so in the state folder and those tests
  # skip with that reason.
  set(CORVALE_PG_FORMATION_STATE ${CMAKE_BINARY_DIR}/pgformation)
  add_test(NAME pgformation_start
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster formation ${CORVALE_PG_FORMATION_STATE})
  add_test(NAME pgformation_stop
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/pgcluster stop ${CORVALE_PG_FORMATION_STATE})
  set_tests_properties(pgformation_start PROPERTIES FIXTURES_SETUP pg_formation
                       RESOURCE_LOCK pg_formation LABELS failover
                       ENVIRONMENT "CORVALE_PG_FORMATION_OPTIONAL=1")
  set_tests_properties(pgformation_stop PROPERTIES FIXTURES_CLEANUP pg_formation
                       RESOURCE_LOCK pg_formation LABELS failover)
endmacro()

# The Windows build's test program `name`: run under Wine through the
# emulator of cmake/CorvaleWindows.cmake. Wine takes the Windows user locale
# and ANSI code page from the Unix locale: under C.UTF-8 they are en-US and
# 1252, whoever runs the tests. Discovery starts each program under Wine, so
# it gets a generous bound. `userLocale`: the program changes the user's
# regional formats, which all programs in the Wine prefix share (one such
# program at a time).
function(_corvale_windows_test name userLocale)
  set(props ENVIRONMENT "LC_ALL=C.UTF-8")
  if(userLocale)
    list(APPEND props RESOURCE_LOCK wine_user_locale)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# corvale_add_test(name SOURCES... [DB | SERVER_DB | FORMATION | TLS_DB | USER_LOCALE]
#                  [SERIAL] [RELAY] [STANDBY] [SLOW] [POOLED gtest-filter]): one GoogleTest
# program; DB marks tests that need the cluster, SERVER_DB tests that stop and
# start the second one (one such program at a time), TLS_DB tests on the
# cluster that admits TLS sessions only, SERIAL tests that run with no other
# test beside them. RELAY marks tests that run a relay on
# $CORVALE_PG_RELAY_ADDRESS (one at a time), STANDBY tests that need the hot
# standby of the cluster (label standby), SLOW tests that wait out a real
# bound of the program (label slow), FORMATION tests that switch and fail
# over the pg_auto_failover formation (one at a time, label failover). On
# Windows, USER_LOCALE marks tests that change the user's regional formats.
# POOLED (with DB) runs the cases the filter names once more as the test
# pgbouncer.<name> (label pgbouncer), with corvale's Ip naming the PgBouncer
# in front of the cluster (the Linux build only).
function(corvale_add_test name)
  cmake_parse_arguments(T "DB;SERVER_DB;FORMATION;TLS_DB;USER_LOCALE;SERIAL;RELAY;STANDBY;SLOW" "POOLED" "" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE corvale_testsupport corvale_core GTest::gtest_main)
  if(WIN32)
    if(T_DB OR T_SERVER_DB OR T_FORMATION OR T_TLS_DB)
      message(FATAL_ERROR "${name}: the Windows build has no database cluster for its tests")
    endif()
    _corvale_windows_test(${name} "${T_USER_LOCALE}")
  else()
    set(state ${CORVALE_PG_STATE})
    if(T_SERVER_DB)
      set(state ${CORVALE_PG_SERVER_STATE})
    elseif(T_FORMATION)
      set(state ${CORVALE_PG_FORMATION_STATE})
    elseif(T_TLS_DB)
      set(state ${CORVALE_PG_TLS_STATE})
    endif()
    # One variable per property: gtest_discover_tests would split a list at ";".
    set(bin $<TARGET_FILE:corvale>)
    if(CORVALE_WINDOWS_EXE)
      set(bin ${CORVALE_WINDOWS_EXE})
    endif()
    set(props ENVIRONMENT "CORVALE_PG_STATE=${state}"
              ENVIRONMENT_MODIFICATION "CORVALE_BIN=set:${bin}")
    if(CORVALE_WINDOWS_EXE)
      list(APPEND props ENVIRONMENT_MODIFICATION "CORVALE_LAUNCHER=set:${CORVALE_WINE_LAUNCHER}"
                        ENVIRONMENT_MODIFICATION "CORVALE_WINDOWS_TOOLS=set:${CORVALE_WINDOWS_TOOLS}")
    endif()
    if(T_SERIAL)
      list(APPEND props RUN_SERIAL TRUE)
    endif()
    if(T_STANDBY)
      # Starting the standby needs the cluster, so ctest starts both.
      list(APPEND props FIXTURES_REQUIRED pgstandby)
    elseif(T_DB)
      list(APPEND props FIXTURES_REQUIRED pg)
    elseif(T_SERVER_DB)
      list(APPEND props FIXTURES_REQUIRED pg_server RESOURCE_LOCK pg_server)
    elseif(T_FORMATION)
      list(APPEND props FIXTURES_REQUIRED pg_formation RESOURCE_LOCK pg_formation LABELS failover
                        ENVIRONMENT_MODIFICATION
                        "CORVALE_PGCLUSTER=set:${PROJECT_SOURCE_DIR}/scripts/pgcluster")
    elseif(T_TLS_DB)
      list(APPEND props FIXTURES_REQUIRED pg_tls)
    endif()
    set(extra)
    if(T_RELAY)
      list(APPEND extra RESOURCE_LOCK pg_relay)
    endif()
    if(T_STANDBY)
      list(APPEND extra LABELS standby)
    endif()
    if(T_SLOW)
      list(APPEND extra LABELS slow)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${props} ${extra})
    if(T_POOLED AND NOT CORVALE_WINDOWS_EXE)
      add_test(NAME pgbouncer.${name} COMMAND ${name} --gtest_filter=${T_POOLED})
      set_tests_properties(pgbouncer.${name} PROPERTIES
        ENVIRONMENT "CORVALE_PG_STATE=${state};CORVALE_PG_VIA_POOLER=1;CORVALE_BIN=${bin}"
        FIXTURES_REQUIRED "pg;pgbouncer" LABELS pgbouncer)
      if(T_RELAY)
        set_tests_properties(pgbouncer.${name} PROPERTIES RESOURCE_LOCK pg_relay)
      endif()
    endif()
  endif()
endfunction()
