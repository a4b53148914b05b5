#!/bin/sh
# Runs inside a minimal Debian root (debian-root.sh), as root, with what on-debian.sh put in
# /scratch: the package, the archive, the host test, the standalone app's test without a display
# and an input file. Each step says what it checks; the first failure ends the run.
#   in-debian-root.sh without-x11
#                               install the package with dpkg --force-depends, its dependencies
#                               but the X11 libraries with apt: the app says it needs libX11
#   in-debian-root.sh package   install the package with apt, run on-display, play it in this
#                               release's hosts, render FLAC with it, purge it
#   in-debian-root.sh on-display
#                               (from package) start the app and open the VST3's editor under Xvfb
#   in-debian-root.sh archive   install the archive as an unprivileged user, use it, uninstall;
#                               --system as root; then the installer's safeguards, case by case
set -eu
cd /scratch
step() { echo "== $*"; }
fail() { echo "in-debian-root: $*" >&2; exit 1; }
# Runs the command until it succeeds, for at most $1 seconds; $2 says what it waits for.
wait_for() {
    seconds=$1 what=$2
    shift 2
    deadline=$(($(date +%s) + seconds))
    until "$@"; do
        [ "$(date +%s)" -lt $deadline ] || fail "no $what after $seconds s"
        sleep 0.1
    done
}

# The plug-in through this release's lv2apply (lilv-utils), with the controls on its command
# line: the same samples as the installed zephin-render. $1 = the folder that holds ZEPHIN.lv2,
# $2 = the zephin-render installed with it.
play_lv2() {
    ZEPHIN_LV2_BUNDLE=$1/ZEPHIN.lv2 ZEPHIN_RENDER=$2 ./zephin-host-tests \
        --gtest_filter='Lv2Bundle.Lv2applyRendersTheSameSamplesAsZephinRender' \
        || fail "lv2apply did not render the plug-in from $1 as zephin-render does"
}

case $1 in
without-x11)
    step "./$(basename zephin_*.deb) with every dependency but the X11 libraries (dpkg --force-depends): the app says it needs libX11"
    apt-get update -q > /dev/null
    apt-get install -y -q --no-install-recommends \
        $(dpkg-deb -f zephin_*.deb Depends | tr ',' '\n' | sed -e 's/(.*//' -e 's/ //g' | grep -v '^libx') > /dev/null
    [ ! -e /usr/lib/x86_64-linux-gnu/libX11.so.6 ] || fail "this root has libX11 already"
    dpkg --force-depends -i ./zephin_*.deb > /dev/null 2>&1 || fail "dpkg --force-depends did not install the package"
    sh without-display.sh /usr/bin/zephin no-libx11
    dpkg --purge zephin > /dev/null
    ;;
package)
    step "apt install ./$(basename zephin_*.deb), its dependencies from $(. /etc/os-release && echo "$PRETTY_NAME") only"
    apt-get update -q >/dev/null
    apt-get install -y -q --no-install-recommends ./zephin_*.deb
    dpkg-query -L zephin | sort > installed-files

    # What the package brought, before the tests' own packages: Xvfb and xwininfo, XTest for the
    # host test's input to the editor, the host test's own libraries and lv2apply.
    find /usr/lib -name '*.so*' -type f | LC_ALL=C sort > libraries-with-the-package
    apt-get install -y -q --no-install-recommends xvfb x11-utils libxtst6 $(cat host-test-packages) lilv-utils > /dev/null
    # In a network namespace of its own, whose abstract sockets no other X server shares, the
    # display that Xvfb takes is the one its clients reach.
    unshare --net sh in-debian-root.sh on-display

    step "the installed VST3, loaded by the host test with this release's libraries"
    ZEPHIN_VST3_BUNDLE=/usr/lib/vst3/ZEPHIN.vst3 ZEPHIN_RENDER=/usr/bin/zephin-render ./zephin-host-tests \
        --gtest_filter='Vst3Bundle.ScansAsOneEffectWithItsIdentity:Vst3Bundle.RendersTheSameSamplesAsZephinRender'

    step "the installed LV2, run by this release's lv2apply"
    play_lv2 /usr/lib/lv2 /usr/bin/zephin-render

    step "the installed zephin-render writes and reads FLAC"
    zephin-render --quiet --preset "HOT TAPE" input.wav output.flac
    zephin-render --quiet output.flac output.wav
    [ -s output.wav ] || fail "no output from the FLAC file"

    step "apt purge zephin leaves no file of ours"
    apt-get purge -y -q zephin >/dev/null
    while read -r path; do
        if [ -e "$path" ] && [ ! -d "$path" ]; then fail "$path is left after the purge"; fi
        case $path in /usr/lib/vst3/ZEPHIN.vst3* | /usr/lib/lv2/ZEPHIN.lv2* | /usr/share/doc/zephin*)
            [ ! -e "$path" ] || fail "$path is left after the purge" ;;
        esac
    done < installed-files
    ;;
