#!/bin/sh
# Runs a browser test with node; without node the test is skipped (exit 77, ctest's
# SKIP_RETURN_CODE): scripts/deps.sh installs it.
command -v node >/dev/null 2>&1 || { echo "SKIP: node is not installed (scripts/deps.sh)"; exit 77; }
exec node "$@"
