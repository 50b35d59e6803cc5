#!/usr/bin/env bash
# scripts/lighttpd-conf.sh, which writes the web server configuration of the demo and of the
# browser tests: its text is a configuration lighttpd accepts, and a path or port that the
# configuration cannot hold as given (a quote, a backslash or a line break would end the quoted
# string early and let the rest read as configuration) is refused with nothing written.
set -uo pipefail
script=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if out=$("$script" "$scratch/root" 8080 /usr/bin/webcgi "$scratch/page"); then
  grep -qx 'index-file.names = ( "index.html" )' <<<"$out" || fail "no index file"
  grep -q '".js"   => "text/javascript; charset=utf-8"' <<<"$out" || fail "no content type for .js"
  lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
  if [ -x "$lighttpd" ]; then
    mkdir -p "$scratch/root/var/log" "$scratch/root/var/run" "$scratch/page"
    printf '%s\n' "$out" >"$scratch/lighttpd.conf"
    "$lighttpd" -tt -f "$scratch/lighttpd.conf" >/dev/null 2>&1 || fail "lighttpd refuses the configuration"
  fi
else
  fail "a plain configuration was refused"
fi

# root, port, webcgi, page dir: one unusable argument each.
while IFS='|' read -r root port webcgi page; do
  args=("${root//\\n/$'\n'}" "$port" "${webcgi//\\n/$'\n'}" "${page//\\n/$'\n'}")
  out=$("$script" "${args[@]}" 2>/dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "exit $status for ${args[*]}"
  [ -z "$out" ] || fail "wrote configuration for ${args[*]}"
done <<'CASES'
/tmp/r"x|8080|/usr/bin/webcgi|/tmp/page
/tmp/r|8080|/usr/bin/web\cgi|/tmp/page
/tmp/r|8080|/usr/bin/webcgi|/tmp/page\n"server.port = 80
/tmp/r|80; x|/usr/bin/webcgi|/tmp/page
/tmp/r||/usr/bin/webcgi|/tmp/page
relative/root|8080|/usr/bin/webcgi|/tmp/page
/tmp/r|8080|webcgi|/tmp/page
CASES

[ "$failures" -eq 0 ] || exit 1
echo "lighttpd-conf.sh: every case passed"
