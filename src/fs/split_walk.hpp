// Walking trees on several threads while seeing what one walk of each would have, in the same
// order: the trees are cut into folders (listed one level at a time while there are too few to
// keep every thread busy), the folders are walked side by side, and what each piece found stays
// in the place a single walk would have met it. Used by the duplicate finder and the junk scan.
//
//   SplitPiece<Found>    one stretch of the single walks' order and what was found in it
//   split_walk           cuts `roots` into pieces and walks them, calling `keep` for every item
//   run_side_by_side     runs numbered tasks on several threads, the caller's among them
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <utility>
#include <vector>

#include "fs/function_ref.hpp"
#include "fs/walk.hpp"

namespace dw::fs {

// Enough folders per thread that one large folder does not leave the others idle for long.
inline constexpr std::size_t kSplitFoldersPerThread = 8;
// Listing deeper costs a pass over those levels on one thread; past a few levels a tree narrow
// enough to need it is small anyway.
inline constexpr std::size_t kSplitMaxListedLevels = 4;

template <class Found>
struct SplitPiece {
    std::size_t tree = 0;          // the index in `roots` of the tree it lies in
    std::filesystem::path folder;  // a folder walked whole; empty for items listed while cutting
    std::size_t depth = 0;         // the folder's depth below its root
    Found found{};
};

// Runs `task(i, thread)` for every i below `count` on up to `threads` threads (the calling thread
// is one of them, number 0), each task on one thread; `thread` lets a task use that thread's own
// state. A task returning false ends the run: tasks not yet started
// are not, and `ended` turns true for those running. Returns false when a task did. Anything a
// task throws is thrown again here once every thread has ended.
bool run_side_by_side(std::size_t count, std::size_t threads,
                      FunctionRef<bool(std::size_t task, std::size_t thread, const std::atomic<bool>& ended)> task);

// Calls `keep(item, piece.tree, piece.found)` for every item that a parents-first `walk_tree` of
// each root yields, each item once and with its depth counted from its root: the roots' own items
// included, and a folder's item before the piece holding its contents. Items of one piece come in
// walk order from one thread; different pieces are walked at once on different threads. `pieces`
// receives the pieces in the order of the single walks, root after root. Links are never
// followed. `stop` is read before each item; returns false when it ended the walk.
template <class Found, class Keep>
bool split_walk(const std::vector<std::filesystem::path>& roots, std::size_t threads, const std::atomic<bool>& stop,
                Keep&& keep, std::vector<SplitPiece<Found>>& pieces) {
    using Piece = SplitPiece<Found>;
    if (threads == 0) threads = 1;
    const auto stopped = [&] { return stop.load(std::memory_order_relaxed); };
    // The items of a walk of `piece.folder`, as the root's single walk would have yielded them.
    const auto shifted = [](const WalkItem& item, const Piece& piece) {
        WalkItem deeper = item;
        deeper.depth += piece.depth;
        return deeper;
    };
    // A folder piece's own item was yielded with its parent's listing; its errors were not.
    const auto already_kept = [](const WalkItem& item, const Piece& piece) {
        return item.depth == 0 && piece.depth > 0 && !item.is_error();
    };
    const auto listed_piece = [](std::vector<Piece>& into, std::size_t tree) -> Piece& {
        if (into.empty() || !into.back().folder.empty() || into.back().tree != tree) {
            into.emplace_back();
            into.back().tree = tree;
        }
        return into.back();
    };

    pieces.clear();
    for (std::size_t tree = 0; tree < roots.size(); ++tree) pieces.push_back(Piece{tree, roots[tree], 0, Found{}});
    for (std::size_t level = 0; level < kSplitMaxListedLevels; ++level) {
        std::size_t folders = 0;
        for (const Piece& piece : pieces) folders += piece.folder.empty() ? 0 : 1;
        if (folders == 0 || folders >= threads * kSplitFoldersPerThread) break;
        std::vector<Piece> deeper;
        for (Piece& piece : pieces) {
            if (piece.folder.empty()) {
                deeper.push_back(std::move(piece));
                continue;
            }
            const bool listed = walk_tree(piece.folder, WalkOrder::ParentsFirst, [&](const WalkItem& item) {
                if (stopped()) return WalkControl::Stop;
                if (already_kept(item, piece)) return WalkControl::Continue;
                const WalkItem seen = shifted(item, piece);
                if (item.depth == 1 && item.kind == EntryKind::Directory && !item.is_error()) {
                    keep(seen, piece.tree, listed_piece(deeper, piece.tree).found);
                    deeper.push_back(Piece{piece.tree, item.to_path(), seen.depth, Found{}});
                    return WalkControl::SkipChildren;
                }
                keep(seen, piece.tree, listed_piece(deeper, piece.tree).found);
                return WalkControl::Continue;
            });
            if (!listed) return false;
        }
        pieces = std::move(deeper);
    }

    std::vector<Piece*> folders;
    for (Piece& piece : pieces)
        if (!piece.folder.empty()) folders.push_back(&piece);
    return run_side_by_side(folders.size(), threads, [&](std::size_t at, std::size_t, const std::atomic<bool>& ended) {
        Piece& piece = *folders[at];
        return walk_tree(piece.folder, WalkOrder::ParentsFirst, [&](const WalkItem& item) {
            if (stopped() || ended.load(std::memory_order_relaxed)) return WalkControl::Stop;
            if (!already_kept(item, piece)) keep(shifted(item, piece), piece.tree, piece.found);
            return WalkControl::Continue;
        });
    });
}

}  // namespace dw::fs
