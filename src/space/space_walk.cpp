#include "space/space_walk.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "fs/split_walk.hpp"
#include "fs/walk.hpp"

namespace dw::space {
namespace {

using fs::EntryKind;
using fs::WalkControl;
using fs::WalkItem;

// Enough folders per thread that one large folder does not leave the others idle for long, and
// a limit on how deep the tree is listed on one thread to find them.
constexpr std::size_t kFoldersPerThread = 8;
constexpr std::size_t kMaxListedLevels = 4;

// A folder already in the tree whose contents are still to be walked.
struct Piece {
    std::filesystem::path path;
    NodeId node;
    // How much it may hold, as far as its own entry tells: its number of names (a folder's grows
    // with its subfolders) and the size of its listing.
    std::uint64_t links = 0;
    std::uint64_t listing = 0;
};

// What each walking thread keeps apart from the others until the end.
struct ThreadState {
    explicit ThreadState(SpaceTree& tree) : writer(tree) {}
    NodeWriter writer;
    std::vector<SpaceTree::LinkedFile> linked;
    std::uint64_t unreadable = 0;
    std::uint64_t folders = 0;
    std::uint64_t files_since_report = 0;
};

class SpaceWalk {
public:
    SpaceWalk(const std::atomic<bool>& stop, const SpaceScanOptions& options) : stop_(stop), options_(options) {}

    Expected<SpaceScan, TaskError> run(const std::filesystem::path& root) {
        SpaceScan scan;
        const std::size_t threads = std::max<std::size_t>(1, options_.threads);
        std::vector<std::unique_ptr<ThreadState>> states;
        for (std::size_t i = 0; i < threads; ++i) states.push_back(std::make_unique<ThreadState>(scan.tree));

        std::vector<Piece> pieces;
        if (!list_root(root, *states[0], pieces)) return fail(TaskError::cancelled());
        for (std::size_t level = 1; level < kMaxListedLevels; ++level) {
            if (pieces.empty() || pieces.size() >= threads * kFoldersPerThread) break;
            std::vector<Piece> deeper;
            for (const Piece& piece : pieces)
                if (!walk(piece, *states[0], 1, &deeper)) return fail(TaskError::cancelled());
            pieces = std::move(deeper);
        }
        // The likely largest first, so that none of them is left to one thread at the end.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            return a.links != b.links ? a.links > b.links : a.listing > b.listing;
        });
        if (!walk_pieces(pieces, states)) return fail(TaskError::cancelled());

        std::vector<SpaceTree::LinkedFile> linked;
        for (auto& state : states) {
            linked.insert(linked.end(), state->linked.begin(), state->linked.end());
            state->linked = {};
            scan.unreadable_folders += state->unreadable;
            scan.folder_count += state->folders;
        }
        states.clear();
        scan.tree.finish(std::move(linked));
        return scan;
    }

private:
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    // The root's own node first (id 0), then its entries: the root item decides the device the
    // whole walk stays on.
    bool list_root(const std::filesystem::path& root, ThreadState& state, std::vector<Piece>& pieces) {
        bool have_root = false;
        const bool completed = fs::walk_tree(root, fs::WalkOrder::ParentsFirst, [&](const WalkItem& item) {
            if (stopped()) return WalkControl::Stop;
            if (item.depth == 0) {
                if (!have_root) {
                    have_root = true;
                    device_ = item.id.device;
                    state.writer.add(NodeType::Folder, {}, item.is_error() ? 0 : item.allocated, kNoNode);
                }
                if (item.is_error()) ++state.unreadable;
                return WalkControl::Continue;
            }
            return take(item, 0, state, &pieces);
        });
        if (!have_root) state.writer.add(NodeType::Folder, {}, 0, kNoNode);
        return completed;
    }

