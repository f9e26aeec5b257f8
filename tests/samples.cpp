/*
 * Builds repeatable test data and small variations of it. mixed_symbols draws a symbol list from a
 * seeded engine, and sample_kernel keeps only the bytes that such a list unpacks to. The helpers
 * that alter a stream take it by value, so the caller's copy stays intact.
 */
#include "tests/samples.h"

#include <algorithm>
#include <random>

#include "boot/pack/stream.h"

symbols mixed_symbols(size_t count, uint32_t seed) {
    std::mt19937 engine(seed);
    // A plain remainder gives the same numbers with every standard library, which
    // std::uniform_int_distribution does not promise.
    const auto below = [&](uint32_t limit) -> uint32_t { return engine() % limit; };

    symbols mix = {literal(0xC3)};
    // size counts the bytes written so far. Distances are capped by it, so no match reaches before
    // the first byte.
    for (uint32_t size = 1; mix.size() < count; size += mix.back().length) {
        // One length in eight is drawn from the full 2 to 273, the rest from 2 to 18.
        const uint32_t length = 2 + below(below(8) == 0 ? 272 : 17);
        const uint32_t distance = 1 + below(std::min(size, 2u << below(20)));
        const uint8_t common_byte = "\x00\x01\x80\xC3\xC2\xFF"[below(6)]; // these often share leading bits

        // All eight candidates are drawn on each turn, and braces fix their order from left to
        // right, so a seed gives one sequence.
        const symbol choices[] = {
            literal(common_byte),    literal(common_byte),          literal(below(256)),   literal(below(256)),
            match(distance, length), match(distance, 2 + below(4)), rep(below(4), length), short_rep};
        mix.push_back(choices[below(std::size(choices))]);
    }
    return mix;
}

bytes sample_kernel(size_t size) {
    return cut_to(write_stream(mixed_symbols(size / 4 + 40)).kernel, size);
}

bytes with_size(bytes stream, uint64_t size) {
    set_stated_size(stream, size);
    return stream;
}

bytes with_byte(bytes stream, size_t offset, uint8_t value) {
    stream.at(offset) = value;
    return stream;
}

// A length beyond the end pads with zeros.
bytes cut_to(bytes stream, size_t length) {
    stream.resize(length);
    return stream;
}

testing::AssertionResult same_bytes(const bytes& actual, const bytes& expected) {
    if (actual == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, and they part at offset "
                                       << std::ranges::mismatch(actual, expected).in1 - actual.begin();
}
