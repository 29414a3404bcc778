// The clean on the disk of the system it runs on, the same cases on Linux and on Windows (under
// Wine); what differs between the systems comes from clean_fixture.hpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "clean/clean_files.hpp"
#include "clean/clean_rules.hpp"
#include "clean/removal_plan.hpp"
#include "clean_fixture.hpp"
#include "clean_run.hpp"
#include "fs/path_query.hpp"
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

// A mixed tree under a canonical root, and the paths a clean of it is asked for: folders with
// subfolders, single files of one folder and of the root, an empty folder, a read-only file,
// paths that are not there and one outside the scope. No entry lies inside another, so the
// clean may remove them on two threads.
struct MixedClean {
    dw::testing::TempTree tree;
    stdfs::path root;
    std::vector<stdfs::path> paths;

    MixedClean() {
        // Every path is built on the canonical root, one component at a time, so it is given in
        // the spelling the clean resolves it to.
        root = *dw::fs::canonical_path(tree.folder("junk"));
        for (int i = 0; i < 6; ++i) {
            const std::string dir = "dir" + std::to_string(i);
            for (int j = 0; j < 5; ++j) tree.file("junk/" + dir + "/f" + std::to_string(j), 10 * i + j);
            tree.file("junk/" + dir + "/sub/deeper/g", 1000 + i);
            paths.push_back(root / dir);
        }
        for (int j = 0; j < 12; ++j) {
            const std::string name = "x" + std::to_string(j);
            tree.file("junk/files/" + name, 7 * j);
            paths.push_back(root / "files" / name);
        }
        for (int j = 0; j < 4; ++j) {
            const std::string name = "top" + std::to_string(j);
            tree.file("junk/" + name, 100 + j);
            paths.push_back(root / name);
        }
        tree.folder("junk/empty");
        paths.push_back(root / "empty");
        EXPECT_TRUE(make_read_only(tree.file("junk/readonly", 13)));
        paths.push_back(root / "readonly");
        paths.push_back(root / "never-there");
        paths.push_back(root / "files" / "never-there");
        tree.file("elsewhere/keep", 5);
        paths.push_back(root.parent_path() / "elsewhere" / "keep");
        tree.file("junk/files/not-asked", 3);
    }

    // What is left below the tree, relative to it.
    std::vector<std::string> left() const {
        std::vector<std::string> out;
        for (const auto& e : stdfs::recursive_directory_iterator(tree.root()))
            out.push_back(e.path().lexically_relative(tree.root()).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The two-thread clean must do exactly what one thread removing the paths in order does: the
// same summary, the same reports in the same order, the same entries left.
TEST(CleanFiles, TwoThreadsMatchOneThreadInOrder) {
    MixedClean one, two;
    std::vector<PlannedEntry> plan;
    for (const auto& p : two.paths) {
        auto c = dw::fs::canonical_path(p);
        plan.push_back({&p, c && *c != p ? *c : stdfs::path(), c.has_value(), c && strictly_inside(*c, two.root)});
    }
    ASSERT_TRUE(order_free(plan)) << "the fixture would not exercise two threads";

    CleanRun reference;
    // A check before each removal keeps a clean on one thread, in order.
    auto expected = run_clean(one.paths, CleanMode::Permanent, {one.root}, nullptr, reference.cancel,
                              [&](std::uint64_t d, std::uint64_t t) { reference.progress.emplace_back(d, t); },
                              [](const stdfs::path&, const stdfs::path&) { return true; });
    CleanRun r;
    auto got = r.run(two.paths, {two.root});
    ASSERT_TRUE(expected.has_value() && got.has_value());
    EXPECT_EQ(clean_summary_to_json(*got).dump(), clean_summary_to_json(*expected).dump());
    EXPECT_EQ(got->deleted_count, 24u);
    EXPECT_EQ(r.progress, reference.progress);
    EXPECT_EQ(two.left(), one.left());
}

// A stop while two threads remove: the summary still tells exactly what is gone, and the reports
// so far count up without a gap.
TEST(CleanFiles, StopWhileTwoThreadsRemoveCountsWhatIsGone) {
    MixedClean m;
    const stdfs::path outside = m.paths.back();
    m.paths.pop_back();
    CleanRun r;
    auto s = run_clean(m.paths, CleanMode::Permanent, {m.root}, nullptr, r.cancel,
                       [&](std::uint64_t d, std::uint64_t t) {
                           r.progress.emplace_back(d, t);
                           r.cancel = true;
                       });
    ASSERT_TRUE(s.has_value()) << s.error().text();
    EXPECT_TRUE(s->stopped);
    std::uint64_t gone = 0;
    for (const auto& p : m.paths) gone += still_there(p) ? 0 : 1;
    const std::uint64_t missing_from_the_start = 2;
    EXPECT_EQ(s->deleted_count, gone - missing_from_the_start);
    EXPECT_LT(s->deleted_count, 24u);
    ASSERT_FALSE(r.progress.empty());
    for (std::size_t i = 0; i < r.progress.size(); ++i) EXPECT_EQ(r.progress[i].first, i + 1);
    EXPECT_TRUE(still_there(outside));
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
