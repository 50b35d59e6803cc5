#!/usr/bin/env bash
# The demo: installs what is missing, builds, makes a fresh sandbox root, starts the core daemon
# simulator (recorder mode) and lighttpd on 127.0.0.1:8080 serving build/bin/webcgi and, at /, the
# API page (build/api-page: every request code described and tried from a browser), prints a few
# requests to try, and stops both on Ctrl-C. Before that it shows, with curl, that the pages share one
# recorder model: a disk formatted, a network disk added and a motion setting saved are what the
# other pages read afterwards, and `coresim --dump` prints the model.
#
# Usage: scripts/demo.sh [SANDBOX_DIR]      (default ./demo-root; an old sandbox there is replaced)
# Environment: NVR_DEMO_BUILD_DIR  build directory (default build), NVR_DEMO_PORT (default 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build_dir=${NVR_DEMO_BUILD_DIR:-build}
port=${NVR_DEMO_PORT:-8080}
root_arg=${1:-demo-root}

coresim_pid=""
lighttpd_pid=""
stop_all() {
  trap - INT TERM EXIT
  local pid
  for pid in "$lighttpd_pid" "$coresim_pid"; do
    [ -n "$pid" ] || continue
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$coresim_pid$lighttpd_pid" ]; then echo "demo: stopped coresim and lighttpd"; fi
  coresim_pid=""
  lighttpd_pid=""
}
trap 'stop_all; exit 130' INT
trap 'stop_all; exit 143' TERM
trap 'stop_all' EXIT

die() { echo "demo: $*" >&2; exit 1; }

# 1. The sandbox directory: only one that is empty or looks like a sandbox is ever replaced.
mkdir -p "$root_arg"
root=$(cd "$root_arg" && pwd)
case "$root" in
  / | "$HOME" | "$repo") die "refusing to use $root as the sandbox" ;;
esac
if [ -n "$(ls -A "$root")" ]; then
  [ -d "$root/mnt/nand" ] && [ -d "$root/var/run" ] || die "$root is not empty and not a sandbox; choose another directory"
  if pgrep -f "coresim --root $root( |\$)" >/dev/null 2>&1; then
    die "a coresim still serves $root (another demo?); stop it first"
  fi
  replace_old=1
fi
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  die "port $port on 127.0.0.1 is in use (NVR_DEMO_PORT chooses another)"
fi
# 2. Packages and build.
scripts/deps.sh
cmake -S . -B "$build_dir" -G Ninja >/dev/null
# The programs and every step of the sandbox maker (each part of the system lays out its share).
steps=$(ninja -C "$build_dir" -t targets all 2>/dev/null | sed -n 's/^\(nvr-sandbox-step-[^:]*\): phony$/\1/p' | sort -u)
ninja -C "$build_dir" webcgi coresim $steps api-page
bin=$(cd "$build_dir/bin" && pwd)
page=$(cd "$build_dir/api-page" && pwd)
[ -x "$bin/webcgi" ] && [ -x "$bin/coresim" ] && [ -x "$bin/nvr-sandbox" ] || die "build did not produce webcgi, coresim and nvr-sandbox"
[ -f "$page/index.html" ] && [ -f "$page/openapi.json" ] || die "build did not produce the API page in $page"

# 3. A fresh sandbox.
if [ -n "${replace_old:-}" ]; then rm -rf "$root"; fi
"$bin/nvr-sandbox" "$root" >/dev/null

# 4. The core daemon simulator.
"$bin/coresim" --root "$root" --log "$root/var/log/coresim.msgs" 2>"$root/var/log/coresim.err" &
coresim_pid=$!
for _ in $(seq 100); do
  [ -S "$root/var/run/vksocket" ] && break
  kill -0 "$coresim_pid" 2>/dev/null || die "coresim did not start: $(cat "$root/var/log/coresim.err")"
  sleep 0.05
done
[ -S "$root/var/run/vksocket" ] || die "coresim did not open $root/var/run/vksocket"

# 5. lighttpd with its configuration inside the sandbox (the same text the page's browser test uses).
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
[ -x "$lighttpd" ] || die "lighttpd is not installed"
conf="$root/etc/lighttpd.conf"
scripts/lighttpd-conf.sh "$root" "$port" "$bin/webcgi" "$page" >"$conf"
"$lighttpd" -D -f "$conf" </dev/null >"$root/var/log/lighttpd.out" 2>&1 &
lighttpd_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$lighttpd_pid" 2>/dev/null || die "lighttpd did not start: $(cat "$root/var/log/lighttpd-error.log" "$root/var/log/lighttpd.out" 2>/dev/null)"
  sleep 0.05
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || die "lighttpd does not answer on 127.0.0.1:$port"

