/*
 * Pins down what console_printf sends for each kind of directive, including malformed ones. Each
 * check goes through printed, which runs the call inside capture and marks a halt in the text, so
 * output and failure are compared as one string. The limit of 256 bytes applies to each piece, a
 * run of plain text or one field, and not to the line.
 */
#include "console/print.h"
#include "tests/host/machine.h"

using namespace std::string_literals;

namespace {

// What the line shows, with "<halt>" behind it if the call never returned.
std::string printed(const std::string& format, auto... args) {
    // The copy ends right at the terminating NUL, so the sanitizer catches a read beyond it, as
    // after a format that ends in a bare %.
    const std::vector<char> exact(format.c_str(), format.c_str() + format.size() + 1);
    const console_run run = capture([&] { console_printf(exact.data(), args...); });
    return run.text + (run.halted ? "<halt>" : "");
}

const std::string fatal = "fatal error in lp_Print!<halt>";

std::string spaces(size_t count) {
    return std::string(count, ' ');
}

} // namespace

TEST(console_printf, writes_numbers) {
    EXPECT_EQ(printed("%d|%5d|%-5d|%05d|%-05d|%1d", 42, -42, -42, -42, -42, -42), "42|  -42|-42  |-0042|-42  |-42");
    EXPECT_EQ(printed("%x|%X|%08x|%8X", 0xBEEF, 0xBEEF, 0x60000, 0xAB), "beef|BEEF|00060000|      AB");
    EXPECT_EQ(printed("%b|%o|%O|%u|%U|%D", 5, 8, 8, -1, -1, -7), "101|10|10|4294967295|4294967295|-7");
    // The magnitude of INT32_MIN, 2147483648, fits only in an unsigned word.
    EXPECT_EQ(printed("%d|%x|%d", INT32_MIN, INT32_MIN, 0), "-2147483648|80000000|0");
    EXPECT_EQ(printed("%o|%O|%b", -1, -1, -1), "37777777777|37777777777|" + std::string(32, '1'));
}

TEST(console_printf, fills_characters_and_strings_with_spaces_and_never_cuts_them) {
    EXPECT_EQ(printed("%03c|%-03c|%c|%0c|", 'A', 'A', 0x141, 'C'), "  A|A  |A|C|");
    // A field that is just one NUL sends nothing, but with a space beside it the NUL goes out.
    EXPECT_EQ(printed("%c|%2c|%-2c|", 0, 0, 0), "| \0|\0 |"s);
    EXPECT_EQ(printed("%s|%3s|%-3s|%05s|%1s|%5.2s", "", "", "ab", "ab", "a%d\n", "abcdef"),
              "|   |ab |   ab|a%d\n\r|abcdef");
}

TEST(console_printf, reads_the_elements_of_a_directive_once_each_and_in_order) {
    // A precision is read and then has no effect: %.3d of 42 gives 42, not 042.
    EXPECT_EQ(printed("%ld|%l-5d|%0005d|%00d|%.3d|%3.x|%.10d", 42, 3, 42, 42, 42, 10, 7), "42|3    |00042|42|42|  a|7");

    // None of the first directives takes an argument, so the 7 is left for the last.
    const std::pair<std::string, std::string> cases[] = {
        {"%-l5d", "l5d"},   {"%lld", "ld"},    {"%0-5d", "-5d"}, {"%--5d", "-5d"},
        {"%5.3.2d", ".2d"}, {"%%|%5%", "%|%"}, {"%-05.3q", "q"}, {"%B%C%S%i%p", "BCSip"},
        {"%\x80", "\x80"},  {"%\xE4", "\xE4"}, {"%300%", "%"},
    };
    // An element out of order ends the directive and is printed as an unknown letter: in %-l5d the
    // l comes after the minus, so l is printed and 5d follows as plain text.
    for (const auto& [format, text] : cases)
        EXPECT_EQ(printed(format + "%d", 7), text + "7");
}

TEST(console_printf, drops_a_directive_that_the_format_cuts_short) {
    // Even the width 999 does not halt here, as no letter follows to ask for a field.
    for (const char* ending : {"", "%", "%l", "%-5", "%05.", "%999"})
        EXPECT_EQ(printed("ab"s + ending), "ab");
}

TEST(console_printf, writes_pieces_of_256_bytes_and_halts_before_longer_ones) {
    const std::string longest(256, 'a');
    const std::string too_long(257, 'a');

    EXPECT_EQ(printed(longest + "%s" + longest, longest.c_str()), longest + longest + longest);
    EXPECT_EQ(printed("%256d%-256c%256s", 42, 'A', ""), spaces(254) + "42A" + spaces(255 + 256));

    EXPECT_EQ(printed(too_long), fatal);
    // Pieces before the bad one have already been sent, so they stand in front of the message.
    EXPECT_EQ(printed("ab%s" + too_long, "cd"), "abcd" + fatal);
    EXPECT_EQ(printed("ab%s|", too_long.c_str()), "ab" + fatal);
    EXPECT_EQ(printed("ab%257s|", ""), "ab" + fatal);
    // The large widths must not wrap: 4294967297 is 2^32 + 1 and would pass for 1 in 32 bits.
    for (const char* format : {"%257d", "%-257c", "%2560x", "%2147483648d", "%4294967297d", "%99999999999999999999c"})
        EXPECT_EQ(printed(format, 1), fatal) << format;
}
