/*
 * Checks format_number against a table of inputs and the exact field each must give. Each row is
 * formatted into a buffer of just that field's length, then the returned count and the bytes are
 * compared.
 */
#include <gtest/gtest.h>

#include "console/format_number.h"

TEST(format_number, builds_each_shape_of_field_in_exactly_its_own_bytes) {
    // The value is a bare magnitude and the sign comes from the negative flag alone, so 0 with
    // that flag and width 3 gives -00.
    enum { negative = 1, left = 2, upper = 4 };
    // Zeros go between the sign and the digits, any other padding before the sign, and a
    // left-aligned field is filled with spaces even if pad_char is '0'.
    const struct {
        uint32_t value, base, flags;
        int32_t width;
        char pad_char;
        std::string field;
    } cases[] = {
        {0, 10, 0, 0, ' ', "0"},
        {10, 10, 0, 0, ' ', "10"},
        {42, 10, 0, 6, '0', "000042"},
        {42, 10, negative, 6, '0', "-00042"},
        {42, 10, negative, 4, '0', "-042"},
        {42, 10, negative, 3, '0', "-42"},
        {42, 10, negative, 5, 'x', "xx-42"},
        {42, 10, left, 6, '0', "42    "},
        {42, 10, negative | left, 6, '0', "-42   "},
        {12345, 10, 0, 3, ' ', "12345"},
        {42, 10, negative, -5, '0', "-42"},
        {42, 10, negative, INT32_MIN, '0', "-42"},
        {0, 10, negative, 3, '0', "-00"},
        {0x9AF, 16, 0, 8, '0', "000009af"},
        {0x9AF, 16, upper, 0, ' ', "9AF"},
        {35, 36, 0, 0, ' ', "z"},
        {0xFFFFFFFF, 8, 0, 0, ' ', "37777777777"},
        {0xFFFFFFFF, 2, negative, 0, ' ', "-" + std::string(32, '1')},
        {1, 10, 0, 256, ' ', std::string(255, ' ') + "1"},
    };
    for (const auto& [value, base, flags, width, pad_char, field] : cases) {
        std::vector<char> buf(field.size()); // the sanitizer guards both ends
        EXPECT_EQ(
            format_number(buf.data(), value, base, flags & negative, width, flags & left, pad_char, flags & upper),
            std::ssize(field));
        EXPECT_EQ(std::string(buf.begin(), buf.end()), field);
    }
}
