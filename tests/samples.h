// What the tests feed the loader, and what they expect it to say.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "tests/stream_writer.h"

constexpr uint32_t largest_kernel = 24'772'608;

const std::string said_progress = "Decompressing kernel... ";
const std::string said_bad_header = "Incorrect LZMA stream properties!\n\r\n\rSystem halted!\n\r";
const std::string said_data_error = said_progress + "failed, data error!\n\r\n\rSystem halted!\n\r";

// A valid mix of every kind of symbol, with short, middle and long lengths, near and far. The seed alone decides it.
symbols mixed_symbols(size_t count, uint32_t seed = 1);

// Bytes that compress about as well as a program does.
bytes sample_kernel(size_t size);

bytes with_size(bytes stream, uint64_t size);
bytes with_byte(bytes stream, size_t offset, uint8_t value);
bytes cut_to(bytes stream, size_t length);

// Names the first difference instead of printing megabytes.
testing::AssertionResult same_bytes(const bytes& actual, const bytes& expected);
