// Formatted output. A directive is
//
//   % [l] [-] [0] [width] [.digits] conversion
//
// in exactly this order. '-' justifies to the left, '0' fills a number with zeros, 'l' and ".digits" do nothing.
//
//   b, o O, u U, x X   an unsigned number in base 2, 8, 10, 16 (X in capitals)
//   d D                a signed number in base 10
//   c, s               a character, a string
//
// Any other conversion character, '%' among them, stands for itself and takes no argument.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// A field or a run of plain text that is longer than this stops the system with "fatal error in lp_Print!".
constexpr int32_t field_limit = 256;

void console_printf(const char* format, ...);
void lp_Print(const char* format, va_list args);
