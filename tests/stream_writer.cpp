/*
 * Encodes symbols into an LZMA stream and, alongside, the kernel that they unpack to.
 * symbol_encoder turns each symbol into bits, choosing a context for each modelled one from its
 * state, the output so far and the last four distances. range_encoder narrows its interval by each
 * bit and adapts the probability filed under that context. write_stream runs the symbols in order
 * and puts the header before the finished bytes.
 */
#include "tests/stream_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>

#include "boot/pack/stream.h"

namespace {

// Probabilities are kept by name, so a mistake in the decoder's layout of them cannot be repeated here.
enum group : uint32_t {
    is_match,
    is_rep,
    // is_rep_g0 to is_rep_g2 must stay consecutive, because write_copy adds an index to the first.
    is_rep_g0,
    is_rep_g1,
    is_rep_g2,
    is_rep0_long,
    literal_tree,
    match_length,
    rep_length,
    slot_tree,
    distance_tree,
    align_tree
};
using context = std::array<uint32_t, 4>; // the group, two indices, and the node in a tree

class range_encoder {
public:
    // A context starts at 1024 of 2048, an even chance. A 0 keeps the lower part of the interval,
    // bound wide; a 1 moves low up by bound and keeps the rest.
    void bit(const context& where, bool value) {
        uint32_t& p = probabilities.try_emplace(where, 1024).first->second;
        const uint32_t bound = range / 2048 * p;
        narrow(value ? bound : 0, value ? range - bound : bound);
        p = value ? p - p / 32 : p + (2048 - p) / 32;
    }

    void direct_bits(uint32_t value, uint32_t count) {
        while (count-- > 0)
            narrow(value >> count & 1 ? range / 2 : 0, range / 2);
    }

    // The last element of where is overwritten with the node: 1 at the root, then doubled plus the
    // bit. Writing 6 in three bits visits nodes 1, 3, 7, or 1, 2, 5 with the lowest bit first.
    void tree(context where, uint32_t value, uint32_t count, bool lowest_bit_first = false) {
        where.back() = 1;
        for (uint32_t i = 0; i < count; ++i) {
            const bool next = value >> (lowest_bit_first ? i : count - 1 - i) & 1;
            bit(where, next);
            where.back() = 2 * where.back() + next;
        }
    }

    // The interval's lower end, as one long big-endian number. The range lines up with its last four bytes.
    bytes low = bytes(5);

private:
    // Adds rise to low with carry: 00 FF FF plus 1 becomes 01 00 00. It is 64 bits wide because
    // adding a digit can overflow 32.
    void narrow(uint64_t rise, uint32_t new_range) {
        for (auto digit = low.rbegin(); rise != 0; ++digit, rise >>= 8)
            *digit = static_cast<uint8_t>(rise += *digit);
        range = new_range;
        // One shift is enough: the narrowest split leaves 31 / 2048 of at least 2^24, which is
        // above 2^16. The new zero byte keeps low lined up with range.
        if (range < 1 << 24) {
            range <<= 8;
            low.push_back(0);
        }
    }

    uint32_t range = 0xFFFFFFFF;
    std::map<context, uint32_t> probabilities;
};

class symbol_encoder {
public:
    explicit symbol_encoder(uint8_t properties) : lc(properties % 9), lp(properties / 9 % 5), pb(properties / 45) {}

    void write(const symbol& next) {
        // Rows follow the order of symbol::kind_type. A match in state 0 leads to 7, and literals
        // then lead through 4 and 1 back to 0, so 7 and above means that the last symbol was a
        // copy.
        static constexpr uint32_t next_state[][12] = {{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5},
                                                      {7, 7, 7, 7, 7, 7, 7, 10, 10, 10, 10, 10},
                                                      {8, 8, 8, 8, 8, 8, 8, 11, 11, 11, 11, 11},
                                                      {9, 9, 9, 9, 9, 9, 9, 11, 11, 11, 11, 11}};
        rc.bit({is_match, state, position(pb)}, next.kind != symbol::literal);
        if (next.kind == symbol::literal)
            write_literal(next.operand);
        else
            write_copy(next);
        // The state moves on last, since the writers above pick their contexts by the old one.
        state = next_state[next.kind][state];
    }

    range_encoder rc;
    bytes output;

private:
    uint32_t position(uint32_t bits) const { return output.size() % (1 << bits); }
    // Distance 0 wraps round to the largest number when 1 is taken off, so it gives 0 like any
    // reach before the start.
    uint8_t back(uint32_t distance) const {
        return distance - 1 < output.size() ? output.end()[-int64_t{distance}] : 0;
    }

