#!/bin/sh
# Installs ZEPHIN from this folder, for the user who runs it (~/.vst3, ~/.lv2, ~/.local) or, with
# --system, for every account under /usr/local. It writes over nothing it did not install itself
# unless told to (--force), and then keeps what stood there. --uninstall removes exactly what an
# earlier install put there, and the folders it had to create, and nothing else.
set -eu
# Whatever the caller's umask, other accounts' hosts must be able to read what --system installs.
umask 022

# Everything this script prints goes through say, which prints its arguments as they are: the
# shell's echo would read a backslash in a path (a home named with one) as an escape.
say() {
    printf '%s\n' "$*"
}
usage() {
    say "Usage: install.sh [--system] [--force] [--uninstall]"
    say "  (no option)  install for you: ~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share"
    say "  --system     install for every account, under /usr/local (run it as root)"
    say "  --force      install also where something that install.sh did not put there has one of"
    say "               its names, and keep that as NAME.before-zephin"
    say "  --uninstall  remove what an earlier install.sh (with the same --system) installed"
}
fail() {
    say "install.sh: $*" >&2
    exit 1
}

system=no uninstall=no force=no
for arg in "$@"; do
    case $arg in
    --system) system=yes ;;
    --force) force=yes ;;
    --uninstall) uninstall=yes ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
    esac
done
nothing="nothing was installed"
[ $uninstall = no ] || nothing="nothing was removed"

# Root installing into a home would trust that home's links and record, which its owner controls.
[ "$(id -u)" != 0 ] || [ $system = yes ] \
    || fail "as root, install.sh only installs for every account, with --system; to install for yourself, run it as yourself (without sudo); $nothing"

nl='
'
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
if [ $system = yes ]; then
    prefix=/usr/local
    vst3=$prefix/lib/vst3 lv2=$prefix/lib/lv2
    share=$prefix/share bin=$prefix/bin
    bases=$prefix record=$share/zephin/installed
else
    home=${HOME:-}
    home=${home%"${home##*[!/]}"}
    case $home in /?*) [ -d "$home" ] ;; *) false ;; esac || fail "HOME is not set to a folder; $nothing"
    vst3=$home/.vst3 lv2=$home/.lv2 bin=$home/.local/bin
    share=$home/.local/share bases=$home
    # The record stays in one place whatever XDG_DATA_HOME says, so that an install is found
    # however it was made.
    record=$share/zephin/installed
    # XDG_DATA_HOME counts only when absolute, as the XDG base directory rules say.
    data=${XDG_DATA_HOME:-}
    data=${data%"${data##*[!/]}"}
    case $data in /?*) share=$data bases="$home$nl$data" ;; esac
fi
case $vst3$share in *"$nl"*) fail "a folder name holds a line break; $nothing" ;; esac
# What this install put there, one line each: "d FOLDER" for a folder it created, "f PATH" for a
# file or bundle; first, when the data folder is not the one that holds the record, "s FOLDER" for
# it. Uninstalling removes the files, the record last, then the folders. An earlier install's
# record is where this one goes or, as earlier versions kept it, in the data folder.
record_new=$(dirname "$record")/.installed.new
earlier=
for place in "$record" "$share/zephin/installed"; do
    [ -n "$earlier" ] || [ ! -f "$place" ] || earlier=$place
done

# Calls $1 with each file or bundle installed: its source here, its folder, its name and mode.
each_item() {
    "$1" "$here/ZEPHIN.vst3" "$vst3" ZEPHIN.vst3 ""
    "$1" "$here/ZEPHIN.lv2" "$lv2" ZEPHIN.lv2 ""
    "$1" "$here/bin/zephin" "$bin" zephin 755
    "$1" "$here/bin/zephin-render" "$bin" zephin-render 755
    "$1" "$here/share/zephin.desktop" "$share/applications" zephin.desktop 644
    "$1" "$here/share/zephin.png" "$share/icons/hicolor/256x256/apps" zephin.png 644
    "$1" "$here/share/zephin.1.gz" "$share/man/man1" zephin.1.gz 644
    "$1" "$here/share/zephin-render.1.gz" "$share/man/man1" zephin-render.1.gz 644
    "$1" "$here/LICENSE" "$share/doc/zephin" LICENSE 644
}
listed() {  # $1 = a list, one path a line; $2 = a path
    case $nl$1 in *"$nl$2$nl"*) return 0 ;; esac
    return 1
}

