#!/usr/bin/env bash
# The test command: installs missing packages, builds, and runs every test through ctest, first
# in the normal build (build/), then again with AddressSanitizer + UBSan (build-asan/), then the
# armhf build under qemu-user (build-armhf/, scripts/test-armhf.sh). Each stage prints its wall
# time, and a summary of all of them comes last. Between the sanitizer and the armhf stages the
# libFuzzer targets are built with clang and each runs a few seconds (scripts/fuzz.sh). The API
# page's tests (label browser: the OpenAPI document linted, the page in headless Chromium) run once,
# against the native build, as a stage of their own; the sanitizer build leaves the page out.
#
# Environment:
#   NVR_TEST_ARMHF=0   leaves the armhf build and its run out
#   NVR_TEST_FUZZ=0    leaves the fuzz build and its runs out
#   NVR_TEST_LONG=1    runs the long loops too: the power cut at every single flash operation of
#                      an installation (tests/update/test_install_power_cut.cpp) instead of the
#                      sample the default run cuts at. Also on its own, say:
#                        NVR_TEST_LONG=1 ctest --test-dir build -R PowerCut
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
summary=()

# stage NAME COMMAND...: runs COMMAND and prints its wall time (bash's own clock, no tool needed).
stage() {
  local name=$1 start ms took
  shift
  echo "== $name"
  start=${EPOCHREALTIME/[.,]/}
  "$@"
  ms=$(((${EPOCHREALTIME/[.,]/} - start) / 1000))
  took=$(printf '%d.%d s' $((ms / 1000)) $((ms % 1000 / 100)))
  summary+=("$(printf '%-24s %10s' "$name" "$took")")
  echo "-- $name: $took"
}
print_summary() {
  echo "== stage times (wall)"
  printf '%s\n' "${summary[@]}"
}
trap print_summary EXIT

stage "packages" scripts/deps.sh

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DNVR_WERROR=ON "$@" >/dev/null
  ninja -C "$dir"
}
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

stage "native build" configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage "native tests" run_tests build -LE browser
stage "browser tests" run_tests build -L browser

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
stage "sanitizer build" configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DNVR_SANITIZE=ON -DNVR_API_PAGE=OFF
stage "sanitizer tests" run_tests build-asan -LE browser

# The libFuzzer targets: a clang build of their own, each target run 8 seconds from its seeds.
if [ "${NVR_TEST_FUZZ:-1}" != 0 ]; then
  stage "fuzz build and runs" scripts/fuzz.sh 8
fi

# The recorder's own target: the armhf build under qemu-user (cross toolchain and armhf libraries
# from Debian, installed by scripts/deps-armhf.sh). NVR_TEST_ARMHF=0 leaves it out.
if [ "${NVR_TEST_ARMHF:-1}" != 0 ]; then
  stage "armhf build and tests" scripts/test-armhf.sh
fi
