/*
 * Stands in for the board so that the console and decoder sources run under the sanitizers. Words
 * sent to the UART gather in transmitted, and the endless loop of a halted system becomes an
 * exception that capture turns into a flag. decode sets the loader's globals to point at its own
 * buffers, runs decode_kernel_image inside capture, and keeps stream_in_progress set meanwhile so
 * that the signal handler has a stream to print.
 */
#include "tests/host/machine.h"

#include <csignal>
#include <lzma.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include "boot/layout.h"
#include "boot/pack/stream.h"
#include "console/hardware.h"
#include "decompress/decode.h"

namespace {

// With lc 1 and lp 2 this gives 1846 + (768 << 3) = 7990 cells.
constexpr size_t cells_for(uint32_t lc_plus_lp) {
    return 1846 + (768 << lc_plus_lp);
}

constexpr unsigned seconds_for_a_stream = 60;

struct halt {};

std::string transmitted;
const bytes* stream_in_progress;

void print_stream_and_exit(int signal) {
    if (stream_in_progress)
        std::fprintf(stderr, "The decoder %s on this stream: %s\n", signal == SIGALRM ? "hung" : "crashed",
                     hex_dump(*stream_in_progress).c_str());
    _exit(1);
}

} // namespace

// Sized for the largest sum, lc 8 plus lp 4; decode opens only the cells that a stream is entitled
// to.
uint32_t stack_top[cells_for(12)];

uint32_t uart_line_status() {
    return transmit_holding_empty;
}

void uart_transmit(uint32_t word) {
    transmitted += static_cast<char>(word);
}

// The caller expects no return, so the exception unwinds its stack as far as capture.
void loop_for_ever() {
    throw halt{};
}

// Have both sanitizers end in a signal that print_stream_and_exit can take.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1";
}

extern "C" const char* __ubsan_default_options() {
    return __asan_default_options();
}

console_run capture(const std::function<void()>& action) {
    transmitted.clear();
    try {
        action();
    } catch (halt) {
        return {transmitted, true};
    }
    return {transmitted, false};
}

decoding decode(const bytes& stream) {
    // The length comes first because the other tests read the 13-byte header. A bad header gets
    // neither workspace nor output.
    const bool good_header =
        stream.size() >= 13 && stream[0] < 225 && kernel_size(stream) >= 1 && kernel_size(stream) <= largest_kernel;
    const size_t cell_count = good_header ? cells_for(stream[0] % 9 + stream[0] / 9 % 5) : 0;

    const bytes input = stream; // a copy has no spare capacity
    bytes output(good_header ? kernel_size(stream) : 0, unwritten);
    // Poisoning the whole array first closes the cells that an earlier stream with a larger lc +
    // lp left open.
    ASAN_POISON_MEMORY_REGION(stack_top, sizeof stack_top);
    ASAN_UNPOISON_MEMORY_REGION(stack_top, cell_count * sizeof *stack_top);
    // Junk in place of zeros shows up a decoder that counts on a cleared workspace. The cells must
    // be unpoisoned before this write.
    std::fill_n(stack_top, cell_count, 0xA5A5A5A5);

    image_cursor = {.bytes_left = static_cast<uint32_t>(input.size()), .read_pointer = input.data()};
    kernel_image = {.size = 0, .load_address = reinterpret_cast<uintptr_t>(output.data())};
    lzma_properties = {};

    stream_in_progress = &input;
    std::signal(SIGABRT, print_stream_and_exit);
    std::signal(SIGALRM, print_stream_and_exit);
    alarm(seconds_for_a_stream);
    const console_run console = capture(decode_kernel_image);
    // Reached after a halt too, since capture catches it; an alarm left pending could end a later
    // test.
    alarm(0);
    stream_in_progress = nullptr;

    return {console, std::move(output)};
}

testing::AssertionResult decodes_to(const bytes& stream, const bytes& kernel) {
    const decoding result = decode(stream);
    if (result.halted || result.text != said_progress)
        return testing::AssertionFailure() << "the decoder said " << testing::PrintToString(result.text);
    return same_bytes(result.output, kernel);
}

reference_decoding decode_with_liblzma(const bytes& stream) {
    lzma_stream decoder = LZMA_STREAM_INIT;
    bytes output(1 << 15); // more than any kernel that it is asked about
    lzma_ret status = lzma_alone_decoder(&decoder, 64 << 20);
    decoder.next_in = stream.data();
    decoder.avail_in = stream.size();
    decoder.next_out = output.data();
    decoder.avail_out = output.size();
    // LZMA_FINISH promises no further input, so one call settles it, and only LZMA_STREAM_END
    // counts as accepted.
    if (status == LZMA_OK)
        status = lzma_code(&decoder, LZMA_FINISH);
    output.resize(decoder.total_out);
    lzma_end(&decoder);
    return {status == LZMA_STREAM_END, std::move(output)};
}

std::string hex_dump(const bytes& stream) {
    std::string text;
    for (const uint8_t byte : stream)
        text += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
    return text;
}
