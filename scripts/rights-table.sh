#!/bin/sh
# Rewrites the README's table of rights (between its two markers) from the request rows: the
# output of `webcgi --rights`. Run it after adding or changing a row's right:
#
#   scripts/rights-table.sh [WEBCGI]       # WEBCGI: the built program, default build/bin/webcgi
#   ninja -C build rights-table            # the same, after building webcgi
#
# The test RequestRows.ReadmeRightsTableIsTheRows fails while the table and the rows differ.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
webcgi=${1:-$root/build/bin/webcgi}
readme=$root/README.md
begin='<!-- rights table: the output of build/bin/webcgi --rights -->'
end='<!-- end of the rights table -->'

if [ ! -x "$webcgi" ]; then
    echo "rights-table: no program $webcgi (build webcgi first, or name it)" >&2
    exit 1
fi
if [ "$(grep -cxF "$begin" "$readme")" != 1 ] || [ "$(grep -cxF "$end" "$readme")" != 1 ]; then
    echo "rights-table: $readme must hold each marker of the table once, on a line of its own:" >&2
    echo "  $begin" >&2
    echo "  $end" >&2
    exit 1
fi

table=$(mktemp)
next=$(mktemp)
trap 'rm -f "$table" "$next"' EXIT
# As a command, never as a CGI program: no CGI variables reach it.
env -u GATEWAY_INTERFACE -u REQUEST_METHOD "$webcgi" --rights >"$table"

awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; inside = 1; next }
    $0 == end { inside = 0 }
    !inside { print }
' "$readme" >"$next"

if cmp -s "$next" "$readme"; then
    echo "rights-table: README.md is up to date"
else
    cat "$next" >"$readme"
    echo "rights-table: README.md's table rewritten from the rows"
fi
