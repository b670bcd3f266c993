#!/bin/bash
# Load figures for the game server with 1,000,000 players, on this machine's
# loopback only: reads (leaderboard page at the top and in the middle, a
# middle player's own line) on SQLite and PostgreSQL, start-up time, rank
# index memory, score uploads per second, and nginx serving a static answer
# of the same size as the ceiling. Prints one line per figure.
#
# Usage: bench/server/run.sh [BUILD_DIR]
#   BUILD_DIR holds bin/eggfall-server and bin/eggfall-bench-urls (default: build).
#   EGGFALL_BENCH_PLAYERS (default 1000000), EGGFALL_BENCH_SECONDS per run (default 10).
#   EGGFALL_BENCH_ONLY=reads|uploads|hostile runs only that part (no nginx
#   ceiling for reads and uploads); "hostile" measures normal load with 64
#   slow-header clients and with 10,000 idle keep-alive connections beside it,
#   on the server (SQLite) and on nginx in the same run.
#   EGGFALL_BENCH_ENGINES="sqlite postgresql" picks the engines, for a quick
#   check of one change. Each wrk figure shows the CPU time per request of the
#   process serving it (the server, or nginx's workers) and any listen-queue
#   overflows the kernel counted meanwhile (machine-wide).
#   EGGFALL_BENCH_CPUS=0-7 runs the server and nginx on those CPUs (taskset),
#   EGGFALL_BENCH_WRK_CPUS=8-11 the load generators, so both are measured on
#   the same cores. EGGFALL_BENCH_BASELINE=OTHER_BUILD_DIR also measures the
#   SQLite reads and uploads of another build's server (an older version) in
#   the same run, for "not worse than before".
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
SERVER=$BUILD/bin/eggfall-server
URLS=$BUILD/bin/eggfall-bench-urls
PLAYERS=${EGGFALL_BENCH_PLAYERS:-1000000}
SECONDS_PER_RUN=${EGGFALL_BENCH_SECONDS:-10}
PG_BIN=${EGGFALL_PG_BIN:-/usr/lib/postgresql/15/bin}
ONLY=${EGGFALL_BENCH_ONLY:-all}
ENGINES=${EGGFALL_BENCH_ENGINES:-sqlite postgresql}
BASELINE=${EGGFALL_BENCH_BASELINE:-}
PIN=()
[ -n "${EGGFALL_BENCH_CPUS:-}" ] && PIN=(taskset -c "$EGGFALL_BENCH_CPUS")
PIN_WRK=()
[ -n "${EGGFALL_BENCH_WRK_CPUS:-}" ] && PIN_WRK=(taskset -c "$EGGFALL_BENCH_WRK_CPUS")
WRK_THREADS=4
WRK_CONNECTIONS=32
for tool in "$SERVER" "$URLS"; do
  [ -x "$tool" ] || { echo "missing $tool: build eggfall-server and eggfall-bench-urls" >&2; exit 1; }
done
for tool in wrk nginx sqlite3 psql; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/eggfall-bench-XXXXXX)
chmod 755 "$WORK"
KEY="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
export EGGFALL_SERVER_KEY=$KEY
SERVER_PID=""
NGINX_PID=""
AS_POSTGRES=""
[ "$(id -u)" = 0 ] && AS_POSTGRES="runuser -u postgres --"

cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  [ -n "${REDIS_PID:-}" ] && kill "$REDIS_PID" 2>/dev/null && wait "$REDIS_PID" 2>/dev/null || true
  [ -d "$WORK/pg/data" ] && $AS_POSTGRES "$PG_BIN/pg_ctl" -D "$WORK/pg/data" -m fast stop >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# CPU time (user + system, clock ticks) of the processes CPU_PIDS names.
cpu_ticks() {
  local total=0 pid
  for pid in $CPU_PIDS; do
    [ -r "/proc/$pid/stat" ] || continue
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}

# The kernel's count of connections dropped because a listen queue was full.
listen_overflows() {
  awk '/^TcpExt:/ { if (!names) { for (i = 1; i <= NF; i++) col[$i] = i; names = 1 }
                    else print $col["ListenOverflows"] }' /proc/net/netstat
}

