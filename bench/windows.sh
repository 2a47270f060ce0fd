# shellcheck shell=bash
# bench/windows.sh: the Windows part of bench/run, sourced by it for
# `bench/run --windows`; it uses bench/run's settings, work folder and
# helpers (db, check_shop, figures, ...).
#
# corvale.exe is the one of the ZIP a shop unpacks, and floor.exe
# (bench/floor.c built with MinGW-w64 against the import library of the
# ZIP's libpq.dll) is put beside it, so both load the same DLLs from the same
# folder. Both run under Wine in the Windows build's prefix, each movement one
# process started with the Wine loader itself under the stopwatch, all through
# one wineserver started before the first run and kept until the end.
#
# Under Wine a program's work is split between its own process (the program,
# libpq and Wine's DLLs, which the stopwatch measures as it measures a Linux
# program) and the wineserver, which does much of what the Windows kernel
# would (handles, waits, sockets' state, starting and ending the process);
# the wineserver's processor time is read from /proc around each run.

readonly MINGW_CC=x86_64-w64-mingw32-gcc
WINE=""        # the Wine loader
WINE_ENV=()    # env(1) arguments giving the environment of the prefix
WINESERVER_PID=""

# corvale.exe built and packed as scripts/test --windows does, floor.exe,
# and both put into $WORK/win. Called where a failure does not end the
# script, so each step goes on only when the one before succeeded.
windows_build() {
  local version libpq
  version=$(sed -n 's/^project(corvale VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
  cmake -S "$ROOT" -B "$WINDOWS_BUILD" -DCORVALE_TESTS=OFF -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    --toolchain "$ROOT/cmake/mingw-w64-x86_64.cmake" &&
    cmake --build "$WINDOWS_BUILD" -j2 --target corvale &&
    (cd "$WINDOWS_BUILD" && cpack -G ZIP) &&
    libpq=$(windows_cache CORVALE_LIBPQ_WINDOWS_DIR) &&
    mkdir -p "$WINDOWS_BUILD/bench" "$WORK/win" &&
    # Linked as the toolchain links corvale.exe (-static: only libpq.dll and
    # Windows' own DLLs are loaded) and stripped as the ZIP's corvale.exe is.
    "$MINGW_CC" -O2 -Wall -Wextra -D_WIN32_WINNT=0x0A00 -static -s -I"$libpq/include" \
      -o "$WINDOWS_BUILD/bench/floor.exe" "$ROOT/bench/floor.c" "$libpq/lib/libpq.dll.a" -lws2_32 &&
    (cd "$WORK/win" && cmake -E tar xf "$WINDOWS_BUILD/corvale-$version-win64.zip") &&
    cp "$WINDOWS_BUILD/bench/floor.exe" "$WORK/win/"
}

# The value of `name` in the Windows build's CMake cache.
windows_cache() {
  sed -n "s/^$1:[A-Z]*=//p" "$WINDOWS_BUILD/CMakeCache.txt"
}

# Starts the prefix's wineserver, kept until clean_up stops it (or ten
# minutes after the last program, should the run be killed), and learns how
# to start programs in it.
start_wine() {
  local prefix lines
  prefix=$(windows_cache CORVALE_WINEPREFIX)
  WINE_PREFIX=$prefix
  CORVALE_WINE_PERSIST=600 "$ROOT/scripts/wineprefix" start "$prefix" >"$WORK/wine.env" ||
    die "the Wine prefix $prefix could not be made or started"
  mapfile -t lines <"$WORK/wine.env"
  WINE=${lines[0]}
  WINE_ENV=("${lines[@]:1}")
  WINESERVER_PID=$(wineserver_of "$prefix") || die "no wineserver runs for $prefix"
}

# The process id of the wineserver of `prefix`: it works in a folder that
# Wine names after the prefix's device and inode numbers.
wineserver_of() {
  local device inode folder proc
  read -r device inode < <(stat -c '%d %i' "$1")
  folder=$(printf 'server-%x-%x' "$device" "$inode")
  for proc in /proc/[0-9]*; do
    if [[ $(readlink "$proc/cwd" 2>/dev/null) == */"$folder" && $(<"$proc/comm") == wineserver* ]]; then
      echo "${proc#/proc/}"
      return 0
    fi
  done 2>/dev/null
  return 1
}

# Processor time so far, in clock ticks, of Wine's services in the prefix
# (services.exe, winedevice.exe, plugplay.exe, ...: every Wine process of the
# prefix but the wineserver, which is measured apart, and the programs, which
# have ended): what starting and ending programs may cost besides.
services_ticks() {
  local proc comm own ticks=0
  for proc in /proc/[0-9]*; do
    comm=$(<"$proc/comm") && [[ $comm == *.exe ]] &&
      tr '\0' '\n' <"$proc/environ" | grep -qxF "WINEPREFIX=$WINE_PREFIX" &&
      own=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$proc/stat") && [[ -n $own ]] &&
      ticks=$((ticks + own))
  done 2>/dev/null
  echo "$ticks"
}

# The header's lines about the programs under test.
windows_header() {
  local version
  version=$(env "${WINE_ENV[@]}" "$WINE" "$WORK/win/corvale.exe" --version | tr -d '\r' | cut -d' ' -f2)
  echo "  corvale:    corvale.exe $version of the ZIP, $BUILD_TYPE build," \
    "$(x86_64-w64-mingw32-g++-posix --version | head -n 1)"
  echo "  floor:      floor.exe, $("$MINGW_CC" --version | head -n 1)"
  echo "  libpq:      libpq.dll of $(sed -n 's/^package //p' "$ROOT/cmake/libpq-windows.sha512"), beside both"
  echo "  wine:       $("$WINE" --version), one wineserver (pid $WINESERVER_PID) for every run"
}

# Runs one movement of `program` (corvale or floor) under Wine and the
# stopwatch, its figures appended to `file` and the wineserver's processor
# time meanwhile, in ns, to `file`.server. `program` startup is floor.exe
# given no movement: Wine starts it, the loader loads libpq.dll and the DLLs
# it needs, and it ends with its usage (status 2): what every run pays before
# its first statement.
move_windows() {
  local file=$1 program=$2 movement=$3 before after status=0 expected=0
  local -a command
  case "$program" in
    corvale) command=("$WORK/win/corvale.exe" "$movement") ;;
    floor)
      command=("$WORK/win/floor.exe" "$ADDRESS" "$DB" "$DB_USER" "$DB_PASSWORD"
        "$ADDRESS" "$PORT" /stock "$movement")
      ;;
    startup) command=("$WORK/win/floor.exe") expected=2 ;;
  esac
  read -r before _ <"/proc/$WINESERVER_PID/schedstat" ||
    die "the wineserver (pid $WINESERVER_PID) has ended"
  env "${WINE_ENV[@]}" "$STOPWATCH" "$file" "$program" "$WINE" "${command[@]}" 2>"$WORK/stderr" ||
    status=$?
  [[ $status == "$expected" ]] || {
    cat "$WORK/stderr" >&2
    die "$program failed on movement $movement (status $status)"
  }
  read -r after _ <"/proc/$WINESERVER_PID/schedstat" ||
    die "the wineserver (pid $WINESERVER_PID) has ended"
  echo "$program $((after - before))" >>"$file.server"
}

