// The bit level of LZMA: decisions, and the trees of decisions from which symbols are made.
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

constexpr uint32_t adaptation_shift = 5;

inline void require_input(const range_decoder& rc) {
    if (rc.input_pointer == rc.input_end) [[unlikely]]
        data_error();
}

inline void shift_in_byte(range_decoder& rc) {
    require_input(rc);
    rc.Code = rc.Code << 8 | *rc.input_pointer++;
}

inline bool needs_byte(const range_decoder& rc) {
    return rc.Range >> 24 == 0;
}

// Takes as its input all that lies under image_cursor, which stays where it is.
inline range_decoder range_decoder_init() {
    range_decoder rc = {0xFFFFFFFF, 0, image_cursor.read_pointer, image_cursor.read_pointer + image_cursor.bytes_left};
    for (int i = 0; i < 5; ++i) // the first of them drops out of Code again, whatever it is
        shift_in_byte(rc);
    return rc;
}

// One byte is always enough: a cell never falls below 31 / 2048, so no decision costs Range as much as 8 bits.
inline void range_decoder_normalize(range_decoder& rc) {
    if (needs_byte(rc)) [[unlikely]] {
        shift_in_byte(rc);
        rc.Range <<= 8;
    }
}

inline bool decode_bit(range_decoder& rc, cell& probability) {
    range_decoder_normalize(rc);
    const uint32_t p = probability;
    const uint32_t bound = (rc.Range >> probability_bits) * p;
    if (rc.Code < bound) {
        rc.Range = bound;
        probability = p + ((probability_one - p) >> adaptation_shift);
        return false;
    }
    rc.Range -= bound;
    rc.Code -= bound;
    probability = p - (p >> adaptation_shift);
    return true;
}

inline uint32_t decode_direct_bits(range_decoder& rc, uint32_t n) {
    uint32_t value = 0;
    do {
        range_decoder_normalize(rc);
        rc.Range >>= 1;
        value <<= 1;
        if (rc.Code >= rc.Range) {
            rc.Code -= rc.Range;
            value |= 1;
        }
    } while (--n != 0);
    return value;
}

inline uint32_t bit_tree_decode(range_decoder& rc, cell* first, uint32_t n) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < n; ++i)
        m = 2 * m + decode_bit(rc, first[m]);
    return m - tree_size(n);
}

inline uint32_t reverse_bit_tree_decode(range_decoder& rc, cell* first, uint32_t n) {
    uint32_t m = 1;
    uint32_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t bit = decode_bit(rc, first[m]);
        m = 2 * m + bit;
        value |= bit << i;
    }
    return value;
}
