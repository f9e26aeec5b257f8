#!/bin/sh
# Builds the Linux kernel that the tests boot, as a flat binary.
#
#   build.sh OUTPUT LOAD_ADDRESS
set -eu

output=$1
load_address=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "$(dirname "$output")" && pwd -P)
log=$folder/build.log

# Only the result is kept, not the 1.5 GB tree. Linux does not build below a path with a space or a colon in it.
case $folder in
*[\ :]*) tree=$(mktemp -d) ;;
*) tree=$(mktemp -d "$folder/tree.XXXXXX") ;;
esac
trap 'rm -rf "$tree"' EXIT
trap 'exit 1' INT TERM HUP

# Our own make's variables mean other things to Linux's, and the build should not depend on who ran it when.
unset MAKEFLAGS MFLAGS MAKELEVEL O V
export ARCH=mips KBUILD_BUILD_USER=vantrel KBUILD_BUILD_HOST=tests KBUILD_BUILD_TIMESTAMP='1970-01-01 00:00 UTC'

step() {
    echo "          $1"
    shift
    "$@" >>"$log" 2>&1 || {
        tail -n 30 "$log" >&2
        echo "Building Linux failed; the whole log is in $log" >&2
        exit 1
    }
}

: >"$log"
step "unpacking the source" tar -xf /usr/src/linux-source-6.1.tar.xz -C "$tree" --strip-components=1

step "building /init" "${CROSS_COMPILE}gcc" -static -nostdlib -msoft-float -mno-abicalls -fno-pic -s \
    -o "$tree/test_init" "$here/init.S"
touch -d "$KBUILD_BUILD_TIMESTAMP" "$tree/test_init"
cat >"$tree/initramfs.list" <<LIST
dir /dev 755 0 0
nod /dev/console 600 0 0 c 5 1
file /init test_init 755 0 0
LIST

cp "$here/config" "$tree/test.config"
step "configuring" make -C "$tree" allnoconfig KCONFIG_ALLCONFIG=test.config
step "compiling on $(nproc) cores, which takes a few minutes; the log is $log" \
    make -C "$tree" -j"$(nproc)" CONFIG_PHYSICAL_START="0xffffffff${load_address#0x}" vmlinux
step "making the flat binary, which later runs reuse" \
    "${CROSS_COMPILE}objcopy" -O binary -R '.note*' -R .reginfo -R .MIPS.abiflags "$tree/vmlinux" "$output"
