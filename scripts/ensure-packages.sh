#!/bin/sh
# Installs the packages of the named lists of packages.txt ([build], [test], ...) that are
# missing; does nothing when all are present.
# Usage: ensure-packages.sh LIST...
set -eu
[ $# -gt 0 ] || { echo "usage: $0 LIST... (the [names] in packages.txt)" >&2; exit 2; }
list="$(dirname "$0")/../packages.txt"
missing=""
for name in "$@"; do
    grep -qx "\[$name\]" "$list" || { echo "ensure-packages: packages.txt has no list [$name]" >&2; exit 2; }
    for pkg in $(awk -v want="[$name]" '/^\[/ { on = ($0 == want); next } on && !/^#/ && NF' "$list"); do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = "install ok installed" ] || case " $missing " in *" $pkg "*) ;; *) missing="$missing $pkg" ;; esac
    done
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends $missing
