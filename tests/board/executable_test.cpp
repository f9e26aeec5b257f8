#include <regex>
#include <set>
#include <sstream>

#include "tests/board/watched_boot.h"

using namespace std::string_literals;

namespace {

// The whole file in plain numbers, as big-endian words; where two 16-bit fields share one, the digits are parted.
bytes expected_executable(const bytes& image) {
    const uint32_t size = image.size();
    const uint32_t tables = (0x1000 + size + 3) & ~3;
    bytes file;
    const auto words = [&](std::initializer_list<uint32_t> values) {
        for (const uint32_t value : values)
            for (int shift = 24; shift >= 0; shift -= 8)
                file.push_back(value >> shift);
    };
    const auto append = [&](const auto& contents) { file.insert(file.end(), contents.begin(), contents.end()); };

    words({0x7F454C46, 0x01020100, 0, 0, 0x0002'0008, 1, load_address, 52, tables + 212, 0});
    words({0x0034'0020, 0x0001'0028, 0x0005'0004});
    words({1, 0x1000, load_address, load_address, size, size, 5, 0x1000});
    file.resize(0x1000);
    append(image);
    file.resize(tables);

    words({0, 0, 0, 0});
    words({0, load_address, 0, 0x0300'0001});
    words({1, load_address, 0, 0x1000'0001});
    words({9, size, 0, 0x1000'FFF1});
    words({33, load_address, 0, 0x1000'0001});
    words({58, load_address + size, 0, 0x1000'0001});
    append("\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0"s);
    append("\0.symtab\0.strtab\0.shstrtab\0.text\0\0\0"s);

    words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    words({27, 1, 6, load_address, 0x1000, size, 0, 0, 1, 0});
    words({1, 2, 0, 0, tables, 96, 3, 2, 4, 16});
    words({9, 3, 0, 0, tables + 96, 81, 0, 0, 1, 0});
    words({17, 3, 0, 0, tables + 177, 33, 0, 0, 1, 0});
    return file;
}

bytes linked_code() {
    cross_tool("objcopy", "-O binary -j .text " + word(made("loader.debug.elf")) + " " + word(scratch("code.bin")));
    return read_file(scratch("code.bin"));
}

} // namespace

TEST(executable, is_right_field_for_field_wherever_the_image_ends) {
    const bytes short_stream = write_stream({literal('A')}).stream;
    const uint32_t stream_start = build(short_stream)["stream_start"];
    const uint32_t line_boundary = (stream_start + 64) & ~31;

    for (const uint32_t stream_end : {line_boundary - 1, line_boundary, line_boundary + 1, line_boundary + 2}) {
        const loader subject = build(cut_to(short_stream, stream_end - stream_start));
        const bytes image = read_file(made("loader.bin"));

        EXPECT_EQ(link_address + image.size(), stream_end);
        EXPECT_EQ(subject["stream_end"], stream_end);
        EXPECT_EQ(subject["globals_start"], (stream_end + 31) & ~31);
        EXPECT_EQ(subject["stack_top"], subject["globals_start"] + 32 + 8192);
        EXPECT_TRUE(same_bytes(read_file(made("loader.elf")), expected_executable(image)));
        EXPECT_EQ(cross_tool("readelf", "--all " + word(made("loader.elf")) + " >/dev/null"), "");
    }
}

TEST(executable, holds_code_strings_and_the_stream_and_nothing_else) {
    const bytes stream = write_stream(mixed_symbols(100)).stream;
    const loader subject = build(stream);
    const bytes& image = subject.program.segment;
    const auto stream_begin = image.begin() + (subject["stream_start"] - link_address);
    EXPECT_TRUE(same_bytes({stream_begin, image.end()}, stream));

    std::istringstream between(std::string(image.begin() + linked_code().size(), stream_begin));
    std::multiset<std::string> strings;
    for (std::string text; std::getline(between, text, '\0');)
        if (!text.empty())
            strings.insert(text);
    EXPECT_EQ(strings, (std::multiset<std::string>{
                           "\n\nVantrel kernel loader for AR7XXX/AR9XXX\n",
                           "Written by the Vantrel loader developers\n", "Decompressing kernel... ", "done!\n",
                           "Starting kernel at %08x...\n\n", "Incorrect LZMA stream properties!\n", "failed, ",
                           "data error!\n", "\nSystem halted!\n", "fatal error in lp_Print!"}));
}

// Not in the list: JAL and J, branch-likely, floating point and all of release 2. EHB is a shift to release 1.
TEST(executable, has_release_1_instructions_only_and_calls_through_registers) {
    const std::regex allowed("addi?u|subu|negu|andi?|ori?|xori?|nor|slti?u?|s(ll|rl|ra)v?|lui|mov[zn]|"
                             "mul|multu?|maddu?|divu?|m[ft](hi|lo)|teq|l[bh]u?|lw|s[bhw]|"
                             "beqz?|bnez?|b[lg][et]z|bgezal|jr|jalr|m[ft]c0|cache|sync");
    build("");
    const size_t code_size = linked_code().size();
    std::istringstream listing(cross_tool("objdump", "-Dz -b binary -EB -m mips:isa32 -M no-aliases --no-addresses "
                                                     "--no-show-raw-insn " +
                                                         word(scratch("code.bin"))));
    size_t count = 0;
    for (std::string line; std::getline(listing, line);) {
        if (!line.starts_with('\t'))
            continue;
        ++count;
        EXPECT_TRUE(std::regex_match(line.substr(1, line.find('\t', 1) - 1), allowed)) << line;
    }
    EXPECT_EQ(count, code_size / 4);
}
