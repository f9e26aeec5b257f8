// What a board's firmware does for the loader: it loads the executable's segment and jumps to its entry.
#pragma once

#include <array>

#include "boot/pack/file.h"
#include "sim/board.h"

namespace sim {

struct executable {
    bytes segment;
    uint32_t load_address;
    uint32_t entry;
};

// Takes a big-endian MIPS32 ELF file with one loadable segment, and throws on any other.
executable read_executable(const std::string& path);

using arguments = std::array<uint32_t, 4>;

// In the manner of real firmware: a count, two tables and the size of RAM. The loader only passes them on.
constexpr arguments usual_arguments = {2, 0x80001000, 0x80002000, board::ram_size};

// Copies the segment to RAM, sets a0 to a3 and leaves rubbish in every other general register.
void load(board& machine, const executable& program, const arguments& args = usual_arguments);

// Runs a loaded program until it jumps to the kernel, which counts as having arrived.
outcome run_to_kernel(board& machine, const executable& program);

} // namespace sim
