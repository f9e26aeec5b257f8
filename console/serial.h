// Polled output on the serial line. It needs no set-up and keeps no state.
#pragma once

#include <stdint.h>

// Returns once the character has left the holding register, however long that takes.
void serial_put_char(int32_t ch);

// Writes len bytes, with a carriage return after each line feed. A piece that is just one NUL is how the formatter
// ends a format, and is dropped. The context is not used.
void console_write(uint32_t context, const char* buf, int32_t len);
