// The commands, as a user meets them.

#include <filesystem>
#include <sstream>

#include "boot/pack/stream.h"
#include "boot/pack/text.h"
#include "tests/board/watched_boot.h"

namespace fs = std::filesystem;

namespace {

const bytes small_stream = write_stream(mixed_symbols(20)).stream;

std::string padded_file(const std::string& name, const bytes& start, uintmax_t size) {
    const std::string path = scratch_file(name, start);
    fs::resize_file(path, size);
    return path;
}

std::vector<bytes> products(const std::string& folder) {
    return {read_file(folder + "/loader.elf"), read_file(folder + "/loader.bin"),
            read_file(folder + "/loader.debug.elf")};
}

// The output without the progress lines and without make's own word that a command failed.
std::vector<std::string> complaints(const command_result& result) {
    std::vector<std::string> found;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("  ") && !line.starts_with("make: *** "))
            found.push_back(line);
    return found;
}

} // namespace

TEST(build, refuses_bad_input_in_one_line_and_keeps_the_last_good_loader) {
    const loader good = build(small_stream);
    const std::vector<bytes> kept = products(made(""));
    const uint32_t longest_stream = largest_kernel - (good["stream_start"] - link_address);

    const std::string kernel = scratch_file("kernel.bin", sample_kernel(100));
    const bytes from_lzma = with_size(compress(sample_kernel(200'000)), UINT64_MAX);
    const struct {
        std::string setting, path, fault;
    } cases[] = {
        {"KERNEL=", scratch("no such file"), "No such file"},
        {"STREAM=", scratch("out"), "Is a directory"},
        {"STREAM=other.lzma KERNEL=", kernel, "both given"},
        {"KERNEL=", "", "KERNEL= is given but empty"},
        {"STREAM=", "", "STREAM= is given but empty"},
        {"KERNEL=", scratch_file("kernel.gz", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3}), "is a gzip file"},
        {"KERNEL=", scratch_file("kernel.xz", {0xFD, 0x37, 0x7A, 0x58, 0x5A, 0, 0, 4}), "is an xz file"},
        {"KERNEL=", scratch_file("kernel.lzma", from_lzma), "is an .lzma file"},
        {"KERNEL=", scratch_file("sized.lzma", small_stream), "is an .lzma file"},
        {"KERNEL=", scratch_file("empty", {}), "is empty"},
        {"KERNEL=", padded_file("large", {}, largest_kernel + 1), "has 24,772,609 bytes"},
        {"KERNEL=", padded_file("vmlinux", kept[0], 2 * largest_kernel), "objcopy -O binary"},
        {"STREAM=", scratch_file("short", cut_to(small_stream, 12)), "has 12 bytes"},
        {"STREAM=", scratch_file("properties", with_byte(small_stream, 0, 225)), "byte is 225"},
        {"STREAM=", scratch_file("size 0", with_size(small_stream, 0)), "of 0 bytes"},
        {"STREAM=", scratch_file("size large", with_size(small_stream, largest_kernel + 1)), "of 24,772,609 bytes"},
        {"STREAM=", scratch_file("size huge", with_size(small_stream, (1ull << 32) + 1)), "of 4,294,967,297 bytes"},
        {"STREAM=", scratch_file("loader.elf", kept[0]), "is an ELF file"},
        {"O=", scratch("out&about"), "means something else"},
        {"STREAM=", scratch_file("size unknown", with_size(small_stream, UINT64_MAX)), "\"size unknown\""},
        {"STREAM=", padded_file("long", small_stream, longest_stream + 1), "takes 24,772,609 bytes"},
        {"STREAM=", padded_file("longer", small_stream, 2 * largest_kernel), "takes 49,545,216 bytes"},
    };
    for (const auto& [setting, path, fault] : cases) {
        const command_result result = make(setting + word(path));
        SCOPED_TRACE(result.output);
        EXPECT_NE(result.status, 0);
        ASSERT_EQ(complaints(result).size(), 1u);
        EXPECT_TRUE(contains(complaints(result)[0], path));
        EXPECT_TRUE(contains(complaints(result)[0], fault));
        EXPECT_TRUE(products(made("")) == kept);
    }

    EXPECT_EQ(build("STREAM=" + word(padded_file("long", small_stream, longest_stream))).program.segment.size(),
              largest_kernel);
}

TEST(build, takes_a_kernel_that_only_begins_like_a_stream) {
    const bytes zeros(1024);
    const std::pair<const char*, bytes> cases[] = {
        {"zeros, as Linux begins", zeros},
        {"just the zeros of an empty stream", cut_to(zeros, 18)},
        {"a stream that ends before the file", with_size(zeros, 1)},
        {"a stream that does not end", with_size(zeros, 1 << 20)},
    };
    for (const auto& [name, kernel] : cases)
        EXPECT_TRUE(make("KERNEL=" + word(scratch_file("kernel.bin", kernel)))) << name;
}

TEST(build, follows_the_kernels_contents_whatever_its_name_and_age) {
    const std::string odd_name = "it's a $(kernel) #2; 100%.bin";
    size_t size = 1000;
    for (const std::string& name : {std::string("kernel.bin"), odd_name, odd_name}) {
        const std::string path = scratch_file(name, sample_kernel(++size));
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::years(1));

        const loader subject = build("KERNEL=" + word(path));
        const bytes stream(subject.program.segment.begin() + (subject["stream_start"] - link_address),
                           subject.program.segment.end());
        EXPECT_EQ(stated_size(stream), size);
        EXPECT_EQ(properties_byte(stream), usual_properties);

        const std::string again = make("KERNEL=" + word(path)).output;
        EXPECT_TRUE(again.starts_with("Made ")) << "something was rebuilt:\n" << again;
        EXPECT_TRUE(contains(again, "kernel  " + grouped(size) + " bytes"));
        EXPECT_TRUE(contains(again, "stream  " + grouped(stream.size()) + " bytes"));
        EXPECT_TRUE(contains(again, "loader  " + grouped(subject["stream_start"] - link_address) + " bytes"));
    }
}

TEST(build, gives_the_same_bytes_in_another_folder_and_follows_the_headers_there) {
    const std::string tree = scratch("another tree");
    const std::string out = tree + "/another output";
    const std::string there = "-C " + word(tree) + " O='another output' ";
    fs::remove_all(tree);
    fs::create_directories(out);
    ASSERT_TRUE(shell("cp -r Makefile packages.sh boot console decompress sim " + word(tree)));

    build("");
    const command_result first = make(there);
    ASSERT_TRUE(first) << first.output;
    EXPECT_TRUE(products(out) == products(made("")));

    ASSERT_TRUE(shell("sed -i s/0xB8020000/0xB8030000/ " + word(tree + "/console/uart_port.h")));
    ASSERT_TRUE(make(there + "O='./another output/'")); // the same folder, as a shell would complete it
    EXPECT_NE(read_file(out + "/loader.elf"), read_file(made("loader.elf")));

    ASSERT_TRUE(shell("sed -i 's/stack_size = 8192/stack_size = 1016/' " + word(tree + "/boot/layout.h")));
    EXPECT_TRUE(contains(make(there).output, "static assertion failed: stack_size must be at least 1024"));

    write_file(out + "/not ours", {});
    write_file(out + "/loader.bin.new", {}); // as a killed build leaves it
    ASSERT_TRUE(make(there + "clean"));
    EXPECT_EQ(shell("ls -A " + word(out)).output, "not ours\n");
}

TEST(build, gives_the_same_files_after_it_was_killed_halfway_through_one) {
    // Runs the real tool. If that has written files whose names begin with $VICTIM, it halves them and kills the build.
    const std::string script = R"(#!/bin/sh
        "$@" || exit
        set -- "$VICTIM"*
        [ -n "$VICTIM" ] && [ -e "$1" ] || exit 0
        for file; do truncate -s $(($(wc -c <"$file") / 2)) "$file"; done
        kill -KILL 0)";
    fs::permissions(scratch_file("stand-in", {script.begin(), script.end()}), fs::perms::owner_all);

    const std::string out = scratch("killed");
    const auto make_killed_at = [&](const std::string& victim) {
        return make("-j1 O=" + word(out) + " CROSS_COMPILE=" + word("stand-in " + environment("CROSS_COMPILE")),
                    "PATH=" + word(scratch("")) + ":$PATH VICTIM=" + word(victim) + " setsid -w");
    };
    fs::remove_all(out);
    ASSERT_TRUE(make_killed_at(""));
    const std::vector<bytes> undisturbed = products(out);
    const bytes map = read_file(out + "/loader.map");

    for (const char* name : {"image.bin", "demo_kernel.bin", "linked.", "target/boot/stream."}) {
        SCOPED_TRACE(name);
        const std::string victim = out + "/loader.work/" + name;
        ASSERT_TRUE(shell("rm " + word(victim) + "*"));
        ASSERT_FALSE(make_killed_at(victim));

        const command_result next = make_killed_at("");
        ASSERT_TRUE(next) << next.output;
        ASSERT_TRUE(products(out) == undisturbed && read_file(out + "/loader.map") == map);
    }
}

