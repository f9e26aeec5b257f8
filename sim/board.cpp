/*
 * Runs a big-endian MIPS board on the Unicorn emulator: RAM, a one-page ROM of small routines, and
 * a UART. A call of run sets the goal and the instruction limit, and hooks do the rest:
 * before_instruction counts, tests for the end and reports events, while faults and UART accesses
 * arrive through callbacks. They end the run through stop, which leaves the reason in progress.
 * Reaching a control register is itself a short run that replaces goal, limit and progress, so it
 * must not be done from inside a hook.
 */
#include "sim/board.h"

#include <map>
#include <stdexcept>
#include <unicorn/unicorn.h>

#include "boot/pack/text.h"
#include "console/uart_port.h"

namespace sim {
namespace {

// The emulator maps memory and devices at physical addresses; the processor's addresses are in KSEG0 or KSEG1.
constexpr uint32_t physical(uint32_t address) {
    return address & 0x1FFFFFFF;
}

constexpr bool is_in_kseg1(uint32_t address) {
    return address - physical(address) == 0xA0000000;
}

constexpr uint32_t page_size = 0x1000;

constexpr uint32_t uart_page = uart_base & ~(page_size - 1);
constexpr uint32_t uart_transmit_holding = uart_base;
constexpr uint32_t uart_line_status = uart_base + 5 * uart_stride;
constexpr uint32_t uart_ready = 0x20;              // it takes a character, but is still sending the one before
constexpr uint32_t uart_idle = uart_ready | 0x40;  // it has sent them all
constexpr uint32_t uart_busy = 0xFF & ~uart_ready; // so that polling any other bit goes wrong

// The emulator's interface does not reach most control registers, so a ROM holds a routine to read each and one to
// write each. A routine is that instruction, through t0, and a NOP at which to stop.
constexpr uint32_t rom_base = 0xBFC00000;
constexpr uint32_t cp0_register_count = 32;

// Sixteen bytes a register: reader, NOP, writer, NOP. Register 12 is read at 0xBFC000C0 and
// written at 0xBFC000C8.
constexpr uint32_t rom_reader(cp0 reg) {
    return rom_base + 16 * static_cast<uint32_t>(reg);
}

constexpr uint32_t rom_writer(cp0 reg) {
    return rom_reader(reg) + 8;
}

// Instruction encodings, with the operands at 0.
constexpr uint32_t opcode_mask = 0xFC000000;
constexpr uint32_t mfc0 = 0x40000000;
constexpr uint32_t mtc0 = 0x40800000;
constexpr uint32_t mtc0_mask = 0xFFE00000;
constexpr uint32_t cache = 0xBC000000;
constexpr uint32_t sync = 0x0000000F;
constexpr uint32_t sync_mask = 0xFFFFF83F;
constexpr uint32_t ehb = 0x000000C0;
constexpr uint32_t wait = 0x42000020;
// BEQ zero, zero with offset -1, which counts from the delay slot and so leads back to the branch.
constexpr uint32_t branch_to_itself = 0x1000FFFF;

void check(uc_err error) {
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string("the emulator failed: ") + uc_strerror(error));
}

uc_engine* open_engine(processor model) {
    uc_engine* engine;
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &engine));
    // This must come before the first mapping: Unicorn creates the processor then, and refuses a
    // change of model afterwards.
    check(uc_ctl_set_cpu_model(engine, model == processor::release_1 ? UC_CPU_MIPS32_4KC : UC_CPU_MIPS32_24KC));
    return engine;
}

// A range from 1 to 0 is Unicorn's way of saying every address. The cast hides the callback's
// signature, so it must be matched to types by hand. The hook keeps self, so the board must not
// move.
template <typename function>
void hook_everywhere(uc_engine* engine, int types, function* callback, board* self) {
    uc_hook handle;
    check(uc_hook_add(engine, &handle, types, reinterpret_cast<void*>(callback), self, 1, 0));
}

// The numbers are the emulator's own, not those of the Cause register.
std::string exception_name(uint32_t number) {
    static const std::map<uint32_t, std::string> names = {{12, "address error on a load"},
                                                          {13, "address error on a store"},
                                                          {17, "system call"},
                                                          {18, "breakpoint"},
                                                          {20, "reserved instruction"},
                                                          {26, "TLB miss on a load"},
                                                          {27, "TLB miss on a store"}};
    return names.contains(number) ? names.at(number) : "emulator exception " + std::to_string(number);
}

board& owner(void* self) {
    return *static_cast<board*>(self);
}

} // namespace

