// The walk on real folders, on every system: what it counts, and its stop.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "fs/path_query.hpp"
#include "space/space_walk.hpp"
#include "testing/temp_tree.hpp"

namespace dw::space {
namespace {
using dw::testing::TempTree;

// Creates folders d0 to d(folders-1), each holding one-byte files f0 to f(each-1), so the file
// count is folders times each.
void many_files(const TempTree& t, int folders, int each) {
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < each; ++i) t.file("d" + std::to_string(f) + "/f" + std::to_string(i), 1);
}

// The tree holds 40 × 30 + 1 = 1201 files. Its folders are the 40 d folders, d3/deeper,
// d3/deeper/still and empty, which gives 43; the root itself is not counted.
TEST(SpaceWalk, CountsEveryFolderAndFileOnceWhateverTheThreads) {
    TempTree t;
    many_files(t, 40, 30);  // enough folders to be split between threads
    t.file("d3/deeper/still/x.bin", 5000);
    t.folder("empty");
    std::atomic<bool> stop{false};
    // The same tree is scanned with one, two and seven threads and must give identical results
    // each time.
    for (const std::size_t threads : {1u, 2u, 7u}) {
        SpaceScanOptions options;
        options.threads = threads;
        auto scan = scan_space_tree(t.root(), stop, options);
        ASSERT_TRUE(scan.has_value());
        const SpaceTree& tree = scan->tree;
        EXPECT_EQ(tree.files_of(tree.root()), 40u * 30 + 1);
        EXPECT_EQ(scan->folder_count, 40u + 2 + 1);
        EXPECT_EQ(scan->unreadable_folders, 0u);
        // Sizes are what the entries take on the disk, folders included.
        std::uint64_t on_disk = fs::read_attributes(t.root())->allocated;
        for (int f = 0; f < 40; ++f) {
            const auto folder = tree.child_named(tree.root(), "d" + std::to_string(f));
            ASSERT_TRUE(folder);
            on_disk += tree.node(*folder).bytes;
        }
        on_disk += tree.node(*tree.child_named(tree.root(), "empty")).bytes;
        EXPECT_EQ(tree.node(tree.root()).bytes, on_disk);
        const auto deeper = tree.child_named(*tree.child_named(tree.root(), "d3"), "deeper");
        ASSERT_TRUE(deeper);
        EXPECT_EQ(tree.path_of(*deeper, t.root()), t / "d3" / "deeper");
        EXPECT_EQ(tree.files_of(*deeper), 1u);
    }
}

// The first scan starts with stop already set and must fail at once. The second sets stop from
// inside the progress callback, so the walk must notice it mid-run.
TEST(SpaceWalk, StopsWhenAskedBeforeOrDuring) {
    TempTree t;
    many_files(t, 4, 600);
    std::atomic<bool> stop{true};
    SpaceScanOptions options;
    options.threads = 2;
    auto before = scan_space_tree(t.root(), stop, options);
    ASSERT_FALSE(before.has_value());
    EXPECT_EQ(before.error().text(), "operation cancelled");

    stop = false;
    std::uint64_t reports = 0;
    options.progress = [&](std::uint64_t files, fs::NativeView current) {
        ++reports;
        // Reports come only at whole multiples of kSpaceProgressEvery files, and each names a
        // non-empty current entry.
        EXPECT_EQ(files % kSpaceProgressEvery, 0u);
        EXPECT_FALSE(current.empty());
        stop = true;  // as cancel_scan would, while the walk runs
    };
    auto during = scan_space_tree(t.root(), stop, options);
    ASSERT_FALSE(during.has_value());
    EXPECT_EQ(during.error().text(), "operation cancelled");
    EXPECT_GE(reports, 1u);
}

}  // namespace
}  // namespace dw::space
