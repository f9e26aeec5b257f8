// .lzma streams on the host: making one, and reading its header as the loader will.
#pragma once

#include "boot/pack/file.h"
#include "decompress/stream_header.h"

// Words that are aligned to 4 bytes, as MIPS instructions are, pack best with these.
constexpr stream_properties kernel_properties = {.lc = 1, .lp = 2, .pb = 2, .workspace = nullptr};

// A stream that states the kernel's real size. liblzma takes no lc + lp above 4.
bytes compress(const bytes& kernel, const stream_properties& properties = kernel_properties);

// Whether the file decodes as one stream, to its last byte. liblzma's limit on lc + lp holds here too.
bool is_whole_stream(const bytes& file);

// These need a stream that holds at least its header.
uint8_t properties_byte(const bytes& stream);
uint64_t stated_size(const bytes& stream);
void set_stated_size(bytes& stream, uint64_t size);

// The low half of the stated size, which is all that the loader reads of it.
inline uint32_t kernel_size(const bytes& stream) {
    return static_cast<uint32_t>(stated_size(stream));
}
