// The clean on the disk of the system it runs on, the same cases on Linux and on Windows (under
// Wine); what differs between the systems comes from clean_fixture.hpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "clean/clean_files.hpp"
#include "clean_fixture.hpp"
#include "clean_run.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

bool still_there(const stdfs::path& path) {
    std::error_code ec;
    return stdfs::symlink_status(path, ec).type() != stdfs::file_type::not_found;
}

TEST(CleanFiles, PermanentRemovalCountsPerEntry) {
    TempTree t;
    const auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/sub/b", 50);
    t.file("junk/file", 7);
    ASSERT_TRUE(make_read_only(t.file("junk/readonly", 3)));
    t.file("junk/twice", 1);
    t.file("junk/folder-first/inner", 2);
    t.file("junk2/keep", 9);
    using enum Outcome;
    std::vector<RemovalRow> rows = {
        {"a folder and all it holds", root / "dir", 150, Removed},
        {"a file", root / "file", 7, Removed},
        {"a read-only file", root / "readonly", 3, Removed},
        {"a file asked for twice", root / "twice", 1, Removed},
        {"the same file again", root / "twice", 0, Gone},
        {"a folder", root / "folder-first", 2, Removed},
        {"a file of a folder already removed", root / "folder-first" / "inner", 0, Gone},
        {"the scope's root itself", root, 0, Kept},
        {"beside the root, with its name as a prefix", t / "junk2" / "keep", 0, Kept},
        {"never there", root / "missing", 0, Gone},
    };
    for (RemovalRow& row : system_removal_rows(t, root)) rows.push_back(std::move(row));

    std::vector<stdfs::path> paths;
    std::uint64_t freed = 0;
    for (const RemovalRow& row : rows) {
        paths.push_back(row.path);
        freed += row.frees;
    }
    const auto removed = static_cast<std::uint64_t>(
        std::count_if(rows.begin(), rows.end(), [](const RemovalRow& row) { return row.outcome == Removed; }));
    CleanRun r;
    auto s = r.run(paths, {root});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, freed);
    EXPECT_EQ(s->deleted_count, removed);
    EXPECT_EQ(s->failed_count, rows.size() - removed);
    for (const RemovalRow& row : rows) EXPECT_EQ(still_there(row.path), row.outcome == Kept) << row.why;
    // One report per requested path.
    const std::uint64_t n = rows.size();
    ASSERT_EQ(r.progress.size(), n);
    EXPECT_EQ(r.progress.front(), (std::pair<std::uint64_t, std::uint64_t>{1, n}));
    EXPECT_EQ(r.progress.back(), (std::pair<std::uint64_t, std::uint64_t>{n, n}));
}

TEST(CleanFiles, FolderWithAnUndeletableFileKeepsWhatWasFreed) {
    TempTree t;
    const auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/sub/b", 50);
    const auto stuck = t.file("junk/dir/stuck/c", 10);
    const std::string outcome = while_undeletable(root, stuck, [&]() -> std::string {
        CleanRun r;
        auto s = r.run({root / "dir"}, {root});
        if (!s) return "failed: " + s.error().text();
        if (s->freed_bytes != 150 || s->deleted_count != 0 || s->failed_count != 1)
            return "summary " + std::to_string(s->freed_bytes) + "/" + std::to_string(s->deleted_count) + "/" +
                   std::to_string(s->failed_count);
        if (stdfs::exists(root / "dir/a") || stdfs::exists(root / "dir/sub")) return "removable parts left";
        if (!stdfs::exists(stuck)) return "the undeletable file is gone";
        return "";
    });
    EXPECT_EQ(outcome, "");
}

TEST(CleanFiles, TrashMovesToTheSystemsBin) {
    TempTree t;
    SystemBin system(t);
    const auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/b", 20);
    t.file("junk/f.tmp", 5);
    CleanRun r;
    auto s = r.run({root / "dir", root / "f.tmp", root / "gone"}, {root}, CleanMode::Trash, &system.bin());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 125u);
    EXPECT_EQ(s->deleted_count, 2u);
    EXPECT_EQ(s->failed_count, 1u);
    EXPECT_FALSE(stdfs::exists(root / "dir"));
    EXPECT_FALSE(stdfs::exists(root / "f.tmp"));
    system.expect_holds(stdfs::path("dir") / "a");
    system.expect_holds("f.tmp");

    // An item the bin refuses fails and frees nothing.
    t.file("junk/kept", 9);
    FailingBin refusing;
    CleanRun r2;
    s = r2.run({root / "kept"}, {root}, CleanMode::Trash, &refusing);
    EXPECT_EQ(s->freed_bytes, 0u);
    EXPECT_EQ(s->failed_count, 1u);
    EXPECT_TRUE(stdfs::exists(root / "kept"));
}

}  // namespace
}  // namespace dw
