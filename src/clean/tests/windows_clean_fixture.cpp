// The clean on Windows: canonical "\\?\" roots and paths, read-only files, a file held open, and
// the Recycle Bin through the shell (the SHFileOperationW fallback under Wine).
#include <gtest/gtest.h>

#include <windows.h>

#include "clean/clean_files.hpp"
#include "clean_run.hpp"
#include "platform/windows/shell_recycle_bin.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

TEST(WindowsCleanFiles, PermanentRemovalCountsPerEntry) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/sub/b", 50);
    t.file("junk/file", 7);
    auto read_only = t.file("junk/readonly", 3);
    ASSERT_TRUE(SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
    t.file("junk/twice", 1);
    t.file("junk/folder-first/inner", 2);
    t.file("junk2/keep", 9);

    CleanRun r;
    // Paths as the page sends them back: with forward slashes, another case, or as given.
    auto s = r.run({root / "dir", stdfs::path(root.native() + L"/FILE"), read_only, root / "twice", root / "twice",
                    root / "folder-first", root / "folder-first" / "inner", root, t / "junk2" / "keep",
                    root / "missing"},
                   {root});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 100u + 50 + 7 + 3 + 1 + 2);
    EXPECT_EQ(s->deleted_count, 5u);  // dir, file, readonly, twice (first), folder-first
    EXPECT_EQ(s->failed_count, 5u);   // twice again, inner, the root itself, sibling prefix, missing
    EXPECT_FALSE(stdfs::exists(root / "dir"));
    EXPECT_FALSE(stdfs::exists(read_only));
    EXPECT_TRUE(stdfs::exists(root));
    EXPECT_TRUE(stdfs::exists(t / "junk2" / "keep"));
    ASSERT_FALSE(r.progress.empty());
    EXPECT_EQ(r.progress.back(), std::make_pair(std::uint64_t{10}, std::uint64_t{10}));
}

TEST(WindowsCleanFiles, FolderWithAFileHeldOpenKeepsWhatWasFreed) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/dir/a", 10);
    t.file("junk/dir/sub/b", 20);
    const auto held = t.file("junk/dir/held/c", 40);
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CleanRun r;
    auto s = r.run({root / "dir"}, {root});
    CloseHandle(holder);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 30u);
    EXPECT_EQ(s->deleted_count, 0u);
    EXPECT_EQ(s->failed_count, 1u);
    EXPECT_TRUE(stdfs::exists(held));
}

TEST(WindowsCleanFiles, TrashMovesToTheRecycleBin) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/b", 20);
    t.file("junk/f.tmp", 5);
    ShellRecycleBin bin;
    CleanRun r;
    auto s = r.run({root / "dir", root / "f.tmp", root / "gone"}, {root}, CleanMode::Trash, &bin);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 125u);
    EXPECT_EQ(s->deleted_count, 2u);
    EXPECT_EQ(s->failed_count, 1u);
    EXPECT_FALSE(stdfs::exists(root / "dir"));
    EXPECT_FALSE(stdfs::exists(root / "f.tmp"));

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