    // Walks the piece's folder, to the end or, with `deeper`, one level down: its folders are
    // then appended there as pieces of their own.
    bool walk(const Piece& piece, ThreadState& state, std::size_t levels, std::vector<Piece>* deeper) {
        std::vector<NodeId> folders{piece.node};  // by depth: the folder each depth's items are in
        return fs::walk_tree(piece.path, fs::WalkOrder::ParentsFirst, [&](const WalkItem& item) {
            if (stopped()) return WalkControl::Stop;
            if (item.depth == 0) {
                if (item.is_error()) ++state.unreadable;
                return WalkControl::Continue;
            }
            if (item.is_error()) {
                if (item.kind == EntryKind::Directory) ++state.unreadable;
                return WalkControl::Continue;
            }
            if (deeper && item.depth >= levels && item.kind == EntryKind::Directory) {
                return take(item, folders[item.depth - 1], state, deeper);
            }
            if (item.kind == EntryKind::Directory) {
                if (item.id.device != device_) return WalkControl::SkipChildren;
                const NodeId id = state.writer.add(NodeType::Folder, item.name, item.allocated, folders[item.depth - 1]);
                ++state.folders;
                folders.resize(item.depth);
                folders.push_back(id);
                return WalkControl::Continue;
            }
            add_file(item, folders[item.depth - 1], state);
            return WalkControl::Continue;
        });
    }

    // An entry met while listing: a file is added, a folder becomes a piece to walk later.
    WalkControl take(const WalkItem& item, NodeId parent, ThreadState& state, std::vector<Piece>* pieces) {
        if (item.is_error()) {
            if (item.kind == EntryKind::Directory) ++state.unreadable;
            return WalkControl::Continue;
        }
        if (item.kind != EntryKind::Directory) {
            add_file(item, parent, state);
            return WalkControl::Continue;
        }
        if (item.id.device == device_) {
            const NodeId id = state.writer.add(NodeType::Folder, item.name, item.allocated, parent);
            ++state.folders;
            pieces->push_back(Piece{item.to_path(), id, item.links, item.allocated});
        }
        return WalkControl::SkipChildren;
    }

    // Links and special files count as files too, with the little they take themselves.
    void add_file(const WalkItem& item, NodeId parent, ThreadState& state) {
        const NodeId id = state.writer.add(NodeType::File, item.name, item.allocated, parent);
        // Only a file with more than one name can be met twice; where the listing does not tell
        // (0), every file with an id is kept in mind.
        if (item.kind == EntryKind::File && item.links != 1 && item.id.index != 0) state.linked.push_back({item.id, id});
        if (++state.files_since_report == kSpaceProgressEvery) {
            state.files_since_report = 0;
            const std::uint64_t files = files_.fetch_add(kSpaceProgressEvery, std::memory_order_relaxed) + kSpaceProgressEvery;
            if (options_.progress) {
                std::lock_guard lock(progress_mutex_);
                if (files > reported_) {
                    reported_ = files;
                    options_.progress(files, item.path);
                }
            }
        }
    }

    bool walk_pieces(const std::vector<Piece>& pieces, std::vector<std::unique_ptr<ThreadState>>& states) {
        if (pieces.empty()) return !stopped();
        const bool whole = fs::run_side_by_side(
            pieces.size(), states.size(), [&](std::size_t at, std::size_t thread, const std::atomic<bool>&) {
                return walk(pieces[at], *states[thread], 0, nullptr);
            });
        return whole && !stopped();
    }

    const std::atomic<bool>& stop_;
    const SpaceScanOptions& options_;
    std::uint64_t device_ = 0;
    std::atomic<std::uint64_t> files_{0};
    std::mutex progress_mutex_;
    std::uint64_t reported_ = 0;
};

}  // namespace

std::size_t default_walkers() { return std::max<std::size_t>(4, 2 * std::size_t{std::thread::hardware_concurrency()}); }

Expected<SpaceScan, TaskError> scan_space_tree(const std::filesystem::path& root, const std::atomic<bool>& stop,
                                               const SpaceScanOptions& options) {
    return SpaceWalk(stop, options).run(root);
}

}  // namespace dw::space
