#!/bin/sh
# Checks that shipped binaries run on every desktop Linux since 2022: each asks only for shared
# libraries that those systems all have under these names, needs no glibc symbol newer than 2.35
# and no libstdc++ symbol newer than GLIBCXX_3.4.30 (Ubuntu 22.04), and carries no FLAC or JPEG
# code unless it is allowed to (zephin-render reads and writes FLAC, linked in statically).
# Usage: check-libraries.sh [--standalone BINARY] [--flac BINARY] BINARY...
#   --standalone: the binary may also ask for ALSA; --flac: it may carry FLAC code.
set -eu
core="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1 libstdc++.so.6 libgcc_s.so.1
libfreetype.so.6 libpng16.so.16 libz.so.1 ld-linux-x86-64.so.2 ld-linux-aarch64.so.1"
newest_glibc=2.35
newest_glibcxx=3.4.30

failed=0
fail() { echo "$1: $2" >&2; failed=1; }
on_list() { case " $(echo "$2" | tr '\n' ' ') " in *" $1 "*) return 0 ;; esac; return 1; }
# The highest version of the given kind (GLIBC_ or GLIBCXX_) the binary asks for.
newest() { objdump -T "$2" | grep -o "($1_[0-9.]*)" | tr -d '()' | sed "s/^$1_//" | sort -uV | tail -n 1; }
newer() { [ "$1" != "$2" ] && [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | tail -n 1)" = "$1" ]; }

check() {  # $1 = binary, $2 = extra libraries allowed, $3 = yes when it may carry FLAC
    binary=$1
    [ -f "$binary" ] || { fail "$binary" "no such file"; return; }
    needed=$(objdump -p "$binary" | sed -n 's/^ *NEEDED *//p')
    for library in $needed; do
        on_list "$library" "$core $2" || fail "$binary" "needs $library, which is not on every distribution"
    done
    glibc=$(newest GLIBC "$binary")
    glibcxx=$(newest GLIBCXX "$binary")
    [ -z "$glibc" ] || ! newer "$glibc" "$newest_glibc" || fail "$binary" "needs GLIBC_$glibc (at most $newest_glibc)"
    [ -z "$glibcxx" ] || ! newer "$glibcxx" "$newest_glibcxx" || fail "$binary" "needs GLIBCXX_$glibcxx (at most $newest_glibcxx)"
    if objdump -T "$binary" | grep -q ' jpeg_'; then
        fail "$binary" "carries JPEG code"
    fi
    if [ "$3" != yes ] && { objdump -T "$binary" | grep -q ' FLAC__' || grep -q 'libFLAC' "$binary"; }; then
        fail "$binary" "carries FLAC code"
    fi
    echo "$binary: needs $(echo $needed | tr ' ' ','); newest GLIBC_${glibc:-none}, GLIBCXX_${glibcxx:-none}"
}

while [ $# -gt 0 ]; do
    case $1 in
    --standalone) check "$2" libasound.so.2 no; shift 2 ;;
    --flac) check "$2" "" yes; shift 2 ;;
    *) check "$1" "" no; shift ;;
    esac
done
exit $failed