# The serial part for corvale.exe and floor.exe, with the start-up alone
# beside them, its checks and its table.
windows_serial() {
  write_settings "$WORK/win" "$ADDRESS"
  local programs=(corvale floor startup) program i barcode q sent=0 times=$WORK/serial rows services
  services=$(services_ticks)
  for i in 1 2 3; do
    for program in "${programs[@]}"; do
      move_windows "$WORK/warmup" "$program" "BW~$(printf 'B%05d%04d%02d' 500 3 "$i")~1"
    done
  done
  for ((i = 0; i < MOVEMENTS; i++)); do
    barcode=$(serial_barcode "$i")
    q=$(quantity "$i")
    sent=$((sent + q))
    move_windows "$times" corvale "BC~$barcode~$q"
    move_windows "$times" floor "BF~$barcode~$q"
    move_windows "$times" startup ""
  done
  services=$(($(services_ticks) - services))
  rows=$((MOVEMENTS < ITEMS ? MOVEMENTS : ITEMS))
  check_shop BC "$rows" "$sent"
  check_shop BF "$rows" "$sent"
  local differing posts=$((2 * 3 + 2 * MOVEMENTS))
  differing=$(differing_rows BC BF)
  [[ "$differing" == 0 ]] || die "$differing rows differ between the shops of corvale.exe and the floor"
  check_posts "$posts"
  [[ $(wineserver_of "$WINE_PREFIX") == "$WINESERVER_PID" ]] ||
    die "the wineserver changed during the run"

  echo
  echo "One movement under Wine, $MOVEMENTS each, one process per movement, interleaved; each looks"
  echo "up the item, updates or inserts its availability ($rows inserts) and posts a confirmed"
  echo "notification; start-up only: floor.exe given no movement, which loads the same DLLs and"
  echo "ends. CPU: the Wine process (program, libpq, Wine's DLLs); wineserver: its processor"
  echo "time during the run; RSS: the Wine process"
  printf '  %-24s %10s %8s %13s %16s %14s %12s\n' "" "median ms" "p95 ms" "CPU median ms" \
    "wineserver ms" "RSS median MB" "RSS peak MB"
  local -A median peak cpu server
  local name p95 rss_median
  for program in "${programs[@]}"; do
    read -r "median[$program]" p95 "cpu[$program]" rss_median "peak[$program]" < <(figures "$times" "$program")
    read -r "server[$program]" _ < <(awk -v p="$program" '$1 == p { print $2 / 1e6 }' "$times.server" |
      sort -g | percentiles 1)
    case "$program" in
      corvale) name="corvale.exe" ;;
      floor) name="floor.exe (C, libpq.dll)" ;;
      startup) name="start-up only" ;;
    esac
    printf '  %-24s %10s %8s %13s %16s %14s %12s\n' "$name" "${median[$program]}" "$p95" \
      "${cpu[$program]}" "${server[$program]}" "$rss_median" "${peak[$program]}"
  done
  echo "  corvale.exe / floor.exe: median $(ratio "${median[corvale]}" "${median[floor]}")," \
    "peak RSS $(ratio "${peak[corvale]}" "${peak[floor]}"), CPU and wineserver" \
    "$(ratio "$(awk -v a="${cpu[corvale]}" -v b="${server[corvale]}" 'BEGIN { print a + b }')" \
      "$(awk -v a="${cpu[floor]}" -v b="${server[floor]}" 'BEGIN { print a + b }')")"
  echo "  start-up only / floor.exe: median $(ratio "${median[startup]}" "${median[floor]}")"
  echo "  checked: the two wrote the same $rows rows, one per shop and barcode, adding up to $sent;"
  echo "  $posts posts all confirmed; one wineserver (pid $WINESERVER_PID) served every run"
  echo "  Wine's services: $(awk -v t="$services" -v hz="$(getconf CLK_TCK)" 'BEGIN { print t * 1000 / hz }')" \
    "ms of processor time in all, over the $((${#programs[@]} * (3 + MOVEMENTS))) runs"
  echo "  not measured: what Windows itself would spend (its kernel, loader and network stack are"
  echo "  Wine's and Linux's here), the memory a Windows working set would count, and the"
  echo "  wineserver's memory, which is not split by process"
  echo
  echo "  load:       $(uptime | sed 's/.*load average: //') (1, 5, 15 min) at the end"
}
