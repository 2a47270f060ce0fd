# The pg_auto_failover formation of scripts/pgcluster (sourced by it: it uses
# its settings and helpers). A monitor and two data nodes, each a PostgreSQL
# server of its own on its own loopback address at port 5432, managed by
# pg_autoctl. Everything lives in one temporary folder, pg_autoctl's own
# configuration and state included, and runs as the server user.
#
# Every connection, also pg_autoctl's own and the standby's replication, logs
# in with a password (scram-sha-256): the internal roles get a random one,
# which only the password file in the formation's folder holds. The servers
# have no Unix-domain socket, so three of them can share port 5432.

readonly FORMATION_NODES=(monitor node1 node2)
# How long the formation may take to reach primary and synchronous standby,
# after its start and after a switchover.
readonly FORMATION_WAIT_SECONDS=180

# pg_autoctl as the server user, with its files in the formation's folder and
# nothing from the caller's PG* variables.
autoctl() {
  as_server_user env -u PGHOST -u PGHOSTADDR -u PGPORT -u PGDATABASE -u PGUSER -u PGPASSWORD \
    -u PGSERVICE -u PGSERVICEFILE -u PGOPTIONS -u PGSSLMODE -u PGTARGETSESSIONATTRS \
    XDG_CONFIG_HOME="$FTMP/config" XDG_DATA_HOME="$FTMP/share" XDG_RUNTIME_DIR="$FTMP/run" \
    PGPASSFILE="$FTMP/pgpass" "$@"
}

# The address of a node of the formation.
node_address() {
  case "$1" in
    monitor) echo "$MONITOR_ADDRESS" ;;
    node1) echo "$NODE1_ADDRESS" ;;
    node2) echo "$NODE2_ADDRESS" ;;
  esac
}

# True while the process group recorded for a node has a live member.
node_runs() {
  local pgid
  pgid=$(cat "$FTMP/$1.pgid" 2>/dev/null || true)
  [[ "$pgid" =~ ^[0-9]+$ ]] && kill -0 -- "-$pgid" 2>/dev/null
}

# `pg_autoctl run` for a node, in a session of its own (so that its whole
# process group, servers included, can be signalled), in the background.
start_node_service() {
  local name=$1
  # shellcheck disable=SC2016
  autoctl setsid sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$FTMP/$name.pgid" \
    pg_autoctl run --pgdata "$FTMP/$name" >>"$FTMP/$name.log" 2>&1 </dev/null &
  for _ in $(seq 50); do
    [[ -s "$FTMP/$name.pgid" ]] && return
    sleep 0.1
  done
  die "pg_autoctl of $name did not start"
}

# A killed server leaves its small System V shared memory segment behind;
# the pid file names it.
remove_shared_memory() {
  local pidfile="$1/postmaster.pid" key shmid
  [[ -f "$pidfile" ]] || return 0
  read -r key shmid < <(sed -n '7p' "$pidfile") || true
  if [[ "$shmid" =~ ^[0-9]+$ ]] && ipcs -m -i "$shmid" 2>/dev/null | grep -q 'nattch=0'; then
    ipcrm -m "$shmid" 2>/dev/null || true
  fi
}

# Stops the formation recorded in the state folder and removes its folder.
stop_formation() {
  local record="$STATE/formation"
  rm -f "$STATE/unavailable"
  [[ -f "$record" ]] || return 0
  local tmp="" run_as=""
  # shellcheck source=/dev/null
  source "$record"
  FTMP=$tmp
  RUN_AS=$run_as
  local name pgid
  # Data nodes first, so that the monitor sees no failure to act on.
  for name in node2 node1 monitor; do
    node_runs "$name" || continue
    pgid=$(cat "$FTMP/$name.pgid")
    # SIGTERM: pg_autoctl stops its server (fast shutdown) and ends.
    kill -TERM -- "-$pgid" 2>/dev/null || true
    for _ in $(seq 100); do
      node_runs "$name" || break
      sleep 0.1
    done
    kill -KILL -- "-$pgid" 2>/dev/null || true
  done
  if [[ "$FTMP" == */corvale-pg.* && -d "$FTMP" ]]; then
    for name in "${FORMATION_NODES[@]}"; do remove_shared_memory "$FTMP/$name"; done
    rm -rf -- "$FTMP"
  fi
  rm -f "$record" "$STATE/env"
}

