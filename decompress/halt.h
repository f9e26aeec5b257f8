// How decoding fails: with a message and a stop. Nothing is retried, and nothing returns to the firmware.
#pragma once

[[noreturn]] void system_halt();

// The input has run out, or a match reaches back before the kernel's first byte.
[[noreturn]] void data_error();
