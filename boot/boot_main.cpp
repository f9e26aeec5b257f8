#include "boot/hand_off.h"
#include "boot/layout.h"
#include "console/print.h"
#include "decompress/decode.h"
#include "decompress/stream_header.h"

// Both are printed as formats: a '%' must be doubled, and the formatter takes at most 256 characters in a row.
constexpr const char* banner = "\n\nVantrel kernel loader for AR7XXX/AR9XXX\n";
constexpr const char* authorship = "Written by the Vantrel loader developers\n";

// startup jumps here with the firmware's a0 to a3, the globals zeroed and an empty stack.
extern "C" [[noreturn]] void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    const boot_args args = {a0, a1, a2, a3};

    console_printf(banner);
    console_printf(authorship);

    kernel_image.load_address = kernel_load_address;
    image_cursor.read_pointer = stream_start;
    image_cursor.bytes_left = stream_end - stream_start;
    decode_kernel_image();
    console_printf("done!\n");

    flush_kernel_cache();
    enter_kernel(args);
}