# The server's pid, or nginx's workers: whose CPU a figure is charged with.
CPU_PIDS=""

# wrk_run LABEL URL [extra wrk args...]: prints requests/s and p99, the CPU
# time per request of CPU_PIDS, and listen-queue overflows during the run.
wrk_run() {
  local label=$1 url=$2
  shift 2
  local out ticks_before overflows_before
  ticks_before=$(cpu_ticks)
  overflows_before=$(listen_overflows)
  out=$("${PIN_WRK[@]}" wrk -t$WRK_THREADS -c$WRK_CONNECTIONS -d"${SECONDS_PER_RUN}s" --latency "$@" "$url")
  local ticks=$(( $(cpu_ticks) - ticks_before ))
  local overflows=$(( $(listen_overflows) - overflows_before ))
  local requests
  requests=$(awk '/requests in/ {print $1}' <<<"$out")
  local rps p99 errors
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(awk '/Non-2xx/ {print $NF}' <<<"$out")
  local socket
  socket=$(awk '/Socket errors/ {sub(/.*Socket errors: /, ""); print}' <<<"$out")
  local cpu=""
  if [ -n "$CPU_PIDS" ] && [ "${requests:-0}" -gt 0 ]; then
    cpu=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v n="$requests" \
      'BEGIN { printf "   cpu %.1f us/req", t * 1e6 / hz / n }')
  fi
  printf '%-56s %10s req/s   p99 %8s%s%s%s%s\n' "$label" "$rps" "$p99" "$cpu" \
    "${errors:+   non-2xx: $errors}" "${socket:+   socket errors: $socket}" \
    "$([ "$overflows" -gt 0 ] && echo "   listen overflows: $overflows")"
}

SEED_SQL_SELECT="'bench-' || i, 'Player' || i, '', (i * 7919) % 100000, i"

# load_sqlite FILE [BINARY]: the board, in the schema of BINARY's server.
load_sqlite() {
  local file=$1 binary=${2:-$SERVER}
  "$binary" notifications list --database "sqlite:$file" >/dev/null
  sqlite3 "$file" >/dev/null <<SQL
PRAGMA journal_mode=WAL;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $PLAYERS)
INSERT INTO players (id, first_name, last_name, score, reached_seq, created_at_ms, updated_at_ms)
SELECT $SEED_SQL_SELECT, 0, 0 FROM n;
UPDATE sequences SET value = $PLAYERS WHERE name = 'reached_seq';
COMMIT;
SQL
}

start_pg() {
  mkdir -p "$WORK/pg"
  [ -n "$AS_POSTGRES" ] && chown postgres "$WORK/pg"
  $AS_POSTGRES "$PG_BIN/initdb" -A trust -U postgres -E UTF8 -D "$WORK/pg/data" >/dev/null
  $AS_POSTGRES "$PG_BIN/pg_ctl" -w -D "$WORK/pg/data" -l "$WORK/pg/log" \
    -o "-c listen_addresses='' -k $WORK/pg -c shared_buffers=512MB -c max_connections=300" start >/dev/null
}

load_pg() {
  local uri=$1
  "$SERVER" notifications list --database "$uri" >/dev/null
  psql -q -h "$WORK/pg" -U postgres -d postgres -v ON_ERROR_STOP=1 >/dev/null <<SQL
INSERT INTO players (id, first_name, last_name, score, reached_seq)
SELECT $SEED_SQL_SELECT FROM generate_series(1::bigint, $PLAYERS) AS i;
SELECT setval('eggfall_reached_seq', $PLAYERS);
ANALYZE players;
SQL
}

