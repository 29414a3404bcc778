/*
 * Tests the search's ordering and grouping rules on fixed, hand-built input, with no files on
 * disk. Paths compare by components, and groups rank by waste, with ties kept in a stable order
 * and a cap on how many are kept. A bounded keeper must match that stable ranking whatever order
 * groups arrive in. Shared sizes and shared digests form runs and buckets in first-met order. An
 * opened file counts as the walked one only when kind, device, number, length and write time all
 * agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "duplicates/digest_buckets.hpp"
#include "duplicates/file_stamp.hpp"
#include "duplicates/group_order.hpp"
#include "duplicates/size_runs.hpp"
#include "fs/path_text.hpp"

namespace {

using namespace dw::engine;

TEST(PathOrder, ComparesComponentByComponent) {
    // Each case is (a, b, whether a sorts before b).
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"/r/a/y.bin", "/r/b/x.bin", true},
        {"/r/b/x.bin", "/r/a/y.bin", false},
        {"/r/a/x", "/r/a.b/x", true},   // "a" is a prefix of "a.b"
        {"/r/a-b/x", "/r/a/x", false},  // '-' sorts before '.' and '/' but the component "a" is shorter
        {"/r/a", "/r/a/b", true},
        {"/r/Z", "/r/a", true},         // code units, not letters
        {"/r/\xC3\xA9", "/r/z", false},
        {"/r/x", "/r/x", false},
    };
    // The system's own path units (bytes, or UTF-16 on Windows).
    const auto native = [](const std::string& text) { return dw::fs::path_from_text(text).native(); };
    // Comparison runs on native path units, so the same cases cover both the byte form and the
    // UTF-16 form.
    for (const auto& [a, b, less] : cases) {
        EXPECT_EQ(path_less_by_components(native(a), native(b)), less) << a << " < " << b;
    }
}

TEST(WasteOrder, StableLargestFirstAndCapped) {
    std::vector<DuplicateGroup> groups;
    // Waste is bytes each times (members - 1): these shapes give 100, 100, 300, 100 and 10.
    const std::vector<std::pair<std::uint64_t, std::size_t>> shapes{{100, 2}, {50, 3}, {300, 2}, {100, 2}, {10, 2}};
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        DuplicateGroup group;
        group.bytes_each = shapes[i].first;
        // Every member's path is the group's tag, so paths[0] names the group after sorting.
        for (std::size_t k = 0; k < shapes[i].second; ++k) group.paths.emplace_back("g" + std::to_string(i));
        groups.push_back(group);
    }
    // A cap of 4 drops only the smallest, g4, with waste 10.
    order_by_waste(groups, 4);
    ASSERT_EQ(groups.size(), 4u);
    std::vector<std::string> order;
    for (const auto& g : groups) order.push_back(g.paths[0].string());
    EXPECT_EQ(order, (std::vector<std::string>{"g2", "g0", "g1", "g3"}));  // 300, then three of 100 in order
}

// Workers finish sizes in any order; what is kept is what a stable sort of every group in
// (run, index) order keeps.
TEST(MostWasteful, KeepsWhatTheStableOrderKeepsWhateverTheOfferOrder) {
    // (bytes each, members, run, index)
    const std::vector<std::tuple<std::uint64_t, std::size_t, std::size_t, std::size_t>> shapes{
        {100, 2, 0, 0}, {50, 3, 0, 1}, {300, 2, 1, 0}, {100, 2, 2, 0}, {10, 2, 2, 1}, {100, 2, 3, 0}, {25, 5, 4, 0},
    };
    const auto make = [](const auto& shape) {
        FoundGroup group;
        group.bytes_each = std::get<0>(shape);
        // Only the count of members matters here, because it sets the waste; the values are zeros.
        group.members.assign(std::get<1>(shape), 0);
        group.run = std::get<2>(shape);
        group.index = std::get<3>(shape);
        return group;
    };
    const auto keys = [](const std::vector<FoundGroup>& groups) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const auto& g : groups) out.emplace_back(g.run, g.index);
        return out;
    };
    // 300; 100 (runs 0, 2, 3) and 25x5=100 (run 4) tied, in run order; 50x3=100 (run 0, index 1) after run 0's first.
    const std::vector<std::pair<std::size_t, std::size_t>> all{{1, 0}, {0, 0}, {0, 1}, {2, 0}, {3, 0}, {4, 0}, {2, 1}};
    // Permutations start from the identity order; seven shapes have 5,040 of them, and only the
    // first 500 are tried.
    std::vector<std::size_t> order(shapes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    int permutations = 0;
    do {
        // A cap of 3 cuts inside the tie of waste-100 groups, 7 keeps every group, and 0 must keep
        // none.
        for (const std::size_t cap : {std::size_t{3}, std::size_t{7}, std::size_t{0}}) {
            MostWasteful kept(cap);
            for (const std::size_t i : order) kept.offer(make(shapes[i]));
            // The expected result is the first cap entries of the full stable order.
            const auto want = std::vector<std::pair<std::size_t, std::size_t>>(all.begin(), all.begin() + cap);
            ASSERT_EQ(keys(kept.take_ordered()), want) << "cap " << cap << ", permutation " << permutations;
        }
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()) && permutations < 500);
}

TEST(SizeRuns, SharedSizesInTheOrderTheWalkFirstMetThem) {
    std::vector<SizedFile> files;
    for (auto [size, path] : {std::pair<std::uint64_t, std::size_t>{5000, 0}, {2000, 10}, {7000, 20}, {2000, 30},
                              {5000, 40}, {9000, 50}, {5000, 60}}) {
        // Only size and path matter here; the path field holds a plain number that marks each
        // entry.
        files.push_back(SizedFile{size, path, {}, 0});
    }
    // Sizes met once (7000, 9000) form no run; 5000 comes first because the walk met it first,
    // although 2000 is smaller.
    const auto runs = shared_size_runs(files);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size, 5000u);
    EXPECT_EQ(runs[1].size, 2000u);
    std::vector<std::size_t> five;
    // A run is a [begin, end) range into files, so shared_size_runs must reorder files to make
    // each size contiguous, while keeping walk order within a size (0, 40, 60).
    for (std::size_t i = runs[0].begin; i < runs[0].end; ++i) five.push_back(files[i].path);
    EXPECT_EQ(five, (std::vector<std::size_t>{0, 40, 60}));
}

TEST(DigestBuckets, BucketsOfTwoOrMoreInFirstMemberOrder) {
    Digest a{}, b{}, c{};
    a[0] = 9;
    b[0] = 1;
    c[0] = 5;
    // The second field is the member index that the buckets report.
    std::vector<DigestOf> digests{{a, 0}, {b, 1}, {c, 2}, {b, 3}, {a, 4}, {a, 5}};
    // c appears once and forms no bucket; a's bucket comes first because its first member is 0,
    // although b's leading byte 1 is smaller than a's 9.
    const auto buckets = shared_digest_buckets(digests);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0], (std::vector<std::uint32_t>{0, 4, 5}));
    EXPECT_EQ(buckets[1], (std::vector<std::uint32_t>{1, 3}));
}

// What is opened must be the regular file the walk listed: same device and number, length and
// write time. A file system that lists no file numbers leaves the rest to decide.
TEST(FileStamp, OnlyTheRegularFileTheWalkSawIsTheSameFile) {
    using dw::fs::EntryAttributes;
    using dw::fs::EntryKind;
    // The stamp is ({device, file number}, length, last write); same mirrors it as a regular file
    // with owner 0.
    const FileStamp seen{{7, 42}, 5000, 1'700'000'000'000'000'000};
    const EntryAttributes same{EntryKind::File, 5000, seen.last_write, 0, {7, 42}};
    struct Case {
        const char* name;
        EntryAttributes opened;
        FileStamp stamp;
        bool same;
    };
    // Copies the matching attributes and changes one field, so each case differs from the match in
    // one way only.
    const auto with = [&](auto change) {
        EntryAttributes a = same;
        change(a);
        return a;
    };
    // The owner is never compared; a stamp with file number 0 skips the number check but still
    // compares the device.
    const Case cases[] = {
        {"the file itself", same, seen, true},
        {"another owner only", with([](EntryAttributes& a) { a.owner_uid = 1000; }), seen, true},
        {"a link", with([](EntryAttributes& a) { a.kind = EntryKind::Link; }), seen, false},
        {"a pipe or device", with([](EntryAttributes& a) { a.kind = EntryKind::Other; }), seen, false},
        {"a folder", with([](EntryAttributes& a) { a.kind = EntryKind::Directory; }), seen, false},
        {"another file number", with([](EntryAttributes& a) { a.id.index = 43; }), seen, false},
        {"another device", with([](EntryAttributes& a) { a.id.device = 8; }), seen, false},
        {"another length", with([](EntryAttributes& a) { a.size = 5001; }), seen, false},
        {"written since", with([](EntryAttributes& a) { a.last_write += 1; }), seen, false},
        {"no file number listed", with([](EntryAttributes& a) { a.id.index = 99; }), FileStamp{{7, 0}, 5000, seen.last_write}, true},
        {"no file number listed, another device", with([](EntryAttributes& a) { a.id.device = 8; }),
         FileStamp{{7, 0}, 5000, seen.last_write}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_same_file(c.opened, c.stamp), c.same) << c.name;
}

}  // namespace
