// The exact edges of the arithmetic, which a stream meets too rarely to be relied on.

#include "decompress/range_decoder.h"
#include "tests/host/machine.h"

// The bound is (0xFFFFFFFF >> 11) * 0x400 = 0x7FFFFC00. A bit 1 takes it from both Range and Code,
// which leaves 0x800003FF and 0.
TEST(range_decoder, a_code_equal_to_the_bound_is_bit_1) {
    range_decoder below = {0xFFFFFFFF, 0x7FFFFBFF, nullptr, nullptr};
    range_decoder equal = {0xFFFFFFFF, 0x7FFFFC00, nullptr, nullptr};
    cell cells[] = {0x400, 0x400};

    EXPECT_FALSE(decode_bit(below, cells[0]));
    EXPECT_TRUE(decode_bit(equal, cells[1]));
    EXPECT_EQ(std::tie(below.Range, below.Code, cells[0]), std::tuple(0x7FFFFC00u, 0x7FFFFBFFu, 0x420u));
    EXPECT_EQ(std::tie(equal.Range, equal.Code, cells[1]), std::tuple(0x800003FFu, 0u, 0x3E0u));
}

TEST(range_decoder, adapts_every_probability_by_a_32nd_of_the_way) {
    // Starting from 1024, a probability cannot leave 31 to 2017: 31 / 32 and (2048 - 2017) / 32
    // are both 0, so it stops at either end.
    for (cell p = 31; p <= 2017; ++p) {
        range_decoder zero = {0xFFFFFFFF, 0, nullptr, nullptr};
        // This Code is above the bound for each p in the loop yet still below Range, so the bit is
        // 1.
        range_decoder one = {0xFFFFFFFF, 0xFFFFFFFE, nullptr, nullptr};
        cell after_zero = p;
        cell after_one = p;
        decode_bit(zero, after_zero);
        decode_bit(one, after_one);
        ASSERT_EQ(std::pair(after_zero, after_one), std::pair(p + (2048 - p) / 32, p - p / 32));
    }
}

// A damaged stream can put Code above Range, where a signed comparison would go wrong.
TEST(range_decoder, a_direct_bit_compares_without_sign) {
    // Each row holds Code before, the bit, and Code after, with Range halved to 0x40000000. In the
    // last row the difference 0xB0000000 still has its top bit set, so a test of its sign would
    // give 0 instead of 1.
    const uint32_t cases[][3] = {
        {0x3FFFFFFF, 0, 0x3FFFFFFF}, {0x40000000, 1, 0}, {0x50000000, 1, 0x10000000}, {0xF0000000, 1, 0xB0000000}};
    for (const auto& [before, bit, after] : cases) {
        range_decoder rc = {0x80000000, before, nullptr, nullptr};
        EXPECT_EQ(decode_direct_bits(rc, 1), bit);
        EXPECT_EQ(std::pair(rc.Range, rc.Code), std::pair(0x40000000u, after));
    }
}

TEST(range_decoder, takes_a_byte_only_below_2_to_the_24) {
    const uint8_t input[] = {0xAB};
    range_decoder rc = {0x01000000, 0x123456, input, input + 1};
    range_decoder_normalize(rc);
    EXPECT_EQ(rc.input_pointer, input);

    // One less than 2^24 shifts both words by 8 bits and brings 0xAB into the low end of Code.
    rc.Range = 0x00FFFFFF;
    range_decoder_normalize(rc);
    EXPECT_EQ(std::tie(rc.Range, rc.Code, rc.input_pointer), std::tuple(0xFFFFFF00u, 0x123456ABu, input + 1));
}
