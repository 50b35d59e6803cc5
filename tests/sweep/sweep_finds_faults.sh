#!/bin/bash
# sweep_finds_faults.sh SWEEP LAUNCHER: runs the sweep over one code with webcgi behind the faulty
# launcher and checks that it fails with a finding of every kind.
set -u
sweep=$1 launcher=$2
out=$(NVR_TEST_EMULATOR=$launcher "$sweep" --codes /6100 2>&1)
status=$?
missing=0
for kind in "more than one answer" "a command line carries the marker" "a file named after the marker: /etc/" \
            "a file outside the sandbox: /tmp/" "sanitizer report" "(a signal)" "served without a live session" \
            "did not end within its wait limit" "answered otherwise than with a silent daemon"; do
  if ! grep -qF -- "$kind" <<<"$out"; then
    echo "no finding: $kind"
    missing=1
  fi
done
if [ "$status" != 1 ]; then
  echo "the sweep's exit status: $status (1 expected)"
  missing=1
fi
[ "$missing" = 0 ] || { echo "$out" | tail -20; exit 1; }
echo "every kind of fault found"
