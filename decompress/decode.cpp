// The symbol level of LZMA. A stream is a row of symbols, and each decision below takes one bit:
//
//   IsMatch 0                                   a literal
//   IsMatch 1  IsRep 0                          a match: a length and a new distance, or the end marker
//              IsRep 1  IsRepG0 0  IsRep0Long 0 a short rep: one byte from rep0
//                                  IsRep0Long 1 a repeated match: a length, from rep0
//                       IsRepG0 1  IsRepG1 ...  a repeated match: a length, from rep1, rep2 or rep3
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

// The state remembers the kinds of the last few symbols. From this one on, the very last was a match of some kind.
constexpr uint32_t first_match_state = 7;

class symbol_decoder {
public:
    void run() {
        while (nowPos < size) {
            const uint32_t posState = nowPos & workspace.pos_state_mask;
            if (!decide(IsMatch + state * max_pos_states + posState))
                literal();
            else if (decide(IsRep + state))
                repeated_match(posState);
            else if (!match(posState))
                break;
        }
        if (needs_byte(rc))
            require_input(rc);
    }

private:
    bool decide(uint32_t index) { return decode_bit(rc, workspace.cells[index]); }

    void put(uint8_t byte) { output[nowPos++] = previousByte = byte; }

    void literal() {
        const uint32_t k =
            ((nowPos & workspace.literal_pos_mask) << workspace.lc) + (previousByte >> workspace.literal_shift);
        cell* const coder = workspace.cells + Literal + literal_coder_size * k;
        put(state < first_match_state ? bit_tree_decode(rc, coder, literal_bits) : literal_after_match(coder));
        state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
    }

    uint32_t literal_after_match(cell* coder) {
        uint32_t matchByte = output[nowPos - rep0];
        uint32_t m = 1;
        while (m < 0x100) {
            matchByte <<= 1;
            const uint32_t match_bit = matchByte & 0x100;
            const bool bit = decode_bit(rc, coder[0x100 + match_bit + m]);
            m = 2 * m + bit;
            if (bit != (match_bit != 0))
                break;
        }
        while (m < 0x100)
            m = 2 * m + decode_bit(rc, coder[m]);
        return m & 0xFF;
    }

    bool match(uint32_t posState) {
        rep3 = rep2;
        rep2 = rep1;
        rep1 = rep0;
        const uint32_t length_value = length_decode(workspace.cells + LenCoder, posState);
        rep0 = distance_decode(length_value) + 1;
        if (rep0 == 0)
            return false;
        state = state < first_match_state ? 7 : 10;
        copy(length_value + min_match_length);
        return true;
    }

    void repeated_match(uint32_t posState) {
        if (decide(IsRepG0 + state)) {
            uint32_t distance = rep1;
            if (decide(IsRepG1 + state)) {
                distance = rep2;
                if (decide(IsRepG2 + state)) {
                    distance = rep3;
                    rep3 = rep2;
                }
                rep2 = rep1;
            }
            rep1 = rep0;
            rep0 = distance;
        } else if (!decide(IsRep0Long + state * max_pos_states + posState)) {
            state = state < first_match_state ? 9 : 11;
            copy(1);
            return;
        }
        state = state < first_match_state ? 8 : 11;
        copy(length_decode(workspace.cells + RepLenCoder, posState) + min_match_length);
    }

    uint32_t length_decode(cell* coder, uint32_t posState) {
        constexpr uint32_t short_size = tree_size(short_length_bits);
        if (!decode_bit(rc, coder[length_choice]))
            return bit_tree_decode(rc, coder + length_low + posState * short_size, short_length_bits);
        if (!decode_bit(rc, coder[length_choice2]))
            return short_size + bit_tree_decode(rc, coder + length_mid + posState * short_size, short_length_bits);
        return 2 * short_size + bit_tree_decode(rc, coder + length_high, long_length_bits);
    }

    uint32_t distance_decode(uint32_t length_value) {
        const uint32_t lenState = length_value < len_state_count ? length_value : len_state_count - 1;
        const uint32_t posSlot =
            bit_tree_decode(rc, workspace.cells + PosSlot + lenState * tree_size(slot_bits), slot_bits);
        if (posSlot < first_tree_slot)
            return posSlot;

        const uint32_t n = posSlot / 2 - 1;
        const uint32_t base = (2 + posSlot % 2) << n;
        if (posSlot < first_direct_slot)
            return base + reverse_bit_tree_decode(rc, workspace.cells + SpecPos + base - posSlot - 1, n);

        const uint32_t middle = decode_direct_bits(rc, n - align_bits) << align_bits;
        return base + middle + reverse_bit_tree_decode(rc, workspace.cells + Align, align_bits);
    }

    void copy(uint32_t length) {
        if (nowPos < rep0)
            data_error();
        do
            put(output[nowPos - rep0]);
        while (--length != 0 && nowPos != size);
    }

    const lzma_workspace workspace = lzma_workspace_init();
    range_decoder rc = range_decoder_init();
    uint8_t* const output = reinterpret_cast<uint8_t*>(kernel_image.load_address);
    const uint32_t size = kernel_image.size;
    uint32_t nowPos = 0;
    uint32_t state = 0;
    uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1;
    uint8_t previousByte = 0;
};

} // namespace

[[gnu::flatten]] void lzma_decode() {
    symbol_decoder().run();
}

void decode_kernel_image() {
    read_stream_header();
    console_printf("Decompressing kernel... ");
    lzma_decode();
}