# The only paths a record may name: the files and bundles an install with its data folder writes,
# the record where this version and earlier ones keep it, their folders and those folders'
# parents. Anything else means the record was edited, and nothing is removed.
allow_folder() {
    folder=$1
    while [ ${#folder} -gt 1 ]; do
        ours_folders="$ours_folders$folder$nl"
        folder=$(dirname "$folder")
    done
}
allow_item() {
    ours_files="$ours_files$2/$3$nl"
    allow_folder "$2"
}
# Sets ours_files and ours_folders for the data folder $1 and the record at $2 (and $3).
allow_for() {
    data_folder=$share share=$1
    shift
    ours_files='' ours_folders=''
    each_item allow_item
    for place in "$@"; do
        ours_files="$ours_files$place$nl"
        allow_folder "$(dirname "$place")"
    done
    share=$data_folder
}
present() {  # $1 = a path, which may be a link to nothing
    [ -e "$1" ] || [ -L "$1" ]
}

# Refuses a path whose folders, below the home, XDG_DATA_HOME or /usr/local, hold a symbolic link.
no_links_above() {  # $1 = path
    folder=$(dirname "$1")
    until [ ${#folder} -le 1 ] || listed "$bases$nl" "$folder"; do
        [ ! -L "$folder" ] || fail "$folder is a symbolic link, which install.sh does not follow; $nothing"
        folder=$(dirname "$folder")
    done
}

# Reads the earlier record into recorded_files and recorded_folders, refusing anything it would
# not write.
recorded_files='' recorded_folders=''
read_record() {
    no_links_above "$earlier"
    recorded_share=$(sed -n '1s/^s //p' "$earlier")
    [ -n "$recorded_share" ] || recorded_share=$(dirname "$(dirname "$earlier")")
    # The recorded paths are checked from the record's data folder; the install's own from its own
    # bases only, so that no record can vouch for a folder of the new install.
    own_bases=$bases
    bases="$bases$nl$recorded_share"
    allow_for "$recorded_share" "$record" "$recorded_share/zephin/installed"
    first=yes
    while IFS= read -r line || [ -n "$line" ]; do
        kind=${line%% *} path=${line#? }
        case $kind in
        s) [ $first = yes ] && [ $system = no ] && case $path in /?*) true ;; *) false ;; esac ;;
        f) listed "$ours_files" "$path" && recorded_files="$recorded_files$path$nl" ;;
        d) listed "$ours_folders" "$path" && recorded_folders="$recorded_folders$path$nl" ;;
        *) false ;;
        esac || fail "$earlier names \"$line\", which install.sh never installs: it was edited; $nothing"
        [ "$kind" = s ] || no_links_above "$path"
        first=no
    done < "$earlier"
    bases=$own_bases
}
# Removes the files and bundles of a list ($1) but one ($2), listing in left those that stay.
remove_recorded_files() {
    left=''
    while IFS= read -r path; do
        [ -z "$path" ] || [ "$path" = "$2" ] || rm -rf "$path" || left="$left  $path$nl"
    done <<EOF
$1
EOF
}
# Removes the recorded folders that are empty, deepest first.
remove_recorded_folders() {
    printf '%s' "$1" | LC_ALL=C sort -ru | while IFS= read -r folder; do
        rmdir "$folder" 2>/dev/null || true
    done
}

if [ $uninstall = yes ]; then
    looked=$record
    [ "$share/zephin/installed" = "$record" ] || looked="$record and $share/zephin/installed"
    [ -n "$earlier" ] || fail "no ZEPHIN installed by install.sh was found (looked for $looked)"
    read_record
    # The record stays until every file is gone, so that another --uninstall can finish the job.
    remove_recorded_files "$recorded_files" "$earlier"
    [ -z "$left" ] || fail "could not remove:$nl$left""Run install.sh --uninstall again once they can be removed."
    rm -f "$earlier"
    remove_recorded_folders "$recorded_folders"
    say "ZEPHIN was removed. Left in place, as they are yours:"
    if [ $system = yes ]; then
        say "  each account's app settings (~/.config/ZEPHIN.settings) and presets (Lumbrel/ZEPHIN"
        say "  in its documents folder, usually ~/Documents/Lumbrel/ZEPHIN)"
    else
        say "  app settings   $home/.config/ZEPHIN.settings"
        say "  presets        $home/Documents/Lumbrel/ZEPHIN (Lumbrel/ZEPHIN in your documents folder)"
    fi
    exit 0
