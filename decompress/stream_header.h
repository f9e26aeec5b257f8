// The front of the compressed kernel: the header of the .lzma format, and the cursor through which it is read.
#pragma once

#include <stdint.h>

#include "boot/layout.h"

// Numbers are little-endian.
struct stream_header {
    uint8_t properties;         // lc + 9 * lp + 45 * pb
    uint8_t dictionary_size[4]; // not used: the kernel is its own dictionary
    uint8_t size_low[4];        // the kernel's size
    uint8_t size_high[4];       // not used
};
static_assert(sizeof(stream_header) == 13);

constexpr uint32_t max_lc = 8;
constexpr uint32_t max_lp = 4;
constexpr uint32_t max_pb = 4;
constexpr uint32_t properties_count = (max_lc + 1) * (max_lp + 1) * (max_pb + 1);
static_assert(properties_count == 225);

struct stream_cursor {
    uint32_t bytes_left;
    const uint8_t* read_pointer;
};

struct stream_properties {
    uint32_t lc; // how many top bits of the byte before it choose a literal's coder
    uint32_t lp; // how many low bits of its position do so
    uint32_t pb; // how many low bits of the position choose the cells of a match
    uint32_t* workspace;
};

inline stream_cursor image_cursor;
inline stream_properties lzma_properties;

constexpr stream_properties split_properties(uint32_t byte) {
    const uint32_t pb_and_lp = byte / (max_lc + 1);
    return {byte % (max_lc + 1), pb_and_lp % (max_lp + 1), pb_and_lp / (max_lp + 1), nullptr};
}

// A larger kernel would be decoded over the running loader, and an empty one has no last cache line to stop at.
constexpr bool is_valid_kernel_size(uint32_t size) {
    return size >= 1 && size <= max_kernel_size;
}

// The next byte of the stream. The caller must know that there is one.
uint32_t image_get_byte();

// Moves image_cursor past the header, and sets kernel_image.size and lc, lp and pb from it. Halts on a bad header.
void read_stream_header();
