// Boots an executable on the modelled board and shows its serial line. The status is 0 if the kernel was entered.

#include <csignal>
#include <iostream>
#include <string_view>
#include <unistd.h>

#include "boot/layout.h"
#include "sim/firmware.h"

namespace {

// A real kernel never ends, and finds little here that it could drive. These let it say its first words.
constexpr uint64_t max_kernel_instructions = 100'000'000;
constexpr size_t max_characters = 100'000;

class terminal {
public:
    void show(char ch) {
        if (++characters > max_characters)
            return;
        std::cout << ch << std::flush;
        if (ch != '\r')
            line_is_open = ch != '\n';
    }

    void conclude(const std::string& verdict) const {
        std::cout << (line_is_open ? "\n" : "")
                  << (characters > max_characters ? "board: the rest of the output is left out\n" : "")
                  << "board: " << verdict << std::endl;
    }

private:
    size_t characters = 0;
    bool line_is_open = false;
};

// Code that keeps rewriting itself can crash the emulator. By then the loader has done its work.
void on_emulator_crash(int) {
    constexpr std::string_view verdict = "\nboard: the kernel was entered; it then crashed the emulator\n";
    _exit(write(STDOUT_FILENO, verdict.data(), verdict.size()) < 0);
}

bool boot(const sim::executable& loader) {
    sim::board machine;
    terminal screen;
    machine.on_serial = [&](char ch) { screen.show(ch); };

    sim::load(machine, loader);
    const sim::outcome loading = sim::run_to_kernel(machine, loader);
    if (loading.how != sim::ending::arrived) {
        screen.conclude("the kernel was not entered; the loader " + loading.describe());
        return false;
    }

    std::signal(SIGSEGV, on_emulator_crash);
    const sim::outcome kernel = machine.run(kernel_load_address, std::nullopt, max_kernel_instructions);
    screen.conclude("the kernel was entered; it " + kernel.describe());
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
