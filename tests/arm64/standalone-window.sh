#!/bin/sh
# The ARM standalone app, under the emulator with the arm64 libraries of ROOT, shows its window
# on the test display (DISPLAY) and keeps it until it is ended.
# Usage: standalone-window.sh APP ROOT
set -eu
app=$1 root=$2
[ -n "${DISPLAY:-}" ] || { echo "standalone-window: no display (DISPLAY is not set)" >&2; exit 1; }
home=$(mktemp -d)
trap 'kill $pid 2> /dev/null || true; rm -rf "$home"' EXIT
HOME=$home qemu-aarch64-static -L "$root" "$app" > "$home/app.log" 2>&1 &
pid=$!
# The emulator starts the app in seconds here; a minute leaves room on a busy machine.
for _ in $(seq 120); do
    kill -0 $pid 2> /dev/null || { echo "zephin ended before showing its window:" >&2; cat "$home/app.log" >&2; exit 1; }
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "ZEPHIN": .*/\1/p' | head -n 1)
    if [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
        sleep 2
        kill -0 $pid 2> /dev/null || { echo "zephin ended after showing its window:" >&2; cat "$home/app.log" >&2; exit 1; }
        echo "zephin's window is shown: $(xwininfo -id "$window" | sed -n 's/^ *\(Width\|Height\): */\1 /p' | tr '\n' ' ')"
        exit 0
    fi
    sleep 0.5
done
echo "no window named ZEPHIN on the display after 60 s:" >&2
cat "$home/app.log" >&2
exit 1
