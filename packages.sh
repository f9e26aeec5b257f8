#!/bin/sh
# Everything that the project needs from Debian 12. The Makefile runs this before it compiles anything.
#
#   packages.sh check USE...     names what is missing for these uses, and fails if anything is
#   packages.sh install USE...   installs it
#
# It looks for the tools and not for their packages, so another system or another toolchain will do as well.
set -eu

: "${CXX:?}" "${CROSS_COMPILE?}"

list_needs() {
    #    use    package             how to find it
    need build  g++                 program "$CXX"
    need build  g++-mips-linux-gnu  cross   "${CROSS_COMPILE}g++"
    need build  liblzma-dev         header  lzma.h
    need board  libunicorn-dev      header  unicorn/unicorn.h
    need tests  libgtest-dev        header  gtest/gtest.h
    need tests  clang-format-14     program clang-format-14
    need linux  linux-source-6.1    file    /usr/src/linux-source-6.1.tar.xz
    need linux  xz-utils            program xz
    need linux  flex                program flex
    need linux  bison               program bison
    need linux  bc                  program bc
    need qemu   qemu-system-mips    program qemu-system-mips
}

has_program() { command -v "${1%% *}"; }
has_cross() { $1 -dumpmachine | grep ^mips; }
has_header() { echo "#include <$1>" | $CXX -x c++ -M -; }
has_file() { test -f "$1"; }

need() {
    case " $uses " in
    *" $1 "*) "has_$3" "$4" >/dev/null 2>&1 || { packages="$packages $2"; absent="$absent, $4 ($2)"; } ;;
    esac
}

find_missing() {
    packages='' absent=''
    list_needs
}

install_missing() {
    echo "Installing the missing packages:$packages"
    as_root=''
    [ "$(id -u)" -eq 0 ] || as_root=sudo
    $as_root apt-get -qq update || echo "Could not refresh every package list; trying with those at hand." >&2
    # shellcheck disable=SC2086 # one word for each package
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get -qq install --no-install-recommends $packages >/dev/null
}

action=$1
shift
uses=$*

find_missing
if [ -n "$packages" ] && [ "$action" = install ]; then
    install_missing || true # what is still missing is named below
    find_missing
fi
if [ -n "$packages" ]; then
    advice="On Debian 12, as root: apt-get install$packages"
    [ "$CROSS_COMPILE" = mips-linux-gnu- ] || advice="Is CROSS_COMPILE=$CROSS_COMPILE a MIPS toolchain? $advice"
    echo "Missing: ${absent#, }. $advice" >&2
    exit 1
fi
