/*
 * Walks a tree on several threads, each piece filling its own WalkedFiles, then joins the pieces
 * in order into one list. KeptFiles filters each walked item and counts the files kept across all
 * threads for progress. join moves each piece's paths behind the output's and shifts that piece's
 * path ids by the offset append returns.
 */
#include "duplicates/split_walk.hpp"

#include <mutex>

#include "fs/split_walk.hpp"

namespace dw::engine {

namespace {

class KeptFiles {
public:
    explicit KeptFiles(const SplitWalkOptions& options) : options_(options) {}

    void keep(const dw::fs::WalkItem& item, WalkedFiles& into) {
        // Errors, entries that are not files, and files under min_size are dropped.
        if (item.is_error() || item.kind != dw::fs::EntryKind::File || item.size < options_.min_size) return;
        into.files.push_back({item.size, into.paths.add(item.path), item.id, item.last_write});
        // The count includes this file: with progress_every 256, the 256th file kept makes the
        // first report.
        const std::uint64_t kept = kept_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (options_.progress && options_.progress_every != 0 && kept % options_.progress_every == 0) {
            // Two threads can reach their marks in either order; only a larger count is told.
            std::lock_guard lock(progress_mutex_);
            if (kept > reported_) {
                reported_ = kept;
                options_.progress(kept);
            }
        }
    }

private:
    const SplitWalkOptions& options_;
    std::atomic<std::uint64_t> kept_{0};
    std::mutex progress_mutex_;
    std::uint64_t reported_ = 0;
};

// The pieces' files one after another, path ids renumbered to keep growing in walk order.
void join(std::vector<dw::fs::SplitPiece<WalkedFiles>>& pieces, WalkedFiles& out) {
    // Starts from the files already in out, which are kept ahead of the pieces'.
    std::size_t total = out.files.size();
    for (const auto& piece : pieces) total += piece.found.files.size();
    out.files.reserve(total);
    for (auto& piece : pieces) {
        const std::size_t shift = out.paths.append(std::move(piece.found.paths));
        for (SizedFile file : piece.found.files) {
            // If out already held two blocks, the shift is 2 << 20, so the piece's id 5 becomes (2
            // << 20) + 5.
            file.path += shift;
            out.files.push_back(file);
        }
        // Frees the piece's list once it is copied.
        piece.found.files = {};
    }
}

}  // namespace

bool split_walk(const std::filesystem::path& root, const std::atomic<bool>& stop, const SplitWalkOptions& options,
                WalkedFiles& out) {
    KeptFiles kept(options);
    std::vector<dw::fs::SplitPiece<WalkedFiles>> pieces;
    const bool completed = dw::fs::split_walk<WalkedFiles>(
        {root}, options.threads, stop,
        [&](const dw::fs::WalkItem& item, std::size_t, WalkedFiles& into) { kept.keep(item, into); }, pieces);
    // A stopped walk returns before join, leaving out as it was.
    if (!completed) return false;
    join(pieces, out);
    return true;
}

}  // namespace dw::engine
