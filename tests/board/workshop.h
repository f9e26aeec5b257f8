// Builds loaders for the tests with the very commands that a user types. "make test" sets the environment for this.
#pragma once

#include <map>

#include "sim/firmware.h"
#include "tests/samples.h"

std::string environment(const char* name);

// A path in the tests' own folder.
std::string scratch(const std::string& name);

// Writes a file there and returns its path.
std::string scratch_file(const std::string& name, const bytes& contents);

// As one word for the shell.
std::string word(const std::string& text);

struct command_result {
    int status;
    std::string output; // with the errors

    explicit operator bool() const { return status == 0; }
};

command_result shell(const std::string& command);

// The output of a program of the cross toolchain, such as "nm". Throws if it fails.
std::string cross_tool(const std::string& name, const std::string& arguments);

// Builds into one folder that all tests share, unless the arguments name another. Only the first build compiles.
// The launcher stands in front of "make" on the command line.
command_result make(const std::string& arguments, const std::string& launcher = "");
std::string made(const std::string& name);

struct loader {
    sim::executable program;
    std::map<std::string, uint32_t> symbols;

    uint32_t operator[](const std::string& symbol) const { return symbols.at(symbol); }

    // For a header that the build would refuse. The length must stay the same.
    void replace_stream(const bytes& stream);
};

// Both throw if the build fails.
loader build(const std::string& arguments);
loader build(const bytes& stream);

testing::AssertionResult contains(const std::string& text, const std::string& part);
