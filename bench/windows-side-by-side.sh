#!/bin/sh
# CPU cost of the Windows build under Wine beside the Linux build on the same machine: the same
# timer of processBlock (zephin-process-cpu) from both builds, taking turns, one run of a minute
# of audio each per round. Prints each build's median and best per case, and their ratio.
# Needs: the release build (make build) and the Windows build with its tests built (make test-windows).
# Usage: bench/windows-side-by-side.sh [BUILD_DIR [WINDOWS_BUILD_DIR [ROUNDS]]]
#        (defaults: build, build-windows, 9)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "${1:-$here/build}" && pwd)/bench/zephin-process-cpu
windows_build=$(cd "${2:-$here/build-windows}" && pwd)
windows=$windows_build/tests/windows/zephin-process-cpu.exe
rounds=${3:-9}
for needed in "$linux" "$windows" "$windows_build/wine"; do
    if [ ! -e "$needed" ]; then
        echo "windows-side-by-side: $needed is missing: build first (make build test-windows)" >&2
        exit 1
    fi
done
runs=$(mktemp)
trap 'rm -f "$runs"' EXIT

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds" >&2
    for setting in "44100 512" "48000 512" "48000 64"; do
        # shellcheck disable=SC2086
        linux_line=$("$linux" $setting 60 1)
        # shellcheck disable=SC2086
        windows_line=$(WINEPREFIX="$windows_build/wine" WINEDEBUG=-all /usr/lib/wine/wine64 "$windows" $setting 60 1)
        # The case, the figure, and which loops ran.
        echo "$linux_line" | awk '{ print "Linux/" $1 "/" $3, $8, $5 }' >> "$runs"
        echo "$windows_line" | awk '{ print "Windows/" $1 "/" $3, $8, $5 }' >> "$runs"
    done
    round=$((round + 1))
done

sort -k1,1 -k2,2g "$runs" | awk -f "$here/bench/medians.awk" | awk -v rounds="$rounds" '
    { median[$1] = $2; best[$1] = $3; loops[$1] = $4 }
    END {
        printf "ms of CPU per second of stereo audio, median (best) of %d runs of 60 s\n\n", rounds
        printf "%-14s %16s %16s %17s\n", "rate, block", "Linux", "Windows (Wine)", "Windows / Linux"
        split("44100/512 48000/512 48000/64", cases, " ")
        for (c = 1; c <= 3; ++c) {
            l = "Linux/" cases[c]; w = "Windows/" cases[c]
            printf "%-14s %7.2f (%6.2f) %7.2f (%6.2f) %10.2f (%4.2f)   loops: %s, %s\n", cases[c], median[l], best[l],
                median[w], best[w], median[w] / median[l], best[w] / best[l], loops[l], loops[w]
        }
    }'