fi

# The programs here run on one kind of processor, which their ELF header names, and need its
# 64-bit loader (a 64-bit kernel may run a 32-bit system, such as 32-bit Raspberry Pi OS).
case $(od -An -tx1 -j18 -N2 "$here/bin/zephin" 2>/dev/null | tr -d ' \n') in
3e00) built=x86_64 kind="x86-64 (64-bit PC)" loader=/lib64/ld-linux-x86-64.so.2 ;;
b700) built=aarch64 kind="64-bit ARM (aarch64)" loader=/lib/ld-linux-aarch64.so.1 ;;
*) fail "$here/bin/zephin is missing or is no program of ours; nothing was installed" ;;
esac
arch=$(uname -m)
[ "$arch" = "$built" ] || fail "this archive holds ZEPHIN for $kind machines; this one is $arch. Nothing was installed."
[ -e "$loader" ] || fail "this $arch machine runs a 32-bit system ($loader is missing), and ZEPHIN is 64-bit only. Nothing was installed."

# Everything is checked before the first file is copied, so that a refusal leaves nothing behind.
check_target() {  # $1 = a path to install
    no_links_above "$1"
    existing=$(dirname "$1")
    while [ ! -d "$existing" ]; do
        [ ! -e "$existing" ] || fail "$existing is not a folder; nothing was installed"
        existing=$(dirname "$existing")
    done
    [ -w "$existing" ] || fail "cannot write to $existing (for $(dirname "$1")); nothing was installed"
}
# What stands at a target's name and no record lists, install.sh did not put there: it is left
# alone, or with --force kept under another name.
check_ours() {  # $1 = a path to install
    present "$1" && ! listed "$recorded_files" "$1" || return 0
    [ $force = yes ] || fail "$1 is there already, and install.sh did not put it there (no record of an install lists it); nothing was installed. Move it away, or run install.sh --force to install anyway and keep it as $1.before-zephin."
    ! present "$1.before-zephin" || fail "$1.before-zephin is there already, so $1 cannot be kept under that name; nothing was installed"
}
check_item() {
    [ -e "$1" ] || fail "$1 is missing from this archive; nothing was installed"
    check_target "$2/$3"
    check_ours "$2/$3"
}
[ ! -d "$record" ] || fail "$record is a folder; $nothing"
[ -z "$earlier" ] || read_record
each_item check_item
check_target "$record"

# What the earlier install put where this one puts nothing (under another data folder, or its
# record where earlier versions kept it) goes once this one is in place; the folders it created
# that this one may need stay recorded.
allow_for "$share" "$record"
stale_files='' stale_folders='' carried_folders=''
while IFS= read -r path; do
    [ -z "$path" ] || listed "$ours_files" "$path" || stale_files="$stale_files$path$nl"
done <<EOF
$recorded_files
EOF
while IFS= read -r folder; do
    if [ -z "$folder" ]; then :
    elif listed "$ours_folders" "$folder"; then carried_folders="$carried_folders$folder$nl"
    else stale_folders="$stale_folders$folder$nl"
    fi
done <<EOF
$recorded_folders
EOF

# The new copy goes in beside the old one, under a hidden name, and each is renamed into place
# only once all are complete; an earlier install stays whole until then. Each step is noted before
# it is taken, so that undo, whenever a failure or a signal starts it, knows every one there may
# have been.
created='' staged='' replaced='' kept='' swapped='' committed=no
undo() {
    [ $committed = no ] || return 0
    set +e
    each_item unswap
    rm -f "$record_new"
    remove_recorded_folders "$created"
}
unswap() {
    ! listed "$staged" "$2/$3" || rm -rf "$2/.$3.new"
    ! listed "$swapped" "$2/$3" || rm -rf "${2:?}/${3:?}"
    ! listed "$replaced" "$2/$3" || put_back "$2/.$3.old" "$2/$3"
    ! listed "$kept" "$2/$3" || put_back "$2/$3.before-zephin" "$2/$3"
}
put_back() {  # $1 = where an earlier file was put aside, $2 = its place
    ! present "$1" || mv -f "$1" "$2"
}
trap undo EXIT
trap 'exit 1' INT TERM HUP
# Files are only ever written new, so a link left where one goes is refused, not written through.
set -C

