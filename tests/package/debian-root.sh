#!/bin/sh
# A minimal Debian root of a given release, made with debootstrap from Debian's archive and kept
# unchanged: every use mounts a scratch layer over it in a private mount namespace, so what a test
# installs is gone when it ends and the machine running the tests is never touched. Build trees
# share the roots; one is made again once it is a week old, for the archive's updates.
#   debian-root.sh make SUITE ROOT [PACKAGE...]
#                                         make ROOT (with lilv-utils and the packages) unless it
#                                         is complete, of those packages, and less than a week old
#   debian-root.sh run ROOT SCRATCH CMD   run CMD (sh -c) inside the root, as root; the folder
#                                         SCRATCH is the root's /scratch
set -eu
PATH=$PATH:/usr/sbin:/sbin
action=$1
case $action in
make)
    suite=$2 root=$3
    shift 3
    extra="$*"
    # One maker at a time: the others wait and find the root made.
    # shellcheck source=tests/package/root-cache.sh
    . "$(dirname "$0")/root-cache.sh"
    take_root "$root" "$extra"
    if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" > "$root.log" 2>&1; then
        tail -n 20 "$root.log" >&2
        exit 1
    fi
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    unshare --mount --propagation private sh -eu -c '
        mount -t proc proc "$1/proc"
        chroot "$1" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lilv-utils $2 && apt-get clean"
    ' sh "$root" "$extra" >> "$root.log" 2>&1 || { tail -n 20 "$root.log" >&2; exit 1; }
    echo "$extra" > "$root/.complete"
    ;;
run)
    root=$2 scratch=$3 command=$4
    [ -f "$root/.complete" ] || { echo "debian-root: $root was not made" >&2; exit 1; }
    layer=$(mktemp -d "${TMPDIR:-/tmp}/debian-root.XXXXXX")
    trap 'rm -rf "$layer"' EXIT
    mkdir -p "$layer/upper" "$layer/work" "$layer/merged" "$scratch"
    unshare --mount --propagation private sh -eu -c '
        layer=$1 root=$2 scratch=$3 command=$4
        mount -t overlay overlay -o "lowerdir=$root,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
        mount -t proc proc "$layer/merged/proc"
        mount --rbind /dev "$layer/merged/dev"
        mkdir -p "$layer/merged/scratch"
        mount --bind "$scratch" "$layer/merged/scratch"
        cp /etc/resolv.conf "$layer/merged/etc/resolv.conf"
        exec chroot "$layer/merged" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            DEBIAN_FRONTEND=noninteractive sh -eu -c "$command"
    ' sh "$layer" "$root" "$scratch" "$command"
    ;;
*)
    echo "usage: debian-root.sh make SUITE ROOT [PACKAGE...] | run ROOT SCRATCH COMMAND" >&2
    exit 2
    ;;
esac
