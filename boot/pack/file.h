// Whole files in and out, for the programs that run on the host. Failures throw std::runtime_error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// One line: the file, then what is wrong with it and what to do.
inline std::runtime_error file_error(const std::string& path, const std::string& fault) {
    return std::runtime_error(path + ": " + fault);
}

uintmax_t size_of_file(const std::string& path);
bytes read_file(const std::string& path, uintmax_t at_most = UINTMAX_MAX);

// The file is replaced in one step, so a failure leaves the old one as it was.
void write_file(const std::string& path, const bytes& contents);
