// Writes an LZMA stream symbol by symbol, valid or not, with any lc, lp and pb. It shares no code and no constant with
// the decoder, and liblzma vouches for it wherever liblzma can read its streams.
#pragma once

#include "boot/pack/file.h"

struct symbol {
    enum kind_type { literal, match, rep, short_rep } kind;
    uint32_t operand; // the byte; the distance, where 1 is the byte just written; or which of rep0 to rep3
    uint32_t length;
};

constexpr symbol literal(uint8_t byte) {
    return {symbol::literal, byte, 1};
}

constexpr symbol match(uint32_t distance, uint32_t length) {
    return {symbol::match, distance, length};
}

constexpr symbol rep(uint32_t which, uint32_t length) {
    return {symbol::rep, which, length};
}

constexpr symbol short_rep = {symbol::short_rep, 0, 1};
constexpr symbol end_marker = match(0, 2);

using symbols = std::vector<symbol>;

struct packed_kernel {
    bytes kernel; // a match that reaches before the first byte gives zeros
    bytes stream; // states the kernel's size, and has no byte to spare
};

constexpr uint8_t usual_properties = 109; // lc 1, lp 2, pb 2

packed_kernel write_stream(const symbols& content, uint8_t properties = usual_properties);
