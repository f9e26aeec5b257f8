#include "console/print.h"

#include "console/format_number.h"
#include "console/hardware.h"
#include "console/serial.h"

namespace {

struct directive {
    bool left_justify;
    char pad_char;
    int32_t width;
    const char* conversion; // in the format; it may be the format's NUL
};

void write(const char* piece, int32_t length) {
    console_write(0, piece, length);
}

void check_length(int32_t length) {
    if (length > field_limit) {
        constexpr const char* message = "fatal error in lp_Print!";
        write(message, __builtin_strlen(message));
        loop_for_ever();
    }
}

int32_t length_up_to(const char* text, char stop) {
    int32_t length = 0;
    while (text[length] != '\0' && text[length] != stop)
        ++length;
    return length;
}

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

bool skip(const char*& next, char expected) {
    if (*next != expected)
        return false;
    ++next;
    return true;
}

// Starts behind the '%'.
directive read_directive(const char* next) {
    skip(next, 'l');
    const bool left_justify = skip(next, '-');
    const char pad_char = skip(next, '0') ? '0' : ' ';

    // A width above the limit grows no further, so no number of digits can wrap it back below.
    int32_t width = 0;
    for (; is_digit(*next); ++next)
        if (width <= field_limit)
            width = width * 10 + (*next - '0');

    if (skip(next, '.'))
        while (is_digit(*next))
            ++next;

    return {left_justify, pad_char, width, next};
}

// 0 if the conversion is not that of a number.
uint32_t base_of(char conversion) {
    switch (conversion) {
    case 'b':
        return 2;
    case 'o':
    case 'O':
        return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return 10;
    case 'x':
    case 'X':
        return 16;
    default:
        return 0;
    }
}

void write_number(char* field_buffer, const directive& field, uint32_t base, uint32_t slot) {
    const char conversion = *field.conversion;
    const bool negative = (conversion == 'd' || conversion == 'D') && static_cast<int32_t>(slot) < 0;

    check_length(field.width); // the digits alone always fit
    write(field_buffer, format_number(field_buffer, negative ? -slot : slot, base, negative, field.width,
                                      field.left_justify, field.pad_char, conversion == 'X'));
}

void write_text(char* field_buffer, const directive& field, const char* text, int32_t text_length) {
    const int32_t length = field.width > text_length ? field.width : text_length;
    const int32_t start = field.left_justify ? 0 : length - text_length;

    check_length(length);
    for (int32_t i = 0; i < length; ++i)
        field_buffer[i] = i >= start && i < start + text_length ? text[i - start] : ' ';
    write(field_buffer, length);
}

} // namespace

void lp_Print(const char* format, va_list args) {
    char field_buffer[field_limit];

    for (;;) {
        const int32_t run_length = length_up_to(format, '%');
        check_length(run_length);
        write(format, run_length);
        format += run_length;
        if (*format == '\0')
            break;

        const directive field = read_directive(format + 1);
        format = field.conversion;
        if (*format == '\0')
            continue; // a directive that is cut short is dropped

        if (const uint32_t base = base_of(*format)) {
            write_number(field_buffer, field, base, va_arg(args, uint32_t));
        } else if (*format == 'c' || *format == 's') {
            const bool is_string = *format == 's';
            const char character = is_string ? '\0' : static_cast<char>(va_arg(args, int));
            const char* const text = is_string ? va_arg(args, const char*) : &character;
            write_text(field_buffer, field, text, is_string ? length_up_to(text, '\0') : 1);
        } else {
            write(format, 1);
        }
        ++format;
    }
    write("", 1);
}

void console_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    lp_Print(format, args);
    va_end(args);
}
