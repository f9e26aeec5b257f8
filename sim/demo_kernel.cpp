// The kernel that a plain "make" packs. It borrows the loader's console, and runs on the stack that it is handed.

#include "console/hardware.h"
#include "console/print.h"

extern "C" [[noreturn, gnu::section(".text.entry")]] void demo_kernel(uint32_t a0, uint32_t a1, uint32_t a2,
                                                                      uint32_t a3) {
    console_printf("Demo kernel: a0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    loop_for_ever();
}
