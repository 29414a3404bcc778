// A clean of duplicates through the bridge, after a real search: a copy goes only while a copy of
// its set that the clean leaves in place still stands as the file the search saw, with the set's
// bytes. Whatever changed since the search, the last copy of a file is never the one removed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/path_text.hpp"
#include "testing/temp_tree.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TestBackend;

struct DuplicateClean {
    TestBackend backend;
    int folders = 0;

    // A fresh folder holding one set of two copies, searched; returns the set's paths as the
    // report gives them (the first is the copy "Auto-select copies" keeps).
    std::vector<std::string> search_pair(const std::string& content) {
        const stdfs::path root = backend.dir / ("set" + std::to_string(folders++));
        dw::testing::write_file(root / "a-kept.pdf", content);
        dw::testing::write_file(root / "b-copy.pdf", content);
        dw::testing::write_file(root / "lonely.pdf", content + "!");
        auto report = backend.call("scan_duplicates", Json{{"root", root.string()}});
        EXPECT_TRUE(report.has_value()) << report.error();
        if (!report || (*report)["groups"].size() != 1) return {};
        return (*report)["groups"][0]["paths"].get<std::vector<std::string>>();
    }

    Json clean(const std::vector<std::string>& paths) {
        auto out = backend.call("clean_files", Json{{"paths", paths}, {"mode", "permanent"}, {"scope", "duplicates"}});
        EXPECT_TRUE(out.has_value()) << out.error();
        return out ? *out : Json();
    }
};

TEST(DuplicateClean, ACopyGoesOnlyWhileTheKeptCopyStillStands) {
    const std::string content = dw::testing::pattern_bytes(4096, 3);
    using Change = std::function<void(const stdfs::path& kept, const stdfs::path& copy)>;
    struct Case {
        const char* name;
        Change change;  // made between the search and the clean
        bool removed;
    };
    const Case cases[] = {
        {"nothing changed", [](const stdfs::path&, const stdfs::path&) {}, true},
        {"the kept copy removed", [](const stdfs::path& kept, const stdfs::path&) { stdfs::remove(kept); }, false},
        {"the kept copy rewritten with other bytes, its write time put back",
         [&](const stdfs::path& kept, const stdfs::path&) {
             const auto time = stdfs::last_write_time(kept);
             dw::testing::write_file(kept, dw::testing::pattern_bytes(4096, 4));
             stdfs::last_write_time(kept, time);
         },
         false},
        {"the kept copy replaced by another file with the same bytes",
         [&](const stdfs::path& kept, const stdfs::path&) {
             dw::testing::write_file(kept.string() + ".new", content);
             stdfs::rename(kept.string() + ".new", kept);
         },
         false},
#ifndef _WIN32
        {"the kept copy replaced by a link to the copy being removed",
         [](const stdfs::path& kept, const stdfs::path& copy) {
             stdfs::remove(kept);
             stdfs::create_symlink(copy, kept);
         },
         false},
        // The clean resolves a link it is given: without the check it would remove the kept copy.
        {"the copy being removed replaced by a link to the kept copy",
         [](const stdfs::path& kept, const stdfs::path& copy) {
             stdfs::remove(copy);
             stdfs::create_symlink(kept, copy);
         },
         false},
#endif
    };
    DuplicateClean d;
    for (const Case& c : cases) {
        const auto set = d.search_pair(content);
        ASSERT_EQ(set.size(), 2u) << c.name;
        const stdfs::path kept = dw::fs::path_from_text(set[0]);
        const stdfs::path copy = dw::fs::path_from_text(set[1]);
        ASSERT_EQ(kept.filename(), "a-kept.pdf");
        c.change(kept, copy);
        const std::string before_kept = dw::testing::read_file(kept);
        const Json summary = d.clean({set[1]});
        EXPECT_EQ(summary["deletedCount"], c.removed ? 1 : 0) << c.name;
        EXPECT_EQ(summary["failedCount"], c.removed ? 0 : 1) << c.name;
        EXPECT_EQ(stdfs::exists(stdfs::symlink_status(copy)), !c.removed) << c.name;
        // What stood at the kept copy's name stands there still.
        EXPECT_TRUE(dw::testing::read_file(kept) == before_kept) << c.name;
    }
}

TEST(DuplicateClean, NothingGoesThatTheSearchDidNotOfferWithACopyLeft) {
    DuplicateClean d;
    const std::string content = dw::testing::pattern_bytes(3000, 5);
    const auto set = d.search_pair(content);
    ASSERT_EQ(set.size(), 2u);
    const stdfs::path root = dw::fs::path_from_text(set[0]).parent_path();
    // Every copy of the set at once: none is left to keep, so none goes. A file the search did not
    // report as a copy does not go either, though it lies inside the searched folder.
    const Json summary = d.clean({set[0], set[1], (root / "lonely.pdf").string()});
    EXPECT_EQ(summary.dump(), R"({"freedBytes":0,"deletedCount":0,"failedCount":3,"missingCount":0,"outsideCount":0,"refusedCount":3,"firstError":"","stopped":false})");
    for (const auto& path : set) EXPECT_EQ(dw::testing::read_file(dw::fs::path_from_text(path)), content);
    EXPECT_TRUE(stdfs::exists(root / "lonely.pdf"));
    // Two copies of a set of three in one clean: both go, the kept copy read once for both.
    dw::testing::write_file(root / "c-third.pdf", content);
    auto report = d.backend.call("scan_duplicates", Json{{"root", root.string()}});
    ASSERT_TRUE(report.has_value());
    const auto three = (*report)["groups"][0]["paths"].get<std::vector<std::string>>();
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(d.clean({three[1], three[2]}).dump(), R"({"freedBytes":6000,"deletedCount":2,"failedCount":0,"missingCount":0,"outsideCount":0,"refusedCount":0,"firstError":"","stopped":false})");
    EXPECT_EQ(dw::testing::read_file(dw::fs::path_from_text(three[0])), content);
}

}  // namespace
}  // namespace dw
