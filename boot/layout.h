// The memory map. C++, the assembler, the linker script and the host tools all read this file.
//
//   kernel_load_address   the image as the firmware loads it; later the kernel, which is decoded over it
//   link_base             the image as it runs: code, then strings
//   stream_start          the compressed kernel, up to stream_end
//   globals_start         zeroed by startup, up to globals_end; then the stack, which grows down from stack_top
//   stack_top             the decoder's workspace, as long as the stream's lc and lp make it
#pragma once

// "name = value;" defines a constant for the assembler and the linker alike. Only C++ needs a type in front.
#ifdef __cplusplus
#include <stdint.h>
#define CONSTANT constexpr uint32_t
#else
#define CONSTANT
#endif

// What a port may change. Both addresses lie in KSEG0, the cached window onto the first 512 MiB.
CONSTANT kernel_load_address = 0x80060000;
CONSTANT link_base = 0x81800000;
CONSTANT stack_size = 8192;
CONSTANT cache_line_size = 32;

// The kernel must end below the running loader, and so must the image as the firmware loads it.
CONSTANT max_kernel_size = link_base - kernel_load_address;

// Eight words: image_cursor, lzma_properties and kernel_image.
CONSTANT globals_size = 32;

// The o32 calling convention has every caller leave four words above the stack pointer to the routine it calls.
CONSTANT argument_slots_size = 16;

#undef CONSTANT

#ifdef __cplusplus

static_assert(0x80000000 <= kernel_load_address && kernel_load_address < link_base && link_base < 0xA0000000);
static_assert(kernel_load_address % 4 == 0 && link_base % cache_line_size == 0);
static_assert(stack_size % 8 == 0, "the stack pointer must be aligned to 8 bytes");
static_assert(stack_size >= 1024, "stack_size must be at least 1024: printing takes about half of that");

// These move with the lengths of the code and of the stream, so loader.ld defines them.
extern "C" const uint8_t stream_start[];
extern "C" const uint8_t stream_end[];
extern "C" uint32_t stack_top[];

struct kernel_descriptor {
    uint32_t size; // as the stream's header states it; an end marker may stop the decoder short of it
    uintptr_t load_address;
};

inline kernel_descriptor kernel_image;

#endif
