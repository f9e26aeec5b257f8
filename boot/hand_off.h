// The last two steps of a boot. Both act on the kernel that kernel_image describes.
#pragma once

#include <stdint.h>

// The firmware's argument registers. They mean nothing to the loader, which only passes them on.
struct boot_args {
    uint32_t a0, a1, a2, a3;
};

// The kernel was written through the data cache and will be fetched through the instruction cache, which may still
// hold startup from the same addresses. This makes both agree with memory over every line of the kernel.
void flush_kernel_cache();

// Jumps to the kernel's first byte, with the firmware's a0 to a3 and the stack empty again.
[[noreturn]] void enter_kernel(const boot_args& args);
