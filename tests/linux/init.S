// The /init of the test kernel: prints its first argument and restarts the machine. Linux takes that argument from
// behind the "--" of its command line, which it can find only through the firmware's a0 to a3.

sys_write      = 4004
sys_ioctl      = 4054
sys_reboot     = 4088
console        = 1
drain_request  = 0x5405                 // TCSBRK; with a non-zero argument it only waits for the output to leave
reboot_magic1  = 0xfee1dead
reboot_magic2  = 0x28121969
reboot_restart = 0x01234567

        .text
        .globl  __start
__start:
        la      $a1, greeting
        jal     print
        lw      $a1, 8($sp)             // argv[1]
        beqz    $a1, 1f
        jal     print
1:      la      $a1, line_end
        jal     print

        li      $a0, console
        li      $a1, drain_request
        li      $a2, 1
        li      $v0, sys_ioctl
        syscall

        li      $a0, reboot_magic1
        li      $a1, reboot_magic2
        li      $a2, reboot_restart
        li      $v0, sys_reboot
        syscall
        b       .

// Writes the string at a1.
print:
        addiu   $a2, $a1, -1
1:      addiu   $a2, 1
        lbu     $t0, 0($a2)
        bnez    $t0, 1b
        subu    $a2, $a1
        li      $a0, console
        li      $v0, sys_write
        syscall
        jr      $ra

        .section .rodata
greeting:
        .asciz  "init: reached user space with "
line_end:
        .asciz  "\n"