on-display)
    # Xvfb on the first free display, which it names once it serves it; it does not reset when
    # the probe below disconnects, so the app meets the server the probe met.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> display-number > xvfb.log 2>&1 &
    xvfb=$!
    # What this step starts in the background ends with it.
    running=$xvfb
    trap 'kill $running 2> /dev/null || true' EXIT
    # What the display was like, for a failure's message.
    display_state() {
        if kill -0 $xvfb 2> /dev/null; then echo "Xvfb is running"; else echo "Xvfb has ended"; fi
        ls -la /tmp/.X11-unix 2>&1 || true
        echo "Xvfb said:"
        cat xvfb.log
    }
    display_ready() {
        kill -0 $xvfb 2> /dev/null || fail "Xvfb ended: $(cat xvfb.log)"
        [ -s display-number ] && [ -n "$(sed -n '/^[0-9][0-9]*$/p' display-number)" ] \
            && xdpyinfo -display ":$(cat display-number)" > /dev/null 2>&1
    }
    wait_for 30 "display from Xvfb that answers xdpyinfo" display_ready
    export DISPLAY=":$(cat display-number)"

    step "zephin shows its window under Xvfb, with no library but those the package brought"
    HOME=/tmp zephin > app.log 2>&1 &
    app=$!
    running="$running $app"
    shown() {
        kill -0 $app 2> /dev/null || fail "zephin ended: $(cat app.log)
$(display_state)"
        window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "ZEPHIN": .*/\1/p')
        [ -n "$window" ] && xwininfo -id "$window" | grep -q 'Map State: IsViewable'
    }
    wait_for 60 "window named ZEPHIN on the display" shown
    sed -n 's|^.* \(/[^ ]*\.so[^ /]*\)$|\1|p' /proc/$app/maps | LC_ALL=C sort -u > libraries-loaded
    added=$(LC_ALL=C comm -23 libraries-loaded libraries-with-the-package)
    [ -z "$added" ] || fail "zephin loaded libraries that came after the package: $added"
    echo "zephin's window is shown; it loaded $(wc -l < libraries-loaded) libraries, all there with the package"
    kill $app

    step "the installed VST3's editor opens in the host test"
    ZEPHIN_VST3_BUNDLE=/usr/lib/vst3/ZEPHIN.vst3 ./zephin-host-tests --gtest_filter='Vst3Editor.*'
    ;;
