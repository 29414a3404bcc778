// The merge through the bridge after a real duplicate search, on file systems made for the test
// (loop devices, as root): which methods each set allows, the merge itself with its measured
// gain, and the scope it shares with the duplicate clean.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>

#include <string>
#include <vector>

#include "clean/merge_files.hpp"
#include "testing/linux/loop_volume.hpp"
#include "testing/temp_tree.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::LoopVolume;
using dw::testing::TestBackend;
using dw::testing::VolumeKind;

// Counts the hard links of the entry itself, because lstat does not follow a symlink. A count of 1
// means the file has no other name, and 3 means a kept copy plus two copies linked to it.
nlink_t links_of(const stdfs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_nlink;
}

// A searched folder on `volume` holding two sets: three copies of 4 MiB and two of 1 MiB.
struct SearchedVolume {
    // Declared before `backend`, so the volume is built, and mounted when it can be, before
    // anything else in the struct.
    LoopVolume volume;
    TestBackend backend;
    std::vector<std::string> big, small;
    Json report;

    // When the volume has a skip reason, the constructor returns with no files written and with
    // `big`, `small` and `report` empty. Each test must therefore run SKIP_UNLESS_MOUNTED before
    // it uses them.
    explicit SearchedVolume(VolumeKind kind) : volume(kind) {
        if (!volume.skip_reason().empty()) return;
        // 4 << 20 is 4,194,304 bytes (4 MiB). All three files use the same pattern and seed, so
        // the search finds them as one set of three.
        for (int i = 0; i < 3; ++i)
            dw::testing::write_file(volume / "photos" / ("big" + std::to_string(i)),
                                    dw::testing::pattern_bytes(4 << 20, 1));
        // The second set is two 1 MiB files in a subfolder, made with a different seed so that it
        // forms a separate group.
        for (int i = 0; i < 2; ++i)
            dw::testing::write_file(volume / "photos/sub" / ("small" + std::to_string(i)),
                                    dw::testing::pattern_bytes(1 << 20, 2));
        auto r = backend.call("scan_duplicates", Json{{"root", (volume / "photos").string()}});
        EXPECT_TRUE(r) << r.error();
        if (!r) return;
        report = *r;
        // Groups are taken by position: the first is the 4 MiB set and the second is the 1 MiB
        // set.
        big = report["groups"][0]["paths"].get<std::vector<std::string>>();
        small = report["groups"][1]["paths"].get<std::vector<std::string>>();
    }

    // Turns each group into a merge set: the first path becomes "kept" and the rest become
    // "copies". For example, {big0, big1, big2} becomes {"kept": big0, "copies": [big1, big2]}.
    static Json sets_of(const std::vector<std::vector<std::string>>& groups) {
        Json sets = Json::array();
        for (const auto& g : groups)
            sets.push_back(Json{{"kept", g[0]}, {"copies", std::vector<std::string>(g.begin() + 1, g.end())}});
        return sets;
    }
};

// GTEST_SKIP returns from the test body, so the lines after the macro run only on a mounted
// volume.
#define SKIP_UNLESS_MOUNTED(s) \
    if (!(s).volume.skip_reason().empty()) GTEST_SKIP() << (s).volume.skip_reason()

