#include "duplicates/split_walk.hpp"

#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "fs/walk.hpp"

namespace dw::engine {

namespace {

// Enough folders per thread that one large folder does not leave the others idle for long.
constexpr std::size_t kFoldersPerThread = 8;
// Listing deeper costs a pass over those levels on one thread; past a few levels a tree narrow
// enough to need it is small anyway.
constexpr std::size_t kMaxListedLevels = 4;

// A stretch of the single walk's order: either files already listed, or a folder still to be
// walked whole (its own item is not part of it).
struct Piece {
    std::filesystem::path folder;  // empty for listed files
    WalkedFiles found;
};

class SplitWalk {
public:
    SplitWalk(const std::atomic<bool>& stop, const SplitWalkOptions& options) : stop_(stop), options_(options) {}

    bool run(const std::filesystem::path& root, WalkedFiles& out) {
        std::vector<Piece> pieces;
        if (!list_one_level(root, true, pieces)) return false;
        for (std::size_t level = 1; level < kMaxListedLevels; ++level) {
            const std::size_t folders = count_folders(pieces);
            if (folders == 0 || folders >= options_.threads * kFoldersPerThread) break;
            std::vector<Piece> deeper;
            for (Piece& piece : pieces) {
                if (piece.folder.empty()) {
                    deeper.push_back(std::move(piece));
                } else if (!list_one_level(piece.folder, false, deeper)) {
                    return false;
                }
            }
            pieces = std::move(deeper);
        }
        if (!walk_folders(pieces)) return false;
        join(pieces, out);
        return true;
    }

private:
    static std::size_t count_folders(const std::vector<Piece>& pieces) {
        std::size_t count = 0;
        for (const Piece& piece : pieces) count += piece.folder.empty() ? 0 : 1;
        return count;
    }

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    bool wanted(const dw::fs::WalkItem& item) const {
        return !item.is_error() && item.kind == dw::fs::EntryKind::File && item.size >= options_.min_size;
    }

    void keep(const dw::fs::WalkItem& item, WalkedFiles& into) {
        into.files.push_back({item.size, into.paths.add(item.path), item.id, item.last_write});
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

    // Appends `folder`'s direct files and its folders (each a piece to list or walk later) to
    // `pieces`, in listing order. The root's own item counts as a file when it is one.
    bool list_one_level(const std::filesystem::path& folder, bool is_root, std::vector<Piece>& pieces) {
        return dw::fs::walk_tree(folder, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
            if (stopped()) return dw::fs::WalkControl::Stop;
            if (item.depth == 0) {
                if (is_root && wanted(item)) keep(item, files_piece(pieces).found);
                return dw::fs::WalkControl::Continue;
            }
            if (item.kind == dw::fs::EntryKind::Directory && !item.is_error()) {
                pieces.push_back(Piece{item.to_path(), {}});
                return dw::fs::WalkControl::SkipChildren;
            }
            if (wanted(item)) keep(item, files_piece(pieces).found);
            return dw::fs::WalkControl::Continue;
        });
    }

    static Piece& files_piece(std::vector<Piece>& pieces) {
        if (pieces.empty() || !pieces.back().folder.empty()) pieces.emplace_back();
        return pieces.back();
    }

    bool walk_folders(std::vector<Piece>& pieces) {
        std::vector<Piece*> folders;
        for (Piece& piece : pieces)
            if (!piece.folder.empty()) folders.push_back(&piece);
        if (folders.empty()) return true;
        const std::size_t count = std::max<std::size_t>(1, std::min(options_.threads, folders.size()));
        std::vector<std::exception_ptr> failures(count);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> ended{false};
        auto work = [&](std::size_t thread) {
            try {
                for (;;) {
                    const std::size_t at = next.fetch_add(1);
                    if (at >= folders.size() || ended.load(std::memory_order_relaxed)) return;
                    Piece& piece = *folders[at];
                    const bool completed = dw::fs::walk_tree(
                        piece.folder, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
                            if (stopped() || ended.load(std::memory_order_relaxed)) return dw::fs::WalkControl::Stop;
                            if (item.depth > 0 && wanted(item)) keep(item, piece.found);
                            return dw::fs::WalkControl::Continue;
                        });
                    if (!completed) {
                        ended = true;
                        return;
                    }
                }
            } catch (...) {
                failures[thread] = std::current_exception();
                ended = true;
            }
        };
        {
            std::vector<std::jthread> threads;
            for (std::size_t i = 1; i < count; ++i) threads.emplace_back(work, i);
            work(0);
        }
        for (const auto& failure : failures)
            if (failure) std::rethrow_exception(failure);
        return !ended.load();
    }

    static void join(std::vector<Piece>& pieces, WalkedFiles& out) {
        std::size_t total = out.files.size();
        for (const Piece& piece : pieces) total += piece.found.files.size();
        out.files.reserve(total);
        for (Piece& piece : pieces) {
            const std::size_t shift = out.paths.append(std::move(piece.found.paths));
            for (SizedFile file : piece.found.files) {
                file.path += shift;
                out.files.push_back(file);
            }
            piece.found.files = {};
        }
    }

    const std::atomic<bool>& stop_;
    const SplitWalkOptions& options_;
    std::atomic<std::uint64_t> kept_{0};
    std::mutex progress_mutex_;
    std::uint64_t reported_ = 0;
};

}  // namespace

bool split_walk(const std::filesystem::path& root, const std::atomic<bool>& stop, const SplitWalkOptions& options,
                WalkedFiles& out) {
    return SplitWalk(stop, options).run(root, out);
}

}  // namespace dw::engine