# start_server LABEL DB [BINARY]: starts the server, prints start-up figures, sets PORT.
start_server() {
  local label=$1 db=$2 binary=${3:-$SERVER}
  PORT=$(free_port)
  local started=$(date +%s%N)
  # An older server may not have the write budget yet.
  local unlimited=()
  "$binary" --help 2>&1 | grep -q -- --write-rate && unlimited=(--write-rate 0)
  "${PIN[@]}" "$binary" serve --listen "127.0.0.1:$PORT" --database "$db" --access-log off --threads 128 \
    "${unlimited[@]}" >"$WORK/server.out" 2>"$WORK/server.err" &
  SERVER_PID=$!
  CPU_PIDS=$SERVER_PID
  until grep -q "listening on" "$WORK/server.out" 2>/dev/null; do
    kill -0 "$SERVER_PID" 2>/dev/null || { cat "$WORK/server.err" >&2; exit 1; }
    sleep 0.02
  done
  local ready=$(date +%s%N)
  local bytes=$(sed -n 's/.*players loaded in [0-9]* ms, \([0-9]*\) bytes.*/\1/p' "$WORK/server.out")
  local loaded=$(sed -n 's/.*players loaded in \([0-9]*\) ms.*/\1/p' "$WORK/server.out")
  printf '%-44s %10s ms (rank index load %s ms)\n' "$label start-up to ready" \
    "$(( (ready - started) / 1000000 ))" "$loaded"
  printf '%-44s %10s bytes/player\n' "$label rank index memory" "$(( bytes / PLAYERS ))"
}

stop_server() {
  kill "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

read_figures() {
  local label=$1 middle=$2
  local base="http://127.0.0.1:$PORT"
  wrk_run "$label getAllScores top, limit 10" "$base$("$URLS" "$KEY" page 0 10)"
  wrk_run "$label getAllScores start 500000, limit 10" "$base$("$URLS" "$KEY" page 500000 10)"
  wrk_run "$label getPersonalScore middle player" "$base$("$URLS" "$KEY" own "$middle")"
  # Ten above and ten below: the rank index finds the position, then it is a
  # page. An older server does not answer it (400), which the figure shows.
  wrk_run "$label getScoresAround middle player, range 10" \
    "$base$("$URLS" "$KEY" around "$middle" 10)"
  # Pages never read twice: what a page costs when none is kept in memory.
  [ -f "$WORK/pages.txt" ] || "$URLS" "$KEY" pages 400000 "$PLAYERS" >"$WORK/pages.txt"
  EGGFALL_UPLOADS="$WORK/pages.txt" EGGFALL_THREADS=$WRK_THREADS \
    wrk_run "$label getAllScores, a random page each request" "$base/" \
    -s "$(dirname "$0")/uploads.lua"
}

upload_figures() {
  local label=$1
  "$URLS" "$KEY" uploads 2000000 "$PLAYERS" >"$WORK/uploads.txt"
  EGGFALL_UPLOADS="$WORK/uploads.txt" EGGFALL_THREADS=$WRK_THREADS \
    wrk_run "$label updateScore (new bests)" "http://127.0.0.1:$PORT/" -c64 \
    -s "$(dirname "$0")/uploads.lua"
  # The top page while uploads keep the writer busy (commits, WAL growth and
  # checkpoints on SQLite): readers must not queue behind the writer.
  "$URLS" "$KEY" uploads 2000000 "$PLAYERS" 1 >"$WORK/uploads2.txt"
  EGGFALL_UPLOADS="$WORK/uploads2.txt" EGGFALL_THREADS=2 \
    wrk -t2 -c16 -d"$((SECONDS_PER_RUN + 2))s" -s "$(dirname "$0")/uploads.lua" \
    "http://127.0.0.1:$PORT/" >"$WORK/background-uploads.txt" &
  local uploads_pid=$!
  sleep 1
  wrk_run "$label getAllScores top during uploads" "http://127.0.0.1:$PORT$("$URLS" "$KEY" page 0 10)"
  wait "$uploads_pid"
  local rate
  rate=$(awk '/Requests\/sec/ {print $2}' "$WORK/background-uploads.txt")
  printf '%-44s %10s req/s\n' "  (uploads meanwhile, 16 connections)" "$rate"
  # Uploads while a flood of notification reports (64 connections of their
  # own) competes for the writer: reports are group-committed too, so the
  # uploads keep most of their rate (goal: 0.8 of the figure above).
  "$URLS" "$KEY" uploads 2000000 "$PLAYERS" 2 >"$WORK/uploads3.txt"
  "$URLS" "$KEY" reports 400000 "$PLAYERS" >"$WORK/reports.txt"
  EGGFALL_UPLOADS="$WORK/reports.txt" EGGFALL_THREADS=2 \
    wrk -t2 -c64 -d"$((SECONDS_PER_RUN + 2))s" -s "$(dirname "$0")/uploads.lua" \
    "http://127.0.0.1:$PORT/" >"$WORK/background-reports.txt" &
  local reports_pid=$!
  sleep 1
  EGGFALL_UPLOADS="$WORK/uploads3.txt" EGGFALL_THREADS=$WRK_THREADS \
    wrk_run "$label updateScore during a report flood" "http://127.0.0.1:$PORT/" -c64 \
    -s "$(dirname "$0")/uploads.lua"
  wait "$reports_pid"
  rate=$(awk '/Requests\/sec/ {print $2}' "$WORK/background-reports.txt")
  printf '%-44s %10s req/s\n' "  (reports meanwhile, 64 connections)" "$rate"
}

echo "eggfall-server bench: $PLAYERS players, wrk $WRK_THREADS threads x $WRK_CONNECTIONS connections, ${SECONDS_PER_RUN}s per run, $(nproc) CPUs"
# Other work on the machine skews the tails; say how busy it was.
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "${EGGFALL_BENCH_CPUS:-}" ] && echo "server and nginx on CPUs $EGGFALL_BENCH_CPUS, wrk on ${EGGFALL_BENCH_WRK_CPUS:-any}"
trap 'echo "load average at end: $(cut -d" " -f1-3 /proc/loadavg)"; cleanup' EXIT

