/*
 * Reads the header byte by byte through image_cursor, which ends up at the first byte for the
 * range decoder. The size goes to kernel_image, and lc, lp and pb to lzma_properties.
 */
#include "decompress/stream_header.h"

#include "console/print.h"
#include "decompress/halt.h"

namespace {

uint32_t read_little_endian_word() {
    uint32_t word = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
        word |= image_get_byte() << shift;
    return word;
}

[[noreturn]] void header_error() {
    console_printf("Incorrect LZMA stream properties!\n");
    system_halt();
}

} // namespace

uint32_t image_get_byte() {
    --image_cursor.bytes_left;
    return *image_cursor.read_pointer++;
}

void read_stream_header() {
    // The only test of bytes_left for all 13 reads below.
    if (image_cursor.bytes_left < sizeof(stream_header))
        header_error();

    const uint32_t properties = image_get_byte();
    read_little_endian_word(); // dictionary_size
    kernel_image.size = read_little_endian_word();
    read_little_endian_word(); // size_high

    if (properties >= properties_count || !is_valid_kernel_size(kernel_image.size))
        header_error();

    // For example, 93 = 45 * 2 + 9 * 0 + 3 gives pb 2, lp 0, lc 3.
    const stream_properties split = split_properties(properties);
    lzma_properties.pb = split.pb;
    lzma_properties.lp = split.lp;
    lzma_properties.lc = split.lc;
}
