// The host's share of the build. It refuses whatever would not boot, before anything good is overwritten.

#include <algorithm>
#include <elf.h>
#include <iostream>

#include "boot/layout.h"
#include "boot/pack/executable.h"
#include "boot/pack/stream.h"
#include "boot/pack/text.h"
#include "decompress/workspace.h"

namespace {

constexpr const char* usage = R"(usage: pack kernel INPUT STREAM                  compress a flat kernel
       pack stream INPUT STREAM                  check and copy a ready stream
       pack executable INPUT STREAM IMAGE ELF    wrap the raw image, which ends in the stream
       pack report INPUT STREAM IMAGE ELF        say what was made
)";

constexpr uint32_t kseg0_base = 0x80000000;
constexpr uint32_t mebibyte = 1 << 20;

const std::string room = "the " + grouped(max_kernel_size) + " bytes between " + hex(kernel_load_address) +
                         " and the running loader at " + hex(link_base);

// What startup moves: the image, up to the line boundary at which the globals begin.
uintmax_t moved_size(uintmax_t image_size) {
    return (image_size + cache_line_size - 1) / cache_line_size * cache_line_size;
}

void check_image_fits(const std::string& input, const std::string& what, uintmax_t size) {
    if (moved_size(size) > max_kernel_size)
        throw file_error(input, what + " takes " + grouped(size) + " bytes and would not load into " + room +
                                    "; make the kernel smaller");
}

bool begins_with(const std::string& path, const bytes& magic) {
    return read_file(path, magic.size()) == magic;
}

void refuse_elf(const std::string& path, const std::string& wanted) {
    if (begins_with(path, {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3}))
        throw file_error(path,
                         "this is an ELF file, not " + wanted +
                             "; convert it with objcopy -O binary, as the README shows, and give that as KERNEL=");
}

// Neither magic number is a MIPS32 instruction, so no kernel begins with one. An .lzma file has none, and a kernel's
// first bytes may well pass for its header, so only decoding can tell.
void refuse_compressed(const std::string& path) {
    const std::string rest = " file, not a flat binary; decompress it, and give the result as KERNEL=";
    if (begins_with(path, {0x1F, 0x8B, 0x08}))
        throw file_error(path, "this is a gzip" + rest);
    if (begins_with(path, {0xFD, '7', 'z', 'X', 'Z', 0}))
        throw file_error(path, "this is an xz" + rest);
    if (is_whole_stream(read_file(path)))
        throw file_error(path, "this is an .lzma" + rest);
}

bytes read_kernel(const std::string& path) {
    const uintmax_t size = size_of_file(path);
    if (size == 0)
        throw file_error(path, "the kernel is empty (0 bytes); give a flat binary of 1 to " + grouped(max_kernel_size) +
                                   " bytes");

    refuse_elf(path, "a flat binary"); // first, for with its debugging data it is often too large as well
    if (size > max_kernel_size)
        throw file_error(path, "the kernel has " + grouped(size) + " bytes, more than " + room + "; make it smaller");
    refuse_compressed(path);
    return read_file(path);
}

bytes read_stream(const std::string& path) {
    const std::string way_out = "; give the uncompressed kernel as KERNEL= instead";

    refuse_elf(path, "an .lzma stream"); // a big-endian one would pass for a header
    const bytes header = read_file(path, sizeof(stream_header));
    if (header.size() < sizeof(stream_header))
        throw file_error(path, "the stream has " + grouped(header.size()) + " bytes, fewer than the " +
                                   grouped(sizeof(stream_header)) + " of an .lzma header" + way_out);
    if (properties_byte(header) >= properties_count)
        throw file_error(path, "the properties byte is " + grouped(properties_byte(header)) +
                                   ", but in an .lzma stream it is below " + grouped(properties_count) + way_out);
    if (stated_size(header) == UINT64_MAX)
        throw file_error(path, "the header says \"size unknown\", as xz and lzma always write it, but the loader "
                               "needs the kernel's size" +
                                   way_out);
    // The loader would drop the high half, but a file that has one is far likelier to be of another format.
    if (stated_size(header) > UINT32_MAX || !is_valid_kernel_size(kernel_size(header)))
        throw file_error(path, "the header states a kernel of " + grouped(stated_size(header)) +
                                   " bytes, but the loader takes 1 to " + grouped(max_kernel_size) + way_out);

    check_image_fits(path, "the stream", size_of_file(path));
    return read_file(path);
}

bytes read_image(const std::string& path, const bytes& stream) {
    const bytes image = read_file(path);
    if (image.size() <= stream.size() || !std::equal(stream.rbegin(), stream.rend(), image.rbegin()))
        throw file_error(path, "the image of " + grouped(image.size()) + " bytes is not code followed by the " +
                                   grouped(stream.size()) + " bytes of the stream; run make clean and build again");
    return image;
}

void report(const std::string& input, const bytes& stream, uintmax_t image_size, const std::string& executable) {
    const stream_properties properties = split_properties(properties_byte(stream));
    const uint32_t ram_end = link_base + moved_size(image_size) + globals_size + stack_size +
                             workspace_cell_count(properties) * sizeof(cell);

    std::cout << "Made " << executable << '\n'
              << "  kernel  " << grouped(kernel_size(stream)) << " bytes, from " << input << '\n'
              << "  stream  " << grouped(stream.size()) << " bytes, lc " << properties.lc << ", lp " << properties.lp
              << ", pb " << properties.pb << '\n'
              << "  loader  " << grouped(image_size - stream.size()) << " bytes of code and strings\n"
              << "  RAM     up to " << hex(ram_end) << ", so at least "
              << (ram_end - kseg0_base + mebibyte - 1) / mebibyte << " MiB\n";
}

} // namespace

int main(int argc, char** argv) try {
    const std::string command = argc > 1 ? argv[1] : "";

    if (command == "kernel" && argc == 4) {
        write_file(argv[3], compress(read_kernel(argv[2])));
    } else if (command == "stream" && argc == 4) {
        write_file(argv[3], read_stream(argv[2]));
    } else if (command == "executable" && argc == 6) {
        check_image_fits(argv[2], "the loader with its stream of " + grouped(size_of_file(argv[3])) + " bytes",
                         size_of_file(argv[4]));
        write_file(argv[5], make_executable(read_image(argv[4], read_file(argv[3]))));
    } else if (command == "report" && argc == 6) {
        report(argv[2], read_file(argv[3]), size_of_file(argv[4]), argv[5]);
    } else {
        std::cerr << usage;
        return 2;
    }
    return 0;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
