// The decoder's model of the data: an array of cells above the stack, one cell for each decision it can face.
#pragma once

#include <stdint.h>

#include "decompress/stream_header.h"

// The probability that the next decision made with this cell yields bit 0, in units of 1 / probability_one.
using cell = uint32_t;
constexpr uint32_t probability_bits = 11;
constexpr uint32_t probability_one = 1 << probability_bits;

// A tree of n bits takes 2^n cells. Its root is cell 1, the children of cell m are 2m and 2m + 1, and cell 0 is idle.
constexpr uint32_t tree_size(uint32_t bits) {
    return 1 << bits;
}

constexpr uint32_t state_count = 12;
constexpr uint32_t max_pos_states = 1 << max_pb;

// A length coder, counted from its first cell: two choices between three kinds of tree.
constexpr uint32_t short_length_bits = 3;
constexpr uint32_t long_length_bits = 8;
constexpr uint32_t length_choice = 0;
constexpr uint32_t length_choice2 = 1;
constexpr uint32_t length_low = 2;
constexpr uint32_t length_mid = length_low + max_pos_states * tree_size(short_length_bits);
constexpr uint32_t length_high = length_mid + max_pos_states * tree_size(short_length_bits);
constexpr uint32_t length_coder_size = length_high + tree_size(long_length_bits);

// A distance begins with a slot, which gives its two leading bits and the number of bits that follow them.
constexpr uint32_t len_state_count = 4;
constexpr uint32_t slot_bits = 6;
constexpr uint32_t first_tree_slot = 4;    // below this slot, no bits follow
constexpr uint32_t first_direct_slot = 14; // from this slot on, only the last align_bits have cells
constexpr uint32_t first_direct_distance = 1 << (first_direct_slot / 2);
constexpr uint32_t align_bits = 4;

// A literal coder, counted from its first cell: the plain tree, then one for each value of the match byte's next bit.
constexpr uint32_t literal_bits = 8;
constexpr uint32_t literal_match_0 = tree_size(literal_bits);
constexpr uint32_t literal_match_1 = literal_match_0 + tree_size(literal_bits);
constexpr uint32_t literal_coder_size = literal_match_1 + tree_size(literal_bits);

// The first cell of each group.
constexpr uint32_t IsMatch = 0;
constexpr uint32_t IsRep = IsMatch + state_count * max_pos_states;
constexpr uint32_t IsRepG0 = IsRep + state_count;
constexpr uint32_t IsRepG1 = IsRepG0 + state_count;
constexpr uint32_t IsRepG2 = IsRepG1 + state_count;
constexpr uint32_t IsRep0Long = IsRepG2 + state_count;
constexpr uint32_t PosSlot = IsRep0Long + state_count * max_pos_states;
constexpr uint32_t SpecPos = PosSlot + len_state_count * tree_size(slot_bits);
constexpr uint32_t Align = SpecPos + first_direct_distance - first_direct_slot;
constexpr uint32_t LenCoder = Align + tree_size(align_bits);
constexpr uint32_t RepLenCoder = LenCoder + length_coder_size;
constexpr uint32_t Literal = RepLenCoder + length_coder_size;
static_assert(SpecPos == 688 && Align == 802 && RepLenCoder == 1332 && Literal == 1846);

constexpr uint32_t workspace_cell_count(const stream_properties& properties) {
    return Literal + (literal_coder_size << (properties.lc + properties.lp));
}

// The cells, and what the stream's properties say about choosing among them.
struct lzma_workspace {
    cell* cells;
    uint32_t pos_state_mask;
    uint32_t literal_pos_mask;
    uint32_t literal_shift;
};

// Sets every cell to one half. Nothing here can tell whether the board has RAM for them all.
lzma_workspace lzma_workspace_init();
