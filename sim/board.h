// A model of the machine on the Unicorn emulator: the processor, RAM and the UART.
//
// The emulator has no caches and no timer, so it runs a loader that neglects them all the same. What the processor
// does to them is therefore reported as events, which the tests compare with what a real board needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct uc_struct;

namespace sim {

enum class processor { release_1, release_2 };

// Register numbers, general and of coprocessor 0.
enum class gpr : uint32_t { a0 = 4, a1, a2, a3, t0, sp = 29, ra = 31 };
enum class cp0 : uint32_t { count = 9, compare = 11, status, cause, config = 16, watch_lo = 18, watch_hi };

struct event {
    enum kind_type {
        control_write,  // subject: the register, plus 32 for each step of select;  value: what is written
        hazard_barrier, // EHB
        cache,          // subject: the address;   value: the operation code
        sync,           //                         value: its type
        uart_load,      // subject: the address;   value: what is read
        uart_store,     // subject: the address;   value: what is written
        load,           // subject: the address;   value: the width in bytes. Only after watch_memory
        store,          // likewise
    };

    kind_type kind;
    uint32_t subject = 0;
    uint32_t value = 0;

    bool operator==(const event&) const = default;
};

enum class ending {
    arrived,     // at the goal, whose instruction has not been executed
    halted,      // in a branch to itself, or a WAIT
    faulted,     // an exception, or an access that the board would not answer
    out_of_time, // the instructions allowed are spent
};

struct outcome {
    ending how;
    uint32_t pc;
    uint64_t instructions; // delay slots included
    std::string fault;

    // "halted at 0x81800240 after 9,120 instructions"
    std::string describe() const;
};

class board {
public:
    static constexpr uint32_t ram_base = 0x80000000;
    static constexpr uint32_t ram_size = 64 << 20; // enough for the longest image with the largest workspace
    static constexpr uint8_t power_on_byte = 0xA5;

    explicit board(processor model = processor::release_2);
    board(const board&) = delete; // the emulator's hooks point at this one
    board& operator=(const board&) = delete;

    // RAM by its KSEG0 address. Code must be in place before it first runs.
    std::span<uint8_t> ram(uint32_t address, size_t size);

    uint32_t get(gpr reg) const;
    void set(gpr reg, uint32_t value);
    uint32_t get(cp0 reg);
    void set(cp0 reg, uint32_t value);

    // Report loads and stores in RAM too, at some cost in speed. Call it before the first run.
    void watch_memory();

    // The goal does not count as reached before the first instruction, so it may be the start itself.
    outcome run(uint32_t start, std::optional<uint32_t> goal, uint64_t max_instructions);

    // The UART answers "busy" this many times before each "ready". If it is never busy, it answers "idle".
    uint32_t uart_busy_polls = 0;

    std::function<void(char)> on_serial = [](char) {};
    std::function<void(const event&)> on_event = [](const event&) {};

private:
    void map_rom();
    void map_uart();
    void hook_processor();
    uint32_t run_rom_routine(uint32_t address, uint32_t word);

    void before_instruction(uint32_t address);
    void look_at_instruction();
    uint32_t field(int lowest_bit) const { return instruction >> lowest_bit & 31; }
    uint32_t operand_address() const;
    void check_uart_access(unsigned size);
    uint32_t uart_load(uint32_t address);
    void uart_store(uint32_t address, uint32_t word);
    void stop(ending how, const std::string& fault = {});

    std::vector<uint8_t> memory;
    std::unique_ptr<uc_struct, void (*)(uc_struct*)> engine;
    uint32_t busy_answers = 0;

    // The run in progress.
    bool running = false;
    std::optional<uint32_t> goal;
    uint64_t max_instructions = 0;
    outcome progress = {};
    uint32_t instruction = 0; // the one being executed
};

} // namespace sim
