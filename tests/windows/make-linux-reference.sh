#!/bin/sh
# Renders the references for the Windows module's tests with the Linux build: the demo clip, and
# the demo clip through zephin-render with the given settings, both as 32-bit float; and the
# editor of a new instance as the Linux build paints it (editor-linux.png, on the display).
# Usage: make-linux-reference.sh LINUX_BUILD_DIR OUTPUT_DIR ID=VALUE...
set -eu
build=$1 out=$2
shift 2
for tool in democlip/zephin-democlip render/zephin-render screenshot/zephin-screenshot; do
    if [ ! -x "$build/tools/$tool" ]; then
        echo "make-linux-reference: $build/tools/$tool is missing: build the Linux tree first (make build, and its target zephin-screenshot)" >&2
        exit 1
    fi
done
mkdir -p "$out"
"$build/tools/democlip/zephin-democlip" "$out/input.wav" >/dev/null
for setting in "$@"; do
    set -- "$@" --set "$setting"
    shift
done
"$build/tools/render/zephin-render" --quiet --keep-latency --bits 32 "$@" "$out/input.wav" "$out/reference.wav"
# In a home of its own, so that no settings of the machine's user change the editor.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home "$build/tools/screenshot/zephin-screenshot" --fresh "$out/editor-linux.png"