TEST(pack, keeps_the_last_good_loader_if_the_image_is_wrong_or_the_write_fails) {
    const bytes image = build(small_stream).program.segment;
    const std::vector<bytes> kept = products(made(""));

    const struct {
        const char* name;
        bytes image;
        std::string limits, fault;
    } cases[] = {
        {"no code", small_stream, "", "is not code followed by"},
        {"cut short", cut_to(image, image.size() - 1), "", "is not code followed by"},
        {"another stream", with_byte(image, image.size() - small_stream.size(), 0), "", "is not code followed by"},
        {"no room", image, "trap '' XFSZ; ulimit -f 1; ", "cannot be written (File too large)"},
    };
    for (const auto& [name, contents, limits, fault] : cases) {
        SCOPED_TRACE(name);
        const command_result result =
            shell(limits + word(made("loader.work/bin/pack")) + " executable input " + word(scratch("stream.lzma")) +
                  " " + word(scratch_file("image.bin", contents)) + " " + word(made("loader.elf")));
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(contains(result.output, fault));
        EXPECT_TRUE(products(made("")) == kept);
    }
}

TEST(build, names_a_missing_tool) {
    const command_result result = make("CROSS_COMPILE=no-such-");
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(complaints(result).size(), 1u) << result.output;
    EXPECT_TRUE(contains(result.output, "Missing: no-such-g++ (g++-mips-linux-gnu)"));
}

