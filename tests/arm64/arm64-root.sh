#!/bin/sh
# An arm64 Debian root unpacked from Debian's archive by mmdebstrap, for the 64-bit ARM build to
# compile and link against (Debian 12) and for its tests to run in under the emulator (Debian 13).
# No maintainer script runs and the machine's own dpkg never hears of arm64. Beside the files,
# ROOT/var/lib/dpkg-here is a dpkg database of the root's packages that names their files where
# they lie on this machine, so that dpkg-shlibdeps --admindir works out the Debian package's
# dependencies from the arm64 libraries. Build trees share the roots; one is made again once it
# is a week old, for the archive's updates.
#   arm64-root.sh make SUITE ROOT [PACKAGE...]
set -eu
PATH=$PATH:/usr/sbin:/sbin
[ $# -ge 3 ] && [ "$1" = make ] || { echo "usage: arm64-root.sh make SUITE ROOT [PACKAGE...]" >&2; exit 2; }
suite=$2 root=$3
shift 3
packages=$(echo "$*" | tr ' ' ',')
# One maker at a time: the others wait and find the root made.
# shellcheck source=tests/package/root-cache.sh
. "$(dirname "$0")/../package/root-cache.sh"
take_root "$root" "$packages"
log=$root.log
# mmdebstrap hands apt a descriptor of its own, which apt names to /bin/sh; dash reads only one
# digit there, so the low ones are left free for it (a test runner's children inherit several),
# the lock's among them: this shell keeps the lock held.
if ! mmdebstrap --variant=extract --architectures=arm64 --include="$packages" --skip=cleanup/apt/cache \
    "$suite" "$root" "$mirror" > "$log" 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; then
    tail -n 20 "$log" >&2
    exit 1
fi
# Debian 13's packages keep their libraries under /usr only: the emulator looks for the loader in
# /lib, as a merged system's links would give it.
for folder in bin sbin lib; do
    [ -e "$root/$folder" ] || ln -s "usr/$folder" "$root/$folder"
done
# Links to a path from / (such as Debian 12's libz.so, to /lib/...) would lead out of the root,
# and the linker would take the static library instead: they lead within it.
find "$root/usr" "$root/lib" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$(readlink "$link")")" "$link"
done

admin=$root/var/lib/dpkg-here
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
# Names of multi-arch packages carry their architecture, as in every dpkg database since 1.16.
echo 1 > "$admin/info/format"
printf 'amd64\narm64\n' > "$admin/arch"
: > "$admin/status"
for deb in "$root"/var/cache/apt/archives/*.deb; do
    name=$(dpkg-deb --field "$deb" Package)
    [ "$(dpkg-deb --field "$deb" Multi-Arch)" != same ] || name=$name:$(dpkg-deb --field "$deb" Architecture)
    { dpkg-deb --field "$deb"; echo "Status: install ok installed"; echo; } >> "$admin/status"
    # The root's path comes in through the environment, so that no character of it is read as a
    # program's.
    dpkg-deb --fsys-tarfile "$deb" | tar -t \
        | ROOT=$root awk '{ sub(/\/$/, ""); if ($0 == ".") print ENVIRON["ROOT"]; else { sub(/^\.\//, ""); print ENVIRON["ROOT"] "/" $0 } }' \
        > "$admin/info/$name.list"
    control=$(mktemp -d)
    dpkg-deb --control "$deb" "$control"
    for part in shlibs symbols; do
        [ ! -f "$control/$part" ] || cp "$control/$part" "$admin/info/$name.$part"
    done
    rm -rf "$control"
done
rm -f "$root"/var/cache/apt/archives/*.deb
echo "$packages" > "$root/.complete"
