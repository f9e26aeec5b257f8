/* A kernel is entered at its first byte. Goes through the C preprocessor first. */
#include "boot/layout.h"

ENTRY(demo_kernel)

SECTIONS
{
    .text kernel_load_address : { *(.text.entry) *(.text .text.*) *(.rodata .rodata.*) }

    /DISCARD/ : { *(*) }
}
