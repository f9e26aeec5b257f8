// The UART's words and waits are tested on the board.

#include "console/serial.h"
#include "tests/host/machine.h"

using namespace std::string_literals;

TEST(console_write, adds_a_return_after_each_line_feed_and_drops_only_a_lone_nul) {
    // The s suffix keeps the NULs inside a string, and the length passed below counts them. A NUL
    // is dropped only if it is the whole piece.
    const std::pair<std::string, std::string> cases[] = {
        {"\n", "\n\r"}, {"\r\n", "\r\n\r"}, {"\n\n", "\n\r\n\r"}, {"\r", "\r"},       {"A", "A"},
        {"\0"s, ""},    {"\0\0"s, "\0\0"s}, {"\0A"s, "\0A"s},     {"a\0b"s, "a\0b"s}, {"\x80\xFF", "\x80\xFF"},
    };
    for (const auto& [piece, line] : cases)
        EXPECT_EQ(capture([&] { console_write(0, piece.data(), std::ssize(piece)); }).text, line);
}

TEST(console_write, reads_no_more_than_its_length) {
    EXPECT_EQ(capture([] { console_write(0x1234, "ab", 1); }).text, "a");
    // The null pointer would crash on any read. INT32_MIN catches a count that is decremented
    // before it is tested.
    for (const int32_t len : {0, -1, INT32_MIN})
        EXPECT_EQ(capture([&] { console_write(0, nullptr, len); }).text, "");
}
