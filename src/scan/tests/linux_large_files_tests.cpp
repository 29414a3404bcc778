// The scan root and the large-files scan with links, which only the Linux fixtures can make.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "fs/path_query.hpp"
#include "scan/large_files.hpp"
#include "scan/scan_root.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::scan;

// Runs the scan with a stop flag that is never set and a progress callback that does nothing. A
// failed scan marks the test failed and yields an empty report, so the caller's checks still run.
LargeFilesReport scan_ok(const fs::path& root, std::uint64_t min_bytes) {
    std::atomic<bool> stop{false};
    auto result = run_large_files_scan(root, min_bytes, stop, [](std::uint64_t, const fs::path&) {});
    EXPECT_TRUE(result.has_value());
    return result.has_value() ? result.value() : LargeFilesReport{};
}

// File names in the report's order.
std::vector<std::string> names(const LargeFilesReport& report) {
    std::vector<std::string> out;
    for (const auto& f : report.files) out.push_back(f.name.string());
    return out;
}

// A path through a link comes back as the canonical target. A file or a missing path gives its own
// text, trailing slash kept, followed by "is not a folder".
TEST(ValidateScanRoot, CanonicalFolderOrTheFixedTexts) {
    dw::testing::TempTree tree;
    tree.folder("real");
    tree.link("via-link", tree / "real");
    const auto file = tree.file("file.txt", 1);

    const auto through_link = validate_scan_root((tree / "via-link").string());
    ASSERT_TRUE(through_link.has_value()) << through_link.error();
    EXPECT_EQ(*through_link, *dw::fs::canonical_path(tree / "real"));

    const auto not_folder = validate_scan_root(file.string());
    ASSERT_FALSE(not_folder.has_value());
    EXPECT_EQ(not_folder.error(), file.string() + " is not a folder");

    const std::string missing = (tree / "nothing/").string();
    ASSERT_FALSE(validate_scan_root(missing).has_value());
    EXPECT_EQ(validate_scan_root(missing).error(), missing + " is not a folder");
}

// Pruning goes by exact, case-sensitive name, so .Git and Node_Modules are scanned. Links to a
// folder or a file outside are skipped and not counted. The three kept files come largest first
// (80, 50, 40).
TEST(LargeFilesScan, PrunesGitAndNodeModulesByExactNameAndSkipsLinks) {
    dw::testing::TempTree tree;
    dw::testing::TempTree outside;
    outside.file("outside.bin", 70);
    tree.file("project/.git/objects/pack.bin", 90);
    tree.file("project/.Git/kept.bin", 80);
    tree.file("project/web/node_modules/lib.js", 60);
    tree.file("project/web/Node_Modules/kept.js", 50);
    tree.file("project/.git-file", 40);  // a file named like that is a file
    tree.link("project/elsewhere", outside.root());
    tree.link("project/file-link", outside / "outside.bin");
    const auto report = scan_ok(tree.root(), 0);
    EXPECT_EQ(names(report), (std::vector<std::string>{"kept.bin", "kept.js", ".git-file"}));
    EXPECT_EQ(report.scanned_files, 3u);

    // A root that is itself named node_modules is pruned too, so nothing is scanned.
    tree.file("node_modules/inside.bin", 10);
    EXPECT_TRUE(scan_ok(tree / "node_modules", 0).files.empty());
    EXPECT_EQ(scan_ok(tree / "node_modules", 0).scanned_files, 0u);
}

}  // namespace
