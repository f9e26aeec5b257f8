#pragma once

#include "boot/pack/file.h"

// Wraps the raw image in the ELF file that the firmware loads: one segment at kernel_load_address, entered at its
// first byte. The file is written here rather than by the linker so that no field depends on the toolchain.
bytes make_executable(const bytes& image);
