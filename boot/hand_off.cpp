#include "boot/hand_off.h"

#include "boot/cache_operations.h"
#include "boot/layout.h"
#include "console/print.h"

namespace {

template <int operation>
void cache(uintptr_t line) {
    asm volatile("cache %0, 0(%1)" : : "i"(operation), "r"(line) : "memory");
}

[[noreturn]] void jump(uintptr_t entry, const boot_args& args) {
    register uint32_t a0 asm("a0") = args.a0;
    register uint32_t a1 asm("a1") = args.a1;
    register uint32_t a2 asm("a2") = args.a2;
    register uint32_t a3 asm("a3") = args.a3;
    // Every frame is given up here. The assembler fills the jump's delay slot.
    asm volatile("subu $sp, %0, %1\n\t"
                 "jr %2"
                 :
                 : "r"(stack_top), "i"(argument_slots_size), "r"(entry), "r"(a0), "r"(a1), "r"(a2), "r"(a3)
                 : "memory");
    __builtin_unreachable();
}

constexpr uintptr_t line_of(uintptr_t address) {
    return address & ~(cache_line_size - 1);
}

} // namespace

void flush_kernel_cache() {
    // read_stream_header has seen to it that the size is at least 1.
    const uintptr_t end = line_of(kernel_image.load_address + kernel_image.size - 1) + cache_line_size;
    uintptr_t line = line_of(kernel_image.load_address);
    do {
        cache<Hit_Writeback_Inv_D>(line);
        cache<Hit_Invalidate_I>(line);
        line += cache_line_size;
    } while (line != end);
    // Unlike startup's loop, this one has no SYNC: a whole message goes out on the UART before the kernel is fetched.
}

void enter_kernel(const boot_args& args) {
    console_printf("Starting kernel at %08x...\n\n", kernel_image.load_address);
    jump(kernel_image.load_address, args);
}
