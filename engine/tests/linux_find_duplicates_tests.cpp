// The duplicate finder on Linux fixtures: hard and symbolic links, and a file only root can read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "duplicate_search.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::engine;
using namespace dw::testing;

TEST(FindDuplicates, HardLinksAreDuplicatesAndSymbolicLinksAreNotWalked) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    const auto original = tree.file("data/original", 5000, 7);
    fs::create_hard_link(original, tree / "data/hard");
    tree.link("data/soft", original);
    outside.file("o1", 6000, 1);
    outside.file("o2", 6000, 1);
    tree.link("elsewhere", outside.root());
    const auto report = search_ok(tree.root());
    EXPECT_EQ(names_of(report, tree.root()), (std::vector<std::vector<std::string>>{{"data/hard", "data/original"}}));
    EXPECT_EQ(report.scanned_files, 2u);
}

TEST(FindDuplicates, FileThatCannotBeOpenedLeavesItsTwinUnreported) {
    if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to make a file the test user cannot open";
    dw::testing::TempTree tree;
    tree.file("open/a", 3000, 1);
    tree.file("open/b", 3000, 1);
    tree.file("pair/readable", 2500, 2);
    const auto closed = tree.file("pair/closed", 2500, 2);
    dw::testing::give_to_unprivileged(tree.root() / "open");
    dw::testing::give_to_unprivileged(tree.root() / "pair");
    ::chown(closed.c_str(), 0, 0);
    ::chmod(closed.c_str(), 0600);
    const std::string failure = dw::testing::run_unprivileged([&]() -> std::string {
        std::atomic<bool> stop{false};
        const auto result = find_duplicates(tree.root(), stop, {});
        if (!result.has_value()) return "failed";
        if (result->scanned_files != 4) return "scanned " + std::to_string(result->scanned_files);
        if (names_of(*result, tree.root()) != std::vector<std::vector<std::string>>{{"open/a", "open/b"}}) {
            return "wrong groups";
        }
        return {};
    });
    EXPECT_EQ(failure, "");
}

}  // namespace
