#!/bin/sh
# The standalone app on a JACK server of its own (jackd's dummy driver), set to JACK in its
# settings file with Heat at 30: it registers its ports, and a tone sent through them comes back
# saturated (zephin-jack-probe).
# Usage: through-jack.sh APP PROBE WORK_DIR
set -eu
# JACK keeps its registry of servers and their semaphores in /dev/shm. A server that ends
# uncleanly (a run stopped at its timeout) leaves its entry there for good, and the registry holds
# eight: the run gets a /dev/shm of its own where it can (as root), which it leaves nothing in.
if [ -z "${ZEPHIN_OWN_SHM:-}" ] && unshare --mount true 2>/dev/null; then
    export ZEPHIN_OWN_SHM=1
    exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o mode=1777 zephin-shm /dev/shm || echo "through-jack: /dev/shm is the machine'\''s" >&2; exec "$0" "$@"' "$0" "$@"
fi
app=$1 probe=$2 work=$3
rm -rf "$work"
mkdir -p "$work/home/.config"
export HOME="$work/home"
# A server name of the tests' own, which no client may start by itself. Without a /dev/shm of
# the run's own, one fixed name lets a server take over the entry a dead one left.
export JACK_DEFAULT_SERVER=zephin-test JACK_NO_START_SERVER=1
fail() { echo "through-jack: $*" >&2; exit 1; }

# The plug-in's state with Heat at 30, as the app keeps it: a PARAMETERS tree with one PARAM child,
# id clipDrive1ID and value 30.0 (ValueTree::writeToStream), in JUCE's own base64
# (MemoryBlock::toBase64Encoding: the byte count, a dot, then six bits a character, lowest first).
state=59.PEjTA0TQTUjTSA..AD.TAIUPMAP.BjFY.DfCELFaoAGQxklckESRDAfcgwVckAP.IP........fO.A.
# As the app's Options > Audio settings would keep JACK with the server's "system" ports, and
# with the input heard (the app mutes it until told otherwise, for fear of feedback).
cat > "$HOME/.config/ZEPHIN.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioInputDeviceName="system" audioOutputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$state"/>
</PROPERTIES>
SETTINGS

jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jackd=$!
app_pid=
stop() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    kill "$jackd" 2>/dev/null || true
    wait
}
trap stop EXIT
jack_wait --wait --timeout 20 > /dev/null 2>&1 || fail "jackd did not start: $(cat "$work/jackd.log")"

"$app" > "$work/app.log" 2>&1 &
app_pid=$!
ports="ZEPHIN:in_1 ZEPHIN:in_2 ZEPHIN:out_1 ZEPHIN:out_2"
deadline=$(($(date +%s) + 30))
until [ "$(jack_lsp ZEPHIN: | LC_ALL=C sort | tr '\n' ' ')" = "$ports " ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the app ended before it registered its ports: $(cat "$work/app.log")"
    [ "$(date +%s)" -lt $deadline ] || fail "the app's JACK ports after 30 s: $(jack_lsp ZEPHIN: | tr '\n' ' ') (expected $ports)"
    sleep 0.1
done
echo "registered: $ports"
"$probe" ZEPHIN
