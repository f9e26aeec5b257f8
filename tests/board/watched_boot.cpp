#include "tests/board/watched_boot.h"

#include <algorithm>
#include <optional>

#include "boot/pack/stream.h"
#include "boot/pack/text.h"

namespace {

// Several times what any test needs, and little enough that a loader which is lost fails within a minute.
constexpr uint64_t max_instructions = 1'000'000'000;

std::string describe(const sim::event& event) {
    constexpr const char* kinds[] = {"control write", "EHB",        "CACHE", "SYNC",
                                     "UART load",     "UART store", "load",  "store"};
    return kinds[event.kind] + (" " + hex(event.subject)) + " " + hex(event.value);
}

struct region {
    uint32_t first, end;

    bool holds(const sim::event& access) const {
        return access.subject >= first && access.subject + access.value <= end;
    }
};

} // namespace

void expect_cache_lines(events& expected, uint32_t first, uint32_t end) {
    for (uint32_t line = first; line < end; line += 32)
        expected.insert(expected.end(), {{sim::event::cache, line, 0x15}, {sim::event::cache, line, 0x10}});
}

testing::AssertionResult same_events(const events& actual, const events& expected) {
    const auto [seen, wanted] = std::ranges::mismatch(actual, expected);
    if (seen == actual.end() && wanted == expected.end())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "event " << seen - actual.begin() << " is "
                                       << (seen == actual.end() ? "missing" : describe(*seen)) << ", but should be "
                                       << (wanted == expected.end() ? "absent" : describe(*wanted));
}

bytes ram_bytes(sim::board& machine, uint32_t address, size_t size) {
    const std::span<uint8_t> ram = machine.ram(address, size);
    return {ram.begin(), ram.end()};
}

watched_boot::watched_boot(const loader& subject, const boot_options& options) : machine(options.model) {
    machine.uart_busy_polls = options.uart_busy_polls;
    machine.watch_memory();
    sim::load(machine, subject.program, options.args);
    outcome = machine.run(subject.program.entry, subject["boot_main"], max_instructions);
    if (outcome.how != sim::ending::arrived)
        throw std::runtime_error("startup " + outcome.describe());

    const bytes header = ram_bytes(machine, subject["stream_start"], 13);
    const uint32_t workspace_size = 4 * (1846 + (768 << (header[0] % 9 + header[0] / 9 % 5)));
    const region image = {link_address, subject["stream_end"]};
    const region globals = {subject["globals_start"], subject["globals_end"]};
    const region stack = {subject["globals_end"], subject["stack_top"]};
    const region workspace = {subject["stack_top"], subject["stack_top"] + workspace_size};
    const region kernel = {load_address, load_address + std::min(kernel_size(header), largest_kernel)};

    const auto is_allowed = [&](const sim::event& access) {
        const uint32_t next_kernel_byte = load_address + kernel_bytes_written;
        if (kernel.holds(access))
            return access.value == 1 && (access.kind == sim::event::load ? access.subject < next_kernel_byte
                                                                         : access.subject == next_kernel_byte);
        if (workspace.holds(access))
            return access.value == 4;
        return globals.holds(access) || stack.holds(access) || (image.holds(access) && access.kind == sim::event::load);
    };

    std::optional<sim::event> first_stray;
    machine.on_serial = [&](char ch) { serial += ch; };
    machine.on_event = [&](const sim::event& event) {
        if (event.kind != sim::event::load && event.kind != sim::event::store)
            return trace.push_back(event);
        if (!first_stray && !is_allowed(event))
            first_stray = event;
        if (event.kind == sim::event::store) {
            kernel_bytes_written += kernel.holds(event);
            end_of_highest_store = std::max(end_of_highest_store, event.subject + event.value);
        }
    };
    outcome = machine.run(subject["boot_main"], load_address, max_instructions);
    machine.on_event = [](const sim::event&) {};

    if (first_stray)
        ADD_FAILURE() << "the loader strayed: " << describe(*first_stray);
}

testing::AssertionResult watched_boot::started(const bytes& kernel) {
    if (outcome.how != sim::ending::arrived || serial != said_done + said_starting)
        return testing::AssertionFailure() << "the loader " << outcome.describe() << ", having said:\n" << serial;
    return same_bytes(ram_bytes(machine, load_address, kernel_bytes_written), kernel);
}
