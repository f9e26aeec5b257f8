// Whatever the stream holds, the decoder returns or halts with its message, and stays inside its memory.

#include <random>

#include "boot/pack/stream.h"
#include "tests/host/machine.h"

namespace {

bytes mutated(bytes stream, uint32_t seed) {
    std::mt19937 random(seed);
    for (uint32_t count = 1 + random() % 3; count > 0 && !stream.empty(); --count) {
        const size_t span = random() % 4 == 0 ? std::min<size_t>(18, stream.size()) : stream.size();
        const auto place = stream.begin() + random() % span;
        switch (random() % 8) {
        case 0:
            stream.erase(place);
            break;
        case 1:
            stream.insert(place, random());
            break;
        case 2: // flash that was erased, or never written
            std::fill(place, stream.end(), random() % 2 ? 0xFF : 0x00);
            break;
        case 3:
            *place = random();
            break;
        default:
            *place ^= 1 << random() % 8;
        }
    }
    return stream;
}

} // namespace

TEST(damaged_stream, halts_wherever_it_is_cut) {
    const bytes stream = write_stream(mixed_symbols(400)).stream;
    for (size_t length = 0; length < stream.size(); ++length) {
        const decoding result = decode(cut_to(stream, length));
        ASSERT_TRUE(result.halted) << "cut to " << length;
        ASSERT_EQ(result.text, length < 13 ? said_bad_header : said_data_error) << "cut to " << length;
    }
}

TEST(damaged_stream, ends_soundly_and_as_liblzma_reads_it) {
    const bytes originals[] = {write_stream(mixed_symbols(150)).stream, write_stream(mixed_symbols(40), 93).stream,
                               write_stream(mixed_symbols(150), 0).stream, compress(sample_kernel(1500))};
    std::map<std::string, int> endings;
    int accepted_by_both = 0;

    for (uint32_t seed = 0; seed < 4000; ++seed) {
        const bytes stream = mutated(originals[seed % std::size(originals)], seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", stream " + hex_dump(stream));

        const decoding ours = decode(stream);
        ASSERT_TRUE(ours.halted ? ours.text == said_bad_header || ours.text == said_data_error
                                : ours.text == said_progress)
            << ours.text;
        ++endings[ours.text];

        // liblzma is the stricter of the two, but as far as it gets before it objects, the bytes are the same.
        const reference_decoding theirs = decode_with_liblzma(stream);
        const size_t common = std::min(ours.output.size(), theirs.output.size());
        ASSERT_TRUE(same_bytes({ours.output.data(), ours.output.data() + common}, cut_to(theirs.output, common)));
        accepted_by_both += theirs.accepted && !ours.halted;
    }

    // The mutations are worth something only if they reach every ending.
    for (const std::string& ending : {said_progress, said_bad_header, said_data_error})
        EXPECT_GE(endings[ending], 50) << ending;
    EXPECT_GE(accepted_by_both, 50);
}
