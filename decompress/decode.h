#pragma once

// Decodes the stream under image_cursor to kernel_image.load_address, and sets kernel_image.size.
// Returns only on success; otherwise it prints why and halts.
void decode_kernel_image();

// The part of that which follows the header: decodes up to kernel_image.size bytes, or to an end marker before them.
void lzma_decode();
