/*
 * Runs the whole duplicate search on temporary trees and checks what it reports. The checks cover
 * the smallest size considered, content that must match to the last byte, group and path order,
 * the cap of 1,000 groups, how often progress is reported, stopping, files that change mid-search,
 * and later rechecks of a kept copy against its stamp and digest. Most tests go through the search
 * helpers, which record each progress report. A few call find_duplicates directly to pass their
 * own read function.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "duplicate_search.hpp"
#include "duplicates/copy_check.hpp"
#include "duplicates/find_duplicates.hpp"
#include "fs/path_text.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::engine;
using namespace dw::testing;

TEST(FindDuplicates, SmallestConsideredSizeIs1024Bytes) {
    dw::testing::TempTree tree;
    tree.file("small/a", 1023, 1);
    tree.file("small/b", 1023, 1);
    tree.file("edge/a", 1024, 2);
    tree.file("edge/b", 1024, 2);
    const auto report = search_ok(tree.root());
    // The 1023-byte files are not even counted as scanned, so only the two 1024-byte files count.
    EXPECT_EQ(report.scanned_files, 2u);
    EXPECT_EQ(names_of(report, tree.root()), (std::vector<std::vector<std::string>>{{"edge/a", "edge/b"}}));
    EXPECT_EQ(report.groups[0].bytes_each, 1024u);
    // One pair of 1024 bytes wastes one copy: 1024 * (2 - 1).
    EXPECT_EQ(report.wasted_bytes, 1024u);
    EXPECT_EQ(report.root, tree.root());
}

TEST(FindDuplicates, EqualFirstPartsWithDifferentEndingsAreNotDuplicates) {
    dw::testing::TempTree tree;
    std::string base = dw::testing::pattern_bytes(200'000, 3);
    tree.file_with("same-start/a", base);
    std::string other = base;
    // Flipping the low bit of the last byte makes the files differ only at offset 199,999, so only
    // a read that reaches the final byte can separate them.
    other[199'999] ^= 1;
    tree.file_with("same-start/b", other);
    tree.file_with("copy/a", dw::testing::pattern_bytes(200'000, 4));
    tree.file_with("copy/b", dw::testing::pattern_bytes(200'000, 4));
    const auto report = search_ok(tree.root());
    EXPECT_EQ(names_of(report, tree.root()), (std::vector<std::vector<std::string>>{{"copy/a", "copy/b"}}));
    EXPECT_EQ(report.wasted_bytes, 200'000u);
}

TEST(FindDuplicates, ThreeCopiesAndTwoGroupsOfOneSize) {
    dw::testing::TempTree tree;
    const std::uint64_t ten_mib = 10 * 1024 * 1024;
    const std::string big = dw::testing::pattern_bytes(ten_mib, 9);
    for (const char* name : {"x/1", "y/2", "z/3"}) tree.file_with(name, big);
    tree.file("pairs/p1", 4096, 1);
    tree.file("pairs/p2", 4096, 1);
    tree.file("pairs/q1", 4096, 2);
    tree.file("pairs/q2", 4096, 2);
    tree.file("pairs/lonely", 4096, 3);
    const auto report = search_ok(tree.root());
    ASSERT_EQ(report.groups.size(), 3u);
    // The 10 MiB group wastes most and comes first; the two pairs tie at 4096 each, and their
    // order is not what is checked, hence the sort below.
    EXPECT_EQ(names_of(report, tree.root())[0], (std::vector<std::string>{"x/1", "y/2", "z/3"}));
    EXPECT_EQ(report.groups[0].waste(), 2 * ten_mib);
    // Three 10 MiB copies waste two copies; the two pairs waste one copy of 4096 each.
    EXPECT_EQ(report.wasted_bytes, 2 * ten_mib + 2 * 4096);
    std::vector<std::vector<std::string>> pairs{names_of(report, tree.root())[1], names_of(report, tree.root())[2]};
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, (std::vector<std::vector<std::string>>{{"pairs/p1", "pairs/p2"}, {"pairs/q1", "pairs/q2"}}));
    // Eight files: three large ones and five of 4096; the lonely one is scanned but belongs to no
    // group.
    EXPECT_EQ(report.scanned_files, 8u);
}

TEST(FindDuplicates, PathsWithinAGroupAscendComponentByComponent) {
    dw::testing::TempTree tree;
    tree.file("b/x.bin", 2000, 1);
    tree.file("a.b/z.bin", 2000, 1);
    // Files are made out of order. a/ sorts before a.b/ because "a" is a prefix of "a.b"; as whole
    // strings, '.' (0x2E) would sort before '/' (0x2F).
    tree.file("a/y.bin", 2000, 1);
    const auto report = search_ok(tree.root());
    EXPECT_EQ(names_of(report, tree.root()),
              (std::vector<std::vector<std::string>>{{"a/y.bin", "a.b/z.bin", "b/x.bin"}}));
}

// Network and FUSE file systems may return fewer bytes than asked long before the end: hashing
// only what the first read returned would make files that differ later look identical.
TEST(FindDuplicates, ShortReadsAreReadOnToTheEnd) {
    dw::testing::TempTree tree;
    for (const std::uint64_t size : {100'000u, 300'000u}) {
        const std::string base = dw::testing::pattern_bytes(size, 5);
        std::string other = base;
        other[size - 1] ^= 1;
        const std::string dir = std::to_string(size);
        tree.file_with(dir + "/same-a", base);
        tree.file_with(dir + "/same-b", base);
        tree.file_with(dir + "/differs-at-the-end", other);
    }
    // Every read returns at most 1000 bytes, so a 300,000-byte file takes 300 reads; the reader
    // must keep reading until it reaches the end.
    const ReadSome short_reads = [](std::intptr_t file, std::uint64_t offset, unsigned char* buffer, std::size_t size) {
        return read_some_from_system(file, offset, buffer, std::min<std::size_t>(size, 1000));
    };
    std::atomic<bool> stop{false};
    DuplicateSearchCounters counters;
    const auto result = find_duplicates(tree.root(), stop, {}, counters, short_reads);
    ASSERT_TRUE(result.has_value());
    auto groups = names_of(*result, tree.root());
    // The order of the two groups is not what is checked, so they are sorted.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"100000/same-a", "100000/same-b"},
                                                             {"300000/same-a", "300000/same-b"}}));
}

// Files that changed length between the walk and their reading drop out of their group, even
// when they still agree with each other: their size is no longer the group's.
TEST(FindDuplicates, FileWhoseLengthChangedSinceTheWalkDropsOut) {
    dw::testing::TempTree tree;
    const std::string content = dw::testing::pattern_bytes(200'000, 6);
    for (int i = 0; i < 64; ++i) tree.file_with("f" + std::to_string(i), content);
    std::atomic<bool> stop{false};
    // The first hashing report comes once all 64 first parts are read, before the full stage.
    auto s = search(tree.root(), stop, [&](const DuplicateProgress& p) {
        // Every hashing report repeats the changes; shrinking again leaves the same length, and
        // appending only grows f3 and f4 further.
        if (p.phase != DuplicatePhase::Hashing) return;
        // f1 and f2 shrink to the same length and stay equal to each other, yet they still drop
        // out.
        fs::resize_file(tree / "f1", 150'000);
        fs::resize_file(tree / "f2", 150'000);
        for (const char* grown : {"f3", "f4"}) {
            std::ofstream(tree / grown, std::ios::binary | std::ios::app) << "more";
        }
    });
    ASSERT_TRUE(s.result.has_value());
    ASSERT_EQ(s.result->groups.size(), 1u);
    // Of the 64 files, the four changed ones leave, so 60 remain.
    EXPECT_EQ(s.result->groups[0].paths.size(), 60u);
    for (const auto& p : s.result->groups[0].paths) {
        for (const char* changed : {"f1", "f2", "f3", "f4"}) EXPECT_NE(p.filename(), changed);
    }
}

TEST(FindDuplicates, RootThatCannotBeOpenedFailsInsteadOfReadingElsewhere) {
    dw::testing::TempTree tree;
    std::atomic<bool> stop{false};
    const auto missing = find_duplicates(tree / "missing", stop, {});
    ASSERT_FALSE(missing.has_value());
    // The system's own words follow; they differ between systems.
    const std::string expected = "io error: " + dw::fs::path_to_text(tree / "missing") + ": ";
    EXPECT_EQ(missing.error().text().substr(0, expected.size()), expected);
    // The system's text must follow the prefix, so it cannot be empty.
    EXPECT_GT(missing.error().text().size(), expected.size());
}

TEST(FindDuplicates, KeepsTheThousandMostWastefulGroupsDeterministically) {
    dw::testing::TempTree tree;
    // 1,001 pairs of sizes 2000..3000 and a second pair of size 2100: 1,002 groups.
    for (int i = 0; i < 1001; ++i) {
        const std::uint64_t size = 2000 + static_cast<std::uint64_t>(i);
        // The two files of a pair share a size and a third argument, and sit in folders cycling
        // over 7 and 5 names.
        tree.file("d" + std::to_string(i % 7) + "/" + std::to_string(i) + "a", size, static_cast<std::uint8_t>(i));
        tree.file("e" + std::to_string(i % 5) + "/" + std::to_string(i) + "b", size, static_cast<std::uint8_t>(i));
    }
    tree.file("tie/1a", 2100, 200);
    tree.file("tie/1b", 2100, 200);
    const auto report = search_ok(tree.root());
    // There are 1,002 groups; the cap keeps 1,000.
    ASSERT_EQ(report.groups.size(), 1000u);
    // Most wasteful first: sizes 3000 down to 2002, the two smallest groups (2000 and 2001) dropped,
    // and two groups of 2100 side by side. Which of those two comes first is the order the walk met
    // their first files, that is the system's listing order; the rules that keep it are checked on
    // fixed input (WasteOrder, SizeRuns, DigestBuckets).
    const auto groups = names_of(report, tree.root());
    std::uint64_t waste = 0;
    std::size_t at = 0;
    // Sizes 3000 down to 2002 make 999 steps; the extra 2100 group takes one more slot, so the
    // total is 1000.
    for (std::uint64_t size = 3000; size >= 2002; --size) {
        // Recovers the index that made this size; for example 2100 gives i=100, with paths d2/100a
        // and e0/100b.
        const int i = static_cast<int>(size - 2000);
        const std::vector<std::string> pair{"d" + std::to_string(i % 7) + "/" + std::to_string(i) + "a",
                                            "e" + std::to_string(i % 5) + "/" + std::to_string(i) + "b"};
        if (size == 2100) {
            ASSERT_EQ(report.groups[at + 1].bytes_each, 2100u);
            std::vector<std::vector<std::string>> tied{groups[at], groups[at + 1]};
            std::sort(tied.begin(), tied.end());
            EXPECT_EQ(tied, (std::vector<std::vector<std::string>>{pair, {"tie/1a", "tie/1b"}}));
            // Both groups of 2100 add their waste, and the position moves past both.
            waste += 2 * size;
            at += 2;
            continue;
        }
        ASSERT_EQ(report.groups[at].bytes_each, size) << at;
        EXPECT_EQ(groups[at], pair) << size;
        waste += size;
        ++at;
    }
    EXPECT_EQ(at, 1000u);
    // The total is the sum of 2002..3000 plus a second 2100.
    EXPECT_EQ(report.wasted_bytes, waste);
}

TEST(FindDuplicates, ProgressEvery256WalkedAnd64HashedFilesWithNoFinalEvent) {
    dw::testing::TempTree tree;
    for (int i = 0; i < 300; ++i) tree.file("distinct/" + std::to_string(i), 10'000 + static_cast<std::uint64_t>(i));
    for (int i = 0; i < 65; ++i) {
        // Each pair shares a size but not its third argument, and no group forms, so all 130 files
        // are hashed and none are grouped.
        tree.file("pairs/" + std::to_string(i) + "a", 5000 + static_cast<std::uint64_t>(i), 1);
        tree.file("pairs/" + std::to_string(i) + "b", 5000 + static_cast<std::uint64_t>(i), 2);
    }
    // At 10 bytes this file is below 1024 and is not counted, so scanned_files is 300 + 130 = 430.
    tree.file("tiny", 10);
    std::atomic<bool> stop{false};
    const auto s = search(tree.root(), stop);
    ASSERT_TRUE(s.result.has_value());
    EXPECT_EQ(s.result->scanned_files, 430u);
    EXPECT_TRUE(s.result->groups.empty());
    // One walking report at 256 and none at 430; hashing reports come at 64 and 128 of the 130,
    // with none at 130.
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].phase, DuplicatePhase::Walking);
    EXPECT_EQ(s.events[0].scanned_files, 256u);
    EXPECT_EQ(s.events[0].hashed_files, 0u);
    EXPECT_EQ(s.events[0].total_to_hash, 0u);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(s.events[i].phase, DuplicatePhase::Hashing);
        EXPECT_EQ(s.events[i].scanned_files, 430u);
        EXPECT_EQ(s.events[i].hashed_files, 64u * i);
        EXPECT_EQ(s.events[i].total_to_hash, 130u);
    }
}

TEST(FindDuplicates, DistinctSizesGiveNoHashingEvents) {
    dw::testing::TempTree tree;
    for (int i = 0; i < 100; ++i) tree.file(std::to_string(i), 1024 + static_cast<std::uint64_t>(i));
    std::atomic<bool> stop{false};
    const auto s = search(tree.root(), stop);
    ASSERT_TRUE(s.result.has_value());
    EXPECT_EQ(s.result->scanned_files, 100u);
    EXPECT_EQ(s.result->wasted_bytes, 0u);
    // Every size is unique, so no file reaches hashing; with fewer than 256 files walked, there is
    // no walking report either.
    EXPECT_TRUE(s.events.empty());
}

TEST(FindDuplicates, StopIsSeenDuringTheWalkAndBeforeFullStageFiles) {
    dw::testing::TempTree tree;
    for (int i = 0; i < 300; ++i) tree.file("w/" + std::to_string(i), 2048, 1);

    // Stop is raised before the search starts, so it is cancelled before the first report.
    std::atomic<bool> stop{true};
    auto before = search(tree.root(), stop);
    ASSERT_FALSE(before.result.has_value());
    EXPECT_EQ(before.result.error(), dw::TaskError::cancelled());
    EXPECT_TRUE(before.events.empty());

    stop = false;
    // The first report, at 256 files walked, raises stop; the walk sees it, and no hashing report
    // follows.
    auto walking = search(tree.root(), stop, [&](const DuplicateProgress&) { stop = true; });
    ASSERT_FALSE(walking.result.has_value());
    ASSERT_EQ(walking.events.size(), 1u);
    EXPECT_EQ(walking.events[0].phase, DuplicatePhase::Walking);
}

TEST(FindDuplicates, FirstPartStageOfASizeRunsToItsEndOnceBegun) {
    dw::testing::TempTree small_files;
    for (int i = 0; i < 130; ++i) small_files.file(std::to_string(i), 2048, 1);
    std::atomic<bool> stop{false};
    auto small = search(small_files.root(), stop, [&](const DuplicateProgress& p) {
        // Stop is raised at the first hashing report, after 64 files.
        if (p.phase == DuplicatePhase::Hashing) stop = true;
    });
    // Both hashing reports of the one size arrive; with no later checkpoint the report is whole.
    ASSERT_EQ(small.events.size(), 2u);
    // The second report still came, at 128, so the stage went on past the stop.
    EXPECT_EQ(small.events[1].hashed_files, 128u);
    ASSERT_TRUE(small.result.has_value());
    ASSERT_EQ(small.result->groups.size(), 1u);
    EXPECT_EQ(small.result->groups[0].paths.size(), 130u);

    dw::testing::TempTree large_files;
    // Unlike the 2048-byte files, these go on to a full stage, which sees the stop raised earlier.
    for (int i = 0; i < 130; ++i) large_files.file(std::to_string(i), 140'000, 1);
    stop = false;
    auto large = search(large_files.root(), stop, [&](const DuplicateProgress& p) {
        if (p.phase == DuplicatePhase::Hashing) stop = true;
    });
    // The full stage checks before each file.
    EXPECT_EQ(large.events.size(), 2u);
    ASSERT_FALSE(large.result.has_value());
    EXPECT_EQ(large.result.error(), dw::TaskError::cancelled());
}

// A group carries what a later clean needs to check a kept copy: the digest of the whole
// content, and what the walk saw of each file, in the order of its paths.
TEST(CopyCheck, AKeptCopyHoldsOnlyWhileItIsTheFileTheSearchSawWithItsBytes) {
    // The stop check below applies only to sizes above kFirstPartBytes, so the two sizes exercise
    // different paths.
    for (const std::uint64_t size : {3000u, 300'000u}) {
        dw::testing::TempTree tree;
        const std::string content = dw::testing::pattern_bytes(size, 8);
        tree.file_with("a", content);
        tree.file_with("b", content);
        const auto report = search_ok(tree.root());
        ASSERT_EQ(report.groups.size(), 1u) << size;
        const DuplicateGroup& group = report.groups[0];
        ASSERT_EQ(group.stamps.size(), 2u);
        Blake3Hasher whole;
        whole.update(content.data(), content.size());
        EXPECT_EQ(to_hex(group.digest), to_hex(whole.digest())) << size;
        EXPECT_EQ(group.stamps[0].size, size);
        // The two paths are separate files, so their ids differ.
        EXPECT_NE(group.stamps[0].id, group.stamps[1].id);

        std::atomic<bool> stop{false};
        const auto check = [&](std::size_t i) { return check_copy(group.paths[i], group.stamps[i], group.digest, stop); };
        EXPECT_EQ(check(0), CopyCheck::Holds) << size;
        EXPECT_EQ(check(1), CopyCheck::Holds) << size;
        if (size > kFirstPartBytes) {
            stop = true;
            EXPECT_EQ(check(0), CopyCheck::Stopped);
            stop = false;
        }
        // Other bytes of the same length, even with the old write time put back: the digest tells.
        std::string other = content;
        other[size - 1] = static_cast<char>(other[size - 1] ^ 1);
        tree.file_with("a", other);
        // Putting back the write time recorded by the walk makes the length and time match,
        // leaving the check to the bytes.
        dw::testing::set_last_write(group.paths[0], group.stamps[0].last_write);
        EXPECT_EQ(check(0), CopyCheck::Differs) << size;
        // The same bytes in a new file put in its place: not the copy the search saw.
        tree.file_with("b.new", content);
        // The rename puts a new file with identical bytes and time at b's path; its file id
        // differs from the stamp's.
        fs::rename(tree / "b.new", group.paths[1]);
        dw::testing::set_last_write(group.paths[1], group.stamps[1].last_write);
        EXPECT_EQ(check(1), CopyCheck::Differs) << size;
        // A file that no longer exists also gives Differs.
        fs::remove(group.paths[1]);
        EXPECT_EQ(check(1), CopyCheck::Differs) << size;
    }
}

}  // namespace

// A first part may be asked longer than the reader's one buffer: it is hashed a buffer at a time,
// never read past the buffer's end.
TEST(ContentReader, AFirstPartLongerThanItsBufferIsHashedWhole) {
    dw::testing::TempTree tree;
    // Three full buffers plus 100 bytes, so limits can end inside a buffer.
    const std::string content = dw::testing::pattern_bytes(3 * kFullReadBytes + 100, 2);
    tree.file_with("a", content);
    tree.file_with("b", content);
    const auto report = search_ok(tree.root());
    ASSERT_EQ(report.groups.size(), 1u);
    auto reader = ContentReader::open(tree.root());
    ASSERT_TRUE(reader.has_value()) << reader.error();
    // One limit ends one byte into the second buffer; the other ends 50 bytes short of the file's
    // end, inside the last partial buffer.
    for (const std::uint64_t limit : {kFullReadBytes + 1, 3 * kFullReadBytes + 50}) {
        Blake3Hasher hasher;
        // Paths ascend, so stamps[0] is a's; the path is relative to the reader's root.
        ASSERT_TRUE(reader->hash_first_part(fs::path("a").c_str(), report.groups[0].stamps[0], limit, hasher));
        Blake3Hasher expected;
        // The expected digest covers exactly limit bytes from the start.
        expected.update(content.data(), limit);
        EXPECT_EQ(to_hex(hasher.digest()), to_hex(expected.digest())) << limit;
    }
}
