#!/usr/bin/env bash
# What every request costs: every code of `webcgi --catalogue` against coresim in recorder mode,
# as ratios to a trivial C CGI program, with instructions, system calls, syncs, flash writes and
# peak memory; sorted by cost. bench/codes.py says what it measures and how.
#
#   bench/codes.sh [--aged] [--codes /6100,/6108] [--out FILE] [BUILD_DIR] [RUNS]
#                                                  (defaults: build, 100 runs per code)
#
# Exits 1 when a code that only reads syncs or writes a file on the flash. Needs the build's
# webcgi, coresim, nvr-sandbox and request_cases, valgrind, strace, GNU time and cc; installs the
# Debian packages it misses.
set -euo pipefail
cd "$(dirname "$0")/.."
need=()
command -v valgrind >/dev/null || need+=(valgrind)
command -v strace >/dev/null || need+=(strace)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  echo "codes bench: installing ${need[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
exec python3 bench/codes.py "$@"
