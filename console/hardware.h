// All that the console asks of the machine. Programs for the host link their own versions.
#pragma once

#include <stdint.h>

// In the line status: the UART can take the next character.
constexpr uint32_t transmit_holding_empty = 0x20;

uint32_t uart_line_status();
void uart_transmit(uint32_t word);

// A branch to itself. With interrupts off, only a reset ends it.
[[noreturn]] void loop_for_ever();
