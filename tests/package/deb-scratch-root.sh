#!/bin/sh
# Installs the Debian package into a scratch root with an admin directory of its own (never into
# the machine running the tests), or purges it from there and checks that no file is left.
# Usage: deb-scratch-root.sh install|remove PACKAGE.deb SCRATCH_DIR
set -eu
action=$1 deb=$2 scratch=$3
root=$scratch/root admin=$scratch/admin
PATH=$PATH:/usr/sbin:/sbin
in_scratch() {
    dpkg --instdir="$root" --admindir="$admin" --log="$scratch/dpkg.log" --force-not-root "$@"
}
case $action in
install)
    rm -rf "$scratch"
    mkdir -p "$root" "$admin/info" "$admin/updates" "$admin/triggers"
    # The scratch admin directory knows the packages that ZEPHIN depends on as this machine has
    # them, so dpkg checks the package's dependencies against what is really installed.
    depends=$(dpkg-deb --field "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g')
    # shellcheck disable=SC2086 # one package per word
    dpkg-query --status $depends > "$admin/status" 2>/dev/null || true
    # shellcheck disable=SC2086
    for package in $(dpkg-query --show --showformat='${binary:Package}\n' $depends 2>/dev/null); do
        : > "$admin/info/$package.list"
    done
    in_scratch --install "$deb"
    in_scratch --status zephin | grep -qx 'Status: install ok installed'
    ;;
remove)
    in_scratch --purge zephin
    left=$(find "$root" -mindepth 1)
    if [ -n "$left" ]; then
        printf 'left behind by the removal:\n%s\n' "$left" >&2
        exit 1
    fi
    ;;
*)
    echo "usage: deb-scratch-root.sh install|remove PACKAGE.deb SCRATCH_DIR" >&2
    exit 2
    ;;
esac
