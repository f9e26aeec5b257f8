#include "boot/pack/stream.h"

#include <algorithm>
#include <cstddef>
#include <lzma.h>

namespace {

constexpr size_t size_offset = offsetof(stream_header, size_low);

} // namespace

bytes compress(const bytes& kernel, const stream_properties& properties) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME);
    options.lc = properties.lc;
    options.lp = properties.lp;
    options.pb = properties.pb;
    options.dict_size = std::max<uint32_t>(kernel.size(), LZMA_DICT_SIZE_MIN); // the loader can reach all of it

    lzma_stream encoder = LZMA_STREAM_INIT;
    lzma_ret status = lzma_alone_encoder(&encoder, &options);
    encoder.next_in = kernel.data();
    encoder.avail_in = kernel.size();

    bytes stream;
    while (status == LZMA_OK) {
        uint8_t chunk[0x10000];
        encoder.next_out = chunk;
        encoder.avail_out = sizeof chunk;
        status = lzma_code(&encoder, LZMA_FINISH);
        stream.insert(stream.end(), chunk, encoder.next_out);
    }
    lzma_end(&encoder);
    if (status != LZMA_STREAM_END)
        throw std::runtime_error("liblzma failed to compress the kernel, with status " + std::to_string(status));

    set_stated_size(stream, kernel.size()); // liblzma has written "unknown"
    return stream;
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
