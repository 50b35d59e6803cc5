#!/usr/bin/env bash
# Config database benchmark: what reading and writing settings costs one webcgi process.
#
#   bench/db_bench.sh [BUILD_DIR] [RUNS]     (defaults: build, 200 runs per series)
#
# For each request (read one parameter /6108, disk list /6100 with the daemon, motion page
# /6010, login /1000, a write /6109) and two baselines started the same way in the same run:
#   - a trivial C CGI program (one short answer), and
#   - a bare C program that opens the same database with SQLite, reads the same value and prints
#     it through json-c,
# it prints the median wall and processor time as ratios to both baselines, instructions
# (callgrind), system calls, fsync/fdatasync calls and writes to files on the flash per request
# (strace), and peak resident memory (GNU time). The series are interleaved in rounds so that a busy moment falls
# on all of them alike.
#
# Exits non-zero when a request that only reads writes or syncs anything: that is a fault, not a
# figure (writes to the RAM disks, such as the session table, are not writes to the flash). Needs
# valgrind, strace, /usr/bin/time, cc and the json-c and SQLite headers; installs the Debian
# packages it misses. bench/codes.sh measures every code the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-200}
rounds=10
per_round=$(( (runs + rounds - 1) / rounds ))
bin=$(cd "$build/bin" && pwd)
for tool in webcgi coresim nvr-sandbox; do
  [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build first (ninja -C $build)" >&2; exit 1; }
done
need=()
command -v valgrind >/dev/null || need+=(valgrind)
command -v strace >/dev/null || need+=(strace)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "db_bench: installing ${need[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/db-bench-XXXXXX")
coresim_pid=""
cleanup() {
  if [ -n "$coresim_pid" ]; then
    kill -TERM "$coresim_pid" 2>/dev/null || true
    wait "$coresim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/trivial" bench/webcgi_trivial.c
cc -O2 -o "$work/run" bench/webcgi_bench_run.c
# shellcheck disable=SC2046
cc -O2 $(pkg-config --cflags json-c) -o "$work/bare" bench/bare_sqlite_json.c -lsqlite3 $(pkg-config --libs json-c)
# shellcheck disable=SC2046
cc -O2 $(pkg-config --cflags json-c) -o "$work/bare_static" bench/bare_sqlite_json.c \
  -Wl,-Bstatic -lsqlite3 -ljson-c -Wl,-Bdynamic -lm -ldl -lpthread

root=$work/root
"$bin/nvr-sandbox" "$root" >/dev/null
"$bin/coresim" --root "$root" 2>"$work/coresim.err" &
coresim_pid=$!
for _ in $(seq 200); do [ -S "$root/var/run/vksocket" ] && break; sleep 0.05; done
[ -S "$root/var/run/vksocket" ] || { echo "coresim did not start: $(cat "$work/coresim.err")" >&2; exit 1; }

# The series: name | kind (base, read, write) | PATH_INFO | body ("-" for a GET) | program and arguments
# shellcheck source=bench/cgi_env.sh
. bench/cgi_env.sh
series=(
  "trivial C CGI|base|/0|-|$work/trivial"
  "bare SQLite + json-c read|base|/0|-|$work/bare"
  "bare read, static archives|base|/0|-|$work/bare_static"
  "/6108 read one parameter|read|/6108|-|$bin/webcgi"
  "/6100 disk list (daemon)|read|/6100|-|$bin/webcgi"
  "/6010 motion page|read|/6010|{\"chnid\":0}|$bin/webcgi"
  "/1000 login|read|/1000|$login_body|$bin/webcgi"
  "/6109 write one parameter|write|/6109|1|$bin/webcgi"
)
n=${#series[@]}

# (The sign-in series itself stores a session on the RAM disk each time, which is not the flash.)
sign_in || exit 1
field() { IFS='|' read -r f0 f1 f2 f3 f4 <<<"${series[$1]}"; eval "echo \"\$f$2\""; }
body_file() { [ "$(field "$1" 3)" = "-" ] && echo - || echo "$work/body.$1"; }
for i in $(seq 0 $((n - 1))); do
  [ "$(field "$i" 3)" != "-" ] && printf '%s' "$(field "$i" 3)" >"$work/body.$i"
  : >"$work/wall.$i"; : >"$work/cpu.$i"
done

# One run of series i with its input, the command wrapped by the given tool.
once() { # index wrapper...
  local i=$1; shift
  local input; input=$(body_file "$i")
  if [ "$input" = "-" ]; then cgi_env "$(field "$i" 2)" - "$@" "$(field "$i" 4)" </dev/null
  else cgi_env "$(field "$i" 2)" "$input" "$@" "$(field "$i" 4)" <"$input"; fi
}
timed() { # index count: wall and CPU microseconds per run
  local input; input=$(body_file "$1")
  cgi_env "$(field "$1" 2)" "$input" "$work/run" "$2" "$input" "$(field "$1" 4)"
}

for i in $(seq 0 $((n - 1))); do
  out=$(once "$i" 2>/dev/null || true)
  out=${out:0:200}
  case "$out" in *"CGI ERROR"*|"") echo "series '$(field "$i" 0)' gave no answer: $out" >&2; exit 1 ;; esac
  timed "$i" 3 >/dev/null
done
for _ in $(seq "$rounds"); do
  for i in $(seq 0 $((n - 1))); do
    timed "$i" "$per_round" >"$work/round"
    cut -d' ' -f1 "$work/round" >>"$work/wall.$i"
    cut -d' ' -f2 "$work/round" >>"$work/cpu.$i"
  done
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

echo "config database benchmark: $((per_round * rounds)) runs per series in $rounds interleaved rounds, $(nproc) CPUs, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-28s %9s %7s %7s %9s %7s %11s %8s %6s %7s %9s\n' request wall "/triv" "/bare" cpu "/triv" instructions syscalls fsyncs writes "peak RSS"
t_wall=$(median "$work/wall.0"); t_cpu=$(median "$work/cpu.0")
b_wall=$(median "$work/wall.1")
faults=0
for i in $(seq 0 $((n - 1))); do
  w=$(median "$work/wall.$i"); c=$(median "$work/cpu.$i")
  once "$i" valgrind --tool=callgrind --callgrind-out-file=/dev/null --trace-children=no >/dev/null 2>"$work/cg" || true
  instr=$(sed -n 's/.*Collected : *//p' "$work/cg" | tail -1)
  once "$i" strace -f -c -o "$work/st" >/dev/null 2>&1 || true
  calls=$(awk '$NF == "total" { print $(NF-2) }' "$work/st")
  syncs=$(awk '$NF == "fsync" || $NF == "fdatasync" { s += $4 } END { print s + 0 }' "$work/st")
  # Writes to the sandbox's files on the flash: the RAM disks (/dev/shm, /tmp) do not count.
  once "$i" strace -f -qq -y -e trace=write,pwrite64,writev,pwritev -o "$work/st" >/dev/null 2>&1 || true
  writes=$(awk -v root="$root/" 'match($0, /<[^>]*>/) { path = substr($0, RSTART + 1, RLENGTH - 2)
             if (index(path, root) == 1 && path !~ ("^" root "(dev/shm|tmp)/")) n++ } END { print n + 0 }' "$work/st")
  once "$i" /usr/bin/time -v -o "$work/time" >/dev/null 2>&1 || true
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' "$work/time")
  printf '%-28s %6.2f ms %6sx %6sx %6.2f ms %6sx %11s %8s %6s %7s %5s KiB\n' "$(field "$i" 0)" \
    "$(awk -v v="$w" 'BEGIN { print v / 1000 }')" "$(ratio "$w" "$t_wall")" "$(ratio "$w" "$b_wall")" \
    "$(awk -v v="$c" 'BEGIN { print v / 1000 }')" "$(ratio "$c" "$t_cpu")" "${instr:-?}" "${calls:-?}" "$syncs" "$writes" "${rss:-?}"
  if [ "$(field "$i" 1)" = read ] && [ $((syncs + writes)) -gt 0 ]; then
    echo "FAULT: $(field "$i" 0) only reads but made $syncs syncs and $writes writes" >&2
    faults=1
  fi
  if [ "$(field "$i" 1)" = write ] && [ "$syncs" -eq 0 ]; then
    echo "FAULT: $(field "$i" 0) answered without syncing its write" >&2
    faults=1
  fi
done
exit $faults