std::string outcome::describe() const {
    // Indexed by the value of how, so the order must stay that of the enumerators.
    constexpr const char* verbs[] = {"arrived", "halted", "faulted", "was still running"};
    return verbs[static_cast<int>(how)] + (" at " + hex(pc)) + " after " + grouped(instructions) + " instructions" +
           (fault.empty() ? "" : " (" + fault + ")");
}

board::board(processor model)
    : memory(ram_size, power_on_byte), engine(open_engine(model), [](uc_engine* open) { uc_close(open); }) {
    // The emulator works in memory's own buffer, so ram and before_instruction see what the
    // program stores, and memory must never be reallocated.
    check(uc_mem_map_ptr(engine.get(), physical(ram_base), ram_size, UC_PROT_ALL, memory.data()));
    map_rom();
    map_uart();
    hook_processor();
}

void board::map_rom() {
    check(uc_mem_map(engine.get(), physical(rom_base), page_size, UC_PROT_READ | UC_PROT_EXEC));
    const auto place = [&](uint32_t address, uint32_t word) {
        const uint8_t big_endian[] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
        check(uc_mem_write(engine.get(), physical(address), big_endian, sizeof big_endian));
    };
    for (uint32_t number = 0; number < cp0_register_count; ++number) {
        // The select field stays 0. For register 12 the reader is 0x40086000, MFC0 t0, $12.
        const uint32_t operands = static_cast<uint32_t>(gpr::t0) << 16 | number << 11;
        place(rom_reader(cp0{number}), mfc0 | operands);
        place(rom_writer(cp0{number}), mtc0 | operands);
    }
}

void board::map_uart() {
    const auto load = [](uc_engine*, uint64_t offset, unsigned size, void* self) -> uint64_t {
        owner(self).check_uart_access(size);
        return owner(self).uart_load(uart_page + offset);
    };
    const auto store = [](uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* self) {
        owner(self).check_uart_access(size);
        owner(self).uart_store(uart_page + offset, value);
    };
    check(uc_mmio_map(engine.get(), physical(uart_page), page_size, load, this, store, this));
}

void board::hook_processor() {
    const auto step = [](uc_engine*, uint64_t address, uint32_t, void* self) {
        owner(self).before_instruction(address);
    };
    const auto exception = [](uc_engine*, uint32_t number, void* self) {
        owner(self).stop(ending::faulted, exception_name(number));
    };
    const auto bad_access = [](uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
        owner(self).stop(ending::faulted, "nothing answers at physical address " + hex(physical(address)));
        // False lets the access fail, so uc_emu_start returns an error as well. By then running is
        // false, and run keeps the text given here.
        return false;
    };
    hook_everywhere(engine.get(), UC_HOOK_CODE, +step, this);
    hook_everywhere(engine.get(), UC_HOOK_INTR, +exception, this);
    hook_everywhere(engine.get(), UC_HOOK_MEM_INVALID, +bad_access, this);
}

void board::watch_memory() {
    const auto access = [](uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t, void* self) {
        // Takes RAM to start at physical 0, which keeps out the UART and the ROM. Both windows are
        // reported as one address, counted from ram_base.
        if (physical(address) < ram_size)
            owner(self).on_event({type == UC_MEM_WRITE ? event::store : event::load, ram_base + physical(address),
                                  static_cast<uint32_t>(size)});
    };
    hook_everywhere(engine.get(), UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, +access, this);
}

std::span<uint8_t> board::ram(uint32_t address, size_t size) {
    // An address below ram_base wraps round to a huge offset and fails the first test. That test
    // also keeps ram_size - offset from wrapping, and no sum is formed that could overflow.
    const uint32_t offset = address - ram_base;
    if (offset > ram_size || size > ram_size - offset)
        throw std::runtime_error("the board has no RAM for " + grouped(size) + " bytes at " + hex(address));
    return std::span(memory).subspan(offset, size);
}

uint32_t board::get(gpr reg) const {
    uint32_t value;
    check(uc_reg_read(engine.get(), UC_MIPS_REG_0 + static_cast<int>(reg), &value));
    return value;
}

void board::set(gpr reg, uint32_t value) {
    check(uc_reg_write(engine.get(), UC_MIPS_REG_0 + static_cast<int>(reg), &value));
}

uint32_t board::get(cp0 reg) {
    return run_rom_routine(rom_reader(reg), 0);
}

void board::set(cp0 reg, uint32_t value) {
    run_rom_routine(rom_writer(reg), value);
}

