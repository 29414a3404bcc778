/*
 * Finds the largest files under a root folder and reports their size, age and kind. One walk of
 * the tree keeps every regular file of at least the minimum size as a small candidate record. Each
 * record points into one shared buffer of NUL-separated paths. Folders named ".git" or
 * "node_modules" are skipped. After the walk, keep_largest sorts the candidates and trims them.
 * Only the kept candidates are turned into full LargeFile records, and their sizes are summed into
 * the report total.
 */
#include "scan/large_files.hpp"

#include <algorithm>

#include "fs/file_time.hpp"
#include "fs/path_text.hpp"
#include "fs/walk.hpp"
#include "scan/large_files_kind.hpp"

namespace dw::scan {

namespace {

// Names in the system's units (bytes, or UTF-16 on Windows) against ASCII text, exactly.
bool same_name(dw::fs::NativeView name, std::string_view ascii) {
    // The four-iterator std::equal also requires equal lengths, so "node_modules2" or ".gitignore"
    // never matches. Each ASCII char is widened to a native unit, so the comparison is
    // case-sensitive.
    return std::equal(name.begin(), name.end(), ascii.begin(), ascii.end(),
                      [](dw::fs::NativeChar unit, char c) { return unit == static_cast<dw::fs::NativeChar>(c); });
}

bool is_pruned_folder(dw::fs::NativeView name) { return same_name(name, ".git") || same_name(name, "node_modules"); }

}  // namespace

void keep_largest(std::vector<LargeFileCandidate>& candidates) {
    // A stable sort on descending size keeps equal sizes in the order the walk appended them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LargeFileCandidate& a, const LargeFileCandidate& b) { return a.bytes > b.bytes; });
    if (candidates.size() > kMaxLargeFiles) candidates.resize(kMaxLargeFiles);
}

dw::Expected<LargeFilesReport, dw::TaskError> run_large_files_scan(const std::filesystem::path& canonical_root,
                                                                   std::uint64_t min_bytes,
                                                                   const std::atomic<bool>& stop,
                                                                   const LargeFilesProgress& progress) {
    const dw::fs::FileTime started = dw::fs::now_file_time();
    std::uint64_t seen = 0;
    std::vector<LargeFileCandidate> candidates;
    // Candidates store an offset into this buffer rather than their own path object. The path is
    // only built for the few that survive keep_largest.
    dw::fs::NativeString paths;  // NUL-separated paths of the candidates

    const bool completed = dw::fs::walk_tree(
        canonical_root, dw::fs::WalkOrder::ParentsFirst,
        [&](const dw::fs::WalkItem& item) {
            if (stop.load(std::memory_order_relaxed)) return dw::fs::WalkControl::Stop;
            if (item.is_error() || item.kind != dw::fs::EntryKind::File) return dw::fs::WalkControl::Continue;
            ++seen;
            // Errors and non-files never increment `seen`, so progress fires on every 512th
            // counted file only.
            if (seen % kLargeProgressEvery == 0 && progress) progress(seen, item.to_path());
            if (item.size >= min_bytes) {
                // The offset is taken before appending, so it marks where this path starts.
                candidates.push_back({item.size, item.last_write, paths.size()});
                paths.append(item.path);
                paths.push_back(dw::fs::NativeChar{});
            }
            return dw::fs::WalkControl::Continue;
        },
        [](const dw::fs::WalkItem& folder) { return is_pruned_folder(folder.name); });
    if (!completed) return dw::fail(dw::TaskError::cancelled());

    keep_largest(candidates);

    LargeFilesReport report;
    report.root = canonical_root;
    report.scanned_files = seen;
    report.files.reserve(candidates.size());
    for (const LargeFileCandidate& candidate : candidates) {
        LargeFile file;
        // The path is read from its offset up to the NUL pushed after it during the walk.
        file.path = std::filesystem::path(dw::fs::NativeString(paths.c_str() + candidate.path));
        file.name = file.path.filename();
        file.bytes = candidate.bytes;
        // Age is measured against the instant taken before the walk began.
        file.modified_days_ago = dw::fs::whole_days_between(candidate.last_write, started);
        file.kind = kind_of(dw::fs::path_to_text(file.name));
        report.total_bytes += candidate.bytes;
        report.files.push_back(std::move(file));
    }
    return report;
}

}  // namespace dw::scan
