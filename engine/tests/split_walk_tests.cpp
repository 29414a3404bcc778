/*
 * Checks that split_walk, which shares out the walking of one tree among threads, keeps the same
 * files in the same order as a single ParentsFirst walk whatever the thread count, and that its
 * path ids rise in that order. Further tests cover a root that is a file, a stop set before the
 * call, a throw from the progress callback on a walker thread, and PathStore keeping its paths
 * through growth, a very long entry and the appending of a second store whose ids come back
 * shifted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "duplicates/path_store.hpp"
#include "duplicates/split_walk.hpp"
#include "fs/path_text.hpp"
#include "fs/walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dw::engine;

// Both the reference walk and split_walk drop files under this size, so "tiny" (3 bytes) and every
// "deep/small" (2 bytes) never show up.
constexpr std::uint64_t kMinSize = 10;

// Folders at several depths, files beside folders at every level, some too small to keep, and a
// narrow top (one folder) so the walk has to list deeper before it can split.
void make_tree(const dw::testing::TempTree& tree) {
    tree.file("top-file", 20);
    tree.file("tiny", 3);
    for (int a = 0; a < 3; ++a) {
        const std::string first = "only/a" + std::to_string(a);
        tree.file(first + "/f", 30 + a);
        for (int b = 0; b < 4; ++b) {
            const std::string second = first + "/b" + std::to_string(b);
            // At 12 bytes each x is just over kMinSize, so it is kept.
            tree.file(second + "/x", 12);
            tree.file(second + "/deep/er/y", 40 + b);
            tree.file(second + "/deep/small", 2);
        }
        tree.folder(first + "/empty");
    }
    // At 11 bytes this is one byte over the limit and is kept.
    tree.file("last", 11);
}

// What a single walk keeps, in its order.
std::vector<std::string> walked_once(const fs::path& root) {
    std::vector<std::string> paths;
    dw::fs::walk_tree(root, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        // Errors and non-files are skipped, and only files of at least kMinSize count, so this
        // reference list holds the same files as split_walk's filter keeps.
        if (!item.is_error() && item.kind == dw::fs::EntryKind::File && item.size >= kMinSize)
            paths.push_back(dw::fs::path_to_text(item.to_path()));
        return dw::fs::WalkControl::Continue;
    });
    return paths;
}

std::vector<std::string> texts_of(const WalkedFiles& walked) {
    std::vector<std::string> paths;
    for (const SizedFile& file : walked.files)
        paths.push_back(dw::fs::path_to_text(fs::path(dw::fs::NativeString(walked.paths.view(file.path)))));
    return paths;
}

TEST(SplitWalk, KeepsTheSingleWalksFilesInItsOrderWhateverTheThreads) {
    dw::testing::TempTree tree;
    make_tree(tree);
    const std::vector<std::string> expected = walked_once(tree.root());
    // Worked count: top-file and last, plus for each of the 3 a-folders its f and, for each of its
    // 4 b-folders, x and deep/er/y, giving 1 + 3 × (1 + 4 × 2) + 1 = 29 files.
    ASSERT_EQ(expected.size(), 1u + 3u * (1u + 4u * 2u) + 1u);
    // One thread runs unsplit, while 64 is more than the tree's 43 folders.
    for (const std::size_t threads : {1u, 2u, 5u, 64u}) {
        SCOPED_TRACE(threads);
        std::vector<std::uint64_t> counts;
        SplitWalkOptions options;
        options.threads = threads;
        options.min_size = kMinSize;
        // Reporting every 4 kept files over 29 files gives several reports; the loop below needs
        // them strictly rising and at least one present.
        options.progress_every = 4;
        options.progress = [&](std::uint64_t kept) { counts.push_back(kept); };
        std::atomic<bool> stop{false};
        WalkedFiles walked;
        ASSERT_TRUE(split_walk(tree.root(), stop, options, walked));
        EXPECT_EQ(texts_of(walked), expected);
        // Later steps rely on ids growing in walk order.
        for (std::size_t i = 1; i < walked.files.size(); ++i) EXPECT_LT(walked.files[i - 1].path, walked.files[i].path);
        for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LT(counts[i - 1], counts[i]);
        EXPECT_FALSE(counts.empty());
    }
}

TEST(SplitWalk, RootThatIsAFileIsKeptAlone) {
    dw::testing::TempTree tree;
    // At 50 bytes the file is over kMinSize, so it must come back as the only kept path.
    const fs::path file = tree.file("one", 50);
    SplitWalkOptions options;
    options.threads = 2;
    options.min_size = kMinSize;
    std::atomic<bool> stop{false};
    WalkedFiles walked;
    ASSERT_TRUE(split_walk(file, stop, options, walked));
    EXPECT_EQ(texts_of(walked), std::vector<std::string>{dw::fs::path_to_text(file)});
}

TEST(SplitWalk, StopEndsTheWalk) {
    dw::testing::TempTree tree;
    make_tree(tree);
    SplitWalkOptions options;
    options.threads = 2;
    // The stop flag is already set, so split_walk must return false before finishing.
    std::atomic<bool> stop{true};
    WalkedFiles walked;
    EXPECT_FALSE(split_walk(tree.root(), stop, options, walked));
}

TEST(SplitWalk, AThrowOnAWalkerThreadReachesTheCaller) {
    dw::testing::TempTree tree;
    make_tree(tree);
    SplitWalkOptions options;
    options.threads = 2;
    options.progress_every = 1;
    options.progress = [](std::uint64_t kept) {
        // With a report per kept file, the fifth throws on whichever walker thread reaches it; the
        // test expects the exception to come out of split_walk on the caller's thread.
        if (kept == 5) throw std::runtime_error("full");
    };
    std::atomic<bool> stop{false};
    WalkedFiles walked;
    EXPECT_THROW(split_walk(tree.root(), stop, options, walked), std::runtime_error);
}

TEST(PathStore, PathsSurviveGrowthLongPathsAndAppending) {
    PathStore first;
    PathStore second;
    std::vector<std::pair<std::size_t, dw::fs::NativeString>> kept;
    const dw::fs::NativeString long_path(5000, dw::fs::NativeChar('L'));
    for (int i = 0; i < 2000; ++i) {
        // Entry 700 is 5000 characters long; the others run from 10 to 46 characters (10 + i %
        // 37), so the store grows through many sizes.
        const dw::fs::NativeString path = i == 700 ? long_path : dw::fs::NativeString(10 + i % 37, dw::fs::NativeChar('a' + i % 26));
        kept.emplace_back(first.add(path), path);
    }
    const std::size_t second_id = second.add(dw::fs::NativeString(3, dw::fs::NativeChar('z')));
    // The returned shift is what turns an id from the second store into its id in the first.
    const std::size_t shift = first.append(std::move(second));
    const std::size_t after = first.add(dw::fs::NativeString(4, dw::fs::NativeChar('q')));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(dw::fs::NativeString(first.view(kept[i].first)), kept[i].second);
    }
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LT(kept[i - 1].first, kept[i].first);
    // Appended ids land after every earlier id, and an add after the append lands after them.
    EXPECT_GT(second_id + shift, kept.back().first);
    EXPECT_EQ(dw::fs::NativeString(first.view(second_id + shift)), dw::fs::NativeString(3, dw::fs::NativeChar('z')));
    EXPECT_GT(after, second_id + shift);
    EXPECT_EQ(dw::fs::NativeString(first.view(after)), dw::fs::NativeString(4, dw::fs::NativeChar('q')));
}

}  // namespace
