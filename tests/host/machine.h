// What the console's and the decoder's sources run on in the host tests, in place of the board.
#pragma once

#include <functional>

#include "tests/samples.h"

struct console_run {
    std::string text; // the low bytes of what the UART was given
    bool halted;
};

console_run capture(const std::function<void()>& action);

// What the output holds where the decoder has not written.
constexpr uint8_t unwritten = 0xEE;

struct decoding : console_run {
    bytes output; // of the stated size
};

// Runs decode_kernel_image with the input, the output and the workspace each exactly as long as they must be, so that
// the sanitizer stops any step outside them. Should it do so, or should the decoder hang, the stream is printed.
decoding decode(const bytes& stream);

testing::AssertionResult decodes_to(const bytes& stream, const bytes& kernel);

struct reference_decoding {
    bool accepted;
    bytes output; // as far as liblzma got
};

reference_decoding decode_with_liblzma(const bytes& stream);

std::string hex_dump(const bytes& stream);
