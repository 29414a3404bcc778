// What only the Windows walk and listing have: paths longer than the classic 260-character
// limit, and the listing of one folder by handle.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "fs/list_children.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::fs::EntryKind;
using dw::fs::WalkControl;
using dw::fs::WalkItem;
using dw::fs::WalkOrder;

// Folder names that add up to far more than 260 characters: every folder is opened relative to
// its parent, so no path is ever handed to the system whole.
TEST(WindowsWalkDeep, PathsLongerThanTheClassicLimitAreWalked) {
    dw::testing::TempTree tree;
    std::wstring path = L"\\\\?\\" + tree.root().native();
    const std::wstring name(60, L'd');
    constexpr int kDepth = 12;  // about 730 characters
    for (int i = 0; i < kDepth; ++i) {
        path += L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << i;
    }
    HANDLE file = CreateFileW((path + L"\\leaf.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "12345", 5, &written, nullptr);
    CloseHandle(file);

    std::size_t folders = 0, errors = 0, leaf_size = 0, leaf_length = 0;
    dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        if (item.is_error()) ++errors;
        if (item.kind == EntryKind::Directory) ++folders;
        if (item.name == L"leaf.txt") {
            leaf_size = item.size;
            leaf_length = item.path.size();
        }
        return WalkControl::Continue;
    });
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(folders, 1u + kDepth);
    EXPECT_EQ(leaf_size, 5u);
    EXPECT_GT(leaf_length, 700u);
}

TEST(WindowsListChildren, ListsNamesAndAttributesWithoutDescending) {
    dw::testing::TempTree tree;
    tree.file("one.bin", 3);
    tree.file("folder/inside.bin", 4);
    auto children = dw::fs::list_children(tree.root());
    ASSERT_TRUE(children.has_value()) << children.error();
    std::map<std::wstring, dw::fs::ChildEntry> by_name;
    for (auto& c : *children) by_name[c.name.native()] = c;
    ASSERT_EQ(by_name.size(), 2u);
    EXPECT_EQ(by_name[L"one.bin"].attributes.kind, EntryKind::File);
    EXPECT_EQ(by_name[L"one.bin"].attributes.size, 3u);
    EXPECT_EQ(by_name[L"one.bin"].path, tree / "one.bin");
    EXPECT_EQ(by_name[L"folder"].attributes.kind, EntryKind::Directory);

    auto missing = dw::fs::list_children(tree / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
