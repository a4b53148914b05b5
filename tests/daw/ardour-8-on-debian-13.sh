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
    # ardour8-lua (8.12) often aborts as it exits, after the session is saved and closed
    # ("FATAL: exception not rethrown"), and the fault is in Ardour: it cancels its threads
    # at exit, and the one still parsing its MIDI patch files swallows the cancellation in a
    # catch-all (MidiPatchManager::load_midnams, add_midnam_files_from_directory, the catch in
    # load_midi_name_document), so glibc aborts. Each of 30 core dumps showed just that thread
    # aborting and the main thread in the exit handlers, no ZEPHIN code on either; taking turns,
    # the same steps aborted 37 times in 80 with no plug-in, 37 in 80 with ACE Compressor and
    # 28 in 80 with ZEPHIN. A step that printed "step done" before such an abort has done its
    # work, which is said and let pass. Any other failure fails.
    step() {
        log=$1
        shift
        status=0
        HOME=/scratch/home timeout --kill-after=5 120 ardour8-lua /scratch/session.lua "$@" > "$log" 2>&1 || status=$?
        [ "$status" -eq 0 ] && return 0
        if [ "$status" -eq 134 ] && grep -qx "step done" "$log"; then
            echo "ardour8-lua aborted as it exited, after the step \"$1\" was done"
            return 0
        fi
        cat "$log"
        echo "ardour8-lua: the step \"$1\" failed with status $status" >&2
        exit 1
    }
    mkdir -p home
    step make.log make /scratch/session session LV2 ZEPHIN 0 Ignite=60 Heat=12 Weight=40 Punch=0.5
    step reload.log reload /scratch/session session bypassed
    grep "^control " reload.log
    for expected in Ignite=60 Heat=12 Weight=40 Punch=0.5 Input=0; do
        grep -qx "control $expected" reload.log || { echo "Ardour 8 shows no $expected after the reload" >&2; exit 1; }
    done
    echo "== Ardour 8 shows the saved settings"
'
rm -rf "$scratch"
