#!/usr/bin/env bash
# Builds the libFuzzer targets (build-fuzz/, clang with ASan and UBSan; fuzz/README.md) and runs
# each of them for a bounded time from its committed seed corpus.
# Usage: scripts/fuzz.sh [SECONDS_EACH [TARGET...]]   (default: 8 seconds each, every target)
# New inputs go to a scratch corpus per target (build-fuzz/corpus/<target>/, kept between runs);
# the committed corpus is only read. A crash stops the run, leaves the input in
# build-fuzz/artifacts/<target>/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-8}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(multipart dispatch answers image bootenv)

cmake -S . -B build-fuzz -G Ninja -DNVR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNVR_FUZZ=ON >/dev/null
ninja -C build-fuzz

for t in "${targets[@]}"; do
  scratch=build-fuzz/corpus/$t
  artifacts=build-fuzz/artifacts/$t
  mkdir -p "$scratch" "$artifacts"
  options=(-max_total_time="$seconds" -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/$t.dict" ] && options+=(-dict="fuzz/$t.dict")
  # The two environment copies need room: up to a whole 64 KiB data area each.
  [ "$t" = bootenv ] && options+=(-max_len=131075)
  echo "-- fuzz-$t: ${seconds} s"
  if ! build-fuzz/bin/fuzz-"$t" "${options[@]}" "$scratch" "fuzz/corpus/$t" > "build-fuzz/fuzz-$t.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz-$t.log"
    echo "fuzz-$t failed: the input is in $artifacts/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "build-fuzz/fuzz-$t.log" || true
done
