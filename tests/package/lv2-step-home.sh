#!/bin/sh
# Runs the build's LV2 step (zephin-lv2-bundle, which builds the processor and writes the bundle's
# description, as the build runs it after linking) on a copy of the LV2 bundle, for each kind of
# home a builder may have: an empty folder, none, and one that cannot be written. The step must
# write the same description as in the build, and nothing into the home.
# Usage: lv2-step-home.sh LV2_STEP LV2_BUNDLE SCRATCH_DIR
set -eu
step=$1 bundle=$2 scratch=$3
for home in empty unset unwritable; do
    rm -rf "$scratch"
    mkdir -p "$scratch/home" "$scratch/ZEPHIN.lv2"
    cp "$bundle/libZEPHIN.so" "$scratch/ZEPHIN.lv2/"
    case $home in
    empty) env HOME="$scratch/home" "$step" "$scratch/ZEPHIN.lv2" libZEPHIN.so ;;
    unset) env -u HOME "$step" "$scratch/ZEPHIN.lv2" libZEPHIN.so ;;
    unwritable) env HOME=/nonexistent/home "$step" "$scratch/ZEPHIN.lv2" libZEPHIN.so ;;
    esac
    if [ -n "$(ls -A "$scratch/home")" ] || [ -e /nonexistent ]; then
        echo "the LV2 step with a home that is $home wrote into it" >&2
        exit 1
    fi
    diff -r "$bundle" "$scratch/ZEPHIN.lv2"
    echo "home $home: untouched, same description"
done
rm -rf "$scratch"
