// Where the board has its 16550-style UART.
#pragma once

#include <stdint.h>

constexpr uint32_t uart_base = 0xB8020000; // in KSEG1, the uncached window
constexpr uint32_t uart_stride = 4;        // bytes from one 32-bit register to the next: 4, 8, 16 and so on
