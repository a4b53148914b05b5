# shellcheck shell=sh
# Sourced by the scripts that make the tests' Debian roots (debian-root.sh, arm64-root.sh), which
# build trees share and keep until they are a week old.
# take_root ROOT CONTENTS: waits for any other maker of ROOT (the lock stays held until the
# caller ends), then ends the caller if ROOT is complete, of CONTENTS, and less than a week old;
# otherwise sets mirror to this machine's Debian mirror and removes what was there.
take_root() {
    mkdir -p "$(dirname "$1")"
    exec 9> "$1.lock"
    flock 9
    if [ -f "$1/.complete" ] && [ "$(cat "$1/.complete")" = "$2" ] \
        && [ -z "$(find "$1/.complete" -mtime +6)" ]; then
        exit 0
    fi
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list)
    rm -rf "$1"
}
