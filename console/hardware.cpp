#include "console/hardware.h"

#include "console/uart_port.h"

namespace {

// The chip decodes whole words only.
struct alignas(uart_stride) uart_register {
    volatile uint32_t word;
};
static_assert(sizeof(uart_register) == uart_stride, "registers are reached as words, so the stride is at least 4");

struct uart_registers {
    uart_register transmit_holding;
    uart_register left_to_the_firmware[4]; // the speed and the line settings stay as we find them
    uart_register line_status;
};

uart_registers& uart() {
    return *reinterpret_cast<uart_registers*>(uart_base);
}

} // namespace

uint32_t uart_line_status() {
    return uart().line_status.word;
}

void uart_transmit(uint32_t word) {
    uart().transmit_holding.word = word;
}

void loop_for_ever() {
    for (;;)
        asm volatile(""); // C++ may assume that a loop without effects ends
}
