#!/bin/sh
# Renders the reference for the Windows module's render test with the Linux build: the demo
# clip, and the demo clip through zephin-render with the given settings, both as 32-bit float.
# Usage: make-linux-reference.sh LINUX_BUILD_DIR OUTPUT_DIR ID=VALUE...
set -eu
build=$1 out=$2
shift 2
for tool in democlip/zephin-democlip render/zephin-render; do
    if [ ! -x "$build/tools/$tool" ]; then
        echo "make-linux-reference: $build/tools/$tool is missing: build the Linux tree first (make build)" >&2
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