# A failed formation start leaves nothing running and no folder behind.
clean_up_failed_formation() {
  local status=$?
  if [[ $status -ne 0 ]]; then
    for name in "${FORMATION_NODES[@]}"; do
      tail -n 15 "$FTMP/$name.log" >&2 2>/dev/null || true
    done
    stop_formation
  fi
}

# initdb for a node, listening on its address only, without a socket file.
init_node() {
  local name=$1 address
  address=$(node_address "$name")
  printf '%s\n' "$ADMIN_PASSWORD" >"$FTMP/pwfile"
  chown "$RUN_AS" "$FTMP/pwfile" 2>/dev/null || true
  if ! as_server_user "$FBINDIR/initdb" -D "$FTMP/$name" -U "$ADMIN_USER" --pwfile="$FTMP/pwfile" \
      --auth=scram-sha-256 --encoding=UTF8 --locale=C --no-sync --no-instructions \
      >"$FTMP/$name.log" 2>&1; then
    die "initdb of the $name failed"
  fi
  rm -f "$FTMP/pwfile"
  # The server itself appends to it while pg_ctl starts it alone.
  [[ $(id -u) -ne 0 ]] || chown "$RUN_AS" "$FTMP/$name.log"
  # full_page_writes stays on: pg_rewind, which a switchover uses on the old
  # primary, needs it.
  cat >>"$FTMP/$name/postgresql.conf" <<EOF
listen_addresses = '$address'
port = $PORT
unix_socket_directories = ''
fsync = off
password_encryption = scram-sha-256
EOF
  cat >"$FTMP/$name/pg_hba.conf" <<EOF
host all all 127.0.0.0/8 scram-sha-256
host replication all 127.0.0.0/8 scram-sha-256
EOF
}

# The states the monitor holds for the data nodes, "address:state" each.
formation_states() {
  run_psql "$MONITOR_ADDRESS" "$ADMIN_USER" "$ADMIN_PASSWORD" pg_auto_failover -A -t -c \
    "select string_agg(nodehost || ':' || reportedstate || ':' || goalstate, ' ' order by nodehost)
       from pgautofailover.node" 2>/dev/null || true
}

# Waits until one data node is primary and the other secondary, each as the
# monitor wants it; prints the primary's address.
wait_for_formation() {
  local states deadline=$((SECONDS + FORMATION_WAIT_SECONDS)) primary entry
  while ((SECONDS < deadline)); do
    states=$(formation_states)
    primary=""
    local settled=0
    for entry in $states; do
      IFS=: read -r host reported goal <<<"$entry"
      [[ "$reported" == "$goal" ]] || continue
      if [[ "$reported" == primary ]]; then
        primary=$host
        settled=$((settled + 1))
      elif [[ "$reported" == secondary ]]; then
        settled=$((settled + 1))
      fi
    done
    if [[ $settled -eq 2 && -n "$primary" ]]; then
      echo "$primary"
      return
    fi
    sleep 0.5
  done
  die "the formation did not reach primary and secondary within ${FORMATION_WAIT_SECONDS}s (states: ${states:-none})"
}