wants() { [ "$ONLY" = all ] || [ "$ONLY" = "$1" ]; }

# 10,000 idle connections need as many descriptors in the server and nginx.
ulimit -n 20000 2>/dev/null || ulimit -n "$(ulimit -Hn)"


# The seed gives every run the same middle player: the one closest to half
# the top score, first by key.
MIDDLE=bench-$(python3 -c "
n=$PLAYERS
print(min(range(1, n + 1), key=lambda i: (abs((i * 7919) % 100000 - 50000), i)))")

# nginx serving a static file the size of a page answer: the ceiling, and
# the reference for the hostile cases.
start_nginx() {
  mkdir -p "$WORK/static" "$WORK/nginx"
  local placeholder='{"result":[]}'
  printf '%s' "${PAGE_BODY:-$placeholder}" >"$WORK/static/page.json"
  chmod -R a+rX "$WORK/static"
  NGINX_PORT=$(free_port)
  cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes 4;
worker_rlimit_nofile 20000;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
daemon off;
events { worker_connections 16384; }
http {
  access_log off;
  keepalive_timeout 60s;
  client_header_timeout 10s;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  server {
    listen 127.0.0.1:$NGINX_PORT backlog=4096;
    root $WORK/static;
    default_type application/json;
  }
}
CONF
  "${PIN[@]}" nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
  NGINX_PID=$!
  until curl -sf "http://127.0.0.1:$NGINX_PORT/page.json" >/dev/null; do sleep 0.05; done
}

# hostile_figures LABEL URL PORT IDLE_PATH: normal load alone, beside 64
# slow-header clients, and beside 10,000 idle keep-alive connections.
hostile_figures() {
  local label=$1 url=$2 port=$3 idle_path=$4
  local hostile
  hostile="$(dirname "$0")/hostile.py"
  wrk_run "$label normal load alone" "$url"
  python3 "$hostile" slow 64 "$port" "$((SECONDS_PER_RUN + 2))" >"$WORK/slow.txt" &
  local slow_pid=$!
  until grep -q ready "$WORK/slow.txt" 2>/dev/null; do sleep 0.1; done
  sleep 1
  wrk_run "$label normal load + 64 slow-header clients" "$url"
  wait "$slow_pid"
  echo "  ($(tail -1 "$WORK/slow.txt"))"
  python3 "$hostile" idle 10000 "$port" "$((SECONDS_PER_RUN + 3))" "$idle_path" >"$WORK/idle.txt" &
  local idle_pid=$!
  until grep -q ready "$WORK/idle.txt" 2>/dev/null; do
    kill -0 "$idle_pid" 2>/dev/null || break
    sleep 0.1
  done
  wrk_run "$label normal load + 10,000 idle keep-alive" "$url"
  wait "$idle_pid" || true
  echo "  ($(tail -1 "$WORK/idle.txt"))"
}

if wants hostile; then
  start_nginx
fi

nginx_figure() {
  [ -n "$NGINX_PID" ] || start_nginx
  printf '%s' "$PAGE_BODY" >"$WORK/static/page.json"
  CPU_PIDS=$(pgrep -P "$NGINX_PID" | tr '\n' ' ')
  wrk_run "nginx static file (${#PAGE_BODY} bytes)" "http://127.0.0.1:$NGINX_PORT/page.json"
}

# Another build's server on its own copy of the same board.
if [ -n "$BASELINE" ] && [[ " $ENGINES " == *" sqlite "* ]] && { wants reads || wants uploads; }; then
  load_sqlite "$WORK/baseline.sqlite" "$BASELINE/bin/eggfall-server"
  start_server "baseline" "sqlite:$WORK/baseline.sqlite" "$BASELINE/bin/eggfall-server"
  wants reads && read_figures "baseline" \
    "$(sqlite3 "$WORK/baseline.sqlite" "SELECT id FROM players ORDER BY abs(score - 50000) LIMIT 1")"
  wants uploads && upload_figures "baseline"
  stop_server
  rm -f "$WORK/baseline.sqlite"*
fi

# SQLite
if [[ " $ENGINES " == *" sqlite "* ]]; then
  load_sqlite "$WORK/bench.sqlite"
  MIDDLE=$(sqlite3 "$WORK/bench.sqlite" "SELECT id FROM players ORDER BY abs(score - 50000) LIMIT 1")
  start_server "SQLite" "sqlite:$WORK/bench.sqlite"
  if wants reads; then
    read_figures "SQLite" "$MIDDLE"
    PAGE_BODY=$(curl -s "http://127.0.0.1:$PORT$("$URLS" "$KEY" page 500000 10)")
    MIDDLE_LINE=$(curl -s "http://127.0.0.1:$PORT$("$URLS" "$KEY" own "$MIDDLE")")
    echo "  (middle player's line: $MIDDLE_LINE)"
  fi
  wants uploads && upload_figures "SQLite"
  if wants hostile; then
    hostile_figures "SQLite own line," "http://127.0.0.1:$PORT$("$URLS" "$KEY" own "$MIDDLE")" \
      "$PORT" "$("$URLS" "$KEY" own "$MIDDLE")"
    CPU_PIDS=$(pgrep -P "$NGINX_PID" | tr '\n' ' ')
    hostile_figures "nginx static file," "http://127.0.0.1:$NGINX_PORT/page.json" "$NGINX_PORT" \
      /page.json
    CPU_PIDS=$SERVER_PID
  fi
  stop_server
fi

# PostgreSQL
if [[ " $ENGINES " == *" postgresql "* ]]; then
  start_pg
  PG_URI="postgresql://postgres@/postgres?host=$WORK/pg"
  load_pg "$PG_URI"
  start_server "PostgreSQL" "$PG_URI"
  wants reads && read_figures "PostgreSQL" "$MIDDLE"
  wants uploads && upload_figures "PostgreSQL"
  stop_server
fi

# Redis with every write fsynced (appendfsync always): the reference for
# durable uploads, and for what a small keyed read costs.
redis_figures() {
  if ! command -v redis-server >/dev/null || ! command -v redis-benchmark >/dev/null; then
    echo "redis-server not installed: no Redis reference"
    return
  fi
  local port
  port=$(free_port)
  mkdir -p "$WORK/redis"
  redis-server --port "$port" --bind 127.0.0.1 --dir "$WORK/redis" --save "" \
    --appendonly yes --appendfsync always --daemonize no >"$WORK/redis/log" 2>&1 &
  REDIS_PID=$!
  until redis-cli -p "$port" ping 2>/dev/null | grep -q PONG; do sleep 0.05; done
  local test label before after rate
  for test in set get; do
    label="Redis $test (appendfsync always, 64 connections)"
    before=$(CPU_PIDS=$REDIS_PID cpu_ticks)
    rate=$(redis-benchmark -p "$port" -c 64 -n 400000 -r 1000000 -d 16 -t "$test" -q 2>/dev/null |
      tr '\r' '\n' | awk '/requests per second/ { for (i = 2; i <= NF; i++) if ($i == "requests") print $(i - 1) }' |
      tail -1)
    after=$(CPU_PIDS=$REDIS_PID cpu_ticks)
    printf '%-56s %10s req/s   cpu %s us/req\n' "$label" "$rate" \
      "$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t * 1e6 / hz / 400000 }')"
  done
  kill "$REDIS_PID" && wait "$REDIS_PID" 2>/dev/null || true
  REDIS_PID=""
}
REDIS_PID=""

# The board in a Redis sorted set of $PLAYERS members (the bench's scores),
# read the way a board there is read: a page (ZREVRANGE), and the players
# around one (ZREVRANK, then ZREVRANGE around it, both in one EVAL so it is
# one round trip, as ours is).
redis_board_figures() {
  if ! command -v redis-server >/dev/null || ! command -v redis-benchmark >/dev/null; then
    echo "redis-server not installed: no Redis board reference"
    return
  fi
  local port
  port=$(free_port)
  mkdir -p "$WORK/redis-board"
  "${PIN[@]}" redis-server --port "$port" --bind 127.0.0.1 --dir "$WORK/redis-board" --save "" \
    --appendonly no --daemonize no >"$WORK/redis-board/log" 2>&1 &
  REDIS_PID=$!
  until redis-cli -p "$port" ping 2>/dev/null | grep -q PONG; do sleep 0.05; done
  awk -v n="$PLAYERS" 'BEGIN { for (i = 1; i <= n; i++) printf "ZADD board %d bench-%d\n", (i * 7919) % 100000, i }' |
    redis-cli -p "$port" --pipe >/dev/null
  printf '%-44s %10s bytes/player\n' "Redis sorted set memory" \
    "$(redis-cli -p "$port" memory usage board | awk -v n="$PLAYERS" '{ printf "%d", $1 / n }')"
  local around="local r = redis.call('ZREVRANK', KEYS[1], ARGV[1]) if not r then return nil end "
  around+="return redis.call('ZREVRANGE', KEYS[1], math.max(0, r - 10), r + 10, 'WITHSCORES')"
  local label before after rate
  while IFS='|' read -r label command; do
    before=$(CPU_PIDS=$REDIS_PID cpu_ticks)
    # shellcheck disable=SC2086
    rate=$(eval "${PIN_WRK[*]} redis-benchmark -p $port -c 32 -n 400000 -q $command" 2>/dev/null |
      tr '\r' '\n' | awk '/requests per second/ { for (i = 2; i <= NF; i++) if ($i == "requests") print $(i - 1) }' |
      tail -1)
    after=$(CPU_PIDS=$REDIS_PID cpu_ticks)
    printf '%-56s %10s req/s   cpu %s us/req\n' "$label" "$rate" \
      "$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t * 1e6 / hz / 400000 }')"
  done <<LIST
Redis ZREVRANGE start 500000, 10 rows (32 connections)|ZREVRANGE board 500000 500009 WITHSCORES
Redis ZREVRANK+ZREVRANGE, range 10 (32 connections)|EVAL "$around" 1 board $MIDDLE
LIST
  kill "$REDIS_PID" && wait "$REDIS_PID" 2>/dev/null || true
  REDIS_PID=""
}

if [ "$ONLY" = uploads ]; then
  redis_figures
fi
# The reads' reference: nginx serving the page's bytes as a file, and the
# same board in Redis.
if [ "$ONLY" = reads ] && [ -n "${PAGE_BODY:-}" ]; then
  nginx_figure
  redis_board_figures
fi
[ "$ONLY" = all ] || exit 0

nginx_figure
redis_board_figures
redis_figures
