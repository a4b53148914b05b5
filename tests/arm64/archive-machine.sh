#!/bin/sh
# The archives' install.sh installs only where their programs run: in a scratch layer over a
# minimal Debian 13 root (tests/package/debian-root.sh), the ARM archive is refused on this
# x86-64 machine, refused where uname says aarch64 but the system is 32-bit (no 64-bit ARM
# loader), and installed and removed again where both say 64-bit ARM; there the x86-64 archive
# is refused.
# Usage: archive-machine.sh ROOT ARM_ARCHIVE X86_64_ARCHIVE SCRATCH
set -eu
root=$1 arm=$2 x86=$3 scratch=$4
packages=$(cd "$(dirname "$0")/../package" && pwd)

"$packages/debian-root.sh" make trixie "$root"
rm -rf "$scratch"
mkdir -p "$scratch/aarch64" "$scratch/arm" "$scratch/x86"
tar -xzf "$arm" -C "$scratch/arm"
tar -xzf "$x86" -C "$scratch/x86"
# What uname says on a 64-bit ARM machine.
cat > "$scratch/aarch64/uname" <<'UNAME'
#!/bin/sh
[ "${1:-}" = -m ] && echo aarch64 || exec /usr/bin/uname "$@"
UNAME
chmod 755 "$scratch/aarch64/uname"

"$packages/debian-root.sh" run "$root" "$scratch" '
    expect_refusal() {  # $1 = archive folder, $2 = what the refusal says; PATH as the caller set it
        if sh $1/install.sh --system > /scratch/out 2>&1; then
            echo "installed where it should refuse:"; cat /scratch/out; exit 1
        fi
        grep -qF "$2" /scratch/out || { echo "refused without saying \"$2\":"; cat /scratch/out; exit 1; }
        [ ! -e /usr/local/lib/vst3/ZEPHIN.vst3 ] || { echo "a refusal left files behind"; exit 1; }
    }
    arm=$(echo /scratch/arm/zephin-*) x86=$(echo /scratch/x86/zephin-*)
    expect_refusal "$arm" "holds ZEPHIN for 64-bit ARM (aarch64) machines; this one is x86_64"
    PATH=/scratch/aarch64:$PATH
    expect_refusal "$arm" "runs a 32-bit system (/lib/ld-linux-aarch64.so.1 is missing)"
    expect_refusal "$x86" "holds ZEPHIN for x86-64 (64-bit PC) machines; this one is aarch64"
    : > /lib/ld-linux-aarch64.so.1
    sh "$arm/install.sh" --system
    [ -f /usr/local/lib/vst3/ZEPHIN.vst3/Contents/aarch64-linux/ZEPHIN.so ] && [ -f /usr/local/lib/lv2/ZEPHIN.lv2/libZEPHIN.so ] \
        && [ -x /usr/local/bin/zephin ] || { echo "the ARM archive did not install its files"; exit 1; }
    sh "$arm/install.sh" --system --uninstall
    [ ! -e /usr/local/lib/vst3/ZEPHIN.vst3 ] && [ ! -e /usr/local/bin/zephin ] || { echo "--uninstall left files"; exit 1; }
    echo "the ARM archive installs on 64-bit ARM only; the x86-64 one refuses there"
'
rm -rf "$scratch"