start_formation() {
  mkdir -p "$STATE"
  STATE=$(cd "$STATE" && pwd)
  cd /
  stop_cluster

  if ! command -v pg_autoctl >/dev/null; then
    local missing="pg_autoctl is not installed (apt-get install postgresql-15-auto-failover, or scripts/install-deps as root)"
    # The test run goes on without the formation; its tests read why.
    if [[ -n "${CORVALE_PG_FORMATION_OPTIONAL:-}" ]]; then
      echo "$missing" >"$STATE/unavailable"
      echo "pgcluster: no formation: $missing"
      exit 0
    fi
    die "$missing"
  fi
  rm -f "$STATE/unavailable"
  [[ -f "$SCHEMA" ]] || die "schema file $SCHEMA is missing"
  local name address
  for name in "${FORMATION_NODES[@]}"; do
    ADDRESS=$(node_address "$name")
    [[ "$ADDRESS" =~ ^127\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$ ]] ||
      die "address '$ADDRESS' of the $name is not an IPv4 loopback address (127.x.y.z)"
    if address_in_use; then
      die "$ADDRESS:$PORT (the $name) is already in use; stop whatever listens there or give other addresses"
    fi
  done
  [[ "$MONITOR_ADDRESS" != "$NODE1_ADDRESS" && "$MONITOR_ADDRESS" != "$NODE2_ADDRESS" &&
    "$NODE1_ADDRESS" != "$NODE2_ADDRESS" ]] || die "the monitor and the two nodes need three addresses"

  FBINDIR=$(find_bindir)
  RUN_AS=$(server_user)
  FTMP=$(mktemp -d "${TMPDIR:-/tmp}/corvale-pg.XXXXXX")
  printf 'tmp=%q\nrun_as=%q\n' "$FTMP" "$RUN_AS" >"$STATE/formation"
  trap clean_up_failed_formation EXIT
  mkdir -m 0700 "$FTMP/config" "$FTMP/share" "$FTMP/run"

  # The password file of every connection pg_autoctl and the servers make.
  local internal
  internal=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && {
    printf '*:%s:*:%s:%s\n' "$PORT" "$ADMIN_USER" "$ADMIN_PASSWORD"
    for role in autoctl_node pgautofailover_monitor pgautofailover_replicator; do
      printf '*:%s:*:%s:%s\n' "$PORT" "$role" "$internal"
    done
  } >"$FTMP/pgpass")
  if [[ $(id -u) -eq 0 ]]; then
    chown -R "$RUN_AS" "$FTMP"
    as_server_user test -w "$FTMP" ||
      die "user $RUN_AS cannot write to $FTMP; set TMPDIR to a folder it can reach"
  fi

  local ssl=(--no-ssl --ssl-mode disable)
  init_node monitor
  # The monitor takes its own server's address and superuser from these.
  autoctl env PGHOST="$MONITOR_ADDRESS" PGUSER="$ADMIN_USER" pg_autoctl create monitor --pgdata "$FTMP/monitor" --pgctl "$FBINDIR/pg_ctl" \
    --pgport "$PORT" --hostname "$MONITOR_ADDRESS" --listen "$MONITOR_ADDRESS" --skip-pg-hba \
    "${ssl[@]}" >>"$FTMP/monitor.log" 2>&1 || die "pg_autoctl create monitor failed"
  start_node_service monitor
  local ready=0
  for _ in $(seq 100); do
    if run_psql "$MONITOR_ADDRESS" "$ADMIN_USER" "$ADMIN_PASSWORD" pg_auto_failover \
        -c "alter role autoctl_node password '$internal'" 2>/dev/null; then
      ready=1
      break
    fi
    sleep 0.2
  done
  [[ $ready -eq 1 ]] || die "the monitor did not start on $MONITOR_ADDRESS:$PORT"
  local monitor_url="postgres://autoctl_node@$MONITOR_ADDRESS:$PORT/pg_auto_failover?sslmode=disable"

  # The first node holds the roles and the template before pg_auto_failover
  # takes it over; the second copies it all from the first.
  init_node node1
  as_server_user "$FBINDIR/pg_ctl" -D "$FTMP/node1" -l "$FTMP/node1.log" -w -t 60 start >/dev/null ||
    die "the server of node1 did not start on $NODE1_ADDRESS:$PORT"
  run_psql "$NODE1_ADDRESS" "$ADMIN_USER" "$ADMIN_PASSWORD" postgres <<EOF || die "creating the roles and database $TEMPLATE_DB failed"
