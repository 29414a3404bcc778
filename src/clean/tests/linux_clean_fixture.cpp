// The clean on Linux fixtures: links, permission modes, an unprivileged child and the trash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "clean/clean_files.hpp"
#include "clean_run.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "platform/linux/freedesktop_trash.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

TEST(CleanFiles, PermanentRemovalCountsPerEntry) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/sub/b", 50);
    t.file("junk/file", 7);
    auto read_only = t.file("junk/readonly", 3);
    ::chmod(read_only.c_str(), 0444);
    t.file("junk/twice", 1);
    t.file("junk/folder-first/inner", 2);
    t.file("outside/keep", 9);
    t.file("junk2/keep", 9);
    t.link("junk/link-out", t / "outside");

    CleanRun r;
    auto s = r.run({root / "dir", root / "file", read_only, root / "twice", root / "twice", root / "folder-first",
                    root / "folder-first/inner", root, t / "junk2/keep", root / "link-out", root / "missing"},
                   {root});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 100u + 50 + 7 + 3 + 1 + 2);
    EXPECT_EQ(s->deleted_count, 5u);  // dir, file, readonly, twice (first), folder-first
    EXPECT_EQ(s->failed_count, 6u);   // twice again, inner, the root itself, sibling prefix, link out, missing
    EXPECT_FALSE(stdfs::exists(root / "dir"));
    EXPECT_FALSE(stdfs::exists(read_only));
    EXPECT_TRUE(stdfs::exists(root));
    EXPECT_TRUE(stdfs::exists(t / "outside/keep"));
    EXPECT_TRUE(stdfs::exists(t / "junk2/keep"));
    EXPECT_TRUE(stdfs::is_symlink(root / "link-out"));  // resolved outside: not touched
    ASSERT_EQ(r.progress.size(), 11u);
    EXPECT_EQ(r.progress.front(), (std::pair<std::uint64_t, std::uint64_t>{1, 11}));
    EXPECT_EQ(r.progress.back(), (std::pair<std::uint64_t, std::uint64_t>{11, 11}));
}

TEST(CleanFiles, FolderWithAnUndeletableFileKeepsWhatWasFreed) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/sub/b", 50);
    t.file("junk/dir/locked/stuck", 10);
    // The unprivileged child cannot remove entries of a folder it may not write to.
    dw::testing::give_to_unprivileged(root);
    if (dw::testing::running_as_root()) ::chown((root / "dir/locked").c_str(), 0, 0);
    ::chmod((root / "dir/locked").c_str(), 0555);
    std::string outcome = dw::testing::run_unprivileged([&]() -> std::string {
        CleanRun r;
        auto s = r.run({root / "dir"}, {root});
        if (!s) return "failed: " + s.error().text();
        if (s->freed_bytes != 150 || s->deleted_count != 0 || s->failed_count != 1)
            return "summary " + std::to_string(s->freed_bytes) + "/" + std::to_string(s->deleted_count) + "/" +
                   std::to_string(s->failed_count);
        if (stdfs::exists(root / "dir/a") || stdfs::exists(root / "dir/sub")) return "removable parts left";
        if (!stdfs::exists(root / "dir/locked/stuck")) return "locked file gone";
        return "";
    });
    EXPECT_EQ(outcome, "");
}

TEST(CleanFiles, TrashMovesToTheFreedesktopTrash) {
    TempTree t;
    FakeKnownFolders folders;
    folders.set(KnownFolder::LocalAppData, t / "data");
    auto root = t.folder("junk");
    t.file("junk/dir/a", 100);
    t.file("junk/dir/b", 20);
    t.file("junk/f.tmp", 5);
    FreedesktopTrash bin(folders);
    CleanRun r;
    auto s = r.run({root / "dir", root / "f.tmp", root / "gone"}, {root}, CleanMode::Trash, &bin);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->freed_bytes, 125u);
    EXPECT_EQ(s->deleted_count, 2u);
    EXPECT_EQ(s->failed_count, 1u);
    EXPECT_FALSE(stdfs::exists(root / "dir"));
    EXPECT_TRUE(stdfs::exists(t / "data/Trash/files/dir/a"));
    EXPECT_TRUE(stdfs::exists(t / "data/Trash/files/f.tmp"));
    EXPECT_NE(dw::testing::read_file(t / "data/Trash/info/f.tmp.trashinfo").find("Path="), std::string::npos);

    // An item the trash refuses fails and frees nothing.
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
