#include "console/format_number.h"

namespace {

char* fill_up_to(char* next, const char* end, char fill) {
    while (next < end)
        *next++ = fill;
    return next;
}

void reverse(char* first, char* end) {
    while (first < --end) {
        const char held = *first;
        *first++ = *end;
        *end = held;
    }
}

} // namespace

// Division yields the last digit first, so the field is built backwards and then turned round.
int32_t format_number(char* buf, uint32_t value, uint32_t base, bool negative, int32_t width, bool left_justify,
                      char pad_char, bool upper_case) {
    const char* const fill_end = buf + (width > 0 ? width : 0);
    const char ten = upper_case ? 'A' : 'a';
    char* next = buf;

    do {
        const uint32_t digit = value % base;
        *next++ = static_cast<char>(digit < 10 ? '0' + digit : ten + digit - 10);
        value /= base;
    } while (value != 0);

    if (negative) {
        if (!left_justify && pad_char == '0' && width > 0)
            next = fill_up_to(next, fill_end - 1, '0');
        *next++ = '-';
    }

    char* const end = fill_up_to(next, fill_end, left_justify ? ' ' : pad_char);
    reverse(buf, left_justify ? next : end);
    return static_cast<int32_t>(end - buf);
}
