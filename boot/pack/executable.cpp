#include "boot/pack/executable.h"

#include <elf.h>
#include <string_view>

#include "boot/layout.h"

namespace {

using namespace std::string_view_literals;

constexpr uint32_t page_size = 0x1000;
constexpr uint32_t table_alignment = 4;

enum section_index : uint16_t { no_section, text, symtab, strtab, shstrtab, section_count };
constexpr uint32_t local_symbol_count = 2;
constexpr uint32_t symbol_count = 6;

constexpr auto symbol_names =
    "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0"sv;
constexpr auto section_names = "\0.symtab\0.strtab\0.shstrtab\0.text\0"sv;

consteval uint32_t symbol_name(std::string_view name) {
    return static_cast<uint32_t>(symbol_names.find(name));
}

consteval uint32_t section_name(std::string_view name) {
    return static_cast<uint32_t>(section_names.find(name));
}

constexpr uint32_t aligned(uint32_t offset) {
    return (offset + table_alignment - 1) / table_alignment * table_alignment;
}

// The parts of the file, in their order.
struct file_plan {
    uint32_t text_size;
    uint32_t symtab_size = symbol_count * sizeof(Elf32_Sym);
    uint32_t strtab_size = symbol_names.size();
    uint32_t shstrtab_size = section_names.size();

    uint32_t text_offset = page_size + kernel_load_address % page_size; // ELF wants both alike within a page
    uint32_t symtab_offset = aligned(text_offset + text_size);
    uint32_t strtab_offset = symtab_offset + symtab_size;
    uint32_t shstrtab_offset = strtab_offset + strtab_size;
    uint32_t section_headers_offset = aligned(shstrtab_offset + shstrtab_size);
};

struct big_endian_writer {
    bytes file;

    void half(uint16_t value) { file.insert(file.end(), {uint8_t(value >> 8), uint8_t(value)}); }

    void words(std::initializer_list<uint32_t> values) {
        for (const uint32_t value : values) {
            half(value >> 16);
            half(value);
        }
    }

    void append(const auto& contents) { file.insert(file.end(), contents.begin(), contents.end()); }
    void pad_to(uint32_t offset) { file.resize(offset); }
};

void write_file_header(big_endian_writer& out, const file_plan& plan) {
    out.file = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT, ELFOSABI_SYSV};
    out.pad_to(EI_NIDENT);
    out.half(ET_EXEC);
    out.half(EM_MIPS);
    out.words({EV_CURRENT, kernel_load_address, sizeof(Elf32_Ehdr), plan.section_headers_offset, EF_MIPS_ARCH_1});
    out.half(sizeof(Elf32_Ehdr));
    out.half(sizeof(Elf32_Phdr));
    out.half(1); // program headers
    out.half(sizeof(Elf32_Shdr));
    out.half(section_count);
    out.half(shstrtab);
}

// The physical address is the KSEG0 one too: the firmware uses it as a pointer.
void write_program_header(big_endian_writer& out, const file_plan& plan) {
    out.words({PT_LOAD, plan.text_offset, kernel_load_address, kernel_load_address, plan.text_size, plan.text_size,
               PF_R | PF_X, page_size});
}

void write_symbols(big_endian_writer& out, const file_plan& plan) {
    const auto symbol = [&](uint32_t name, uint32_t value, uint8_t info, uint16_t section) {
        out.words({name, value, 0});
        out.append(bytes{info, STV_DEFAULT});
        out.half(section);
    };
    constexpr uint8_t global = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);

    symbol(0, 0, 0, no_section);
    symbol(0, kernel_load_address, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), text);
    symbol(symbol_name("startup"), kernel_load_address, global, text);
    symbol(symbol_name("_binary_loader_bin_size"), plan.text_size, global, SHN_ABS);
    symbol(symbol_name("_binary_loader_bin_start"), kernel_load_address, global, text);
    symbol(symbol_name("_binary_loader_bin_end"), kernel_load_address + plan.text_size, global, text);
}

// Each row: name, type, flags, address, offset, size, link, info, alignment, entry size.
void write_section_headers(big_endian_writer& out, const file_plan& plan) {
    out.words({0, SHT_NULL, 0, 0, 0, 0, 0, 0, 0, 0});
    out.words({section_name(".text"), SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, kernel_load_address, plan.text_offset,
               plan.text_size, 0, 0, 1, 0});
    out.words({section_name(".symtab"), SHT_SYMTAB, 0, 0, plan.symtab_offset, plan.symtab_size, strtab,
               local_symbol_count, table_alignment, sizeof(Elf32_Sym)});
    out.words({section_name(".strtab"), SHT_STRTAB, 0, 0, plan.strtab_offset, plan.strtab_size, 0, 0, 1, 0});
    out.words({section_name(".shstrtab"), SHT_STRTAB, 0, 0, plan.shstrtab_offset, plan.shstrtab_size, 0, 0, 1, 0});
}

} // namespace

bytes make_executable(const bytes& image) {
    const file_plan plan = {.text_size = static_cast<uint32_t>(image.size())};
    big_endian_writer out;

    write_file_header(out, plan);
    write_program_header(out, plan);
    out.pad_to(plan.text_offset);
    out.append(image);
    out.pad_to(plan.symtab_offset);
    write_symbols(out, plan);
    out.append(symbol_names);
    out.append(section_names);
    out.pad_to(plan.section_headers_offset);
    write_section_headers(out, plan);
    return out.file;
}
