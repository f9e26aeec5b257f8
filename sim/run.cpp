// Boots an executable on the modelled board and shows its serial line. The status is 0 if the kernel was entered.

#include <iostream>

#include "boot/layout.h"
#include "sim/firmware.h"

namespace {

// A real kernel never ends, and finds little here that it could drive. This lets it say its first words.
constexpr uint64_t max_kernel_instructions = 100'000'000;

bool boot(const sim::executable& loader) {
    sim::board machine;
    bool line_is_open = false;
    machine.on_serial = [&](char ch) {
        std::cout << ch << std::flush;
        if (ch != '\r')
            line_is_open = ch != '\n';
    };
    const auto say = [&](const std::string& verdict) {
        std::cout << (line_is_open ? "\n" : "") << "board: " << verdict << std::endl;
    };

    sim::load(machine, loader);
    const sim::outcome loading = sim::run_to_kernel(machine, loader);
    if (loading.how != sim::ending::arrived) {
        say("the kernel was not entered; the loader " + loading.describe());
        return false;
    }

    const sim::outcome kernel = machine.run(kernel_load_address, std::nullopt, max_kernel_instructions);
    say("the kernel was entered; it " + kernel.describe());
    return true;
}

} // namespace

int main(int argc, char** argv) try {
    if (argc != 2)
        throw std::runtime_error("usage: run LOADER.ELF");
    return boot(sim::read_executable(argv[1])) ? 0 : 1;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 2;
}