TEST(MergeCommand, SharedBlocksOnBtrfsSaveTheCopiesSpaceAndKeepEveryPath) {
    SearchedVolume s(VolumeKind::Btrfs);
    SKIP_UNLESS_MOUNTED(s);
    ASSERT_EQ(s.big.size(), 3u);
    const Json sets = SearchedVolume::sets_of({s.big, s.small});
    auto methods = s.backend.call("merge_methods", Json{{"sets", sets}});
    ASSERT_TRUE(methods) << methods.error();
    EXPECT_EQ(*methods, Json::parse(R"([{"sharedBlocks":true,"hardLinks":true,"reason":""},
                                        {"sharedBlocks":true,"hardLinks":true,"reason":""}])"));

    auto out = s.backend.call("merge_duplicates", Json{{"sets", sets}, {"method", "sharedBlocks"}});
    ASSERT_TRUE(out) << out.error();
    // 2 × 4,194,304 + 1,048,576 = 9,437,184 bytes: the two 4 MiB copies beyond the kept file, plus
    // the one 1 MiB copy.
    const std::uint64_t copies_bytes = 2 * (4u << 20) + (1u << 20);
    EXPECT_EQ((*out)["mergedCount"], 3);
    EXPECT_EQ((*out)["failedCount"], 0);
    EXPECT_EQ((*out)["changedCount"], 0);
    EXPECT_EQ((*out)["sharedBytes"], copies_bytes);
    // Up to one eighth of the shared bytes may go ungained; here the lower bound is 9,437,184 −
    // 1,179,648 = 8,257,536 bytes.
    EXPECT_GE((*out)["gainedBytes"].get<std::uint64_t>(), copies_bytes - copies_bytes / 8);
    // The reported gain must equal the change in free space measured before and after the merge.
    EXPECT_EQ((*out)["freeAfter"].get<std::uint64_t>() - (*out)["freeBefore"].get<std::uint64_t>(),
              (*out)["gainedBytes"].get<std::uint64_t>());
    for (const auto& p : s.big) {
        EXPECT_EQ(dw::testing::read_file(p), dw::testing::pattern_bytes(4 << 20, 1)) << p;
        // Shared blocks keep each path as its own inode, so the link count stays at 1, unlike
        // after a hard-link merge.
        EXPECT_EQ(links_of(p), 1u) << p;
    }
}

TEST(MergeCommand, HardLinksWhereTheFileSystemHasNoSharedBlocks) {
    SearchedVolume s(VolumeKind::Ext4);
    SKIP_UNLESS_MOUNTED(s);
    const Json sets = SearchedVolume::sets_of({s.big});
    auto methods = s.backend.call("merge_methods", Json{{"sets", sets}});
    ASSERT_TRUE(methods) << methods.error();
    EXPECT_EQ(*methods, Json::parse(R"([{"sharedBlocks":false,"hardLinks":true,"reason":""}])"));
    auto refused = s.backend.call("merge_duplicates", Json{{"sets", sets}, {"method", "sharedBlocks"}});
    ASSERT_TRUE(refused) << refused.error();
    // Asking for shared blocks on ext4 anyway fails both copies, and the kept file keeps a single
    // link.
    EXPECT_EQ((*refused)["failedCount"], 2);
    EXPECT_EQ(links_of(s.big[0]), 1u);

    auto out = s.backend.call("merge_duplicates", Json{{"sets", sets}, {"method", "hardLinks"}});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ((*out)["mergedCount"], 2);
    // After the hard-link merge, big[0] has three names: itself and the two copies.
    EXPECT_EQ(links_of(s.big[0]), 3u);
    // The lower bound here is 2 × 4 MiB − 1 MiB = 7,340,032 bytes.
    EXPECT_GE((*out)["gainedBytes"].get<std::uint64_t>(), 2 * (4u << 20) - (1u << 20));
}

