#!/bin/sh
# CPU cost of the LV2 build at each oversampling factor it plays at (1x, 2x, 4x, 8x), side by
# side with Calf Saturator, Calf Tape Simulator and ZamTube, timed by this project's LV2 host
# (zephin-lv2-cpu, built from bench/ where liblilv-dev is installed); the factor is chosen by a
# saved state the host restores, as a host opening a session does (zephin-lv2-state writes it).
# Ratios, not absolute figures, are what carries across machines; on a shared machine the cases
# take turns, one run each per round, so that a change of load falls on all of them alike.
# Prints each case's median and best run over the rounds, and the ratios of the medians; with
# TSV, also writes "CASE MEDIAN BEST" lines there (make charts draws docs/quality.png from them).
# Needs: the release build with its tests and benchmarks (make bench, or make test), whose
# [charts] packages of packages.txt bring calf-plugins and zam-plugins.
# Usage: bench/lv2-side-by-side.sh [BUILD_DIR [ROUNDS [SECONDS [TSV]]]]   (defaults: build, 9, 10)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-9}
seconds=${3:-10}
tsv=${4:-}
host=$build/bench/zephin-lv2-cpu
stateWriter=$build/bench/zephin-lv2-state
bundles=$build/ZEPHIN_artefacts/Release/LV2
for needed in "$host" "$stateWriter" "$bundles/ZEPHIN.lv2"; do
    if [ ! -e "$needed" ]; then
        echo "lv2-side-by-side: $needed is missing: build first (make bench)" >&2
        exit 1
    fi
done
for uri in http://calf.sourceforge.net/plugins/Saturator urn:zamaudio:ZamTube; do
    if ! LV2_PATH=/usr/lib/lv2 lv2info "$uri" > /dev/null 2>&1; then
        echo "lv2-side-by-side: no $uri: install the [charts] packages of packages.txt" >&2
        exit 1
    fi
done
export LV2_PATH="$bundles:/usr/lib/lv2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=$work/runs
for factor in 1 2 8; do
    "$stateWriter" "$factor" "$work/$factor.ttl"
done

# "MIX FINISHER" plus Punch 0.5: every stage active. 4x is a new instance's default.
zephin="https://quorrel.com/plugins/zephin bodyID=56.04 mainID=67.58 air1ID=5.72 clipDrive1ID=17.43 punchID=0.5"
saturator=http://calf.sourceforge.net/plugins/Saturator
tape=http://calf.sourceforge.net/plugins/TapeSimulator
tube=urn:zamaudio:ZamTube

# One line a case: its name, then the host's options and the plug-in with its settings.
cases=$(for rate in 44100 48000 96000; do
    for block in 512 64; do
        for factor in 1 2 8; do
            echo "ZEPHIN-${factor}x/$rate/$block/programme -r $rate -b $block -S $work/$factor.ttl $zephin"
        done
        echo "ZEPHIN-4x/$rate/$block/programme -r $rate -b $block $zephin"
        echo "Saturator/$rate/$block/programme -r $rate -b $block $saturator"
        echo "TapeSimulator/$rate/$block/programme -r $rate -b $block $tape"
        echo "ZamTube/$rate/$block/programme -r $rate -b $block $tube"
    done
    echo "ZEPHIN-4x/$rate/512/silence -r $rate -b 512 -z $zephin"
done)

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds" >&2
    echo "$cases" | while read -r name options; do
        # shellcheck disable=SC2086
        line=$("$host" -s "$seconds" -n 1 $options)
        echo "$line" | awk -v name="$name" '{ print name, $7 }' >> "$runs"
    done
    round=$((round + 1))
done

# Median and best of each case, then the tables and the ratios the goals are stated in.
sort -k1,1 -k2,2g "$runs" | awk -f "$here/bench/medians.awk" > "$work/medians"
if [ -n "$tsv" ]; then
    cp "$work/medians" "$tsv"
fi
awk -v rounds="$rounds" -v seconds="$seconds" '
    { median[$1] = $2; best[$1] = $3 }
    END {
        split("44100 48000 96000", rates, " ")
        split("512 64", blocks, " ")
        split("1x 2x 4x 8x", factors, " ")
        split("Saturator TapeSimulator ZamTube", peers, " ")
        printf "ms of CPU per second of stereo audio, median (best) of %d runs of %g s\n\n", rounds, seconds
        printf "%-14s", "rate, block"
        for (f = 1; f <= 4; ++f)
            printf " %16s", "ZEPHIN " factors[f]
        printf " %16s %16s %16s\n", "Calf Saturator", "Calf Tape Sim.", "ZamTube"
        for (r = 1; r <= 3; ++r)
            for (b = 1; b <= 2; ++b) {
                key = rates[r] "/" blocks[b] "/programme"
                printf "%-14s", rates[r] ", " blocks[b]
                for (f = 1; f <= 4; ++f)
                    printf " %7.2f (%6.2f)", median["ZEPHIN-" factors[f] "/" key], best["ZEPHIN-" factors[f] "/" key]
                for (p = 1; p <= 3; ++p)
                    printf " %7.2f (%6.2f)", median[peers[p] "/" key], best[peers[p] "/" key]
                printf "\n"
            }
        printf "\nZEPHIN at each factor against each peer, ratios of medians (Saturator / Tape Sim. / ZamTube)\n\n"
        printf "%-14s", "rate, block"
        for (f = 1; f <= 4; ++f)
            printf " %20s", factors[f]
        printf "\n"
        for (r = 1; r <= 3; ++r)
            for (b = 1; b <= 2; ++b) {
                key = rates[r] "/" blocks[b] "/programme"
                printf "%-14s", rates[r] ", " blocks[b]
                for (f = 1; f <= 4; ++f) {
                    z = median["ZEPHIN-" factors[f] "/" key]
                    printf "   %5.2f / %4.2f / %4.2f", z / median["Saturator/" key], z / median["TapeSimulator/" key], z / median["ZamTube/" key]
                }
                printf "\n"
            }
        printf "\nZEPHIN at 4x, at 44.1, 48 and 96 kHz, ratios of medians (of best runs):\n  blocks of 64 / blocks of 512:"
        for (r = 1; r <= 3; ++r) {
            p = "ZEPHIN-4x/" rates[r] "/512/programme"; q = "ZEPHIN-4x/" rates[r] "/64/programme"
            printf " %.2f (%.2f)", median[q] / median[p], best[q] / best[p]
        }
        printf "\n  silence after the tail / programme (blocks of 512):"
        for (r = 1; r <= 3; ++r) {
            p = "ZEPHIN-4x/" rates[r] "/512/programme"; q = "ZEPHIN-4x/" rates[r] "/512/silence"
            printf " %.3f (%.3f)", median[q] / median[p], best[q] / best[p]
        }
        printf "\n  silence after the tail, ms:"
        for (r = 1; r <= 3; ++r)
            printf " %.3f (%.3f)", median["ZEPHIN-4x/" rates[r] "/512/silence"], best["ZEPHIN-4x/" rates[r] "/512/silence"]
        printf "\n"
    }' "$work/medians"
