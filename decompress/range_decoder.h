// The bit level of LZMA: single decisions, and the trees of decisions from which symbols are made.
//
// A kernel takes millions of decisions, so all of this is expanded in place in lzma_decode, where the fields of the
// range decoder stay in registers. That holds only while nothing here is called out of line but data_error.
#pragma once

#include <stdint.h>

#include "decompress/halt.h"
#include "decompress/stream_header.h"
#include "decompress/workspace.h"

struct range_decoder {
    uint32_t Range; // the width of the interval
    uint32_t Code;  // the point in it that the input selects
    const uint8_t* input_pointer;
    const uint8_t* input_end;
};

inline bool needs_byte(const range_decoder& rc) {
    return rc.Range >> 24 == 0;
}

inline void require_input(const range_decoder& rc) {
    if (rc.input_pointer == rc.input_end) [[unlikely]]
        data_error();
}

inline void shift_in_byte(range_decoder& rc) {
    require_input(rc);
    rc.Code = rc.Code << 8 | *rc.input_pointer++;
}

// Takes as its input all that lies under image_cursor, which stays where it is.
inline range_decoder range_decoder_init() {
    range_decoder rc = {0xFFFFFFFF, 0, image_cursor.read_pointer, image_cursor.read_pointer + image_cursor.bytes_left};
    for (int i = 0; i < 5; ++i) // the first of them drops out of Code again, whatever it is
        shift_in_byte(rc);
    return rc;
}

// One byte is always enough: neither bit is ever less likely than 31 / 2048, so no decision takes 8 bits off Range.
inline void range_decoder_normalize(range_decoder& rc) {
    if (needs_byte(rc)) [[unlikely]] {
        shift_in_byte(rc);
        rc.Range <<= 8;
    }
}

// After each decision its cell moves a 32nd of the way towards the bit that came.
constexpr uint32_t adaptation_shift = 5;

// Equal to p + ((probability_one - p) >> 5), but MIPS has no instruction that subtracts from a constant.
constexpr cell adapted_to_0(cell p) {
    constexpr uint32_t highest = probability_one - (1 << adaptation_shift) + 1;
    return p - (static_cast<int32_t>(p - highest) >> adaptation_shift);
}

constexpr cell adapted_to_1(cell p) {
    return p - (p >> adaptation_shift);
}

inline bool decode_bit(range_decoder& rc, cell& probability) {
    range_decoder_normalize(rc);
    const cell p = probability;
    const uint32_t bound = (rc.Range >> probability_bits) * p;
    const bool bit = rc.Code >= bound;

    // Bit 0 is a little commoner in programs. Told so, the compiler puts it on the straight path at every decision.
    if (__builtin_expect_with_probability(!bit, true, 0.6)) {
        rc.Range = bound;
        probability = adapted_to_0(p);
    } else {
        rc.Code -= bound;
        rc.Range -= bound;
        probability = adapted_to_1(p);
    }
    return bit;
}

// Bits that are as likely 0 as 1 and have no cell, the most significant first. n is 1 to 31.
inline uint32_t decode_direct_bits(range_decoder& rc, uint32_t n) {
    // In place of a counter, a marker goes ahead of the bits and reaches the sign with the last of them.
    constexpr uint32_t sign = 0x80000000;
    uint32_t value = sign >> n;
    do {
        // Normalise and halve Range. As two steps, that compiles to two more instructions for each bit.
        if (needs_byte(rc)) [[unlikely]] {
            shift_in_byte(rc);
            rc.Range <<= 8 - 1;
        } else {
            rc.Range >>= 1;
        }

        value <<= 1;
        if (rc.Code >= rc.Range) {
            rc.Code -= rc.Range;
            value |= 1;
        }
    } while (!(value & sign));
    return value - sign;
}

// A way down a tree of cells: from the root at m = 1, each bit leads on to m = 2m + bit.
class tree_walk {
public:
    explicit tree_walk(cell* first) : tree(reinterpret_cast<uintptr_t>(first)) {}

    // Decides with cell m of this tree, or of another that begins so many cells further on.
    bool step(range_decoder& rc, uint32_t cells_further = 0) {
        const bool bit = decode_bit(rc, reinterpret_cast<cell*>(tree + offset)[cells_further]);
        offset *= 2;
        if (bit)
            offset += sizeof(cell);
        return bit;
    }

    bool has_fewer_bits_than(uint32_t n) const { return offset < tree_size(n) * sizeof(cell); }

    // The bits taken, which must be n, the first as the most significant.
    uint32_t value(uint32_t n) const { return offset / sizeof(cell) - tree_size(n); }

    // Takes what is left of n bits, in a loop.
    uint32_t finish(range_decoder& rc, uint32_t n) {
        while (has_fewer_bits_than(n))
            step(rc);
        return value(n);
    }

private:
    // m is kept in bytes, so that a cell's address is one addition away.
    const uintptr_t tree;
    uint32_t offset = sizeof(cell);
};

// n bits, the most significant first. Unrolled, at about 100 bytes of code for each bit.
inline uint32_t bit_tree_decode(range_decoder& rc, cell* first, uint32_t n) {
    tree_walk walk(first);
#pragma GCC unroll 8
    for (uint32_t i = 0; i < n; ++i)
        walk.step(rc);
    return walk.value(n);
}

// n bits, the least significant first.
inline uint32_t reverse_bit_tree_decode(range_decoder& rc, cell* first, uint32_t n) {
    tree_walk walk(first);
    uint32_t value = 0;
    for (uint32_t weight = 1; weight != tree_size(n); weight *= 2)
        if (walk.step(rc))
            value |= weight;
    return value;
}

// The same, unrolled, for a tree whose depth is fixed.
template <uint32_t n>
inline uint32_t reverse_bit_tree_decode(range_decoder& rc, cell* first) {
    tree_walk walk(first);
    uint32_t value = 0;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < n; ++i)
        if (walk.step(rc))
            value |= 1 << i;
    return value;
}
