// The split walk against the single walks it stands for, on every system: several roots of every
// shape, a narrow tree listed a few levels deep before it splits and a wide one split at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/path_text.hpp"
#include "fs/split_walk.hpp"
#include "testing/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using dw::fs::WalkItem;

// One walk item reduced to what the comparison needs. The defaulted == compares all four fields,
// so two walks match only if paths, kinds, depths and error flags agree in the same order.
struct Seen {
    std::string path;
    dw::fs::EntryKind kind;
    std::size_t depth;
    bool error;

    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lets gtest print a Seen when two lists differ.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.path << " depth " << seen.depth << (seen.error ? " error" : "");
}

Seen seen_of(const WalkItem& item) {
    return {dw::fs::path_to_text(item.to_path()), item.kind, item.depth, item.is_error()};
}

TEST(SplitWalk, PiecesInOrderAreEachRootsSingleWalk) {
    dw::testing::TempTree t;
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b) {
            const std::string dir = "narrow/only/a" + std::to_string(a) + "/b" + std::to_string(b);
            t.file(dir + "/f", 1);
            t.file(dir + "/c/d/e/g", 2);
            t.folder(dir + "/c/empty");
        }
    t.file("narrow/only/a1/between", 3);
    for (int d = 0; d < 30; ++d) t.file("wide/d" + std::to_string(d) + "/sub/f", 4);
    t.file("wide/top", 5);
    // The roots are a folder with a chain of single subfolders before it branches, a folder with
    // 30 subfolders at once, a file, a missing path and a folder inside the first root.
    const std::vector<fs::path> roots = {t / "narrow", t / "wide", t.file("a-file", 6), t / "missing",
                                         t / "narrow/only"};

    std::vector<std::vector<Seen>> expected(roots.size());
    for (std::size_t tree = 0; tree < roots.size(); ++tree)
        dw::fs::walk_tree(roots[tree], dw::fs::WalkOrder::ParentsFirst, [&](const WalkItem& item) {
            expected[tree].push_back(seen_of(item));
            return dw::fs::WalkControl::Continue;
        });

    // For each thread count, the pieces of one root must follow those of lower roots, and joined
    // in order they must equal that root's single ParentsFirst walk.
    for (const std::size_t threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        std::vector<dw::fs::SplitPiece<std::vector<Seen>>> pieces;
        // The stop flag is never set, so the split walk must report success.
        ASSERT_TRUE(dw::fs::split_walk<std::vector<Seen>>(
            roots, threads, stop,
            [](const WalkItem& item, std::size_t, std::vector<Seen>& found) { found.push_back(seen_of(item)); },
            pieces));
        std::vector<std::vector<Seen>> joined(roots.size());
        std::size_t last_tree = 0;
        for (const auto& piece : pieces) {
            EXPECT_GE(piece.tree, last_tree) << "pieces go root after root";
            last_tree = piece.tree;
            joined[piece.tree].insert(joined[piece.tree].end(), piece.found.begin(), piece.found.end());
        }
        for (std::size_t tree = 0; tree < roots.size(); ++tree) EXPECT_EQ(joined[tree], expected[tree]) << tree;
    }
}

}  // namespace
