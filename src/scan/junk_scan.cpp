#include "scan/junk_scan.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include "fs/file_time.hpp"
#include "fs/list_children.hpp"
#include "fs/lowercase.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "fs/split_walk.hpp"
#include "fs/walk.hpp"

namespace dw::scan {
namespace {

constexpr std::int64_t kRecentTicks = 6'000'000'000;  // ten minutes in 100 ns ticks
// A folder of a few hundred thousand files takes seconds to sum; reporting the path being looked
// at every so many entries keeps the progress flowing meanwhile (the caller paces it).
constexpr std::uint64_t kFolderProgressEvery = 1024;

struct FolderTally {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t locked = 0;
    bool holds_special = false;

    FolderTally& operator+=(const FolderTally& other) {
        bytes += other.bytes;
        files += other.files;
        locked += other.locked;
        holds_special = holds_special || other.holds_special;
        return *this;
    }
};

// One direct child of a location, in listing order: a file's entry is known at once, a folder's
// once the walk has summed it.
struct Listed {
    JunkEntry entry;
    std::size_t folder = 0;  // the folder's index among the walked ones, for a folder
};

// Sums the old files anywhere beneath each of `folders`, never following links, on `threads`
// threads. `looking_at` is called now and then, on the calling thread only, with the path of an
// entry beneath one of them. Returns nothing when `cancel` was seen set.
std::optional<std::vector<FolderTally>> tally_folders(
    const std::vector<std::filesystem::path>& folders, std::size_t threads, std::int64_t scan_start,
    const std::atomic<bool>& cancel, const std::function<void(const std::filesystem::path&)>& looking_at) {
    const std::thread::id caller = std::this_thread::get_id();
    std::uint64_t seen = 0;  // by the calling thread, which alone reports
    std::vector<dw::fs::SplitPiece<FolderTally>> pieces;
    const bool completed = dw::fs::split_walk<FolderTally>(
        folders, threads, cancel,
        [&](const dw::fs::WalkItem& item, std::size_t, FolderTally& t) {
            if (item.depth == 0 && !item.is_error()) return;  // the folder itself
            if (std::this_thread::get_id() == caller && ++seen % kFolderProgressEvery == 0) looking_at(item.to_path());
            if (item.is_error()) {
                ++t.locked;
                return;
            }
            if (item.kind == dw::fs::EntryKind::Other) t.holds_special = true;
            if (item.kind == dw::fs::EntryKind::File && !is_recent(dw::fs::to_ticks(item.last_write), scan_start)) {
                t.bytes += item.size;
                ++t.files;
            }
        },
        pieces);
    if (!completed) return std::nullopt;
    std::vector<FolderTally> tallies(folders.size());
    for (const auto& piece : pieces) tallies[piece.tree] += piece.found;
    return tallies;
}

}  // namespace

std::uint8_t location_percent(std::uint64_t k, std::uint64_t steps) {
    float percent = static_cast<float>(k) / static_cast<float>(steps) * 100.0f;
    percent = std::clamp(percent, 0.0f, 255.0f);
    auto whole = static_cast<std::uint8_t>(percent);
    return std::min<std::uint8_t>(whole, 99);
}

bool is_recent(std::int64_t modified, std::int64_t scan_start) {
    return modified <= scan_start && scan_start - modified < kRecentTicks;
}

Expected<JunkReport, TaskError> run_junk_scan(const std::vector<JunkCategory>& table, const JunkProgress& progress,
                                              const std::atomic<bool>& cancel, std::size_t threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t steps = 0;
    for (const auto& c : table) steps += c.locations.empty() ? 1 : c.locations.size();
    const std::int64_t scan_start = dw::fs::to_ticks(dw::fs::now_file_time());
    const std::uint32_t me = dw::fs::current_user_id();

    JunkReport report;
    std::uint64_t k = 0;
    for (const auto& category : table) {
        JunkCategoryReport out;
        for (const auto& location : category.locations) {
            if (cancel.load()) return fail(TaskError::cancelled());
            auto children = dw::fs::list_children(location.path);
            if (!children) {
                ++out.locked_count;
                ++k;
                continue;
            }
            const std::uint8_t percent = location_percent(k, steps);
            std::vector<Listed> listed;
            std::vector<std::filesystem::path> folders;
            for (const auto& child : *children) {
                if (cancel.load()) return fail(TaskError::cancelled());
                if (child.error || child.attributes.kind == dw::fs::EntryKind::Unknown) {
                    ++out.locked_count;
                    continue;
                }
                const auto& attrs = child.attributes;
                if (attrs.kind == dw::fs::EntryKind::Link) continue;
                // Sockets, FIFOs and device nodes belong to running programs: deleting a live
                // socket breaks the program that listens on it, so they are never listed. In
                // folders every user shares (/tmp, /var/tmp, /var/crash), other users' entries
                // are theirs to keep and are not listed either.
                if (attrs.kind == dw::fs::EntryKind::Other) continue;
                if (location.own_entries_only && attrs.owner_uid != me) continue;

                if (progress) progress(percent, child.path);

                if (attrs.kind == dw::fs::EntryKind::File) {
                    if (!category.extensions.empty() &&
                        !has_junk_extension(dw::fs::lowercase_name(dw::fs::path_to_text(child.name)),
                                            category.extensions))
                        continue;
                    if (is_recent(dw::fs::to_ticks(attrs.last_write), scan_start)) continue;
                    listed.push_back({{child.path, child.name, location.owner, attrs.size, 1, false}});
                    continue;
                }
                // A folder.
                if (!category.extensions.empty()) continue;
                listed.push_back({{child.path, child.name, location.owner, 0, 0, true}, folders.size()});
                folders.push_back(child.path);
            }
            // The location's folders are summed side by side; what each holds does not depend on
            // the order they are walked in, and the entries keep the listing's order.
            const auto tallies =
                tally_folders(folders, threads, scan_start, cancel, [&](const std::filesystem::path& p) {
                    if (progress) progress(percent, p);
                });
            if (!tallies) return fail(TaskError::cancelled());
            for (auto& item : listed) {
                if (item.entry.is_dir) {
                    const FolderTally& t = (*tallies)[item.folder];
                    out.locked_count += t.locked;
                    // A folder holding a socket, FIFO or device node is in use by a running
                    // program (an agent's socket folder, say): removing it would pull the node
                    // away too.
                    if (t.holds_special || t.files == 0) continue;
                    item.entry.bytes = t.bytes;
                    item.entry.files = t.files;
                }
                out.entries.push_back(std::move(item.entry));
            }
            ++k;
        }
        std::stable_sort(out.entries.begin(), out.entries.end(),
                         [](const JunkEntry& a, const JunkEntry& b) { return a.bytes > b.bytes; });
        for (const auto& e : out.entries) out.total_bytes += e.bytes;
        out.id = category.id;
        out.name = category.label;
        out.default_selected = category.default_selected;
        report.total_bytes += out.total_bytes;
        report.categories.push_back(std::move(out));
    }
    if (progress) progress(100, {});
    return report;
}

}  // namespace dw::scan
