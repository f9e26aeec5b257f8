#pragma once

#include <stdint.h>

// Writes a number as a field of at least width characters, with no NUL behind it, and returns the field's length.
// A negative number comes as its magnitude. The base is 2 to 36, and buf must hold the larger of width and 33 bytes.
//
//   left-justified       "-42   "   always filled with spaces
//   filled with '0'      "-00042"
//   any other pad_char   "***-42"
int32_t format_number(char* buf, uint32_t value, uint32_t base, bool negative, int32_t width, bool left_justify,
                      char pad_char, bool upper_case);