create role pgautofailover_monitor login password '$internal';
create role pgautofailover_replicator login replication password '$internal';
create role $DB_USER login createdb password '$DB_PASSWORD';
create database $TEMPLATE_DB owner $DB_USER;
EOF
  run_psql "$NODE1_ADDRESS" "$DB_USER" "$DB_PASSWORD" "$TEMPLATE_DB" -f "$SCHEMA" >/dev/null ||
    die "loading $SCHEMA into $TEMPLATE_DB failed"
  as_server_user "$FBINDIR/pg_ctl" -D "$FTMP/node1" -w -t 60 stop >/dev/null ||
    die "stopping the server of node1 failed"

  for name in node1 node2; do
    address=$(node_address "$name")
    [[ -d "$FTMP/$name" ]] || as_server_user mkdir -m 0700 "$FTMP/$name"
    autoctl pg_autoctl create postgres --pgdata "$FTMP/$name" --pgctl "$FBINDIR/pg_ctl" \
      --pghost "$address" --pgport "$PORT" --listen "$address" --hostname "$address" \
      --name "$name" --username "$ADMIN_USER" --dbname postgres --monitor "$monitor_url" \
      --skip-pg-hba "${ssl[@]}" >>"$FTMP/$name.log" 2>&1 ||
      die "pg_autoctl create postgres for $name failed"
    start_node_service "$name"
    # The second node is created only once the first is primary.
    if [[ "$name" == node1 ]]; then
      local deadline=$((SECONDS + FORMATION_WAIT_SECONDS))
      until [[ "$(formation_states)" == *:single:single* ]]; do
        ((SECONDS < deadline)) || die "node1 did not become the single primary"
        sleep 0.5
      done
    fi
  done
  wait_for_formation >/dev/null

  cat >"$STATE/env" <<EOF
CORVALE_PG_ADDRESS=$NODE1_ADDRESS,$NODE2_ADDRESS
CORVALE_PG_PORT=$PORT
CORVALE_PG_ADMIN_USER=$ADMIN_USER
CORVALE_PG_ADMIN_PASSWORD=$ADMIN_PASSWORD
CORVALE_PG_USER=$DB_USER
CORVALE_PG_PASSWORD=$DB_PASSWORD
CORVALE_PG_TEMPLATE=$TEMPLATE_DB
CORVALE_PG_MONITOR_ADDRESS=$MONITOR_ADDRESS
EOF
  printf 'tmp=%q\nrun_as=%q\nMONITOR_ADDRESS=%q\nNODE1_ADDRESS=%q\nNODE2_ADDRESS=%q\n' \
    "$FTMP" "$RUN_AS" "$MONITOR_ADDRESS" "$NODE1_ADDRESS" "$NODE2_ADDRESS" >"$STATE/formation"
  trap - EXIT
  echo "pgcluster: pg_auto_failover formation running: monitor $MONITOR_ADDRESS:$PORT, primary $NODE1_ADDRESS:$PORT, synchronous standby $NODE2_ADDRESS:$PORT (data in $FTMP)"
}

# Reads the record of the running formation.
load_formation() {
  local tmp="" run_as=""
  # shellcheck source=/dev/null
  source "$STATE/formation"
  FTMP=$tmp
  RUN_AS=$run_as
}

switchover() {
  load_formation
  local before after
  before=$(wait_for_formation)
  autoctl pg_autoctl perform switchover --pgdata "$FTMP/monitor" >>"$FTMP/monitor.log" 2>&1 ||
    die "pg_autoctl perform switchover failed"
  after=$(wait_for_formation)
  [[ "$after" != "$before" ]] || die "the primary is still $before after the switchover"
  echo "pgcluster: $after is the primary now, $before its standby"
}

kill_node() {
  load_formation
  local address=$1 name
  case "$address" in
    "$NODE1_ADDRESS") name=node1 ;;
    "$NODE2_ADDRESS") name=node2 ;;
    *) die "'$address' is not a data node of the formation ($NODE1_ADDRESS, $NODE2_ADDRESS)" ;;
  esac
  node_runs "$name" || die "$name ($address) does not run"
  kill -KILL -- "-$(cat "$FTMP/$name.pgid")"
  echo "pgcluster: $name ($address) killed"
}
