#!/bin/sh
# Starts the standalone app where it cannot show its window: it must say why in one line on
# standard error and end with a failure status, neither crashing nor waiting.
# Usage: without-display.sh APP CASE...
#   unset       DISPLAY is not set
#   nowhere     DISPLAY names a display that no server serves
#   no-libx11   DISPLAY names a display, but libX11.so.6 is not installed
set -eu
app=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A display number that no server here holds.
number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
needs="; the app needs a graphical session (X11 or XWayland)"

failed=0
fail() { echo "$case: $*" >&2; failed=1; }
for case in "$@"; do
    case $case in
    unset) said="zephin: no display is named (DISPLAY is not set)$needs" ;;
    nowhere) said="zephin: cannot open the display \":$number\"$needs" ;;
    no-libx11) said="zephin: cannot load libX11.so.6, the X11 client library (libx11-6 on Debian and Ubuntu)$needs" ;;
    *) echo "without-display: no case $case" >&2; exit 2 ;;
    esac
    if [ "$case" = unset ]; then unset DISPLAY; else export DISPLAY=":$number"; fi
    status=0
    # The time limit only keeps a waiting app from holding up the test.
    HOME=$work timeout --kill-after=5 30 "$app" > "$work/out" 2> "$work/err" || status=$?
    before=$failed
    if [ $status = 124 ] || [ $status = 137 ]; then
        fail "the app was still running after 30 s"
    elif [ $status -gt 128 ]; then
        fail "the app was ended by signal $((status - 128))"
    elif [ $status = 0 ]; then
        fail "the app ended with status 0"
    fi
    if [ "$(cat "$work/err")" != "$said" ] || [ -s "$work/out" ]; then
        fail "$(printf 'expected on standard error only:\n  %s\nstandard error:\n%s\nstandard output:\n%s' \
            "$said" "$(cat "$work/err")" "$(cat "$work/out")")"
    fi
    [ $failed != $before ] || echo "$case: status $status, \"$said\""
done
exit $failed