make_folder() {  # creates a folder and each missing parent, remembering each one created
    [ -d "$1" ] && return 0
    make_folder "$(dirname "$1")"
    created="$created$1$nl"
    mkdir "$1"
}
# The desktop entry's Exec key names the app by its path, quoted as that key's rules ask.
write_desktop_entry() {  # $1 = the archive's entry, $2 = where
    app=$(printf '%s\n' "$bin/zephin" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g' -e 's/\\/\\\\/g')
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
        Exec=*) printf 'Exec="%s"\n' "$app" ;;
        *) printf '%s\n' "$line" ;;
        esac
    done < "$1" > "$2"
}
stage() {
    make_folder "$2"
    rm -rf "$2/.$3.new" "$2/.$3.old"
    staged="$staged$2/$3$nl"
    if [ "$3" = zephin.desktop ]; then
        write_desktop_entry "$1" "$2/.$3.new"
    else
        cp -R "$1" "$2/.$3.new"
    fi
    chmod -R u+w,go-w,a+rX "$2/.$3.new"
    [ -z "$4" ] || chmod "$4" "$2/.$3.new"
}
swap() {
    if ! present "$2/$3"; then :
    elif listed "$recorded_files" "$2/$3"; then
        replaced="$replaced$2/$3$nl"
        mv -f "$2/$3" "$2/.$3.old"
    else
        # Not ours, and here only with --force: check_ours refused it otherwise.
        kept="$kept$2/$3$nl"
        mv -f "$2/$3" "$2/$3.before-zephin"
    fi
    swapped="$swapped$2/$3$nl"
    mv -f "$2/.$3.new" "$2/$3"
}
drop_old() {
    ! listed "$replaced" "$2/$3" || rm -rf "$2/.$3.old" \
        || say "install.sh: could not remove the earlier copy $2/.$3.old" >&2
}
record_line() {
    say "f $2/$3"
}
say_kept() {
    ! listed "$kept" "$2/$3" || say "What was at $2/$3 before is kept as $2/$3.before-zephin."
}

each_item stage
make_folder "$(dirname "$record")"
rm -f "$record_new"
{
    [ "$share" = "$(dirname "$(dirname "$record")")" ] || say "s $share"
    printf '%s%s' "$carried_folders" "$created" | LC_ALL=C sort -u | sed 's/^/d /'
    each_item record_line
    say "f $record"
} > "$record_new"
each_item swap
mv -f "$record_new" "$record"
committed=yes
each_item drop_old
remove_recorded_files "$stale_files" ""
[ -z "$left" ] || say "install.sh: could not remove these, which the earlier install put there:$nl${left%"$nl"}" >&2
remove_recorded_folders "$stale_folders"

say "ZEPHIN is installed:"
say "  VST3 plug-in   $vst3/ZEPHIN.vst3"
say "  LV2 plug-in    $lv2/ZEPHIN.lv2"
say "  app            $bin/zephin"
say "  renderer       $bin/zephin-render (man zephin-render)"
each_item say_kept
if [ $system = no ]; then
    case :${PATH:-}: in
    *:"$bin":* | *:"$bin/":*) ;;
    *)
        say "$bin is not on your PATH, so the shell does not find zephin and zephin-render by"
        say "name. To add it, put this line at the end of ~/.profile and log in again:"
        say "  export PATH=\"\$HOME/.local/bin:\$PATH\""
        ;;
    esac
fi
say "The editors and the app need X11's client libraries and a graphical session, the app ALSA or JACK: see $here/README."
say "Rescan plug-ins in your host. To remove it: $0 $([ $system = yes ] && say '--system ')--uninstall"
