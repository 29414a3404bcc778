// The Windows walk and listing on real folders: orders, kinds, sizes, times, control, and paths
// longer than the classic 260-character limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fs/list_children.hpp"
#include "fs/path_text.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::fs::EntryKind;
using dw::fs::WalkControl;
using dw::fs::WalkItem;
using dw::fs::WalkOrder;

struct Seen {
    std::string path;  // relative to the root, with backslashes; "" for the root
    EntryKind kind;
    std::uint64_t size;
    std::size_t depth;
    bool error;
};

std::string relative(const std::filesystem::path& root, const WalkItem& item) {
    const std::wstring full(item.path);
    std::wstring base = root.native();
    // A root given with its separator has its children right after it, not after another one.
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    return full.size() > base.size() + 1 ? dw::fs::path_to_text(full.substr(base.size() + 1)) : "";
}

std::vector<Seen> walk_all(const std::filesystem::path& root, WalkOrder order) {
    std::vector<Seen> seen;
    dw::fs::walk_tree(root, order, [&](const WalkItem& item) {
        seen.push_back({relative(root, item), item.kind, item.size, item.depth, item.is_error()});
        return WalkControl::Continue;
    });
    return seen;
}

std::size_t position(const std::vector<Seen>& seen, const std::string& path) {
    const auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path; });
    return static_cast<std::size_t>(it - seen.begin());
}

class WindowsWalk : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("a.txt", 10);
        tree.file("sub/b.txt", 20);
        tree.file("sub/deep/c.txt", 30);
        tree.folder("empty");
        tree.file(std::filesystem::path(u8"caf\u00e9 \u20ac/\u65e5\u672c.txt"), 40);
    }
    dw::testing::TempTree tree;
};

TEST_F(WindowsWalk, YieldsFoldersBeforeOrAfterTheirContents) {
    const auto parents_first = walk_all(tree.root(), WalkOrder::ParentsFirst);
    const auto contents_first = walk_all(tree.root(), WalkOrder::ContentsFirst);
    ASSERT_EQ(parents_first.size(), 9u);
    ASSERT_EQ(contents_first.size(), 9u);
    EXPECT_EQ(parents_first.front().path, "");
    EXPECT_EQ(contents_first.back().path, "");
    for (const auto& [folder, inside] : std::vector<std::pair<std::string, std::string>>{
             {"sub", "sub\\b.txt"}, {"sub", "sub\\deep"}, {"sub\\deep", "sub\\deep\\c.txt"}, {"", "sub"}}) {
        EXPECT_LT(position(parents_first, folder), position(parents_first, inside)) << folder << " / " << inside;
        EXPECT_GT(position(contents_first, folder), position(contents_first, inside)) << folder << " / " << inside;
    }
}

TEST_F(WindowsWalk, ReportsKindsSizesDepthsAndUnicodeNames) {
    std::map<std::string, Seen> by_path;
    for (const auto& s : walk_all(tree.root(), WalkOrder::ParentsFirst)) {
        EXPECT_FALSE(s.error) << s.path;
        by_path[s.path] = s;
    }
    EXPECT_EQ(by_path[""].kind, EntryKind::Directory);
    EXPECT_EQ(by_path["sub\\deep\\c.txt"].kind, EntryKind::File);
    EXPECT_EQ(by_path["sub\\deep\\c.txt"].size, 30u);
    EXPECT_EQ(by_path["sub\\deep\\c.txt"].depth, 3u);
    EXPECT_EQ(by_path["sub\\deep"].kind, EntryKind::Directory);
    EXPECT_EQ(by_path["empty"].kind, EntryKind::Directory);
    EXPECT_EQ(by_path["caf\u00e9 \u20ac\\\u65e5\u672c.txt"].size, 40u);
}

TEST_F(WindowsWalk, ItemsCarryTheirNameAndLastWriteTime) {
    const std::int64_t when = 1'600'000'000'123'456'700;  // whole 100 ns ticks, as Windows keeps them
    dw::testing::set_last_write(tree / "sub" / "b.txt", when);
    bool found = false;
    dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        if (item.name == L"b.txt") {
            found = true;
            EXPECT_EQ(item.last_write, when);
            EXPECT_EQ(item.to_path(), tree / "sub" / "b.txt");
            EXPECT_EQ(item.path.data()[item.path.size()], L'\0');
        }
        return WalkControl::Continue;
    });
    EXPECT_TRUE(found);
}

TEST_F(WindowsWalk, RootGivenWithATrailingSeparatorOrAsAFile) {
    const std::filesystem::path with_separator(tree.root().native() + L"\\");
    const auto seen = walk_all(with_separator, WalkOrder::ParentsFirst);
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_NE(position(seen, "sub\\b.txt"), seen.size());

    const auto file = walk_all(tree / "a.txt", WalkOrder::ParentsFirst);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].kind, EntryKind::File);
    EXPECT_EQ(file[0].size, 10u);
}

TEST_F(WindowsWalk, PruneSkipChildrenAndStopAreHonoured) {
    for (const auto order : {WalkOrder::ParentsFirst, WalkOrder::ContentsFirst}) {
        std::vector<std::string> seen;
        dw::fs::walk_tree(
            tree.root(), order,
            [&](const WalkItem& item) {
                seen.push_back(relative(tree.root(), item));
                return WalkControl::Continue;
            },
            [](const WalkItem& item) { return item.name == L"sub"; });
        EXPECT_NE(std::find(seen.begin(), seen.end(), "sub"), seen.end());
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("sub\\", 0) == 0; }), 0);
    }
    std::vector<std::string> seen;
    EXPECT_TRUE(dw::fs::walk_tree(tree.root(), WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        seen.push_back(relative(tree.root(), item));
        return item.name == L"sub" ? WalkControl::SkipChildren : WalkControl::Continue;
    }));
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("sub\\", 0) == 0; }), 0);
    std::size_t visits = 0;
    EXPECT_FALSE(dw::fs::walk_tree(tree.root(), WalkOrder::ContentsFirst, [&](const WalkItem&) {
        return ++visits == 3 ? WalkControl::Stop : WalkControl::Continue;
    }));
    EXPECT_EQ(visits, 3u);
}

TEST(WindowsWalkErrors, MissingRootIsOneErrorItemWithTheSystemsText) {
    dw::testing::TempTree tree;
    std::vector<bool> errors;
    std::string text;
    dw::fs::walk_tree(tree / "missing", WalkOrder::ParentsFirst, [&](const WalkItem& item) {
        errors.push_back(item.is_error());
        text = item.error_text();
        return WalkControl::Continue;
    });
    EXPECT_EQ(errors, std::vector<bool>{true});
    EXPECT_FALSE(text.empty());
}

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
