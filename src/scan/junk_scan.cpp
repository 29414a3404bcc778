#include "scan/junk_scan.hpp"

#include <algorithm>

#include "fs/file_time.hpp"
#include "fs/list_children.hpp"
#include "fs/lowercase.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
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
    bool cancelled = false;
};

// Sums the old files anywhere beneath `folder`, never following links.
// `looking_at` is called now and then with the path of an entry beneath it.
FolderTally tally_folder(const std::filesystem::path& folder, std::int64_t scan_start, const std::atomic<bool>& cancel,
                         const std::function<void(const std::filesystem::path&)>& looking_at) {
    FolderTally t;
    std::uint64_t seen = 0;
    dw::fs::walk_tree(folder, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        if (item.depth == 0 && !item.is_error()) return dw::fs::WalkControl::Continue;  // the folder itself
        if (cancel.load(std::memory_order_relaxed)) {
            t.cancelled = true;
            return dw::fs::WalkControl::Stop;
        }
        if (++seen % kFolderProgressEvery == 0) looking_at(item.to_path());
        if (item.is_error()) {
            ++t.locked;
            return dw::fs::WalkControl::Continue;
        }
        if (item.kind == dw::fs::EntryKind::Other) t.holds_special = true;
        if (item.kind == dw::fs::EntryKind::File && !is_recent(dw::fs::to_ticks(item.last_write), scan_start)) {
            t.bytes += item.size;
            ++t.files;
        }
        return dw::fs::WalkControl::Continue;
    });
    return t;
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
                                              const std::atomic<bool>& cancel) {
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
                    out.entries.push_back({child.path, child.name, location.owner, attrs.size, 1, false});
                    continue;
                }
                // A folder.
                if (!category.extensions.empty()) continue;
                FolderTally t = tally_folder(child.path, scan_start, cancel, [&](const std::filesystem::path& p) {
                    if (progress) progress(percent, p);
                });
                if (t.cancelled) return fail(TaskError::cancelled());
                out.locked_count += t.locked;
                // A folder holding a socket, FIFO or device node is in use by a running program
                // (an agent's socket folder, say): removing it would pull the node away too.
                if (t.holds_special || t.files == 0) continue;
                out.entries.push_back({child.path, child.name, location.owner, t.bytes, t.files, true});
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
