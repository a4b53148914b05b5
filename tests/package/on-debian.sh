#!/bin/sh
# Installs what users get into a minimal root of a Debian release (made once per build tree and
# kept unchanged, see debian-root.sh) and runs in-debian-root.sh's steps there, in one scratch
# layer that is gone afterwards.
# Usage: on-debian.sh SUITE ROOT SCRATCH "STEP..." PACKAGE.deb ARCHIVE.tar.gz HOST_TEST DEMO_CLIP_TOOL
#            [PREVIOUS_INSTALL.SH]
# (the archive step upgrades and uninstalls what PREVIOUS_INSTALL.SH, an earlier install.sh, installed)
set -eu
suite=$1 root=$2 scratch=$3 steps=$4 deb=$5 archive=$6 host_test=$7 democlip=$8 previous_installer=${9:-}
here=$(cd "$(dirname "$0")" && pwd)

"$here/debian-root.sh" make "$suite" "$root"
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$deb" "$archive" "$host_test" "$here/in-debian-root.sh" "$here/../standalone/without-display.sh" "$scratch/"
[ -z "$previous_installer" ] || cp "$previous_installer" "$scratch/previous-install.sh"
"$democlip" "$scratch/input.wav" > /dev/null
# What the test host needs beside the package's own dependencies, by this release's names.
packages=
for library in $(objdump -p "$host_test" | sed -n 's/^ *NEEDED *//p'); do
    case $library in
    libjpeg.so.62) packages="$packages libjpeg62-turbo" ;;
    libX11.so.6) packages="$packages libx11-6" ;;
    esac
done
echo "$packages" > "$scratch/host-test-packages"

command=
for step in $steps; do
    command="$command sh /scratch/in-debian-root.sh $step &&"
done
"$here/debian-root.sh" run "$root" "$scratch" "$command true"
rm -rf "$scratch"
