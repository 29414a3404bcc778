// Permanent removal on Windows: read-only files, whole trees with their sizes, a file another
// program holds open, and an entry swapped for another kind while the removal runs. (A swap for a
// link or junction cannot be staged under Wine, which makes none; the kind check that refuses it
// is the one tested here with a file, and the reparse decision on fixed data.)
#include <gtest/gtest.h>

#include <windows.h>

#include "fs/removal.hpp"
#include "fs/windows/tree_removal.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::RemovalOutcome;

void make_read_only(const fs::path& path) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(WindowsRemoveFile, DeletesReadOnlyFilesAndRefusesTheWrongKind) {
    dw::testing::TempTree tree;
    const auto read_only = tree.file("ro.bin", 1000);
    make_read_only(read_only);
    const auto kept = tree.file("folder/keep.bin", 50);

    const RemovalOutcome file = dw::fs::remove_file(read_only);
    EXPECT_TRUE(file.removed);
    EXPECT_EQ(file.freed_bytes, 1000u);
    EXPECT_FALSE(fs::exists(read_only));

    EXPECT_FALSE(dw::fs::remove_file(tree / "folder").removed);  // a folder is not a file
    EXPECT_FALSE(dw::fs::remove_tree_permanently(kept).removed);  // a file is not a folder
    EXPECT_FALSE(dw::fs::remove_permanently(tree / "missing").removed);
    EXPECT_TRUE(fs::exists(kept));
}

TEST(WindowsRemoveTree, RemovesContentsFirstAndCountsFileSizes) {
    dw::testing::TempTree tree;
    tree.file("victim/a.bin", 100);
    tree.file("victim/sub/b.bin", 200);
    tree.file("victim/sub/deeper/c.bin", 300);
    make_read_only(tree / "victim" / "sub" / "b.bin");
    tree.folder("victim/empty");
    tree.file("neighbour.bin", 7);

    const RemovalOutcome outcome = dw::fs::remove_permanently(tree / "victim");
    EXPECT_TRUE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 600u);
    EXPECT_FALSE(fs::exists(tree / "victim"));
    EXPECT_TRUE(fs::exists(tree / "neighbour.bin"));
}

TEST(WindowsRemoveTree, PathsGivenInTheExtendedLengthFormAndWithSeparatorsAtTheEnd) {
    dw::testing::TempTree tree;
    tree.file("x/a.bin", 10);
    tree.file("y/b.bin", 20);
    EXPECT_EQ(dw::fs::remove_permanently(fs::path(L"\\\\?\\" + (tree / "x").native())).freed_bytes, 10u);
    EXPECT_TRUE(dw::fs::remove_tree_permanently(fs::path((tree / "y").native() + L"\\")).removed);
    EXPECT_FALSE(fs::exists(tree / "x"));
    EXPECT_FALSE(fs::exists(tree / "y"));
    // A volume's root has no folder above it to remove it from.
    EXPECT_FALSE(dw::fs::remove_tree_permanently(fs::path(L"C:\\")).removed);
}

// A file another program holds open without letting others delete it: the rest goes, its bytes
// count, the folder stays and fails.
TEST(WindowsRemoveTree, FileHeldOpenFailsTheFolderButRemovedBytesStayCounted) {
    dw::testing::TempTree tree;
    tree.file("victim/a.bin", 10);
    tree.file("victim/sub/b.bin", 20);
    const auto locked = tree.file("victim/locked/c.bin", 40);
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const RemovalOutcome outcome = dw::fs::remove_tree_permanently(tree / "victim");
    CloseHandle(holder);
    EXPECT_FALSE(outcome.removed);
    EXPECT_EQ(outcome.freed_bytes, 30u);
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(tree / "victim" / "a.bin"));
    EXPECT_FALSE(fs::exists(tree / "victim" / "sub"));
}

// A subfolder replaced by something else between its listing and its opening: the removal does
// not act on what took its place.
TEST(WindowsRemoveTree, SubfolderSwappedDuringRemovalIsLeftAlone) {
    dw::testing::TempTree tree;
    tree.file("victim/a.bin", 10);
    tree.file("victim/sub/b.bin", 20);
    bool swapped = false;

    dw::fs::windows_impl::ParentFolder parent;
    DWORD error = 0;
    ASSERT_TRUE(dw::fs::windows_impl::open_parent_folder(tree / "victim", parent, error)) << error;
    const RemovalOutcome outcome = dw::fs::windows_impl::remove_tree_at(
        parent.handle.get(), parent.name, (tree / "victim").native(), [&](const dw::fs::WalkItem& item) {
            if (item.name != L"sub" || swapped) return;
            swapped = true;
            fs::rename(tree / "victim" / "sub", tree / "moved-sub");
            dw::testing::write_file(tree / "victim" / "sub", "a file now");
        });
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(outcome.removed);
    EXPECT_EQ(dw::testing::read_file(tree / "victim" / "sub"), "a file now");
    EXPECT_TRUE(fs::exists(tree / "moved-sub" / "b.bin"));
    EXPECT_FALSE(fs::exists(tree / "victim" / "a.bin"));
}

TEST(WindowsMeasureTree, SumsTheFilesBeneath) {
    dw::testing::TempTree tree;
    tree.file("m/a.bin", 100);
    tree.file("m/sub/b.bin", 23);
    EXPECT_EQ(dw::fs::measure_tree(tree / "m"), 123u);
    EXPECT_EQ(dw::fs::measure_tree(tree / "m" / "a.bin"), 100u);
    EXPECT_EQ(dw::fs::measure_tree(tree / "missing"), 0u);
}

}  // namespace
