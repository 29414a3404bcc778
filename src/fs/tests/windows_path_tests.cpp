// Path questions, path text and single-step file operations on Windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::EntryKind;

// A missing path gives false, not an error, from both is_existing_directory and is_link.
TEST(WindowsPathQuery, KindsAndCanonicalExtendedLengthForms) {
    dw::testing::TempTree tree;
    tree.file("real/file.txt", 12);

    EXPECT_TRUE(dw::fs::is_existing_directory(tree / "real"));
    EXPECT_FALSE(dw::fs::is_existing_directory(tree / "real" / "file.txt"));
    EXPECT_FALSE(dw::fs::is_existing_directory(tree / "nothing"));
    EXPECT_FALSE(dw::fs::is_link(tree / "real"));
    EXPECT_FALSE(dw::fs::is_link(tree / "nothing"));

    auto attributes = dw::fs::read_attributes(tree / "real" / "file.txt");
    ASSERT_TRUE(attributes.has_value()) << attributes.error();
    EXPECT_EQ(attributes->kind, EntryKind::File);
    EXPECT_EQ(attributes->size, 12u);
    // The file was just created by this process, so its owner must be the running user.
    EXPECT_EQ(attributes->owner_uid, dw::fs::current_user_id());
    EXPECT_FALSE(dw::fs::read_attributes(tree / "nothing").has_value());

    // Forward slashes, "." and "..", a different case: one canonical form, "\\?\" first.
    const auto root = dw::fs::canonical_path(tree.root());
    ASSERT_TRUE(root.has_value()) << root.error();
    EXPECT_EQ(root->native().rfind(L"\\\\?\\", 0), 0u) << dw::fs::path_to_text(*root);
    // Forward slashes, ".", ".." and a different case all resolve to the same canonical path.
    // Canonicalising again changes nothing, and a missing path gives no value.
    std::wstring odd = tree.root().native() + L"/REAL/./../real/FILE.TXT";
    const auto canonical = dw::fs::canonical_path(fs::path(odd));
    ASSERT_TRUE(canonical.has_value()) << canonical.error();
    EXPECT_EQ(*canonical, *root / "real" / "file.txt");
    EXPECT_EQ(dw::fs::canonical_path(*canonical).value(), *canonical);
    EXPECT_FALSE(dw::fs::canonical_path(tree / "nothing").has_value());
}

TEST(WindowsPathText, Utf16ToUtf8AndBackWithUnpairedSurrogatesReplaced) {
    const std::wstring name = L"C:\\caf\u00e9\\\U0001F600.txt";
    EXPECT_EQ(dw::fs::path_to_text(fs::path(name)), "C:\\caf\xC3\xA9\\\xF0\x9F\x98\x80.txt");
    EXPECT_EQ(dw::fs::path_from_text(dw::fs::path_to_text(fs::path(name))).native(), name);
    // A lone high surrogate becomes U+FFFD (EF BF BD). The literal is split so that "b" is not
    // read as part of the \xBD escape.
    const std::wstring lone{L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(dw::fs::path_to_text(fs::path(lone)), "a\xEF\xBF\xBD" "b");
}

TEST(WindowsFileOps, MoveReadDeleteAndRemoveEmptyFolders) {
    dw::testing::TempTree tree;
    const auto from = tree.file_with("a.txt", "new");
    const auto to = tree.file_with("b.txt", "old");
    // The target "b.txt" already exists and is replaced, while the source name disappears.
    ASSERT_TRUE(dw::fs::move_replacing(from, to).has_value());
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(dw::fs::read_small_file(to, 100).value(), "new");
    // The 3-byte file is over a limit of 2, so reading fails instead of truncating.
    EXPECT_FALSE(dw::fs::read_small_file(to, 2).has_value());  // over the limit
    EXPECT_FALSE(dw::fs::read_small_file(tree.root(), 100).has_value());  // a folder
    EXPECT_EQ(dw::fs::read_attributes_following(to).value().size, 3u);

    // delete_file refuses a folder, and deleting an already-deleted file fails with non-empty
    // text.
    EXPECT_FALSE(dw::fs::delete_file(tree.root()).has_value());
    ASSERT_TRUE(dw::fs::delete_file(to).has_value());
    EXPECT_FALSE(fs::exists(to));
    auto again = dw::fs::delete_file(to);
    ASSERT_FALSE(again.has_value());
    EXPECT_FALSE(again.error().empty());

    tree.file("full/x", 1);
    // create_folders makes both missing levels. remove_empty_folder fails on a folder that still
    // holds a file and leaves the file in place.
    ASSERT_TRUE(dw::fs::create_folders(tree / "made" / "deeper").has_value());
    EXPECT_TRUE(dw::fs::remove_empty_folder(tree / "made" / "deeper").has_value());
    EXPECT_FALSE(dw::fs::remove_empty_folder(tree / "full").has_value());
    EXPECT_TRUE(fs::exists(tree / "full" / "x"));
}

}  // namespace
