/*
 * Tests kind_of's mapping of extensions to kinds, and run_large_files_scan: the inclusive size
 * minimum, the cap of 500 largest files, stable order for equal sizes, ages in whole days,
 * progress every 512 files and cancellation. The scan helper records each progress event with the
 * result, and scan_ok expects the scan to succeed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "fs/file_time.hpp"
#include "fs/path_query.hpp"
#include "scan/large_files.hpp"
#include "scan/large_files_kind.hpp"
#include "scan/scan_root.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::scan;

// A file of `size` bytes that takes no disk space.
fs::path sparse_file(const dw::testing::TempTree& tree, const fs::path& relative, std::uint64_t size) {
    // Growing the file with resize_file gives it a large size without writing data.
    const auto path = tree.file(relative, 0);
    fs::resize_file(path, size);
    return path;
}

struct Scan {
    dw::Expected<LargeFilesReport, dw::TaskError> result;
    std::vector<std::pair<std::uint64_t, fs::path>> events;
};

Scan scan(const fs::path& root, std::uint64_t min_bytes, const std::atomic<bool>& stop) {
    Scan s{dw::fail(dw::TaskError::cancelled()), {}};
    // Each progress call appends the file count and the path it reports.
    s.result = run_large_files_scan(root, min_bytes, stop, [&](std::uint64_t n, const fs::path& p) { s.events.emplace_back(n, p); });
    return s;
}

LargeFilesReport scan_ok(const fs::path& root, std::uint64_t min_bytes) {
    std::atomic<bool> stop{false};
    auto s = scan(root, min_bytes, stop);
    EXPECT_TRUE(s.result.has_value());
    // On failure, the EXPECT records it and an empty report is returned.
    return s.result.has_value() ? s.result.value() : LargeFilesReport{};
}

std::vector<std::string> names(const LargeFilesReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.files) out.push_back(f.name.string());
    return out;
}

TEST(KindOf, UsesTheLowerCasedTextAfterTheLastDot) {
    // Case is folded, and only the text after the last dot counts, or the whole name when there is
    // no dot. So "iso" and ".mp4" match, backup.tar.gz is an archive, and text ending in a dot
    // gives Other.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"backup.tar.gz", "Archive"},
        {"photo.JPG", "Photo"},
        {"iso", "Installer or disk image"},
        {"notes.txt", "Other"},
        {"movie.MKV", "Video"},
        {"song.flac", "Audio"},
        {"slides.Numbers", "Document"},
        {"disk.qcow2", "Installer or disk image"},
        {".mp4", "Video"},
        {"trailing.", "Other"},
        {"", "Other"},
        {"mp4.", "Other"},
        {"archive.t\xC3\x80R", "Other"},  // "tàr" is not "tar"
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(kind_of(name), kind) << name;
}

TEST(LargeFilesScan, DefaultMinimumIsInclusiveAndZeroKeepsEmptyFiles) {
    dw::testing::TempTree tree;
    // 52,428,800 is 50 × 1024 × 1024, exactly the minimum, so the file is kept. One byte less is
    // dropped, yet all three files count as scanned.
    sparse_file(tree, "exact.bin", 52'428'800);
    sparse_file(tree, "below.bin", 52'428'799);
    tree.file("empty", 0);
    const auto report = scan_ok(tree.root(), kDefaultLargeFileMinBytes);
    EXPECT_EQ(names(report), (std::vector<std::string>{"exact.bin"}));
    EXPECT_EQ(report.scanned_files, 3u);
    EXPECT_EQ(report.total_bytes, 52'428'800u);
    EXPECT_EQ(report.files[0].path, tree / "exact.bin");
    EXPECT_EQ(report.files[0].kind, "Other");
    EXPECT_EQ(report.root, tree.root());

    // A minimum of 0 keeps even the empty file, and files are ordered largest first.
    const auto everything = scan_ok(tree.root(), 0);
    EXPECT_EQ(names(everything), (std::vector<std::string>{"exact.bin", "below.bin", "empty"}));
}

TEST(LargeFilesScan, KeepsTheLargest500AndTotalsOnlyThose) {
    dw::testing::TempTree tree;
    // Sizes 1 to 600 with a minimum of 1: the kept files are 101 to 600, whose total is (101 +
    // 600) × 500 / 2 = 175,250.
    for (int i = 1; i <= 600; ++i) tree.file("f/" + std::to_string(i), static_cast<std::uint64_t>(i));
    const auto report = scan_ok(tree.root(), 1);
    ASSERT_EQ(report.files.size(), 500u);
    EXPECT_EQ(report.scanned_files, 600u);
    EXPECT_EQ(report.files.front().bytes, 600u);
    EXPECT_EQ(report.files.back().bytes, 101u);
    EXPECT_EQ(report.total_bytes, (101u + 600u) * 500u / 2u);
}

TEST(LargeFilesScan, EqualSizesKeepTheWalkOrder) {
    // Which of two siblings the walk meets first is the system's listing order, so the rule is
    // checked on candidates in a known walk order: more of them than a sort of a short range would
    // keep in order by chance.
    const std::uint64_t sizes[] = {100, 300, 100, 100, 300, 100, 100, 200, 100, 100,
                                   100, 300, 100, 100, 100, 200, 100, 100, 100, 100};
    std::vector<LargeFileCandidate> candidates;
    // The third field, read back as path, holds each candidate's walk index, so order can be
    // checked by index.
    for (std::size_t i = 0; i < std::size(sizes); ++i) candidates.push_back({sizes[i], 0, i});
    keep_largest(candidates);
    std::vector<std::size_t> order;
    for (const auto& c : candidates) order.push_back(c.path);
    // Sorted by size, largest first: the 300s (1, 4, 11), then the 200s (7, 15), then every 100 in
    // walk order.
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 4, 11, 7, 15, 0, 2, 3, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19}));

    // The scan keeps its files by that rule: the larger one first, then every one of the same size.
    dw::testing::TempTree tree;
    std::vector<std::string> same;
    for (int i = 0; i < 20; ++i) same.push_back(tree.file("same/" + std::to_string(i), 100).filename().string());
    tree.file("same/bigger", 200);
    const auto report = scan_ok(tree.root(), 1);
    ASSERT_EQ(report.files.size(), 21u);
    EXPECT_EQ(report.files[0].name, "bigger");
    std::vector<std::string> rest = names(report);
    rest.erase(rest.begin());
    // Both sides are sorted, because the walk order of equal files depends on the system's
    // listing.
    std::sort(rest.begin(), rest.end());
    std::sort(same.begin(), same.end());
    EXPECT_EQ(rest, same);
}

TEST(LargeFilesScan, AgesInWholeDaysAndNoneForTheFuture) {
    dw::testing::TempTree tree;
    constexpr std::int64_t hour = 3'600'000'000'000;
    const std::int64_t now = dw::fs::now_file_time();
    const std::vector<std::pair<std::string, std::int64_t>> ages{
        {"h23.mp4", now - 23 * hour}, {"h49.mp4", now - 49 * hour}, {"tomorrow.mp4", now + 24 * hour}};
    std::uint64_t size = 10;
    for (const auto& [name, when] : ages) dw::testing::set_last_write(tree.file(name, size++), when);
    const auto report = scan_ok(tree.root(), 0);
    ASSERT_EQ(report.files.size(), 3u);
    EXPECT_EQ(report.files[2].name, "h23.mp4");
    // Ages are truncated to whole days: 23 hours gives 0 and 49 hours gives 2.
    EXPECT_EQ(report.files[2].modified_days_ago, 0u);
    EXPECT_EQ(report.files[1].name, "h49.mp4");
    EXPECT_EQ(report.files[1].modified_days_ago, 2u);
    EXPECT_EQ(report.files[0].name, "tomorrow.mp4");
    // A future time gives no age. At 12 bytes this file is the largest, so it is listed first.
    EXPECT_EQ(report.files[0].modified_days_ago, std::nullopt);
    EXPECT_EQ(report.files[0].kind, "Video");
}

TEST(LargeFilesScan, ReportsProgressAtEveryMultipleOf512Files) {
    dw::testing::TempTree few;
    for (int i = 0; i < 511; ++i) few.file(std::to_string(i), 1);
    std::atomic<bool> stop{false};
    // 511 files never reach the first multiple of 512, so there is no event.
    EXPECT_TRUE(scan(few.root(), 0, stop).events.empty());

    dw::testing::TempTree tree;
    // 1,023 files in three subfolders give exactly one event, at 512, which names a file inside a
    // subfolder.
    for (int i = 0; i < 1023; ++i) tree.file("d" + std::to_string(i % 3) + "/" + std::to_string(i), 1);
    const auto s = scan(tree.root(), 0, stop);
    ASSERT_TRUE(s.result.has_value());
    EXPECT_EQ(s.result->scanned_files, 1023u);
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].first, 512u);
    EXPECT_EQ(s.events[0].second.parent_path().parent_path(), tree.root());
}

TEST(LargeFilesScan, StopEndsTheScanWithCancelled) {
    dw::testing::TempTree tree;
    for (int i = 0; i < 600; ++i) tree.file(std::to_string(i), 1);
    // A stop set before the call fails the scan with the cancelled error.
    std::atomic<bool> stop{true};
    auto before = scan(tree.root(), 0, stop);
    ASSERT_FALSE(before.result.has_value());
    EXPECT_EQ(before.result.error().text(), "operation cancelled");

    stop = false;
    Scan during{dw::fail(dw::TaskError::cancelled()), {}};
    // Setting the stop from the first progress event ends the scan before any second event.
    during.result = run_large_files_scan(tree.root(), 0, stop, [&](std::uint64_t n, const fs::path& p) {
        during.events.emplace_back(n, p);
        stop = true;
    });
    EXPECT_FALSE(during.result.has_value());
    EXPECT_EQ(during.events.size(), 1u);
}

}  // namespace