// The duplicate clean's scope: only inside the searched folder, named as itself; a copy changed
// since the search stays as it is; each refusal says why.
TEST(MergeCommand, OnlyCopiesInsideTheSearchAsTheyWereAreMerged) {
    SearchedVolume s(VolumeKind::Btrfs);
    SKIP_UNLESS_MOUNTED(s);
    const std::string bytes = dw::testing::pattern_bytes(4 << 20, 1);
    // Sets up three cases: a file with the same bytes outside "photos", a link inside "photos"
    // leading to big[1], and big[2] rewritten at the same size with one bit flipped.
    dw::testing::write_file(s.volume / "elsewhere/outside", bytes);
    stdfs::create_symlink(s.big[1], s.volume / "photos/link-to-copy");
    std::string other = bytes;
    other[10] ^= 1;
    dw::testing::write_file(s.big[2], other);  // changed since the search

    struct Case {
        std::string copy;
        std::string reason;  // what merge_methods says; the merge fails with the same text
    };
    const Case cases[] = {
        {(s.volume / "elsewhere/outside").string(), "outside the searched folder"},
        {(s.volume / "photos/link-to-copy").string(), "reached through a link"},
        {(s.volume / "photos/sub").string(), "not a regular file"},
    };
    // For each case, merge_methods must name the reason as a substring, and a hard-link merge must
    // fail the copy with that same text.
    for (const auto& c : cases) {
        const Json sets = SearchedVolume::sets_of({{s.big[0], c.copy}});
        auto methods = s.backend.call("merge_methods", Json{{"sets", sets}});
        ASSERT_TRUE(methods) << methods.error();
        EXPECT_NE((*methods)[0]["reason"].get<std::string>().find(c.reason), std::string::npos) << *methods;
        auto out = s.backend.call("merge_duplicates", Json{{"sets", sets}, {"method", "hardLinks"}});
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ((*out)["failedCount"], 1) << c.copy;
        EXPECT_NE((*out)["failures"][0]["error"].get<std::string>().find(c.reason), std::string::npos) << *out;
    }
    // Merging the whole 4 MiB set: big[1] merges, while big[2] is counted as changed, listed in
    // the failures and left with its new bytes.
    auto out = s.backend.call("merge_duplicates",
                              Json{{"sets", SearchedVolume::sets_of({s.big})}, {"method", "sharedBlocks"}});
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ((*out)["mergedCount"], 1);
    EXPECT_EQ((*out)["changedCount"], 1);
    EXPECT_EQ((*out)["failures"][0]["path"], s.big[2]);
    EXPECT_EQ(dw::testing::read_file(s.big[2]), other);
    // The file outside the search keeps its bytes and its single link.
    EXPECT_EQ(dw::testing::read_file(s.volume / "elsewhere/outside"), bytes);
    EXPECT_EQ(links_of(s.volume / "elsewhere/outside"), 1u);
}

// A fresh backend has run no search, so both commands are refused with the scope message. The
// method name is matched case for case, so "SharedBlocks" is rejected as invalid.
TEST(MergeCommand, RefusedBeforeAnySearchOrWithAnUnknownMethod) {
    TestBackend backend;
    const std::string a = backend.dir.file("a", 2048).string(), b = backend.dir.file("b", 2048).string();
    const Json sets = Json::parse(R"([{"kept":")" + a + R"(","copies":[")" + b + R"("]}])");
    struct Case {
        const char* command;
        Json args;
        std::string error;
    };
    const Case cases[] = {
        {"merge_methods", Json{{"sets", sets}}, "Nothing is allowed to be cleaned in this scope."},
        {"merge_duplicates", Json{{"sets", sets}, {"method", "sharedBlocks"}},
         "Nothing is allowed to be cleaned in this scope."},
        {"merge_duplicates", Json{{"sets", sets}, {"method", "SharedBlocks"}}, "invalid merge method"},
    };
    for (const auto& c : cases) {
        auto out = backend.call(c.command, c.args);
        ASSERT_FALSE(out) << c.command;
        EXPECT_EQ(out.error(), c.error) << c.command;
    }
    // Nothing was merged, so b still has one link.
    EXPECT_EQ(links_of(b), 1u);
}

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// A stop request ends the merge between copies: what was merged stays, the rest is untouched,
// and the summary says it stopped.
TEST(MergeRun, AStopEndsTheMergeBetweenCopies) {
    dw::testing::TempTree tree;
    const std::string bytes = dw::testing::pattern_bytes(300'000, 8);
    // One kept file and four copies of 300,000 identical bytes, merged directly through run_merge
    // rather than through the bridge.
    MergeSet set{tree.file_with("root/kept", bytes), {}};
    for (int i = 0; i < 4; ++i) set.copies.push_back(tree.file_with("root/copy" + std::to_string(i), bytes));
    std::atomic<bool> stop{false};
    std::uint64_t seen = 0;
    const auto summary = run_merge({set}, dw::fs::MergeMethod::HardLinks, {tree / "root"}, stop,
                                   [&](std::uint64_t done, std::uint64_t total) {
                                       seen = done;
                                       EXPECT_EQ(total, 4u);
                                       // The total is the four copies. The stop is set once the
                                       // second copy is reported, and no third copy merges
                                       // afterwards.
                                       if (done == 2) stop = true;
                                   });
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.merged_count, 2u);
    EXPECT_EQ(seen, 2u);
    // The kept file has three names: itself, copy0 and copy1. copy3 is untouched, with one link.
    EXPECT_EQ(links_of(set.kept), 3u);
    EXPECT_EQ(links_of(set.copies[3]), 1u);
}

}  // namespace
}  // namespace dw
