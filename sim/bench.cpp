// Counts the instructions of one boot, from startup's first to the delay slot of the jump into the kernel.

#include <iomanip>
#include <iostream>

#include "boot/pack/stream.h"
#include "boot/pack/text.h"
#include "sim/firmware.h"

// Boots the loader on a simulated board and prints figures only if it reached the kernel. A
// standard exception, the usage message included, ends in the handler below, with its text on the
// error stream and exit status 1.
int main(int argc, char** argv) try {
    if (argc != 3)
        throw std::runtime_error("usage: bench LOADER.ELF STREAM, the stream being the one that the loader carries");
    const sim::executable loader = sim::read_executable(argv[1]);
    const bytes stream = read_file(argv[2]);

    sim::board machine(sim::processor::release_1);
    sim::load(machine, loader);
    const sim::outcome boot = sim::run_to_kernel(machine, loader);
    if (boot.how != sim::ending::arrived)
        throw file_error(argv[1], "there is no boot to measure, for the loader " + boot.describe());

    // The last figure takes the stream's size from the segment's, so it is right only if STREAM is
    // the very one that the loader holds.
    std::cout << "From startup to the jump into the kernel\n"
              << "  instructions     " << grouped(boot.instructions) << '\n'
              << "  per kernel byte  " << std::fixed << std::setprecision(2)
              << static_cast<double>(boot.instructions) / kernel_size(stream) << '\n'
              << "  loader           " << grouped(loader.segment.size() - stream.size()) << " bytes\n";
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
