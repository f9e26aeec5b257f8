#include <algorithm>

#include "boot/pack/text.h"
#include "tests/board/watched_boot.h"

namespace {

using sim::event;
using sim::gpr;

// For each character: a wait, one word with the character widened by its sign, and another wait.
void expect_text(events& expected, const std::string& text, uint32_t busy_polls = 0) {
    const auto wait = [&] {
        expected.insert(expected.end(), busy_polls, {event::uart_load, 0xB8020014, 0xDF});
        expected.push_back({event::uart_load, 0xB8020014, busy_polls > 0 ? 0x20u : 0x60u});
    };
    for (const int8_t ch : text) {
        wait();
        expected.push_back({event::uart_store, 0xB8020000, static_cast<uint32_t>(ch)});
        wait();
    }
}

events whole_boot(uint32_t line_count, uint32_t busy_polls = 0) {
    events expected;
    expect_text(expected, said_done, busy_polls);
    expect_cache_lines(expected, load_address, load_address + 32 * line_count);
    expect_text(expected, said_starting, busy_polls);
    return expected;
}

} // namespace

TEST(boot, hands_the_kernel_the_firmwares_arguments_and_an_empty_stack) {
    const bytes kernel = sample_kernel(50'000);
    const loader subject = build("KERNEL=" + word(scratch_file("kernel.bin", kernel)));

    for (const boot_options& options : {boot_options{sim::processor::release_1, {0, 0xFFFFFFFF, 0x80001234, 7}},
                                        boot_options{sim::processor::release_2, {0xFFFFFFFF, 1, 0, 0xA0000000}}}) {
        watched_boot boot(subject, options);
        EXPECT_TRUE(boot.started(kernel));

        const sim::board& machine = boot.machine;
        EXPECT_EQ(
            (sim::arguments{machine.get(gpr::a0), machine.get(gpr::a1), machine.get(gpr::a2), machine.get(gpr::a3)}),
            options.args);
        EXPECT_EQ(machine.get(gpr::sp), subject["stack_top"] - 16);
    }
}

TEST(boot, flushes_every_line_of_the_stated_size_between_its_last_two_messages) {
    const bytes stream = write_stream({literal('A'), match(1, 40), end_marker}).stream;
    const uint32_t cases[][2] = {{1, 1}, {32, 1}, {33, 2}, {1000, 32}}; // the last ends at the marker, after 41 bytes

    for (const auto& [size, line_count] : cases) {
        watched_boot boot(build(with_size(stream, size)));
        EXPECT_TRUE(boot.started(bytes(std::min(size, 41u), 'A'))) << size;
        EXPECT_TRUE(same_events(boot.trace, whole_boot(line_count))) << size;
    }
}

TEST(boot, waits_for_a_busy_uart_before_and_after_each_character) {
    const watched_boot boot(build(write_stream({literal('A')}).stream), {.uart_busy_polls = 3});
    EXPECT_TRUE(same_events(boot.trace, whole_boot(1, 3)));
}

// None of the loader's messages has such a byte, but a port's banner may.
TEST(boot, widens_a_high_character_with_its_sign) {
    loader subject = build("");
    *std::ranges::search(subject.program.segment, std::string("Vantrel kernel")).begin() = 0x80;
    EXPECT_EQ(std::ranges::count(watched_boot(subject).trace, event{event::uart_store, 0xB8020000, 0xFFFFFF80}), 1);
}

TEST(boot, prints_any_field_with_under_512_bytes_of_stack) {
    const loader stock = build("");
    for (const std::string directive : {"%08x.", "%256c", "%257c", "%257d"}) { // the last two halt
        SCOPED_TRACE(directive);
        sim::executable program = stock.program;
        std::ranges::copy(directive, std::ranges::search(program.segment, std::string("%08x.")).begin());

        sim::board machine;
        machine.watch_memory();
        sim::load(machine, program);
        ASSERT_EQ(machine.run(load_address, stock["enter_kernel"], 1'000'000).how, sim::ending::arrived);

        const uint32_t sp_before = machine.get(gpr::sp); // so enter_kernel's own frame counts too
        uint32_t lowest_sp = sp_before;
        machine.on_event = [&](const event&) { lowest_sp = std::min(lowest_sp, machine.get(gpr::sp)); };
        machine.run(stock["enter_kernel"], load_address, 1'000'000);
        EXPECT_GT(sp_before - lowest_sp, 256u);
        EXPECT_LT(sp_before - lowest_sp, 512u);
    }
}

TEST(boot, needs_ram_exactly_as_far_up_as_the_build_says) {
    const struct {
        uint8_t properties;
        std::string split, mebibytes;
    } cases[] = {{0, "lc 0, lp 0, pb 0", "25"}, {102, "lc 3, lp 1, pb 2", "25"}, {224, "lc 8, lp 4, pb 4", "37"}};

    for (const auto& [properties, split, mebibytes] : cases) {
        const packed_kernel packed = write_stream(mixed_symbols(2000), properties);
        watched_boot boot(build(packed.stream));
        EXPECT_TRUE(boot.started(packed.kernel));

        const std::string report = make("STREAM=" + word(scratch("stream.lzma"))).output;
        EXPECT_TRUE(contains(report, split));
        EXPECT_TRUE(
            contains(report, "up to " + hex(boot.end_of_highest_store) + ", so at least " + mebibytes + " MiB"));
    }
}

TEST(boot, takes_the_largest_kernel_which_ends_right_below_the_running_loader) {
    bytes kernel = sample_kernel(4099);
    while (kernel.size() < largest_kernel)
        kernel.push_back(kernel[kernel.size() - 4099]);
    kernel.back() ^= 0xFF;

    watched_boot boot(build("KERNEL=" + word(scratch_file("kernel.bin", kernel))));
    EXPECT_TRUE(boot.started(kernel));
    EXPECT_TRUE(same_events(boot.trace, whole_boot((link_address - load_address) / 32)));
}

TEST(boot, halts_on_a_damaged_stream_with_its_message_and_nothing_more) {
    const bytes good = write_stream(mixed_symbols(500)).stream;
    bytes erased = cut_to(good, 100);
    erased.resize(good.size(), 0xFF);

    const struct {
        const char* fault;
        bytes stream;
        std::string message;
    } cases[] = {
        {"properties 225", with_byte(good, 0, 225), said_bad_header},
        {"size 0", with_size(good, 0), said_bad_header},
        {"size one too large", with_size(good, largest_kernel + 1), said_bad_header},
        {"size unknown", with_size(good, UINT64_MAX), said_bad_header},
        {"more stated than there is", with_size(good, largest_kernel), said_data_error},
        {"only a header", cut_to(good, 13), said_data_error},
        {"last byte missing", cut_to(good, good.size() - 1), said_data_error},
        {"erased flash", erased, said_data_error},
        {"match before the kernel", write_stream({literal('A'), match(2, 2)}).stream, said_data_error},
        {"match that wraps round", write_stream({literal('A'), match(0xFFFFFFFF, 2)}).stream, said_data_error},
    };
    for (const auto& [fault, stream, message] : cases) {
        SCOPED_TRACE(fault);
        loader subject = build(cut_to(good, stream.size()));
        subject.replace_stream(stream);

        const watched_boot boot(subject);
        events expected;
        expect_text(expected, said_banner + message);
        EXPECT_EQ(boot.outcome.how, sim::ending::halted) << boot.outcome.describe();
        EXPECT_TRUE(same_events(boot.trace, expected)) << boot.serial;
    }
}