    void write_literal(uint8_t byte) {
        // The position's low lp bits stand above the top lc bits of the previous byte. With lc 1,
        // lp 2, five bytes written and 0xC3 last, this is 1 << 8 | 1 = 257.
        const uint32_t coder = position(lp) << 8 | back(1) >> (8 - lc);
        const uint32_t predicted = back(reps[0]);
        for (uint32_t left = 8; left > 0; --left) {
            // After a copy, the byte at rep0 chooses between trees 1 and 2 until the first bit
            // that differs. For 0x80 against 0xC3, the first two bits use tree 2 and the other six
            // tree 0.
            const bool agrees_so_far = state >= 7 && predicted >> left == uint32_t{byte} >> left;
            const uint32_t tree = agrees_so_far ? 1 + (predicted >> (left - 1) & 1) : 0;
            rc.bit({literal_tree, coder, tree, (0x100u | byte) >> left}, byte >> (left - 1) & 1);
        }
        output.push_back(byte);
    }

    void write_copy(const symbol& next) {
        rc.bit({is_rep, state}, next.kind != symbol::match);
        if (next.kind == symbol::match) {
            reps = {next.operand, reps[0], reps[1], reps[2]};
            write_length(match_length, next.length - 2);
            write_distance(next.operand - 1, std::min(next.length - 2, 3u));
        } else {
            // Distances 0, 1, 2 and 3 are written as 0, 10, 110 and 111.
            for (uint32_t i = 0; i <= std::min(next.operand, 2u); ++i)
                rc.bit({is_rep_g0 + i, state}, next.operand > i);
            if (next.operand == 0)
                rc.bit({is_rep0_long, state, position(pb)}, next.kind == symbol::rep);
            if (next.kind == symbol::rep)
                write_length(rep_length, next.length - 2);
            // Brings the chosen distance to the front and keeps the others in order: which = 2
            // turns a, b, c, d into c, a, b, d.
            std::rotate(reps.begin(), reps.begin() + next.operand, reps.begin() + next.operand + 1);
        }
        // Going byte by byte lets a copy read what it has just written, so distance 1 repeats the
        // last byte. The end marker leaves distance 0 in front and writes nothing.
        for (uint32_t i = 0; i < next.length && reps[0] != end_marker.operand; ++i)
            output.push_back(back(reps[0]));
    }

    // The value is the length less 2. Length 20 gives 18, written as two 1 bits and then 2 in the
    // 8-bit tree.
    void write_length(group coder, uint32_t value) {
        enum part : uint32_t { choice, choice2, low, mid, high };
        rc.bit({coder, choice}, value >= 8);
        if (value >= 8)
            rc.bit({coder, choice2}, value >= 16);
        if (value >= 16)
            rc.tree({coder, high}, value - 16, 8);
        else
            rc.tree({coder, value < 8 ? low : mid, position(pb)}, value % 8, 3);
    }

    void write_distance(uint32_t value, uint32_t length_state) {
        // The slot holds the top two bits and the width. A value of 100 has 5 tail bits and slot
        // 10 + 3 = 13; 200 has 6 and slot 15, so two go direct and four through the align tree.
        // The end marker's 0xFFFFFFFF gives slot 63.
        const uint32_t tail_bits = value < 4 ? 0 : std::bit_width(value) - 2;
        const uint32_t slot = 2 * tail_bits + (value >> tail_bits);
        rc.tree({slot_tree, length_state}, slot, 6);
        if (slot < 14) {
            rc.tree({distance_tree, slot}, value, tail_bits, true);
        } else {
            rc.direct_bits(value >> 4, tail_bits - 4);
            rc.tree({align_tree}, value, 4, true);
        }
    }

    const uint32_t lc, lp, pb;
    uint32_t state = 0;
    std::array<uint32_t, 4> reps = {1, 1, 1, 1};
};

} // namespace

packed_kernel write_stream(const symbols& content, uint8_t properties) {
    symbol_encoder encoder(properties);
    for (const symbol& next : content)
        encoder.write(next);

    bytes stream = {properties, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // a dictionary of 1 MiB, then the size
    set_stated_size(stream, encoder.output.size());
    // Copying low whole needs no flush: its last four bytes already give the decoder a code inside
    // the final interval.
    std::ranges::copy(encoder.rc.low, std::back_inserter(stream));
    return {encoder.output, stream};
}
