#!/bin/sh
# Installs ZEPHIN from this folder, for the user who runs it (~/.vst3, ~/.lv2, ~/.local) or, with
# --system, for every account under /usr/local. --uninstall removes exactly what an earlier
# install put there, and the folders it had to create, and nothing else.
set -eu

usage() {
    echo "Usage: install.sh [--system] [--uninstall]"
    echo "  (no option)  install for you: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share"
    echo "  --system     install for every account, under /usr/local (run it as root)"
    echo "  --uninstall  remove what an earlier install.sh (with the same --system) installed"
}
fail() {
    echo "install.sh: $*" >&2
    exit 1
}

system=no uninstall=no
for arg in "$@"; do
    case $arg in
    --system) system=yes ;;
    --uninstall) uninstall=yes ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
    esac
done

here=$(cd "$(dirname "$0")" && pwd)
if [ $system = yes ]; then
    prefix=/usr/local
    vst3=$prefix/lib/vst3 lv2=$prefix/lib/lv2
    share=$prefix/share bin=$prefix/bin
else
    [ -n "${HOME:-}" ] && [ -d "$HOME" ] || fail "HOME is not set to a folder; nothing was installed"
    vst3=$HOME/.vst3 lv2=$HOME/.lv2
    share=${XDG_DATA_HOME:-$HOME/.local/share} bin=$HOME/.local/bin
fi
# What this install put there, one line each: "d FOLDER" for a folder it created, "f PATH" for a
# file or bundle. Uninstalling reads it backwards.
record=$share/zephin/installed

remove_recorded() {  # $1 = record file
    sed '1!G;h;$!d' "$1" | while read -r kind path; do
        case $kind in
        f) rm -rf "$path" ;;
        d) rmdir "$path" 2>/dev/null || true ;;
        esac
    done
}

if [ $uninstall = yes ]; then
    [ -f "$record" ] || fail "no ZEPHIN installed by install.sh was found (looked for $record)"
    remove_recorded "$record"
    echo "ZEPHIN was removed."
    exit 0
fi

arch=$(uname -m)
[ "$arch" = x86_64 ] || fail "this archive holds ZEPHIN for x86-64 (64-bit PC) machines; this one is $arch. Nothing was installed."

targets="$vst3 $lv2 $bin $share/applications $share/icons/hicolor/256x256/apps $share/man/man1 $share/doc/zephin $share/zephin"
# Everything is checked before the first file is copied, so that a refusal leaves nothing behind.
for folder in $targets; do
    existing=$folder
    while [ ! -d "$existing" ]; do
        [ ! -e "$existing" ] || fail "$existing is not a folder; nothing was installed"
        existing=$(dirname "$existing")
    done
    [ -w "$existing" ] || fail "cannot write to $existing (for $folder); nothing was installed"
done

# An earlier install from an archive is replaced as a whole.
[ ! -f "$record" ] || remove_recorded "$record"

pending=$(mktemp)
trap 'if [ -s "$pending" ]; then remove_recorded "$pending"; fi; rm -f "$pending"' EXIT
trap 'exit 1' INT TERM HUP
make_folder() {  # creates a folder and each missing parent, remembering each one created
    [ -d "$1" ] && return 0
    make_folder "$(dirname "$1")"
    mkdir "$1"
    echo "d $1" >> "$pending"
}
put() {  # $1 = what, $2 = folder, $3 = name there, $4 = mode
    make_folder "$2"
    rm -rf "${2:?}/$3"
    echo "f $2/$3" >> "$pending"
    cp -R "$1" "$2/$3"
    chmod -R u+w,go-w,a+rX "$2/$3"
    [ -z "${4:-}" ] || chmod "$4" "$2/$3"
}

put "$here/ZEPHIN.vst3" "$vst3" ZEPHIN.vst3
put "$here/ZEPHIN.lv2" "$lv2" ZEPHIN.lv2
put "$here/bin/zephin" "$bin" zephin 755
put "$here/bin/zephin-render" "$bin" zephin-render 755
make_folder "$share/applications"
echo "f $share/applications/zephin.desktop" >> "$pending"
sed "s|^Exec=.*|Exec=\"$bin/zephin\"|" "$here/share/zephin.desktop" > "$share/applications/zephin.desktop"
put "$here/share/zephin.png" "$share/icons/hicolor/256x256/apps" zephin.png 644
put "$here/share/zephin.1.gz" "$share/man/man1" zephin.1.gz 644
put "$here/share/zephin-render.1.gz" "$share/man/man1" zephin-render.1.gz 644
put "$here/LICENSE" "$share/doc/zephin" LICENSE 644
make_folder "$share/zephin"
echo "f $record" >> "$pending"
cp "$pending" "$record"
: > "$pending"

echo "ZEPHIN is installed:"
echo "  VST3 plug-in   $vst3/ZEPHIN.vst3"
echo "  LV2 plug-in    $lv2/ZEPHIN.lv2"
echo "  app            $bin/zephin"
echo "  renderer       $bin/zephin-render (man zephin-render)"
echo "Rescan plug-ins in your host. To remove it: $0 $([ $system = yes ] && echo '--system ')--uninstall"