archive)
    # The package's dependencies stay installed from the package step: the platform's core
    # libraries that any desktop system has.
    step "install.sh as an unprivileged user with an empty home"
    home=/home/listener
    rm -rf "$home" unpacked
    mkdir -p "$home" unpacked
    chown 1000:1000 "$home" unpacked
    as_user() { (cd /tmp && setpriv --reuid=1000 --regid=1000 --clear-groups env -i HOME="$home" PATH=/usr/bin:/bin sh -eu -c "$1"); }
    as_user "tar -xzf /scratch/zephin-*-linux-x86_64.tar.gz -C /scratch/unpacked"
    installer=$(echo /scratch/unpacked/zephin-*/install.sh)

    step "refusals leave the home as it was: --system without root, a 32-bit machine, an unwritable folder"
    as_user "! $installer --system 2>/tmp/refusal && grep -q 'cannot write to /usr/local' /tmp/refusal" || fail "--system without root did not refuse"
    as_user "! setarch i686 $installer 2>/tmp/refusal && grep -q 'x86-64' /tmp/refusal" || fail "a 32-bit machine was not refused"
    as_user "mkdir -p ~/.local && chmod a-w ~/.local && ! $installer 2>/tmp/refusal && grep -q 'cannot write to' /tmp/refusal && chmod u+w ~/.local && rmdir ~/.local" \
        || fail "an unwritable folder was not refused"
    [ -z "$(ls -A "$home")" ] || fail "a refused install left files: $(ls -A "$home")"

    as_user "$installer" > /scratch/said
    cat /scratch/said
    grep -qF "export PATH=\"\$HOME/.local/bin:\$PATH\"" /scratch/said \
        || fail "install.sh did not say that ~/.local/bin is not on PATH and how to add it"
    as_user "test -d ~/.vst3/ZEPHIN.vst3 && test -f ~/.lv2/ZEPHIN.lv2/manifest.ttl && test -x ~/.local/bin/zephin \
        && test -f ~/.local/share/applications/zephin.desktop && test -f ~/.local/share/man/man1/zephin-render.1.gz" \
        || fail "install.sh did not put every file in place"

    step "the user's zephin-render and LV2"
    as_user "~/.local/bin/zephin-render --quiet --preset 'WARM MASTER' /scratch/input.wav ~/rendered.flac && rm ~/rendered.flac"
    play_lv2 "$home/.lv2" "$home/.local/bin/zephin-render"

    step "install.sh --uninstall leaves the home as it was"
    as_user "$installer --uninstall" > /scratch/said
    cat /scratch/said
    for kept in "$home/.config/ZEPHIN.settings" "$home/Documents/Lumbrel/ZEPHIN"; do
        grep -qF "$kept" /scratch/said || fail "install.sh --uninstall did not list $kept, which it leaves"
    done
    [ -z "$(ls -A "$home")" ] || fail "left in the home after --uninstall: $(cd "$home" && find . | sort | tr '\n' ' ')"

    step "install.sh --system, as root, for every account under /usr/local; then --system --uninstall"
    find /usr/local | sort > /tmp/usr-local-before
    "$installer" --system > /dev/null
    [ -f /usr/local/lib/vst3/ZEPHIN.vst3/Contents/x86_64-linux/ZEPHIN.so ] && [ -x /usr/local/bin/zephin-render ] \
        || fail "install.sh --system did not put the files under /usr/local"
    play_lv2 /usr/local/lib/lv2 /usr/local/bin/zephin-render
    "$installer" --system --uninstall > /dev/null
    find /usr/local | sort | diff /tmp/usr-local-before - || fail "--system --uninstall left /usr/local changed"

    # Each case has a home of its own; refusals' messages go to /scratch/refusal.
    fresh_home() {
        home=$1
        rm -rf "$home"
        mkdir -p "$home"
        chown 1000:1000 "$home"
    }
    refused() { ! "$@" 2> /scratch/refusal; }
    # Every path under $1 with what its files hold.
    contents() { (cd "$1" && find . -type f -exec md5sum {} + && find .) | sort; }

    # A home of any name: the install works there, its desktop entry's Exec line names the app
    # there as the key's rules ask (inside the quotes ", `, $ and \ take a backslash and % doubles;
    # then the value's own escaping doubles every backslash), and --uninstall leaves nothing.
    odd_home() {  # $1 = the home, $2 = the Exec line its desktop entry must have
        fresh_home "$1"
        as_user "$installer" > /dev/null
        grep -qFx "$2" "$home/.local/share/applications/zephin.desktop"
        as_user "$installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    spaced_home() { odd_home "/home/a b|c&d" 'Exec="/home/a b|c&d/.local/bin/zephin"'; }
    # A backslash before a letter that echo reads as an escape, too ("\b").
    quoting_home() { odd_home '/home/q"u$o`t%e\back' 'Exec="/home/q\\"u\\$o\\`t%%e\\\\back/.local/bin/zephin"'; }
    system_under_umask_077() {
        (umask 077 && "$installer" --system > /dev/null)
        closed=$(find /usr/local \( -type d ! -perm -o=rx -o -type f ! -perm -o=r \) -print)
        as_user "/usr/local/bin/zephin-render --help > /dev/null"
        "$installer" --system --uninstall > /dev/null
        [ -z "$closed" ] || { echo "$closed" >&2; false; }
    }
    planted_link() {  # $1 = where in the home, $2 = what it points to
        fresh_home /home/planted
        rm -rf /tmp/planted
        mkdir -p /tmp/planted "$home/$(dirname "$1")"
        echo kept > /tmp/planted/kept
        ln -s "$2" "$home/$1"
        chown -hR 1000:1000 /tmp/planted "$home"
        as_user "$installer" > /dev/null 2>&1 || true
        [ "$(ls -A /tmp/planted)" = kept ] && [ "$(cat /tmp/planted/kept)" = kept ]
    }
    # A record whose data folder is a folder the install writes in (~/.lv2), planted as a link.
    record_naming_a_planted_link() {
        fresh_home /home/vouched
        rm -rf /tmp/planted
        mkdir -p /tmp/planted "$home/.local/share/zephin"
        echo kept > /tmp/planted/kept
        ln -s /tmp/planted "$home/.lv2"
        echo "s $home/.lv2" > "$home/.local/share/zephin/installed"
        chown -hR 1000:1000 /tmp/planted "$home"
        as_user "$installer" > /dev/null 2>&1 || true
        [ "$(ls -A /tmp/planted)" = kept ] && [ "$(cat /tmp/planted/kept)" = kept ]
    }
    tampered_record() {
        fresh_home /home/tampered
        as_user "$installer" > /dev/null
        as_user "echo kept > /tmp/precious && echo \"f \$HOME/.lv2/../../../tmp/precious\" >> ~/.local/share/zephin/installed"
        before=$(contents "$home")
        refused as_user "$installer --uninstall"
        [ "$(contents "$home")" = "$before" ] && [ -f /tmp/precious ]
    }
    root_without_system() {
        fresh_home /home/sudo
        as_user "$installer" > /dev/null
        before=$(contents "$home")
        refused env HOME="$home" "$installer"
        refused env HOME="$home" "$installer" --uninstall
        [ "$(contents "$home")" = "$before" ] && [ -z "$(find "$home" -user 0)" ]
    }
    failed_upgrade() {
        fresh_home /home/upgrade
        as_user "$installer" > /dev/null
        before=$(contents "$home")
        as_user "rm -rf /tmp/broken && cp -R $(dirname "$installer") /tmp/broken && chmod 000 /tmp/broken/ZEPHIN.lv2/manifest.ttl"
        refused as_user /tmp/broken/install.sh
        [ "$(contents "$home")" = "$before" ]
        as_user "$installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    interrupted_uninstall() {
        fresh_home /home/interrupted
        as_user "$installer" > /dev/null
        chmod a-w "$home/.vst3/ZEPHIN.vst3/Contents"
        refused as_user "$installer --uninstall"
        chmod u+w "$home/.vst3/ZEPHIN.vst3/Contents"
        as_user "$installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    # The failure comes after part of the new copy is renamed into place, from the mv that
    # install.sh calls: "refused", it refuses the rename of the last-but-one file; "stopped", it
    # makes the rename that puts the earlier LV2 bundle aside, then stops install.sh with a signal,
    # as Ctrl-C would. A newer copy, so that any of it left in place shows.
    failed_swap() {  # $1 = refused or stopped
        case $1 in
        refused) rename='*"/.zephin-render.1.gz.new "*"/man1/zephin-render.1.gz "' then='echo "mv: refused" >&2; exit 1' ;;
        stopped) rename='*"/ZEPHIN.lv2 "*"/.ZEPHIN.lv2.old "' then='/bin/mv "$@" && kill -TERM $PPID; exit' ;;
        esac
        fresh_home /home/swap
        as_user "$installer" > /dev/null
        before=$(contents "$home")
        as_user "rm -rf /tmp/newer /tmp/failing && cp -R $(dirname "$installer") /tmp/newer && mkdir /tmp/failing \
            && echo newer > /tmp/newer/ZEPHIN.vst3/Contents/newer && echo '# newer' >> /tmp/newer/share/zephin.desktop"
        printf '#!/bin/sh\ncase " $* " in\n%s) touch /tmp/failing/met; %s ;;\nesac\nexec /bin/mv "$@"\n' \
            "$rename" "$then" > /tmp/failing/mv
        chmod 755 /tmp/failing/mv
        chown -R 1000:1000 /tmp/failing
        refused as_user "PATH=/tmp/failing:\$PATH /tmp/newer/install.sh"
        [ -e /tmp/failing/met ] && [ "$(contents "$home")" = "$before" ]
        as_user "$installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    # What stands where install.sh puts a file or bundle, and no install.sh put there, is left as it
    # is: the install is refused, naming it; with --force it is kept under another name, which an
    # upgrade and --uninstall leave.
    foreign_target() {  # $1 = where in the home, $2 = file, or bundle (a folder)
        fresh_home /home/foreign
        inside=
        [ "$2" = file ] || inside=/Contents/mine
        as_user "mkdir -p \"\$(dirname ~/$1$inside)\" && echo mine > ~/$1$inside"
        before=$(contents "$home")
        refused as_user "$installer"
        grep -qF "$home/$1 is there already" /scratch/refusal && [ "$(contents "$home")" = "$before" ]
        as_user "$installer --force" > /scratch/said
        grep -qF "kept as $home/$1.before-zephin" /scratch/said
        as_user "$installer" > /dev/null
        as_user "$installer --uninstall" > /dev/null
        [ "$(cd "$home" && find . -type f)" = "./$1.before-zephin$inside" ] && [ "$(cat "$home/$1.before-zephin$inside")" = mine ]
    }
    # XDG_DATA_HOME with its value for the command; "-" for none.
    data_home() { [ "$1" = - ] || echo "XDG_DATA_HOME=$1"; }
    # An install is found whatever XDG_DATA_HOME was when it was made and is now: --uninstall
    # removes it, and a reinstall replaces it, leaving nothing of it in the first data folder.
    data_home_changed() {  # $1, $2 = XDG_DATA_HOME for the install and after it; $3 = uninstall or reinstall
        fresh_home /home/data
        as_user "$(data_home "$1") $installer" > /dev/null
        [ "$3" = uninstall ] || as_user "$(data_home "$2") $installer" > /dev/null
        as_user "$(data_home "$2") $installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    # What install.sh installed while it kept its record in the data folder (previous-install.sh),
    # under the same XDG_DATA_HOME: this one upgrades it, with nothing of it left beside, or
    # uninstalls it.
    previous_install() {  # $1 = XDG_DATA_HOME ("-" for none), $2 = upgrade or uninstall
        fresh_home /home/previous
        as_user "rm -rf /tmp/previous && cp -R $(dirname "$installer") /tmp/previous && cp /scratch/previous-install.sh /tmp/previous/install.sh"
        as_user "$(data_home "$1") /tmp/previous/install.sh" > /dev/null
        if [ "$2" = upgrade ]; then
            as_user "$(data_home "$1") $installer" > /dev/null
            found=$(cd "$home" && find . -name '.*.old' -o -name '*.before-zephin' -o -name installed)
            [ "$found" = ./.local/share/zephin/installed ]
        fi
        as_user "$(data_home "$1") $installer --uninstall" > /dev/null
        [ -z "$(ls -A "$home")" ]
    }
    # One case a line: the function that sets it up and checks it, what it checks, what its
    # failure means. Each runs with -e in a subshell of its own, so any step failing fails it.
    while IFS='|' read -r case checks failure; do
        step "$checks"
        set +e
        (set -e && $case) < /dev/null
        held=$?
        set -e
        [ $held = 0 ] || fail "$failure"
    done << 'CASES'
spaced_home|a home whose name has a space, a bar and an ampersand|install.sh failed in the home "/home/a b|c&d", its desktop entry does not run the app there, or --uninstall left files
quoting_home|a home whose name has the characters that the desktop entry's Exec key escapes|install.sh failed in a home whose name has " $ ` % and a backslash, its desktop entry's Exec line does not name the app there, or --uninstall left files
system_under_umask_077|--system under umask 077: other accounts can read and run what it installed|after --system under umask 077, other accounts could not read or run all it installed
planted_link .lv2 /tmp/planted|a link planted as ~/.lv2 is not written through|install.sh wrote through a link planted as ~/.lv2
planted_link .local/share/applications/zephin.desktop /tmp/planted/kept|a link planted as the desktop entry is not written through|install.sh wrote through a link planted as its desktop entry
record_naming_a_planted_link|a record whose data folder is ~/.lv2, planted as a link, does not make install.sh write through it|install.sh wrote through a link planted as ~/.lv2 because its record named that folder
tampered_record|--uninstall of a record with a line naming a path outside refuses and removes nothing|--uninstall did not refuse a record naming a path outside, or removed something
root_without_system|root without --system (as under sudo -E) is refused and changes nothing|root without --system was not refused, or changed the home
failed_upgrade|an upgrade that fails half-way, on an unreadable file of the new copy, leaves the old install|a failed upgrade did not leave the earlier install whole and recorded
interrupted_uninstall|--uninstall stopped by a read-only folder, then again: nothing is left|a second --uninstall after an interrupted one did not finish
failed_swap refused|an upgrade that fails after part of the new copy is in place puts the old one back|an upgrade that failed while renaming the new copy into place did not leave the earlier install whole and recorded
failed_swap stopped|an upgrade stopped by a signal as it puts an earlier bundle aside puts the old install back|an upgrade stopped by a signal while renaming did not leave the earlier install whole and recorded
foreign_target .local/bin/zephin file|a ~/.local/bin/zephin of the user's own is refused, or with --force kept as zephin.before-zephin|install.sh installed over a ~/.local/bin/zephin it did not put there, did not say so, or did not keep it with --force
foreign_target .vst3/ZEPHIN.vst3 bundle|a ~/.vst3/ZEPHIN.vst3 another installer put there is refused, or with --force kept as ZEPHIN.vst3.before-zephin|install.sh installed over a VST3 bundle it did not put there, did not say so, or did not keep it with --force
data_home_changed $HOME/share - uninstall|installed with XDG_DATA_HOME, --uninstall without it removes everything|--uninstall without the XDG_DATA_HOME of the install did not remove it all
data_home_changed - $HOME/share uninstall|installed without XDG_DATA_HOME, --uninstall with it removes everything|--uninstall with an XDG_DATA_HOME the install did not have did not remove it all
data_home_changed $HOME/share - reinstall|installed with XDG_DATA_HOME, again without it: nothing of the first is left|a reinstall without the first install's XDG_DATA_HOME left some of the first install
data_home_changed - $HOME/share reinstall|installed without XDG_DATA_HOME, again with it: nothing of the first is left|a reinstall with an XDG_DATA_HOME the first install did not have left some of the first install
previous_install - upgrade|what the previous install.sh installed is upgraded|an install by the previous install.sh was not upgraded cleanly
previous_install $HOME/share upgrade|what the previous install.sh installed with XDG_DATA_HOME is upgraded, its record moved|an install by the previous install.sh with XDG_DATA_HOME was not upgraded cleanly
previous_install $HOME/share uninstall|what the previous install.sh installed with XDG_DATA_HOME is uninstalled|an install by the previous install.sh with XDG_DATA_HOME was not uninstalled cleanly
CASES
    ;;
*)
    fail "usage: in-debian-root.sh without-x11|package|on-display|archive"
    ;;
esac
echo "== passed"
