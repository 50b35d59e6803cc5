#!/bin/sh
# nvr-sandbox-step-platform DIR: installs the platform stand-ins that live beside this script into
# a new sandbox: the configuration tool (nvr-vkprofile as DIR/bin/vkprofile) and the language
# tables of the translation library (nvr-lang/*.lang in DIR/opt/app/lang).
set -eu
root=$1
here=$(cd "$(dirname "$0")" && pwd)
install -m 755 "$here/nvr-vkprofile" "$root/bin/vkprofile"
mkdir -p "$root/opt/app/lang"
for table in "$here"/nvr-lang/*.lang; do
  [ -f "$table" ] && install -m 644 "$table" "$root/opt/app/lang/"
done
exit 0
