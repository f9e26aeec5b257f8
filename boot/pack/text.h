// Numbers as the host's programs show them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// "24,772,608"
inline std::string grouped(uintmax_t number) {
    std::string text = std::to_string(number);
    for (size_t end = text.size(); end > 3; end -= 3)
        text.insert(end - 3, 1, ',');
    return text;
}

// "0x80060000"
inline std::string hex(uint32_t word) {
    char text[sizeof "0x00000000"];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}
