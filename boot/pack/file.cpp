#include "boot/pack/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

uintmax_t size_of_file(const std::string& path) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw file_error(path, "cannot be read (" + error.message() + "); give the path of a regular file");
    return size;
}

bytes read_file(const std::string& path, uintmax_t at_most) {
    bytes contents(std::min(size_of_file(path), at_most));
    std::ifstream file(path, std::ios::binary);
    if (!file || !file.read(reinterpret_cast<char*>(contents.data()), std::ssize(contents)))
        throw file_error(path, std::string("cannot be read (") + std::strerror(errno) + "); check its permissions");
    return contents;
}

void write_file(const std::string& path, const bytes& contents) {
    const std::string draft = path + ".new";
    std::ofstream file(draft, std::ios::binary);
    file.write(reinterpret_cast<const char*>(contents.data()), std::ssize(contents));
    file.close();
    if (!file || std::rename(draft.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(draft.c_str());
        throw file_error(path, "cannot be written (" + reason + "); choose another folder with O=");
    }
}
