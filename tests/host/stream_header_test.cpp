/*
 * Tests how the 13-byte header is taken apart and which headers are refused. Each test alters the
 * header of a stream from write_stream, runs it through decode, and then reads the globals that
 * the loader left behind: lzma_properties, kernel_image and image_cursor. They must be read before
 * the next decode, which sets them anew.
 */
#include "decompress/stream_header.h"
#include "tests/host/machine.h"

namespace {

const bytes one_byte = write_stream({literal('A'), end_marker}).stream;

} // namespace

TEST(stream_header, sets_the_records_and_leaves_the_cursor_behind_itself) {
    // The byte is (pb * 5 + lp) * 9 + lc, so 109 = (2 * 5 + 2) * 9 + 1 stands for lc 1, lp 2, pb
    // 2.
    const uint32_t cases[][4] = {{0, 0, 0, 0},  {8, 8, 0, 0},   {44, 8, 4, 0},
                                 {45, 0, 0, 1}, {109, 1, 2, 2}, {224, 8, 4, 4}};
    for (const auto& [byte, lc, lp, pb] : cases) {
        // Three different bytes in the size would show up a wrong byte order. The stream ends long
        // before that size, which does not count as a halt.
        const bytes stream = with_size(write_stream({end_marker}, byte).stream, 0x012345);
        EXPECT_FALSE(decode(stream).halted);
        EXPECT_EQ(std::tie(lzma_properties.lc, lzma_properties.lp, lzma_properties.pb), std::tie(lc, lp, pb));
        EXPECT_EQ(lzma_properties.workspace, stack_top);
        EXPECT_EQ(kernel_image.size, 0x012345u);
        EXPECT_EQ(image_cursor.bytes_left, stream.size() - 13);
    }
}

TEST(stream_header, ignores_the_dictionary_size_and_the_high_half_of_the_size) {
    const packed_kernel packed = write_stream(mixed_symbols(2000));
    for (const uint8_t filler : {0x00, 0xFF}) {
        bytes stream = packed.stream;
        // Offsets 1 to 4 hold the dictionary size and 9 to 12 the high half of the kernel size; 5
        // to 8, the half that counts, stay as they are.
        for (const size_t offset : {1, 2, 3, 4, 9, 10, 11, 12})
            stream[offset] = filler;
        EXPECT_TRUE(decodes_to(stream, packed.kernel));
    }
}

TEST(stream_header, accepts_the_smallest_and_the_largest_size) {
    EXPECT_FALSE(decode(with_size(one_byte, 1)).halted);
    EXPECT_FALSE(decode(with_size(one_byte, largest_kernel)).halted);
}

TEST(stream_header, halts_on_a_bad_one_with_all_of_it_read_and_no_property_set) {
    // With the high half ignored, 2^32 reads as 0 and UINT64_MAX as 0xFFFFFFFF, so both are
    // refused for their low half.
    for (const bytes& stream :
         {with_byte(one_byte, 0, 225), with_byte(one_byte, 0, 255), with_size(one_byte, 0),
          with_size(one_byte, largest_kernel + 1), with_size(one_byte, 1ull << 32), with_size(one_byte, UINT64_MAX)}) {
        SCOPED_TRACE(hex_dump(stream));
        const decoding result = decode(stream);
        EXPECT_TRUE(result.halted);
        EXPECT_EQ(result.text, said_bad_header);
        EXPECT_EQ(image_cursor.bytes_left, stream.size() - 13);
        EXPECT_EQ(lzma_properties.lc | lzma_properties.lp | lzma_properties.pb, 0u);
    }
}
