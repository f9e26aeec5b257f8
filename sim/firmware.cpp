#include "sim/firmware.h"

#include <algorithm>
#include <cstddef>
#include <elf.h>

#include "boot/layout.h"

namespace sim {
namespace {

// No stream costs as much as 400 instructions for each byte of the kernel, so a loader that gets here is lost.
constexpr uint64_t max_boot_instructions = uint64_t{400} * max_kernel_size;

} // namespace

executable read_executable(const std::string& path) {
    const bytes file = read_file(path);
    const auto require = [&](bool condition) {
        if (!condition)
            throw file_error(path, "not a big-endian MIPS32 executable with one segment; give a loader.elf");
    };
    const auto number = [&](size_t offset, size_t width = 4) {
        require(offset + width <= file.size());
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value = value << 8 | file[offset + i];
        return value;
    };

    require(number(0) == (ELFMAG0 << 24 | ELFMAG1 << 16 | ELFMAG2 << 8 | ELFMAG3));
    require(number(EI_CLASS, 1) == ELFCLASS32 && number(EI_DATA, 1) == ELFDATA2MSB);
    require(number(offsetof(Elf32_Ehdr, e_machine), 2) == EM_MIPS && number(offsetof(Elf32_Ehdr, e_phnum), 2) == 1);

    const size_t header = number(offsetof(Elf32_Ehdr, e_phoff));
    const size_t offset = number(header + offsetof(Elf32_Phdr, p_offset));
    const size_t size = number(header + offsetof(Elf32_Phdr, p_filesz));
    require(number(header + offsetof(Elf32_Phdr, p_type)) == PT_LOAD && offset + size <= file.size());

    return {.segment = bytes(file.data() + offset, file.data() + offset + size),
            .load_address = number(header + offsetof(Elf32_Phdr, p_paddr)),
            .entry = number(offsetof(Elf32_Ehdr, e_entry))};
}

void load(board& machine, const executable& program, const arguments& args) {
    std::ranges::copy(program.segment, machine.ram(program.load_address, program.segment.size()).begin());
    for (uint32_t number = 1; number < 32; ++number)
        machine.set(gpr{number}, 0xDEAD0001 + (number << 8));
    for (uint32_t i = 0; i < args.size(); ++i)
        machine.set(gpr{static_cast<uint32_t>(gpr::a0) + i}, args[i]);
}

outcome run_to_kernel(board& machine, const executable& program) {
    return machine.run(program.entry, kernel_load_address, max_boot_instructions);
}

} // namespace sim
