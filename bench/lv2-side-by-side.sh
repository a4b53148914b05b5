#!/bin/sh
# CPU cost of the LV2 build side by side with the peers named in the performance issue, in one
# invocation sequence (ratios, not absolute figures, are what carries across machines).
# Needs: calf-plugins zam-plugins liblilv-dev lilv-utils (apt).
# Usage: bench/lv2-side-by-side.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
tool_dir=$(mktemp -d)
trap 'rm -rf "$tool_dir"' EXIT

gcc -O2 -o "$tool_dir/lv2cpu" "$here/../shared/tools/lv2cpu.c" $(pkg-config --cflags --libs lilv-0) -lm
export LV2_PATH="$build/ZEPHIN_artefacts/Release/LV2:/usr/lib/lv2"

zephin="https://quorrel.com/plugins/zephin bodyID=56.04 mainID=67.58 air1ID=5.72 clipDrive1ID=17.43 punchID=0.5"
saturator=http://calf.sourceforge.net/plugins/Saturator
tape=http://calf.sourceforge.net/plugins/TapeSimulator

run() { "$tool_dir/lv2cpu" -s 10 -n 9 "$@"; }

for rate in 44100 48000 96000; do
    for block in 512 64; do
        # shellcheck disable=SC2086
        run -r $rate -b $block $zephin
        run -r $rate -b $block $saturator
        run -r $rate -b $block $tape
    done
    # shellcheck disable=SC2086
    run -r $rate -b 512 -z $zephin
done
run -r 48000 -b 512 urn:zamaudio:ZamTube