url="http://127.0.0.1:$port/cgi-bin/webcgi"
jar="$root/var/run/demo-cookies"
json_post() { curl -s -b "$jar" -c "$jar" -X POST -H 'Content-Type: application/json' -d "$2" "$url/$1"; echo; }
get() { curl -s -b "$jar" -c "$jar" "$url/$1${2:+?$2}"; echo; }
disk_of() { grep -o "{ \"portId\": $1, \"vendorName\": \"[^\"]*\"\\|\"totalSize\": [0-9]*, \"usedSize\": [0-9]*" | head -2 | tr '\n' ' '; echo; }

# 6. One recorder model behind every page: a change made through one page is what the others read.
echo
echo "== sign in as admin (the session cookie goes into $jar)"
json_post 1000 '{"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"}' | cut -c1-100
echo "== disk 1 in the disk list (/6100) before and after formatting it (/6102)"
get 6100 | disk_of 1
get 6102 1
get 6100 | disk_of 1
echo "== format progress (/6227): a long task on coresim's clock"
get 6227
echo "== a network disk added on port 9 (/6201), then in the disk list"
json_post 6201 '{"num":1,"type":3,"port":[9],"vendor":["nas"],"address":["192.168.1.50"],"directory":["nvr"],"userName":[""],"password":[""]}'
get 6100 | grep -o '{ "portId": 9, [^}]*"directory": "[^"]*"'
echo "== a motion setting saved for channel 2 (/6012), then the camera's grid (/6098)"
json_post 6012 '{"camId":2,"enable":1,"sensitivity":6,"triChannels":"1","triAlarms":0,"interval":5,"motionTable":"ffff0000ffff","enableMS":1}'
json_post 6098 '{"id":2}'
echo "== channel 3's tamper detection set in the camera (/6137), then read back (/6136)"
json_post 6137 '{"chnid":3,"type":3,"enable":1,"sensitivity":7}'
json_post 6136 '{"channel":3}'
echo "== channel 3's camera OSD text set (/6996), then read back (/6997)"
json_post 6996 '{"ch":3,"enable_text":1,"text_name":"Gate","textpos":2,"enable_date":1,"datepos":1,"dateformat":1,"fontSize":3}'
json_post 6997 '{"id":3}'
echo "== the model as coresim holds it: coresim --root $root --dump > $root/var/log/model.json"
"$bin/coresim" --root "$root" --dump >"$root/var/log/model.json"
grep -A4 '"sessions"' "$root/var/log/model.json" | tr -s ' \n' ' '; echo

cat <<EOF

The recorder back end runs:
  sandbox root   $root
  core daemon    coresim (recorder mode), pid $coresim_pid, messages in $root/var/log/coresim.msgs
  web server     lighttpd on http://127.0.0.1:$port, pid $lighttpd_pid
  API page       http://127.0.0.1:$port/ (every request code, tried from the browser;
                 the OpenAPI document is http://127.0.0.1:$port/openapi.json)
  webcgi debug   $root/mnt/nand/cgi_log.txt

Try (in another terminal). Every code but the sign-in needs the session cookie: curl keeps it
in a cookie jar (-c writes it, -b sends it).
  # sign in as the seeded administrator (the password travels as its MD5 digest)
  curl -s -c cookies -X POST -H 'Content-Type: application/json' \\
       -d '{"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"}' $url/1000
  # disk list
  curl -s -b cookies $url/6100
  # add a network (NFS) disk on port 11
  curl -s -b cookies -X POST -H 'Content-Type: application/json' \\
       -d '{"num":1,"type":3,"port":[11],"vendor":["nas"],"address":["192.168.1.51"],"directory":["rec"],"userName":[""],"password":[""]}' \\
       $url/6201
  # what the core daemon simulator holds now (disks, channels, sessions, log, tasks ...)
  $bin/coresim --root $root --dump
  # sign off (the session ends; without the cookie every code answers 401)
  curl -s -b cookies $url/1014

The fresh sandbox has one account: administrator "admin" with password "admin".
Change that password before the recorder leaves a test network.

Ctrl-C stops coresim and lighttpd.
EOF

# Stay until interrupted or until one of the two ends by itself.
while kill -0 "$coresim_pid" 2>/dev/null && kill -0 "$lighttpd_pid" 2>/dev/null; do
  sleep 1 &
  wait $! || true
done
echo "demo: a server ended by itself; see $root/var/log" >&2
exit 1
