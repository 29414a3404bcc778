/*
 * Tests the listing and path queries on real temporary trees. list_children reports each direct
 * child with the attributes of the entry itself, so a link comes back as Link. A failed listing
 * returns the system's error text, and a read error part-way keeps the children read before it.
 * is_link and read_attributes look at the entry without following it, is_existing_directory
 * follows it, and canonical_path resolves a link before applying "..". CanonicalPaths must give,
 * path by path, what canonical_path gives alone, errors included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "fs/file_time.hpp"
#include "fs/linux/descriptor.hpp"
#include "fs/linux/directory_listing.hpp"
#include "fs/list_children.hpp"
#include "fs/path_query.hpp"
#include "testing/temp_tree.hpp"

namespace {

using dw::fs::EntryKind;

// Three children come back: the file, the folder and the link to it. The link must be reported as
// Link, so attributes are read without following, and the last-write value set here must read back
// exactly.
TEST(ListChildren, ListsDirectChildrenWithTheirOwnAttributes) {
    dw::testing::TempTree tree;
    tree.file("one.bin", 123);
    tree.file("folder/nested.bin", 9);
    tree.link("to-folder", tree / "folder");
    dw::testing::set_last_write(tree / "one.bin", 1'700'000'000'000'000'100);
    const auto children = dw::fs::list_children(tree.root());
    ASSERT_TRUE(children.has_value()) << children.error();
    ASSERT_EQ(children->size(), 3u);
    for (const auto& child : *children) {
        EXPECT_EQ(child.path, tree / child.name);
        EXPECT_FALSE(child.error);
        EXPECT_EQ(child.attributes.owner_uid, dw::fs::current_user_id());
        if (child.name == "one.bin") {
            EXPECT_EQ(child.attributes.kind, EntryKind::File);
            EXPECT_EQ(child.attributes.size, 123u);
            EXPECT_EQ(child.attributes.last_write, 1'700'000'000'000'000'100);
        } else if (child.name == "folder") {
            EXPECT_EQ(child.attributes.kind, EntryKind::Directory);
        } else {
            EXPECT_EQ(child.attributes.kind, EntryKind::Link);
        }
    }
}

// Both failures carry the system's text for the error: one for a path that does not exist, one for
// a path that is a file rather than a folder.
TEST(ListChildren, FolderThatCannotBeListedFailsWithTheSystemText) {
    dw::testing::TempTree tree;
    tree.file("file", 1);
    const auto missing = dw::fs::list_children(tree / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");
    const auto file = dw::fs::list_children(tree / "file");
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), "Not a directory");
}

// A read error part-way through a listing keeps what was read, and the rest counts as one child
// that could not be read.
TEST(ListChildren, ReadErrorPartWayKeepsWhatWasRead) {
    dw::testing::TempTree tree;
    for (const char* name : {"a", "b", "c", "d"}) tree.file(name, 1);
    int named = 0;
    // The reader takes the place of readdir. It passes entries through until two real names have
    // been returned, not counting the dot entries, then fails the way readdir does, with null and
    // errno set to EIO.
    const auto children = dw::fs::linux_impl::list_children_with(tree.root(), [&](DIR* dir) -> const struct dirent* {
        if (named == 2) {
            errno = EIO;
            return nullptr;
        }
        const struct dirent* entry = ::readdir(dir);
        if (entry && !dw::fs::linux_impl::is_dot_or_dot_dot(entry->d_name)) ++named;
        return entry;
    });
    // Of the four files, only the two read before the failure survive; the third child stands for
    // the rest, carrying EIO, an empty name and the folder's own path.
    ASSERT_TRUE(children.has_value()) << children.error();
    ASSERT_EQ(children->size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE((*children)[i].error);
        EXPECT_EQ((*children)[i].attributes.kind, EntryKind::File);
    }
    EXPECT_EQ((*children)[2].error.value(), EIO);
    EXPECT_TRUE((*children)[2].name.empty());
    EXPECT_EQ((*children)[2].path, tree.root());
}

TEST(PathQuery, LinksDirectoriesAndCanonicalForms) {
    dw::testing::TempTree tree;
    tree.file("real/file.txt", 3);
    tree.link("link-to-real", tree / "real");
    tree.link("link-to-file", tree / "real/file.txt");
    tree.link("dangling", tree / "nothing");

    // A dangling link still counts as a link because the entry itself is examined; a path with
    // nothing at it is not one.
    EXPECT_TRUE(dw::fs::is_link(tree / "link-to-real"));
    EXPECT_TRUE(dw::fs::is_link(tree / "dangling"));
    EXPECT_FALSE(dw::fs::is_link(tree / "real"));
    EXPECT_FALSE(dw::fs::is_link(tree / "nothing"));

    // Links are followed here, so the link to real counts as a directory, while the link to a file
    // and the dangling link do not.
    EXPECT_TRUE(dw::fs::is_existing_directory(tree / "real"));
    EXPECT_TRUE(dw::fs::is_existing_directory(tree / "link-to-real"));
    EXPECT_FALSE(dw::fs::is_existing_directory(tree / "link-to-file"));
    EXPECT_FALSE(dw::fs::is_existing_directory(tree / "dangling"));
    EXPECT_FALSE(dw::fs::is_existing_directory(tree / "nothing"));

    // link-to-real becomes real, ".." then climbs from real to the tree root, and link-to-file
    // leads to real/file.txt. The root is made canonical too because it may itself lie under a
    // link.
    const auto canonical = dw::fs::canonical_path(tree / "link-to-real/../link-to-file");
    ASSERT_TRUE(canonical.has_value()) << canonical.error();
    const auto real_root = dw::fs::canonical_path(tree.root());
    ASSERT_TRUE(real_root.has_value());
    EXPECT_EQ(*canonical, *real_root / "real/file.txt");

    const auto missing = dw::fs::canonical_path(tree / "dangling");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");

    const auto attributes = dw::fs::read_attributes(tree / "link-to-file");
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->kind, EntryKind::Link);
    EXPECT_FALSE(dw::fs::read_attributes(tree / "nothing").has_value());
}

// Many paths in a row resolve as canonical_path resolves each alone, whether or not the folder
// before was the same one.
TEST(PathQuery, CanonicalPathsInARowAgreeWithCanonicalPath) {
    dw::testing::TempTree tree;
    tree.file("real/a.txt", 1);
    tree.file("real/b.txt", 1);
    tree.file("other/c.txt", 1);
    tree.link("via", tree / "real");
    tree.link("real/to-c", tree / "other/c.txt");
    tree.link("real/dangling", tree / "nothing");
    const std::vector<std::filesystem::path> paths{
        tree / "real/a.txt", tree / "real/b.txt",    tree / "real/to-c", tree / "real/missing", tree / "real/dangling",
        tree / "via/a.txt",  tree / "other/c.txt",   tree / "via/b.txt", tree / "real/../other/c.txt",
        tree / "via/.",      tree / "via/..",        "relative/x",       tree / "real/b.txt",
    };
    dw::fs::CanonicalPaths resolver;
    for (const auto& path : paths) {
        const auto alone = dw::fs::canonical_path(path);
        const auto in_row = resolver.resolve(path);
        // Success or failure must match, and after that either the path or the error text.
        ASSERT_EQ(in_row.has_value(), alone.has_value()) << path;
        if (alone) EXPECT_EQ(*in_row, *alone) << path;
        else EXPECT_EQ(in_row.error(), alone.error()) << path;
    }
}

TEST(FileTime, WholeDaysUseHundredNanosecondTicks) {
    constexpr std::int64_t hour = 3'600'000'000'000;
    const std::int64_t now = 1'700'000'000'000'000'000;
    // hour is in nanoseconds. 23 hours gives 0 whole days, and 49 hours gives 2, since 49/24
    // rounds down.
    EXPECT_EQ(dw::fs::whole_days_between(now - 23 * hour, now), 0u);
    EXPECT_EQ(dw::fs::whole_days_between(now - 49 * hour, now), 2u);
    EXPECT_EQ(dw::fs::whole_days_between(now, now), 0u);
    // A start later than the end has no answer.
    EXPECT_EQ(dw::fs::whole_days_between(now + 24 * hour, now), std::nullopt);
    // Less than one tick later is the same instant at 100 ns resolution.
    EXPECT_EQ(dw::fs::whole_days_between(now + 99, now), 0u);
    // now+100 is one full tick later, so it counts as a future start.
    EXPECT_EQ(dw::fs::whole_days_between(now + 100, now), std::nullopt);
    // Times before zero work: from minus 24 hours to 0 is one day.
    EXPECT_EQ(dw::fs::whole_days_between(-24 * hour, 0), 1u);
    const auto wall = dw::fs::now_file_time();
    EXPECT_GT(wall, now);
}

}  // namespace
