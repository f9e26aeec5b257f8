// The symbol level of LZMA. A stream is a row of symbols, and the first decisions of each tell its kind:
//
//   IsMatch  IsRep  IsRepG0
//      0                                                  literal        one byte
//      1       0                                          simple match   a length, then a distance or the end marker
//      1       1       0      IsRep0Long 0                short rep      the one byte at rep0
//      1       1       0      IsRep0Long 1                rep match      a length, at rep0
//      1       1       1      IsRepG1 0                   rep match      a length, at rep1
//      1       1       1      IsRepG1 1, IsRepG2 0 or 1   rep match      a length, at rep2 or rep3
//
// The kernel is written straight to its place, and what is written so far is the dictionary.

#include "decompress/decode.h"

#include "boot/layout.h"
#include "console/print.h"
#include "decompress/halt.h"
#include "decompress/range_decoder.h"
#include "decompress/stream_header.h"
#include "decompress/workspace.h"

namespace {

constexpr uint32_t min_match_length = 2;

// The state remembers the kinds of the last few symbols. From this one on, the very last was not a literal.
constexpr uint32_t first_match_state = 7;

enum class symbol_kind { literal, short_rep, simple_match, rep_match };

class symbol_decoder {
public:
    void run() {
        while (nowPos != size) {
            const uint32_t posState = nowPos & workspace.pos_state_mask;
            const symbol_kind kind = decode_kind(posState);
            if (kind == symbol_kind::literal)
                literal();
            else if (kind == symbol_kind::short_rep)
                short_rep();
            else if (!match(kind == symbol_kind::rep_match, posState))
                break;
        }

        // A whole stream holds the byte that one more decision would take.
        if (needs_byte(rc))
            require_input(rc);
    }

private:
    // For a rep match, this also brings the chosen distance to the front as rep0.
    symbol_kind decode_kind(uint32_t posState) {
        cell* const by_state = workspace.cells + state;
        cell* const by_state_and_position = workspace.cells + state * max_pos_states + posState;

        if (!decode_bit(rc, by_state_and_position[IsMatch]))
            return symbol_kind::literal;
        if (!decode_bit(rc, by_state[IsRep]))
            return symbol_kind::simple_match;
        if (!decode_bit(rc, by_state[IsRepG0]))
            return decode_bit(rc, by_state_and_position[IsRep0Long]) ? symbol_kind::rep_match : symbol_kind::short_rep;

        uint32_t distance = rep1;
        if (decode_bit(rc, by_state[IsRepG1])) {
            distance = rep2;
            if (decode_bit(rc, by_state[IsRepG2])) {
                distance = rep3;
                rep3 = rep2;
            }
            rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = distance;
        return symbol_kind::rep_match;
    }

    void literal() {
        // The low lp bits of the position, then the top lc bits of the byte before.
        const uint32_t k = ((nowPos & workspace.literal_pos_mask) << 8 | previousByte) >> workspace.literal_shift;
        cell* const coder = workspace.cells + Literal + literal_coder_size * k;

        if (state < first_match_state) {
            put(bit_tree_decode(rc, coder, literal_bits));
            state = state < 4 ? 0 : state - 3;
        } else {
            put(literal_after_match(coder));
            state = state < 10 ? state - 3 : state - 6;
        }
    }

    // The byte that would have continued the match is a good guess, and chooses the cells for as long as it is right.
    uint32_t literal_after_match(cell* coder) {
        // No test of rep0 here: it was checked for that match, and the output only grows.
        uint32_t matchByte = output[nowPos - rep0] << 24; // its next bit is kept in the sign
        tree_walk walk(coder);
        do {
            const bool agrees = matchByte >> 31 ? walk.step(rc, literal_match_1) : !walk.step(rc, literal_match_0);
            if (!agrees)
                break;
            matchByte <<= 1;
        } while (walk.has_fewer_bits_than(literal_bits));
        return walk.finish(rc, literal_bits);
    }

    void short_rep() {
        // Later on rep0 is safe: it is 1 as it began, or it was checked for a match.
        if (nowPos == 0)
            data_error();
        state = state < first_match_state ? 9 : 11;
        put(output[nowPos - rep0]);
    }

    // Returns false for the end marker. Both kinds share this path so that its unrolled trees are in the image once.
    bool match(bool repeated, uint32_t posState) {
        if (repeated) {
            state = state < first_match_state ? 8 : 11;
        } else {
            state = state < first_match_state ? 7 : 10;
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
        }

        const uint32_t length_value = length_decode(workspace.cells + (repeated ? RepLenCoder : LenCoder), posState);
        if (!repeated) {
            rep0 = distance_decode(length_value) + 1;
            if (rep0 == 0) [[unlikely]]
                return false;
        }
        copy(length_value + min_match_length);
        return true;
    }

    // 0 to 7 from a low tree, 8 to 15 from a mid tree, 16 to 271 from the high tree.
    uint32_t length_decode(cell* coder, uint32_t posState) {
        constexpr uint32_t short_size = tree_size(short_length_bits);
        cell* tree = coder + length_low + posState * short_size;
        uint32_t base = 0;
        if (decode_bit(rc, coder[length_choice])) {
            if (decode_bit(rc, coder[length_choice2])) // too rare to be worth unrolling
                return 2 * short_size + tree_walk(coder + length_high).finish(rc, long_length_bits);
            tree += length_mid - length_low;
            base = short_size;
        }
        return base + bit_tree_decode(rc, tree, short_length_bits);
    }

    // The distance less one.
    uint32_t distance_decode(uint32_t length_value) {
        const uint32_t lenState = length_value < len_state_count ? length_value : len_state_count - 1;
        const uint32_t posSlot =
            bit_tree_decode(rc, workspace.cells + PosSlot + lenState * tree_size(slot_bits), slot_bits);

        const uint32_t leading_bits = 2 | posSlot % 2;
        const uint32_t n = posSlot / 2 - 1; // the number of bits behind them
        if (posSlot >= first_direct_slot) {
            const uint32_t high = leading_bits << n | decode_direct_bits(rc, n - align_bits) << align_bits;
            return high | reverse_bit_tree_decode<align_bits>(rc, workspace.cells + Align);
        }
        if (posSlot >= first_tree_slot) {
            // These slots' trees are packed: each one's idle cell 0 is the last cell of the tree before it.
            const uint32_t base = leading_bits << n;
            return base + reverse_bit_tree_decode(rc, workspace.cells + (SpecPos + base - posSlot - 1), n);
        }
        return posSlot;
    }

    // A byte at a time and upwards, so that a distance below the length repeats what this very copy has written.
    void copy(uint32_t length) {
        if (nowPos < rep0)
            data_error();
        if (length > size - nowPos)
            length = size - nowPos;

        uint8_t* to = output + nowPos;
        const uint8_t* from = to - rep0;
        const uint8_t* const end = to + length;
        const auto copy_bytes = [&](uint32_t count) {
#pragma GCC unroll 4
            for (uint32_t i = 0; i < count; ++i)
                *to++ = *from++;
        };

        if (length & 1)
            copy_bytes(1);
        if (length & 2)
            copy_bytes(2);
        while (to != end)
            copy_bytes(4);
        nowPos += length;
        previousByte = end[-1];
    }

    void put(uint32_t byte) {
        output[nowPos++] = byte;
        previousByte = byte;
    }

    const lzma_workspace workspace = lzma_workspace_init();
    range_decoder rc = range_decoder_init();

    uint8_t* const output = reinterpret_cast<uint8_t*>(kernel_image.load_address);
    const uint32_t size = kernel_image.size;
    uint32_t nowPos = 0; // never beyond size
    uint32_t previousByte = 0;

    uint32_t state = 0;
    uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1; // the last distances, newest first; 1 is the byte just written
};

} // namespace

// Flattened, so that the symbol_decoder never exists in memory: each of its fields is a register.
[[gnu::flatten]] void lzma_decode() {
    symbol_decoder().run();
}

void decode_kernel_image() {
    read_stream_header();
    console_printf("Decompressing kernel... ");
    lzma_decode();
}
