#!/bin/sh
# The arm64 package in an arm64 Debian 13 root unpacked from Debian's archive (arm64-root.sh):
# installed there by dpkg, which checks its dependencies against that release's packages, in a
# scratch layer that is gone afterwards. Then, under the emulator, that release's own lv2apply
# runs the installed LV2 bundle, and the installed zephin-render renders, both on the same file
# and settings as the x86-64 build's zephin-render, whose output they must match.
# lv2apply runs the plug-in one sample at a time, zephin-render in blocks: the parameters' glides
# move on in other steps, so the two agree only once the glides have settled (after the lead-in
# of silence), within 1e-5 (-100 dBFS); the x86-64 host test holds the x86-64 build to the same.
# Usage: lv2apply-on-debian-13.sh ROOT PACKAGE.deb X86_64_RENDER SCRATCH LV2_URI SETTING...
set -eu
root=$1 deb=$2 render=$3 scratch=$4 uri=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
compare() { /usr/bin/python3 "$here/compare-renders.py" "$@"; }
rate=48000

# The package's dependencies by name: in Debian 13 each must exist or be provided.
depends=$(dpkg-deb --field "$deb" Depends | sed 's/([^)]*)//g; s/|[^,]*//g; s/,/ /g')
# shellcheck disable=SC2086 # one package per word
"$here/arm64-root.sh" make trixie "$root" lilv-utils $depends

rm -rf "$scratch"
mkdir -p "$scratch/upper" "$scratch/work" "$scratch/merged"
compare input "$scratch/input.wav" $rate
render_settings= apply_settings=
for setting in "$@"; do
    render_settings="$render_settings --set $setting"
    apply_settings="$apply_settings -c ${setting%%=*} ${setting#*=}"
done
# shellcheck disable=SC2086 # one word each
"$render" --quiet --keep-latency --bits 32 $render_settings "$scratch/input.wav" "$scratch/reference.wav"

unshare --mount --propagation private sh -eu -c '
    root=$1 scratch=$2 deb=$3 render_settings=$4 apply_settings=$5 uri=$6
    merged=$scratch/merged
    mount -t overlay overlay -o "lowerdir=$root,upperdir=$scratch/upper,workdir=$scratch/work" "$merged"
    dpkg --admindir="$merged/var/lib/dpkg-here" --instdir="$merged" --force-not-root --log=/dev/null --install "$deb" > "$scratch/dpkg.log" 2>&1 \
        || { cat "$scratch/dpkg.log"; exit 1; }
    dpkg-query --admindir="$merged/var/lib/dpkg-here" --status zephin | grep -qx "Status: install ok installed"
    run() { qemu-aarch64-static -L "$merged" "$@"; }
    # lv2apply may crash at its own teardown under the emulator, after writing its output: the
    # file it wrote is judged, its exit status only reported.
    status=0
    LV2_PATH=/usr/lib/lv2 run "$merged/usr/bin/lv2apply" -i "$scratch/input.wav" -o "$scratch/lv2apply.wav" \
        $apply_settings -c free_wheeling 1 "$uri" > "$scratch/lv2apply.log" 2>&1 || status=$?
    [ $status = 0 ] || { echo "lv2apply exited with status $status:"; tail -n 3 "$scratch/lv2apply.log"; }
    run "$merged/usr/bin/zephin-render" --quiet --keep-latency --bits 32 $render_settings \
        "$scratch/input.wav" "$scratch/arm64-render.wav"
' sh "$root" "$scratch" "$deb" "$render_settings" "$apply_settings" "$uri"

compare compare "$scratch/reference.wav" "$scratch/lv2apply.wav" 1 1e-5
compare compare "$scratch/reference.wav" "$scratch/arm64-render.wav" 0 1e-5
rm -rf "$scratch"
