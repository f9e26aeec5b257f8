// The loader's entry. The firmware jumps here in kernel mode, with memory and the caches initialised and its boot
// arguments in a0 to a3. In order, startup
//
//   - puts the control registers into a known state,
//   - finds out where it runs,
//   - unless that is link_base, moves the image there and makes the caches agree with the copy,
//   - zeroes the globals, sets the stack pointer and jumps to boot_main.
//
// Up to that jump it runs at any address where the image does not overlap its own destination: every branch is
// relative, and link addresses serve only as data. It uses no stack and leaves a0 to a3 alone.

#include "boot/cache_operations.h"
#include "boot/layout.h"

#define cp0_count    $9
#define cp0_compare  $11
#define cp0_status   $12
#define cp0_cause    $13
#define cp0_config   $16
#define cp0_watch_lo $18
#define cp0_watch_hi $19

status_cu0        = 0x10000000
status_mode_bits  = 0x1f                // KSU, ERL, EXL and IE
config_k0         = 7
k0_write_back     = 3                   // cached, non-coherent, write-back

#define displacement $t0
#define source       $t1
#define address      $t2
#define limit        $t3
#define scratch      $t4

        .section .text.entry, "ax"
        .set    noreorder               // delay slots are written out, indented by one space
        .globl  startup
        .type   startup, @function
startup:
        // These come before Status: a watch exception that the firmware left deferred in Cause would be taken as
        // soon as EXL and ERL are clear.
        mtc0    $zero, cp0_watch_lo
        mtc0    $zero, cp0_watch_hi
        mtc0    $zero, cp0_cause

        // Kernel mode, interrupts off. IE falls in the same write as EXL and ERL, so no interrupt slips in between.
        mfc0    scratch, cp0_status
        or      scratch, status_cu0 | status_mode_bits
        xor     scratch, status_mode_bits
        mtc0    scratch, cp0_status
        ehb                             // the new mode holds from here on; a no-op on release 1

        // Cache KSEG0 now, so that the copy already gains from it.
        mfc0    scratch, cp0_config
        and     scratch, ~config_k0
        or      scratch, k0_write_back
        mtc0    scratch, cp0_config
        nop                             // no barrier yet: nothing touches data before the next one

        // Compare comes last, because writing it withdraws a pending timer interrupt.
        mtc0    $zero, cp0_count
        mtc0    $zero, cp0_compare
        ehb                             // both writes have taken effect from here on

find_displacement:
        la      scratch, position       // where the label was linked
        bal     position                // ra: where it really is
         nop
position:
        subu    displacement, $ra, scratch
        beqz    displacement, zero_globals
         nop

move_image:
        li      address, link_base
        la      limit, globals_start
        addu    source, address, displacement
1:      lw      scratch, 0(source)
        sw      scratch, 0(address)
        addiu   address, 4
        slt     scratch, address, limit // both lie in KSEG0, where the signed order is the unsigned one
        bnez    scratch, 1b
         addiu  source, 4               // in the delay slot, so it is part of every pass

        // The copy may still sit in the data cache, which instruction fetch does not see.
flush_image:
        li      address, link_base
        li      scratch, -cache_line_size
        and     address, scratch
        and     limit, scratch
        b       2f
         nop
1:      cache   Hit_Writeback_Inv_D, 0(address)
        cache   Hit_Invalidate_I, 0(address)
        addiu   address, cache_line_size
2:      bne     address, limit, 1b
         nop
        sync                            // the write-backs reach memory before anything is fetched from it

zero_globals:
        la      address, globals_start
        la      limit, globals_end
        b       2f
         nop
1:      sw      $zero, 0(address)
        addiu   address, 4
2:      bne     address, limit, 1b
         nop

enter_boot_main:
        la      $sp, stack_top
        addiu   $sp, -argument_slots_size
        la      scratch, boot_main      // an absolute jump: this is where execution passes to the copy
        jr      scratch
         nop

        .size   startup, . - startup
