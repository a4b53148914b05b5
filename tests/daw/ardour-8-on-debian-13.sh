#!/bin/sh
# Ardour 8 (Debian 13's ardour8-lua) with the installed LV2: a session with ZEPHIN at some
# settings, saved and reloaded, shows them in Ardour's own controls. Runs in a Debian 13 root
# that has Ardour (made once per build tree), over a scratch layer that is gone afterwards.
# Usage: ardour-8-on-debian-13.sh ROOT SCRATCH PACKAGE.deb SESSION_SCRIPT
set -eu
root=$1 scratch=$2 deb=$3 script=$4
here=$(cd "$(dirname "$0")/../package" && pwd)

"$here/debian-root.sh" make trixie "$root" ardour
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$deb" "$script" "$scratch/"
"$here/debian-root.sh" run "$root" "$scratch" '
    cd /scratch
    apt-get install -y -q --no-install-recommends ./zephin_*.deb > /dev/null
    lua() { HOME=/scratch/home timeout --kill-after=5 120 ardour8-lua /scratch/session.lua "$@"; }
    mkdir -p home
    lua make /scratch/session session LV2 ZEPHIN 0 Ignite=60 Heat=12 Weight=40 Punch=0.5 > make.log 2>&1 \
        || { cat make.log; exit 1; }
    lua reload /scratch/session session bypassed > reload.log 2>&1 || { cat reload.log; exit 1; }
    grep "^control " reload.log
    for expected in Ignite=60 Heat=12 Weight=40 Punch=0.5 Input=0; do
        grep -qx "control $expected" reload.log || { echo "Ardour 8 shows no $expected after the reload" >&2; exit 1; }
    done
    echo "== Ardour 8 shows the saved settings"
'
rm -rf "$scratch"
