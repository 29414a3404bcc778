// The reader's staging over a file in memory: what a system's file access answers (short reads,
// errors, a file that changed length once open, another file at the name) decides what is hashed
// and what drops out, the same on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "duplicates/staged_reader.hpp"
#include "testing/temp_tree.hpp"

namespace {

using namespace dw::engine;
using dw::fs::EntryAttributes;
using dw::fs::EntryKind;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// One file at every name; what happened to it is kept in `log`, which outlives the reader.
struct MemoryLog {
    std::vector<Extent> opens;
    int reads = 0;
};

struct MemoryFiles {
    struct File {
        bool open = false;
        explicit operator bool() const { return open; }
    };
    std::string bytes;            // what reads return
    EntryAttributes attributes;   // what the open file says it is
    bool opens = true;
    std::size_t most_per_read = std::numeric_limits<std::size_t>::max();
    std::uint64_t fails_from = kNever;  // reads at or past this offset fail
    MemoryLog* log = nullptr;

    File open(const dw::fs::NativeChar*, Extent extent) {
        log->opens.push_back(extent);
        return File{opens};
    }
    bool identify(const File&, EntryAttributes& opened) const {
        opened = attributes;
        return true;
    }
    std::int64_t read_at(const File&, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
        ++log->reads;
        if (offset >= fails_from) return -1;
        if (offset >= bytes.size()) return 0;
        const std::size_t n = std::min({size, most_per_read, static_cast<std::size_t>(bytes.size() - offset)});
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<std::int64_t>(n);
    }
};
static_assert(FileAccess<MemoryFiles>);

Digest digest_of(std::string_view bytes) {
    Blake3Hasher hasher;
    hasher.update(bytes.data(), bytes.size());
    return hasher.digest();
}

const dw::fs::NativeChar kName[] = {'f', 0};
constexpr std::size_t kBuffer = 64;
constexpr std::uint64_t kLimit = 150;  // a first part of more than two buffers

const FileStamp kSeen{{7, 42}, 1000, 1'700'000'000'000'000'000};

EntryAttributes as_seen() { return {EntryKind::File, kSeen.size, kSeen.last_write, 0, kSeen.id}; }

TEST(StagedReader, HashesOnlyWhatIsStillTheFileTheWalkSawAndReadsOnToItsEnd) {
    const std::string content = dw::testing::pattern_bytes(kSeen.size, 3);
    const auto with = [](auto change) {
        EntryAttributes a = as_seen();
        change(a);
        return a;
    };
    struct Case {
        const char* name;
        MemoryFiles files;
        bool first_part;  // expected outcomes
        bool rest;
        bool reads;       // whether anything may be read at all
    };
    // Rows change one thing of a file that is what the walk saw.
    const auto file = [&](auto change) {
        MemoryFiles f{content, as_seen()};
        change(f);
        return f;
    };
    const auto same = [](MemoryFiles&) {};
    const Case cases[] = {
        {"whole reads", file(same), true, true, true},
        {"reads of 7 bytes at the most", file([](MemoryFiles& f) { f.most_per_read = 7; }), true, true, true},
        {"shorter once open than it said", file([](MemoryFiles& f) { f.bytes.pop_back(); }), true, false, true},
        {"grown once open", file([](MemoryFiles& f) { f.bytes += 'x'; }), true, false, true},
        {"a read error past the first part", file([](MemoryFiles& f) { f.fails_from = 500; }), true, false, true},
        {"a read error at once", file([](MemoryFiles& f) { f.fails_from = 0; }), false, false, true},
        {"cannot be opened", file([](MemoryFiles& f) { f.opens = false; }), false, false, false},
        {"another file at the name",
         file([&](MemoryFiles& f) { f.attributes = with([](EntryAttributes& a) { a.id.index = 43; }); }), false, false,
         false},
        {"written since the walk",
         file([&](MemoryFiles& f) { f.attributes = with([](EntryAttributes& a) { a.last_write += 1; }); }), false,
         false, false},
        {"a pipe put in its place",
         file([&](MemoryFiles& f) { f.attributes = with([](EntryAttributes& a) { a.kind = EntryKind::Other; }); }),
         false, false, false},
    };
    for (const Case& c : cases) {
        MemoryLog log;
        MemoryFiles files = c.files;
        files.log = &log;
        StagedReader<MemoryFiles> reader(files, kBuffer);
        Blake3Hasher hasher;
        const bool first = reader.hash_first_part(kName, kSeen, kLimit, hasher);
        EXPECT_EQ(first, c.first_part) << c.name;
        if (first) {
            EXPECT_EQ(hasher.digest(), digest_of(std::string_view(content).substr(0, kLimit))) << c.name;
        }
        // The rest goes on with the first part's hasher, as the search does.
        const bool rest = reader.hash_rest(kName, kLimit, kSeen, hasher, nullptr);
        EXPECT_EQ(rest, c.rest) << c.name;
        if (first && rest) {
            EXPECT_EQ(hasher.digest(), digest_of(content)) << c.name;
        }
        if (!c.reads) {
            EXPECT_EQ(log.reads, 0) << c.name;
            EXPECT_EQ(reader.total_bytes_read(), 0u) << c.name;
        } else if (c.first_part && c.rest) {
            EXPECT_EQ(reader.total_bytes_read(), kSeen.size) << c.name;
        }
        // The system may read ahead further for the rest than for a first part.
        EXPECT_EQ(log.opens, (std::vector<Extent>{Extent::FirstPart, Extent::ToTheEnd})) << c.name;
    }
}

TEST(StagedReader, StopsBetweenReadsOfTheRest) {
    MemoryLog log;
    MemoryFiles files{dw::testing::pattern_bytes(kSeen.size, 4), as_seen()};
    files.log = &log;
    StagedReader<MemoryFiles> reader(files, kBuffer);
    Blake3Hasher hasher;
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(reader.hash_rest(kName, 0, kSeen, hasher, &stop));
    EXPECT_EQ(log.reads, 0);
    const std::atomic<bool> go_on{false};
    EXPECT_TRUE(reader.hash_rest(kName, 0, kSeen, hasher, &go_on));
}

}  // namespace
