#include <algorithm>

#include "boot/pack/stream.h"
#include "tests/host/machine.h"

namespace {

constexpr symbol A = literal('A');
constexpr symbol B = literal('B');
constexpr symbol C = literal('C');

// A '.' is a byte that the decoder must leave alone.
bytes output_of(std::string text) {
    std::ranges::replace(text, '.', static_cast<char>(unwritten));
    return {text.begin(), text.end()};
}

struct symbol_case {
    const char* name;
    symbols content;
    std::string output; // its length is the stated size

    bytes stream() const { return with_size(write_stream(content).stream, output.size()); }
};

} // namespace

TEST(decode, follows_the_rules_for_copying_and_for_stopping) {
    const symbol_case cases[] = {
        {"a match repeats what it has just written", {A, B, match(2, 5)}, "ABABABA"},
        {"a match may reach the first byte", {A, B, C, match(3, 2)}, "ABCAB"},
        {"all four distances start at 1", {A, rep(3, 2), B, rep(3, 2), C, rep(3, 2), A, rep(3, 2)}, "AAABBBCCCAAA"},
        {"a short rep as the second symbol", {A, short_rep}, "AA"},
        {"a match is cut at the size", {A, match(1, 10), match(99, 2)}, "AAAAA"},
        {"a long match is cut at the size", {A, B, match(2, 273)}, "ABABABABABABABABABABABA"},
        {"a repeated match is cut to one byte", {A, rep(0, 2)}, "AA"},
        {"nothing is decoded beyond the size", {A, B, match(99, 2)}, "AB"},
        {"an end marker before the size", {A, B, end_marker, C}, "AB.."},
        {"an end marker of any length, first of all", {match(0, 273)}, "..."},
        {"slot 4 shares no cell with slot 63", {A, B, C, A, B, C, match(5, 2), match(0, 5)}, "ABCABCBC."},
    };
    for (const symbol_case& each : cases)
        EXPECT_TRUE(decodes_to(each.stream(), output_of(each.output))) << each.name;
}

TEST(decode, halts_on_a_distance_before_the_first_byte) {
    const symbol_case cases[] = {
        {"a short rep first", {short_rep}, "...."},
        {"rep0 first", {rep(0, 2)}, "...."},
        {"rep3 first", {rep(3, 2)}, "...."},
        {"a match first", {match(1, 2)}, "...."},
        {"one byte too far", {A, B, match(3, 2)}, "AB.."},
        {"too far by the sign bit", {A, match(0x80000001, 2)}, "A..."},
        {"one short of the end marker", {A, match(0xFFFFFFFF, 2)}, "A..."},
    };
    for (const symbol_case& each : cases) {
        const decoding result = decode(each.stream());
        EXPECT_TRUE(result.halted) << each.name;
        EXPECT_EQ(result.text, said_data_error) << each.name;
        EXPECT_EQ(result.output, output_of(each.output)) << each.name;
    }
}

TEST(decode, ignores_the_first_byte_of_the_data_and_any_behind_the_last) {
    const packed_kernel packed = write_stream(mixed_symbols(50));
    EXPECT_TRUE(decodes_to(with_byte(packed.stream, 13, 0xFF), packed.kernel));
    EXPECT_TRUE(decodes_to(cut_to(packed.stream, packed.stream.size() + 100), packed.kernel));
}

// In some of these streams only the final test can miss the last byte, for no decision is left that would take it.
TEST(decode, misses_the_last_byte_even_when_the_kernel_is_complete) {
    for (const bool marked : {false, true}) {
        int complete = 0;
        for (uint32_t seed = 0; seed < 100; ++seed) {
            symbols content = mixed_symbols(10, seed);
            if (marked)
                content.push_back(end_marker);
            const auto [kernel, stream] = write_stream(content);

            const decoding result = decode(cut_to(with_size(stream, kernel.size() + marked), stream.size() - 1));
            EXPECT_EQ(result.text, said_data_error) << hex_dump(stream);
            complete += cut_to(result.output, kernel.size()) == kernel;
        }
        EXPECT_GT(complete, 0);
    }
}

TEST(decode, takes_every_length_and_every_distance_slot_that_a_kernel_can_hold) {
    symbols content = mixed_symbols(3000);
    for (uint32_t length = 2; length <= 273; ++length)
        content.insert(content.end(), {match(length + 100, length), literal(length), rep(length % 4, length)});
    for (uint32_t grown = 0; grown < (1 << 24) + 1; grown += 274)
        content.insert(content.end(), {match(20'011, 273), literal(grown / 274 % 251)});
    for (uint32_t power = 1; power <= 1 << 23; power *= 2)
        for (const uint32_t distance : {power + power / 2, power + power / 2 + 1, 2 * power, 2 * power + 1})
            content.push_back(match(distance, 9));

    const packed_kernel packed = write_stream(content);
    EXPECT_TRUE(decodes_to(packed.stream, packed.kernel));
}

TEST(decode, takes_all_225_properties) {
    const symbols content = mixed_symbols(600);
    for (uint32_t properties = 0; properties < 225; ++properties) {
        SCOPED_TRACE(properties);
        const packed_kernel packed = write_stream(content, properties);
        EXPECT_TRUE(decodes_to(packed.stream, packed.kernel));

        if (properties % 9 + properties / 9 % 5 <= 4) {
            EXPECT_TRUE(same_bytes(decode_with_liblzma(packed.stream).output, packed.kernel));
        }
    }
}

TEST(decode, takes_what_liblzma_writes) {
    const bytes program = read_file("/proc/self/exe", 200'000);
    for (const stream_properties& properties : {kernel_properties, {3, 0, 2, nullptr}, {0, 4, 0, nullptr}})
        for (const bytes& kernel : {program, bytes(100'000), bytes{0xFF}})
            EXPECT_TRUE(decodes_to(compress(kernel, properties), kernel));
}
