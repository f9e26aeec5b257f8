#include "tests/board/workshop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

std::string environment(const char* name) {
    const char* const value = std::getenv(name);
    if (!value)
        throw std::runtime_error(std::string(name) + " is not set; run the tests with make test");
    return value;
}

std::string scratch(const std::string& name) {
    const std::filesystem::path folder = environment("TEST_FOLDER");
    std::filesystem::create_directories(folder);
    return folder / name;
}

std::string scratch_file(const std::string& name, const bytes& contents) {
    write_file(scratch(name), contents);
    return scratch(name);
}

std::string word(const std::string& text) {
    std::string quoted = "'";
    for (const char ch : text)
        quoted += ch == '\'' ? "'\\''" : std::string(1, ch);
    return quoted + "'";
}

command_result shell(const std::string& command) {
    FILE* const pipe = popen(("exec 2>&1 </dev/null; export LC_ALL=C; " + command).c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start a shell for " + command);
    std::string output;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;)
        output += static_cast<char>(ch);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string cross_tool(const std::string& name, const std::string& arguments) {
    const command_result result = shell(environment("CROSS_COMPILE") + name + " " + arguments);
    if (!result)
        throw std::runtime_error(result.output);
    return result.output;
}

command_result make(const std::string& arguments, const std::string& launcher) {
    return shell("unset MAKEFLAGS MAKELEVEL V; " + launcher +
                 " make --no-print-directory -j$(nproc) O=" + word(scratch("out")) + " " + arguments);
}

std::string made(const std::string& name) {
    return scratch("out/" + name);
}

void loader::replace_stream(const bytes& stream) {
    ASSERT_EQ(stream.size(), symbols.at("stream_end") - symbols.at("stream_start"));
    std::ranges::copy_backward(stream, program.segment.end());
}

loader build(const std::string& arguments) {
    if (const command_result result = make(arguments); !result)
        throw std::runtime_error(result.output);

    loader built = {sim::read_executable(made("loader.elf")), {}};
    std::istringstream lines(cross_tool("nm", "--demangle " + word(made("loader.debug.elf"))));
    for (std::string value, type, name; lines >> value >> type >> std::ws && std::getline(lines, name);)
        built.symbols[name.substr(0, name.find('('))] = static_cast<uint32_t>(std::stoull(value, nullptr, 16));
    return built;
}

loader build(const bytes& stream) {
    return build("STREAM=" + word(scratch_file("stream.lzma", stream)));
}

testing::AssertionResult contains(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no " << testing::PrintToString(part) << " in:\n" << text;
}
