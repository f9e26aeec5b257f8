#include "boot/pack/stream.h"

#include <algorithm>
#include <cstddef>
#include <lzma.h>

namespace {

constexpr size_t size_offset = offsetof(stream_header, size_low);

// Runs a coder that was set up with this status over the input, and frees it. Returns its last status.
lzma_ret run(lzma_stream& coder, lzma_ret status, const bytes& input, const auto& take_output) {
    coder.next_in = input.data();
    coder.avail_in = input.size();
    while (status == LZMA_OK) {
        uint8_t chunk[0x10000];
        coder.next_out = chunk;
        coder.avail_out = sizeof chunk;
        status = lzma_code(&coder, LZMA_FINISH);
        take_output(chunk, coder.next_out);
    }
    lzma_end(&coder);
    return status;
}

} // namespace

bytes compress(const bytes& kernel, const stream_properties& properties) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME);
    options.lc = properties.lc;
    options.lp = properties.lp;
    options.pb = properties.pb;
    options.dict_size = std::max<uint32_t>(kernel.size(), LZMA_DICT_SIZE_MIN); // the loader can reach all of it

    lzma_stream encoder = LZMA_STREAM_INIT;
    bytes stream;
    const lzma_ret status = run(encoder, lzma_alone_encoder(&encoder, &options), kernel,
                                [&](uint8_t* first, uint8_t* end) { stream.insert(stream.end(), first, end); });
    if (status != LZMA_STREAM_END)
        throw std::runtime_error("liblzma failed to compress the kernel, with status " + std::to_string(status));

    set_stated_size(stream, kernel.size()); // liblzma has written "unknown"
    return stream;
}

bool is_whole_stream(const bytes& file) {
    lzma_stream decoder = LZMA_STREAM_INIT;
    const lzma_ret status = run(decoder, lzma_alone_decoder(&decoder, UINT64_MAX), file, [](uint8_t*, uint8_t*) {});
    return status == LZMA_STREAM_END && decoder.avail_in == 0 && stated_size(file) != 0; // as mere zeros would state
}

uint8_t properties_byte(const bytes& stream) {
    return stream[offsetof(stream_header, properties)];
}

uint64_t stated_size(const bytes& stream) {
    uint64_t size = 0;
    for (size_t i = 0; i < sizeof size; ++i)
        size |= uint64_t{stream[size_offset + i]} << 8 * i;
    return size;
}

void set_stated_size(bytes& stream, uint64_t size) {
    for (size_t i = 0; i < sizeof size; ++i)
        stream[size_offset + i] = static_cast<uint8_t>(size >> 8 * i);
}
