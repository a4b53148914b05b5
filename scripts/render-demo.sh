#!/bin/sh
# Renders the demo clip through every factory preset and prints a table of the results.
set -eu
build="$1"
out="$build/demo"
mkdir -p "$out"
"$build/tools/democlip/zephin-democlip" "$out/demo-clip.wav"
printf '%-16s %12s %12s\n' "preset" "peak dBFS" "rms dBFS"
"$build/tools/render/zephin-render" --list-presets | while IFS= read -r preset; do
    summary=$("$build/tools/render/zephin-render" --quiet --preset "$preset" "$out/demo-clip.wav" "$out/$preset.wav")
    peak=$(echo "$summary" | sed -n 's/^peak \([^ ]*\) dBFS, rms \([^ ]*\) dBFS$/\1/p')
    rms=$(echo "$summary" | sed -n 's/^peak \([^ ]*\) dBFS, rms \([^ ]*\) dBFS$/\2/p')
    printf '%-16s %12s %12s\n' "$preset" "$peak" "$rms"
done
echo "Rendered files are in $(cd "$out" && pwd)"
