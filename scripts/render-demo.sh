#!/bin/sh
# Renders the demo clip through every factory preset and prints a table of the results. The
# presets are taken by their files, so that a user preset of the same name is never rendered in
# their place; the results are 32-bit float files, which keep peaks above full scale unclipped.
set -eu
build="$1"
presets="$(cd "$(dirname "$0")/../resources/presets" && pwd)"
out="$build/demo"
mkdir -p "$out"
"$build/tools/democlip/zephin-democlip" "$out/demo-clip.wav"
printf '%-16s %12s %12s\n' "preset" "peak dBFS" "rms dBFS"
for file in "$presets"/*.xml; do
    preset=$(basename "$file" .xml)
    summary=$("$build/tools/render/zephin-render" --quiet --bits 32 --preset "$file" "$out/demo-clip.wav" "$out/$preset.wav")
    peak=$(echo "$summary" | sed -n 's/^peak \([^ ]*\) dBFS, rms \([^ ]*\) dBFS$/\1/p')
    rms=$(echo "$summary" | sed -n 's/^peak \([^ ]*\) dBFS, rms \([^ ]*\) dBFS$/\2/p')
    printf '%-16s %12s %12s\n' "$preset" "$peak" "$rms"
done
echo "Rendered files are in $(cd "$out" && pwd)"