// Passes a word in t0 and returns what the routine leaves there. The program's own t0 is kept.
uint32_t board::run_rom_routine(uint32_t address, uint32_t word) {
    const uint32_t kept = get(gpr::t0);
    set(gpr::t0, word);
    // A limit of 1 is enough, because the goal is tested before the limit: the NOP at address + 4
    // counts as arrival. A routine that faults ends here as an exception.
    if (const outcome result = run(address, address + 4, 1); result.how != ending::arrived)
        throw std::runtime_error("reaching a control register, the ROM " + result.describe());
    word = get(gpr::t0);
    set(gpr::t0, kept);
    return word;
}

outcome board::run(uint32_t start, std::optional<uint32_t> new_goal, uint64_t new_max_instructions) {
    goal = new_goal;
    max_instructions = new_max_instructions;
    // Faulted stands unless a hook calls stop, so a run that the emulator ends by itself needs
    // only the text filled in.
    progress = {ending::faulted, start, 0, {}};
    running = true;

    constexpr uint32_t never = 0xFFFFFFFF; // the hooks end the run, not the emulator's own end address
    const uc_err error = uc_emu_start(engine.get(), start, never, 0, 0);
    if (running)
        progress.fault = error == UC_ERR_OK ? "the emulator stopped" : uc_strerror(error);
    running = false;
    return progress;
}

// The emulator may finish a branch and its delay slot after this, so only the first reason counts.
void board::stop(ending how, const std::string& fault) {
    if (!running)
        return;
    running = false;
    progress.how = how;
    progress.fault = fault;
    uc_emu_stop(engine.get());
}

void board::before_instruction(uint32_t address) {
    if (!running) {
        uc_emu_stop(engine.get());
        return;
    }
    progress.pc = address;
    // The count lets a run begin at its own goal, as when going round a loop once. Without a goal
    // the comparison is always false.
    if (address == goal && progress.instructions > 0)
        return stop(ending::arrived);
    if (progress.instructions == max_instructions)
        return stop(ending::out_of_time);
    // Counted before it executes, so an instruction that faults is included, while the one at the
    // goal is not.
    ++progress.instructions;

    // Code in the ROM is not looked at, so setting a control register through board::set raises no
    // control_write event.
    if (physical(address) < ram_size) {
        const uint8_t* const at = &memory[physical(address)];
        instruction = at[0] << 24 | at[1] << 16 | at[2] << 8 | at[3];
        look_at_instruction();
    }
}

// Of a load, a store or a CACHE.
uint32_t board::operand_address() const {
    // The low half is a signed offset: 0xFFF8 means 8 below the base register. The result holds
    // only until the instruction changes that register.
    return get(gpr{field(21)}) + static_cast<int16_t>(instruction);
}

// Runs before the instruction takes effect, so a control_write carries the value about to be
// written. Its register number includes the select: register 16, select 1 gives 16 + 1 * 32 = 48.
void board::look_at_instruction() {
    if ((instruction & opcode_mask) == cache)
        on_event({event::cache, operand_address(), field(16)});
    else if ((instruction & mtc0_mask) == mtc0)
        on_event({event::control_write, field(11) + (instruction & 7) * cp0_register_count, get(gpr{field(16)})});
    else if ((instruction & sync_mask) == sync)
        on_event({event::sync, 0, field(6)});
    else if (instruction == ehb)
        on_event({event::hazard_barrier});
    else if (instruction == branch_to_itself || instruction == wait)
        stop(ending::halted);
}

// The emulator tells a device only the physical address, so the window is read off the instruction.
void board::check_uart_access(unsigned size) {
    if (size != sizeof(uint32_t))
        stop(ending::faulted, "the UART takes whole words only");
    else if (!is_in_kseg1(operand_address()))
        stop(ending::faulted, "the UART must be reached uncached, not at " + hex(operand_address()));
}

uint32_t board::uart_load(uint32_t address) {
    uint32_t word = 0;
    if (address == uart_line_status) {
        // With uart_busy_polls at 2 the answers are 0xDF, 0xDF, 0x20 and then the same again; at 0
        // each is 0x60. Resetting the count makes later waits meet the busy answers too.
        const bool busy = busy_answers < uart_busy_polls;
        busy_answers = busy ? busy_answers + 1 : 0;
        word = busy ? uart_busy : uart_busy_polls > 0 ? uart_ready : uart_idle;
    }
    on_event({event::uart_load, address, word});
    return word;
}

void board::uart_store(uint32_t address, uint32_t word) {
    on_event({event::uart_store, address, word});
    // Only the low byte goes out, so a sign-extended 0xFFFFFF80 is sent as 0x80.
    if (address == uart_transmit_holding)
        on_serial(static_cast<char>(word));
}

} // namespace sim
