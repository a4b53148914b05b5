#!/bin/sh
# Builds the Debian package from a release build: the VST3 and LV2 bundles where every host and
# account finds them, the standalone app with its desktop entry and icon, and zephin-render with
# a manual page made from its --help. The run-time dependencies come from the binaries, and from
# the libraries that JUCE opens while running (named by their sonames), which no binary names.
# Usage: make-deb.sh OUTPUT.deb VERSION ARCHITECTURE MAINTAINER ARTEFACTS_DIR ZEPHIN_RENDER ICON.png WORK_DIR "SONAME..."
# For another architecture than this machine's (a cross build), the environment names the
# toolchain's STRIP, DEB_HOST_ARCH, the root of that architecture's libraries it linked against
# (ZEPHIN_LIBRARY_ROOT, as tests/arm64/arm64-root.sh makes it) and the emulator that runs its
# programs (ZEPHIN_EMULATOR).
set -eu
out=$1 version=$2 architecture=$3 maintainer=$4 artefacts=$5 render=$6 icon=$7 work=$8 opened=$9
here=$(cd "$(dirname "$0")" && pwd)
umask 022

rm -rf "$work"
mkdir -p "$work/home"
# Whatever the tools below write for their user stays in the build tree.
export HOME="$work/home"
# Staged where dpkg-shlibdeps expects a package's files.
root=$work/debian/zephin
share=$root/usr/share

install -d "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/bin"
cp -R "$artefacts/VST3/ZEPHIN.vst3" "$root/usr/lib/vst3/"
cp -R "$artefacts/LV2/ZEPHIN.lv2" "$root/usr/lib/lv2/"
cp "$artefacts/Standalone/ZEPHIN" "$root/usr/bin/zephin"
cp "$render" "$root/usr/bin/zephin-render"
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root/usr/bin/"*
elves=$(find "$root/usr/bin" "$root/usr/lib" -type f \( -path '*/bin/*' -o -name '*.so' \))
# shellcheck disable=SC2086 # one path per word
"${STRIP:-strip}" --remove-section=.comment --remove-section=.note --strip-unneeded $elves

install -D -m644 "$here/zephin.desktop" "$share/applications/zephin.desktop"
install -D -m644 "$icon" "$share/icons/hicolor/256x256/apps/zephin.png"
install -d "$share/man/man1"
gzip -9n < "$here/zephin.1" > "$share/man/man1/zephin.1.gz"
help_of=$render
if [ -n "${ZEPHIN_EMULATOR:-}" ]; then
    help_of=$work/zephin-render
    # Each path single-quoted, so that none of its characters means anything to the shell.
    quoted() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
    printf '#!/bin/sh\nexec %s -L %s %s "$@"\n' "$(quoted "$ZEPHIN_EMULATOR")" "$(quoted "$ZEPHIN_LIBRARY_ROOT")" \
        "$(quoted "$render")" > "$help_of"
    chmod 755 "$help_of"
fi
help2man --no-info --version-string="$version" --name="run audio files through the ZEPHIN plug-in" \
    --output="$work/zephin-render.1" "$help_of"
gzip -9n < "$work/zephin-render.1" > "$share/man/man1/zephin-render.1.gz"
install -D -m644 "$here/copyright" "$share/doc/zephin/copyright"
date=$(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}")
printf 'zephin (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$version" "$version" "$maintainer" "$date" | gzip -9n > "$share/doc/zephin/changelog.gz"

# dpkg-shlibdeps reads the package names from a debian/control of the source being built, and
# knows the package's root by its DEBIAN folder.
install -d "$root/DEBIAN"
printf 'Source: zephin\n\nPackage: zephin\nArchitecture: %s\n' "$architecture" > "$work/debian/control"
set --
if [ -n "${ZEPHIN_LIBRARY_ROOT:-}" ]; then
    multiarch=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
    set -- --admindir="$ZEPHIN_LIBRARY_ROOT/var/lib/dpkg-here" \
        -l"$ZEPHIN_LIBRARY_ROOT/usr/lib/$multiarch" -l"$ZEPHIN_LIBRARY_ROOT/lib/$multiarch"
fi
# shellcheck disable=SC2086
shlibs=$(cd "$work" && dpkg-shlibdeps "$@" -O $elves)
depends=$(echo "$shlibs" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# Debian names a library's package after its soname: libXext.so.6 is in libxext6, and libX11.so.6,
# whose name ends in a digit, in libx11-6.
for soname in $opened; do
    name=$(echo "${soname%%.so.*}" | tr '[:upper:]' '[:lower:]')
    case $name in *[0-9]) name=$name- ;; esac
    depends="$depends, $name${soname##*.so.}"
done
# Recommended: JACK's client library, which the app opens when one is there; a Helvetica-like
# sans with a bold face for the preset name (JUCE finds the system's fonts through fontconfig's
# fonts.conf). Without them the app plays through ALSA and draws in the faces it carries.
cat > "$root/DEBIAN/control" <<CONTROL
Package: zephin
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $(du -sk "$root" | cut -f1)
Depends: $depends
Recommends: libjack-jackd2-0 | libjack0, fonts-liberation, fontconfig-config
Section: sound
Priority: optional
Description: stereo saturation and colour plug-in (VST3, LV2, standalone)
 Between an input and an output trim the signal runs, at four times the host
 rate, through five tone stages: Weight (low-band saturation), Ignite
 (level-dependent lifts with a gentle high shelf), Heat (saturation with a
 moving top-end filter), Air (high-band saturation) and Punch (transient
 shaping), with a fixed limiter before Punch.
 .
 This package holds the VST3 and LV2 plug-ins for every host on the system,
 the standalone app (zephin, through ALSA or JACK) and zephin-render, which
 runs audio files through the plug-in from the command line.
CONTROL
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
# gzip: xz makes the package an eighth smaller and takes ten times as long.
dpkg-deb --root-owner-group -Zgzip --build "$root" "$out" >/dev/null
echo "Built $out"
