#!/bin/sh
# Builds the portable archive for distributions without a package of ours, from the files the
# Debian package staged (stripped binaries, manual pages, icon): both bundles, the app, the
# renderer, the licence, install.sh and a README of what the system must have, in one folder
# named after the version and the processor (as uname -m names it: x86_64, aarch64).
# Usage: make-archive.sh OUTPUT.tar.gz VERSION PROCESSOR STAGED_ROOT LICENSE WORK_DIR
set -eu
out=$1 version=$2 processor=$3 staged=$4 licence=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
umask 022
name=zephin-$version-linux-$processor
top=$work/$name

rm -rf "$work"
mkdir -p "$top/bin" "$top/share"
cp -R "$staged/usr/lib/vst3/ZEPHIN.vst3" "$staged/usr/lib/lv2/ZEPHIN.lv2" "$top/"
cp "$staged/usr/bin/zephin" "$staged/usr/bin/zephin-render" "$top/bin/"
cp "$staged/usr/share/applications/zephin.desktop" "$staged/usr/share/icons/hicolor/256x256/apps/zephin.png" \
    "$staged/usr/share/man/man1/zephin.1.gz" "$staged/usr/share/man/man1/zephin-render.1.gz" "$top/share/"
cp "$licence" "$top/LICENSE"
cp "$here/install.sh" "$here/README" "$top/"
chmod 755 "$top/install.sh" "$top/bin/"*
# The same bytes for the same files: fixed owner, order and times.
mtime=@${SOURCE_DATE_EPOCH:-$(date +%s)}
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="$mtime" -C "$work" -cf - "$name" | gzip -9n > "$out"
echo "Built $out"