TEST(run, shows_the_serial_line_and_succeeds_only_if_the_kernel_was_entered) {
    const struct {
        std::string setting;
        bool succeeds;
        std::string output;
    } cases[] = {
        {"", true,
         said_done + said_starting + "Demo kernel: a0=00000002 a1=80001000 a2=80002000 a3=04000000\n\r" +
             "board: the kernel was entered; it halted"},
        {"KERNEL=" + word(scratch_file("break.bin", {0, 0, 0, 0x0D})), true, "the kernel was entered; it faulted"},
        {"KERNEL=" + word(scratch_file("endless.bin", {0, 0, 0, 0, 0x10, 0, 0xFF, 0xFE, 0, 0, 0, 0})), true,
         "the kernel was entered; it was still running"},
        {"STREAM=" + word(scratch_file("cut.lzma", cut_to(small_stream, 20))), false,
         said_data_error + "board: the kernel was not entered; the loader halted"},
    };
    for (const auto& [setting, succeeds, output] : cases) {
        const command_result result = make("run " + setting);
        EXPECT_EQ(result.status == 0, succeeds) << result.output;
        EXPECT_TRUE(contains(result.output, output));
    }
}

TEST(bench, reports_the_boards_count_for_the_whole_boot) {
    const loader subject = build(small_stream);
    sim::board machine;
    sim::load(machine, subject.program);
    const uint64_t count = sim::run_to_kernel(machine, subject.program).instructions;

    const std::string output = make("bench STREAM=" + word(scratch("stream.lzma"))).output;
    EXPECT_TRUE(contains(output, "instructions     " + grouped(count) + "\n"));
    EXPECT_TRUE(contains(output, "per kernel byte  " + std::to_string(count / kernel_size(small_stream)) + "."));
    EXPECT_TRUE(contains(output, "loader           " + grouped(subject["stream_start"] - link_address) + " bytes"));
}
