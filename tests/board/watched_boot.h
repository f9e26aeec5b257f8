// One boot of a loader on the board, with everything that it does recorded.
#pragma once

#include "tests/board/workshop.h"

// Written out, so that the tests notice if the loader's own headers change.
constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t link_address = 0x81800000;

const std::string said_banner = "\n\r\n\rVantrel kernel loader for AR7XXX/AR9XXX\n\r"
                                "Written by the Vantrel loader developers\n\r";
const std::string said_done = said_banner + said_progress + "done!\n\r";
const std::string said_starting = "Starting kernel at 80060000...\n\r\n\r";

using events = std::vector<sim::event>;

// For each line from first up to end: the data cache, then the instruction cache.
void expect_cache_lines(events& expected, uint32_t first, uint32_t end);

testing::AssertionResult same_events(const events& actual, const events& expected);

bytes ram_bytes(sim::board& machine, uint32_t address, size_t size);

struct boot_options {
    sim::processor model = sim::processor::release_1;
    sim::arguments args = sim::usual_arguments;
    uint32_t uart_busy_polls = 0;
};

// The record starts at boot_main. It fails the test if from there on the loader reads or writes memory that is not
// its own, or writes the kernel in any other way than upwards, each byte once.
struct watched_boot {
    explicit watched_boot(const loader& subject, const boot_options& options = {});

    // The kernel was entered, after the right messages, and it is this one.
    testing::AssertionResult started(const bytes& kernel);

    sim::board machine;
    sim::outcome outcome;
    std::string serial;
    events trace; // all but the loads and stores in RAM

    uint32_t kernel_bytes_written = 0;
    uint32_t end_of_highest_store = 0;
};
