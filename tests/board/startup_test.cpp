#include "tests/board/watched_boot.h"

namespace {

using sim::cp0;
using sim::event;
using sim::gpr;

event control_write(cp0 reg, uint32_t value) {
    return {event::control_write, static_cast<uint32_t>(reg), value};
}

events control_set_up(uint32_t status, uint32_t config) {
    return {control_write(cp0::watch_lo, 0),    control_write(cp0::watch_hi, 0), control_write(cp0::cause, 0),
            control_write(cp0::status, status), {event::hazard_barrier},         control_write(cp0::config, config),
            control_write(cp0::count, 0),       control_write(cp0::compare, 0),  {event::hazard_barrier}};
}

events run_startup(sim::board& machine, const loader& subject, uint32_t address) {
    events trace;
    sim::load(machine, {subject.program.segment, address, address});
    machine.on_event = [&](const event& next) { trace.push_back(next); };
    const sim::outcome outcome = machine.run(address, subject["boot_main"], 1'000'000);
    machine.on_event = [](const event&) {};
    EXPECT_EQ(outcome.how, sim::ending::arrived) << outcome.describe();
    return trace;
}

} // namespace

TEST(startup, moves_the_image_from_below_and_from_above_but_not_onto_itself) {
    const packed_kernel packed = write_stream(mixed_symbols(100));
    const loader subject = build(packed.stream);
    const uint32_t globals_start = subject["globals_start"];

    for (const uint32_t address : {load_address, link_address, 0x82000004}) {
        SCOPED_TRACE(address);
        sim::board machine(sim::processor::release_1);
        machine.watch_memory();

        events expected =
            control_set_up((machine.get(cp0::status) | 0x10000000) & ~0x1F, (machine.get(cp0::config) & ~7) | 3);
        if (address != link_address) {
            for (uint32_t offset = 0; link_address + offset < globals_start; offset += 4)
                expected.insert(expected.end(),
                                {{event::load, address + offset, 4}, {event::store, link_address + offset, 4}});
            expect_cache_lines(expected, link_address, globals_start);
            expected.push_back({event::sync});
        }
        for (uint32_t offset = 0; offset < 32; offset += 4)
            expected.push_back({event::store, globals_start + offset, 4});

        EXPECT_TRUE(same_events(run_startup(machine, subject, address), expected));
        EXPECT_TRUE(
            same_bytes(ram_bytes(machine, link_address, subject.program.segment.size()), subject.program.segment));
        EXPECT_EQ(ram_bytes(machine, globals_start, 32), bytes(32));
        EXPECT_EQ(machine.get(gpr::sp), subject["stack_top"] - 16);

        EXPECT_EQ(machine.run(subject["boot_main"], load_address, 1'000'000).how, sim::ending::arrived);
        EXPECT_TRUE(same_bytes(ram_bytes(machine, load_address, packed.kernel.size()), packed.kernel));
    }
}

TEST(startup, changes_only_its_own_bits_of_status_and_config) {
    const loader subject = build("");
    const uint32_t cases[][3] = {{0x0040FF13, 0x1040FF00, 2},
                                 {0x00400004, 0x10400000, 7},
                                 {0x0040000A, 0x10400000, 2},
                                 {0x10000000, 0x10000000, 3}};

    for (const auto& [status_before, status_after, k0_before] : cases) {
        sim::board machine(sim::processor::release_2);
        const uint32_t other_config_bits = machine.get(cp0::config) & ~7;
        machine.set(cp0::status, status_before);
        machine.set(cp0::config, other_config_bits | k0_before);
        machine.set(cp0::watch_lo, 0x80001000);
        machine.set(cp0::cause, 0x00800300); // both software interrupts wait, should IE ever be seen with EXL clear
        ASSERT_EQ(machine.get(cp0::status), status_before);
        ASSERT_EQ(machine.get(cp0::config), other_config_bits | k0_before);

        EXPECT_TRUE(same_events(run_startup(machine, subject, link_address),
                                control_set_up(status_after, other_config_bits | 3)));
        EXPECT_EQ(machine.get(cp0::status), status_after);
        EXPECT_EQ(machine.get(cp0::config), other_config_bits | 3);
        EXPECT_EQ(machine.get(cp0::cause), 0u);
        EXPECT_EQ(machine.get(cp0::watch_lo), 0u);
    }
}
