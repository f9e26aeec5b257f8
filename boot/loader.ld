/* Lays out the raw image and the regions behind it. Goes through the C preprocessor first. */
#include "boot/layout.h"

OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
    . = link_base;

    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }

    .rodata : { *(.rodata .rodata.*) }

    .stream : {
        stream_start = .;
        KEEP(*(.stream))
        stream_end = .;
    }

    /* On a line boundary, so that startup's cache loop, which ends here, covers every line of the image. */
    .bss ALIGN(cache_line_size) (NOLOAD) : {
        globals_start = .;
        *(.bss .bss.*)
        globals_end = .;
    }

    stack_top = globals_end + stack_size;

    /* Gathered only to be refused below. */
    .unsupported : { *(.data .data.* .got) KEEP(*(.init_array* .ctors*)) }

    /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .comment .note.*) }
}

ASSERT(startup == link_base, "startup must be the first byte of the image")
ASSERT(globals_end - globals_start == globals_size, "the globals do not add up to globals_size in boot/layout.h")
ASSERT(SIZEOF(.unsupported) == 0, "the image has no place for initialised data or static constructors")
