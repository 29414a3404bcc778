// What only the Windows removal has: paths in the extended-length form or with separators at
// their end, a volume's root, and a file another program holds open. (A swap for a link or
// junction cannot be staged under Wine, which makes none; removal_tests.cpp stages it where links
// can be made, and the reparse decision is tested on fixed data in windows_rules_tests.cpp.)
#include <gtest/gtest.h>

#include <windows.h>

#include "fs/removal.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::RemovalOutcome;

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

}  // namespace
