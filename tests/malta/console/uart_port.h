// Stands in for console/uart_port.h in the one build that runs on QEMU's Malta machine: its third serial port.
#pragma once

#include <stdint.h>

constexpr uint32_t uart_base = 0xBF000900;
constexpr uint32_t uart_stride = 8;
