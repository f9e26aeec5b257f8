#include <random>

#include "tests/board/watched_boot.h"

TEST(real_linux, lands_in_the_boards_memory_byte_for_byte) {
    const std::string kernel = environment("TEST_LINUX");
    EXPECT_TRUE(watched_boot(build("KERNEL=" + word(kernel))).started(read_file(kernel)));
}

// On an emulator and a firmware that are not ours. Linux finds its command line only through a0 to a3.
TEST(real_linux, reaches_user_space_on_qemu_with_the_firmwares_arguments) {
    build("OVERLAY=tests/malta KERNEL=" + word(environment("TEST_LINUX")));
    const std::string token = "token" + std::to_string(std::random_device()());

    const command_result qemu =
        shell("timeout -k 5 120 qemu-system-mips -M malta -cpu 24Kc -m 64 -display none -vga none -nic none -no-reboot "
              "-serial null -serial null -serial stdio -kernel " +
              word(made("loader.elf")) + " -append 'console=ttyS2 panic=-1 -- " + token + "'");
    SCOPED_TRACE("the serial log:\n" + qemu.output);

    EXPECT_EQ(qemu.status, 0);
    size_t position = 0;
    for (const std::string& next : {said_done + said_starting, std::string("Run /init as init process"),
                                    "init: reached user space with " + token}) {
        position = qemu.output.find(next, position);
        ASSERT_NE(position, std::string::npos) << "missing, or out of order: " << next;
    }
}
