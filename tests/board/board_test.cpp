// The other tests and the benchmark believe what the board reports, so it is tried on programs of known behaviour.

#include <gtest/gtest.h>

#include "sim/firmware.h"

TEST(board, counts_instructions_exactly_and_tells_the_endings_apart) {
    using enum sim::ending;
    const std::string uncached_only = "the UART must be reached uncached, not at ";
    const struct {
        const char* name;
        std::vector<uint32_t> code;
        sim::ending how;
        uint64_t instructions;
        std::string fault = {};
    } cases[] = {
        // li t0,5;  1: addiu t0,-1; bnez t0,1b; nop;  lui t1,0x8006; jr t1; nop
        {"loop, then jump", {0x24080005, 0x2508FFFF, 0x1500FFFE, 0, 0x3C098006, 0x01200008, 0}, arrived, 1 + 5 * 3 + 3},
        {"branch to itself", {0, 0x1000FFFF, 0}, halted, 2},
        {"wait", {0x42000020}, halted, 1},
        {"longer loop", {0, 0, 0x1000FFFE, 0}, out_of_time, 100},
        {"seb, of release 2", {0x7C084420}, faulted, 1, "reserved instruction"},
        {"unaligned load", {0x3C088006, 0x8D080001}, faulted, 2, "address error on a load"},
        {"load beyond RAM", {0x3C089000, 0x8D080000}, faulted, 2, "nothing answers at physical address 0x10000000"},
        {"byte to the UART", {0x3C08B802, 0xA1000003}, faulted, 2, "the UART takes whole words only"},
        {"cached UART load", {0x3C089802, 0x8D080014}, faulted, 2, uncached_only + "0x98020014"},
        {"cached UART store", {0x3C089802, 0xAD000000}, faulted, 2, uncached_only + "0x98020000"},
    };
    for (const auto& [name, code, how, instructions, fault] : cases) {
        sim::executable program = {{}, 0x80100000, 0x80100000};
        for (const uint32_t word : code)
            for (const int shift : {24, 16, 8, 0})
                program.segment.push_back(word >> shift);

        sim::board machine(sim::processor::release_1);
        sim::load(machine, program);
        const sim::outcome outcome = machine.run(program.entry, 0x80060000, 100);
        EXPECT_EQ(outcome.how, how) << name << ": " << outcome.describe();
        EXPECT_EQ(outcome.instructions, instructions) << name;
        EXPECT_EQ(outcome.fault, fault) << name;
    }
}
