/*
 * Polls the UART's status around each write, so nothing is queued in memory.
 */
#include "console/serial.h"

#include "console/hardware.h"

namespace {

void wait_for_transmitter() {
    while (!(uart_line_status() & transmit_holding_empty)) {
    }
}

} // namespace

void serial_put_char(int32_t ch) {
    wait_for_transmitter();
    uart_transmit(ch);
    wait_for_transmitter();
}

void console_write(uint32_t /*context*/, const char* buf, int32_t len) {
    if (len == 1 && buf[0] == '\0')
        return;

    for (int32_t i = 0; i < len; ++i) {
        // Sign-extended where the byte is above 0x7F: 0x80 goes on as 0xFFFFFF80.
        serial_put_char(static_cast<int8_t>(buf[i]));
        if (buf[i] == '\n')
            serial_put_char('\r');
    }
}
