#include "decompress/halt.h"

#include "console/hardware.h"
#include "console/print.h"

void system_halt() {
    console_printf("\nSystem halted!\n");
    loop_for_ever();
}

void data_error() {
    console_printf("failed, "); // completes the line that "Decompressing kernel... " left open
    console_printf("data error!\n");
    system_halt();
}
