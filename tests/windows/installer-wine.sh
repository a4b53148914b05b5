#!/bin/sh
# The Windows installer as a user runs it, silently (/S), in a Windows profile of its own under
# Wine. install: checks that the whole bundle landed in the common VST3 folder and that the
# uninstaller is registered with its publisher, name, version and size. uninstall: runs the
# registered uninstaller silently and checks that every file and the registry entries are gone.
# upgrade: installs over the installed bundle after a stray file was put into it, as a bundle
# of an earlier version may hold files this one no longer has; the stray file must go.
# Usage: installer-wine.sh install PREFIX SETUP.exe BUILT_BUNDLE VERSION LICENSE
#        installer-wine.sh upgrade PREFIX SETUP.exe BUILT_BUNDLE
#        installer-wine.sh uninstall PREFIX
set -eu
action=$1
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZEPHIN'
vst3_folder="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
snapshot="$WINEPREFIX.files"

run() {
    "$wine" "$@"
    /usr/lib/wine/wineserver -w
}
# The profile's files, leaving out the temporary folders, which Windows programs use freely.
list_files() {
    (cd "$WINEPREFIX/drive_c" && find . ! -ipath '*/temp/*' ! -ipath '*/temp' | LC_ALL=C sort)
}
fail() {
    echo "installer-wine: $*" >&2
    exit 1
}
# One value of the uninstall entry, as `reg query` prints it: NAME TYPE DATA. On a loaded machine
# one run found no value where every rerun found it: reg is asked again, once the server it
# started has gone, while it gives none, and what it said the last time is reported.
registered() {
    for attempt in 1 2 3; do
        answer=$("$wine" reg query "$key" /v "$1" 2>&1) || true
        value=$(printf '%s\n' "$answer" | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p")
        if [ -n "$value" ]; then
            printf '%s\n' "$value"
            return
        fi
        /usr/lib/wine/wineserver -w
    done
    echo "installer-wine: reg query $key /v $1 gave no value three times; the last time it said: $answer" >&2
}

case $action in
install)
    setup=$3 bundle=$4 version=$5 licence=$6
    rm -rf "$WINEPREFIX"
    run wineboot --init
    list_files > "$snapshot"
    run "$setup" /S
    diff -r "$bundle" "$vst3_folder/ZEPHIN.vst3" || fail "the installed bundle differs from the built one"
    cmp "$licence" "$WINEPREFIX/drive_c/Program Files/Quorrel/ZEPHIN/LICENSE.txt" || fail "the licence was not installed"
    for pair in "DisplayName=ZEPHIN" "DisplayVersion=$version" "Publisher=Quorrel"; do
        value=$(registered "${pair%%=*}")
        [ "$value" = "${pair#*=}" ] || fail "${pair%%=*} is \"$value\", not ${pair#*=}"
    done
    size=$(registered EstimatedSize)
    [ "$(printf '%d' "$size")" -ge "$(du -sk "$bundle" | cut -f1)" ] || fail "EstimatedSize $size is below the bundle's size"
    uninstaller=$(registered UninstallString | tr -d '"')
    [ -f "$("$wine" winepath -u "$uninstaller")" ] || fail "no uninstaller at $uninstaller"
    [ "$(registered QuietUninstallString)" = "\"$uninstaller\" /S" ] || fail "no silent uninstall"
    ;;
upgrade)
    setup=$3 bundle=$4
    stray="$vst3_folder/ZEPHIN.vst3/Contents/x86_64-win/left-by-an-earlier-version.dll"
    echo "an earlier version's file" > "$stray"
    run "$setup" /S
    [ ! -e "$stray" ] || fail "installing over an earlier bundle kept a file the new one does not have"
    diff -r "$bundle" "$vst3_folder/ZEPHIN.vst3" || fail "the bundle installed over an earlier one differs from the built one"
    ;;
uninstall)
    uninstaller=$(registered UninstallString | tr -d '"')
    run "$uninstaller" /S
    if "$wine" reg query "$key" >/dev/null 2>&1; then
        fail "the uninstall entry is still registered"
    fi
    list_files | diff "$snapshot" - || fail "files left behind (>) or removed (<) by installing and uninstalling"
    # The profile is large; it is kept only when something failed, to look into. The Wine server
    # that reg started writes the registry into it as it exits: wait for that first.
    /usr/lib/wine/wineserver -w
    rm -rf "$WINEPREFIX" "$snapshot"
    ;;
*)
    echo "usage: installer-wine.sh install PREFIX SETUP.exe BUILT_BUNDLE VERSION LICENSE | upgrade PREFIX SETUP.exe BUILT_BUNDLE | uninstall PREFIX" >&2
    exit 2
    ;;
esac
