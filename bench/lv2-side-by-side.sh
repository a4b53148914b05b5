#!/bin/sh
# CPU cost of the LV2 build side by side with Calf Saturator, Calf Tape Simulator and ZamTube,
# timed by this project's LV2 host (zephin-lv2-cpu, built from bench/ where liblilv-dev is
# installed). Ratios, not absolute figures, are what carries across machines; on a shared machine
# the cases take turns, one ten-second run each per round, so that a change of load falls on all
# of them alike. Prints each case's median and best run over the rounds, and the ratios of both.
# Needs: the release build with its tests and benchmarks (make bench, or make test), whose
# [charts] packages of packages.txt bring calf-plugins and zam-plugins.
# Usage: bench/lv2-side-by-side.sh [BUILD_DIR [ROUNDS]]   (defaults: build, 9)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-9}
host=$build/bench/zephin-lv2-cpu
bundles=$build/ZEPHIN_artefacts/Release/LV2
for needed in "$host" "$bundles/ZEPHIN.lv2"; do
    if [ ! -e "$needed" ]; then
        echo "lv2-side-by-side: $needed is missing: build first (make bench)" >&2
        exit 1
    fi
done
export LV2_PATH="$bundles:/usr/lib/lv2"
runs=$(mktemp)
trap 'rm -f "$runs"' EXIT

# "MIX FINISHER" plus Punch 0.5: every stage active.
zephin="https://quorrel.com/plugins/zephin bodyID=56.04 mainID=67.58 air1ID=5.72 clipDrive1ID=17.43 punchID=0.5"
saturator=http://calf.sourceforge.net/plugins/Saturator
tape=http://calf.sourceforge.net/plugins/TapeSimulator

# One line a case: its name, then the host's options and the plug-in with its settings.
cases=$(for rate in 44100 48000 96000; do
    for block in 512 64; do
        echo "ZEPHIN/$rate/$block/programme -r $rate -b $block $zephin"
        echo "Saturator/$rate/$block/programme -r $rate -b $block $saturator"
        echo "TapeSimulator/$rate/$block/programme -r $rate -b $block $tape"
    done
    echo "ZEPHIN/$rate/512/silence -r $rate -b 512 -z $zephin"
done
echo "ZamTube/48000/512/programme -r 48000 -b 512 urn:zamaudio:ZamTube")

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds" >&2
    echo "$cases" | while read -r name options; do
        # shellcheck disable=SC2086
        line=$("$host" -s 10 -n 1 $options)
        echo "$line" | awk -v name="$name" '{ print name, $7 }' >> "$runs"
    done
    round=$((round + 1))
done

# Median and best of each case, then the table and the ratios the goals are stated in.
sort -k1,1 -k2,2g "$runs" | awk -f "$here/bench/medians.awk" | awk -v rounds="$rounds" '
    { median[$1] = $2; best[$1] = $3 }
    END {
        printf "ms of CPU per second of stereo audio, median (best) of %d runs of 10 s\n\n", rounds
        printf "%-14s %16s %16s %16s %13s %13s\n", "rate, block", "ZEPHIN", "Calf Saturator", "Calf Tape Sim.", "Z / Sat.", "Z / Tape"
        split("44100 48000 96000", rates, " ")
        split("512 64", blocks, " ")
        for (r = 1; r <= 3; ++r)
            for (b = 1; b <= 2; ++b) {
                key = rates[r] "/" blocks[b] "/programme"
                z = "ZEPHIN/" key; s = "Saturator/" key; t = "TapeSimulator/" key
                printf "%-14s %7.2f (%6.2f) %7.2f (%6.2f) %7.2f (%6.2f) %6.2f (%4.2f) %6.2f (%4.2f)\n", rates[r] ", " blocks[b],
                    median[z], best[z], median[s], best[s], median[t], best[t],
                    median[z] / median[s], best[z] / best[s], median[z] / median[t], best[z] / best[t]
            }
        printf "\nZEPHIN at 44.1, 48 and 96 kHz, ratios of medians (of best runs):\n  blocks of 64 / blocks of 512:"
        for (r = 1; r <= 3; ++r) {
            p = "ZEPHIN/" rates[r] "/512/programme"; q = "ZEPHIN/" rates[r] "/64/programme"
            printf " %.2f (%.2f)", median[q] / median[p], best[q] / best[p]
        }
        printf "\n  silence after the tail / programme (blocks of 512):"
        for (r = 1; r <= 3; ++r) {
            p = "ZEPHIN/" rates[r] "/512/programme"; q = "ZEPHIN/" rates[r] "/512/silence"
            printf " %.3f (%.3f)", median[q] / median[p], best[q] / best[p]
        }
        printf "\n  silence after the tail, ms:"
        for (r = 1; r <= 3; ++r)
            printf " %.3f (%.3f)", median["ZEPHIN/" rates[r] "/512/silence"], best["ZEPHIN/" rates[r] "/512/silence"]
        printf "\nZamTube, 48 kHz, 512: %.2f (%.2f)\n", median["ZamTube/48000/512/programme"], best["ZamTube/48000/512/programme"]
    }'
