#include "clean/clean_files.hpp"

#include "fs/path_query.hpp"
#include "fs/removal.hpp"

namespace dw {
namespace stdfs = std::filesystem;
namespace {

struct PathOutcome {
    bool removed = false;
    std::uint64_t freed = 0;
    std::string error;  // the system's words, when it gave any
};

// The path checked against the scope is what moves: it is never resolved again, since a link
// swapped in since the check would then lead the move outside. The recycle bin reaches it the
// way permanent removal does, through folders opened without following links.
PathOutcome move_to_trash(const stdfs::path& canonical, RecycleBin* bin) {
    std::uint64_t size = dw::fs::measure_tree(canonical);
    if (!bin) return {};
    auto moved = bin->move_to_trash(canonical);
    if (!moved) return {false, 0, std::move(moved).error()};  // nothing of it moved: nothing freed
    return {true, size, {}};
}

}  // namespace

Expected<CleanSummary, TaskError> run_clean(const std::vector<stdfs::path>& paths, CleanMode mode,
                                            const std::vector<stdfs::path>& roots, RecycleBin* recycle_bin,
                                            const std::atomic<bool>& cancel, const CleanProgress& progress,
                                            const RemovalCheck& may_remove) {
    std::vector<stdfs::path> canonical_roots;
    for (const auto& r : roots)
        if (auto c = dw::fs::canonical_path(r)) canonical_roots.push_back(*c);

    CleanSummary summary;
    // Entries come grouped by folder; both keep the last folder for the next entry.
    dw::fs::CanonicalPaths resolver;
    dw::fs::RemovalBatch remover;
    const std::uint64_t total = paths.size();
    std::uint64_t done = 0;
    for (const auto& path : paths) {
        if (cancel.load()) {
            summary.stopped = true;
            return summary;
        }
        ++done;
        auto canonical = resolver.resolve(path);
        if (!canonical) {
            ++summary.failed_count;
            ++summary.missing_count;
        } else if (!inside_any(*canonical, canonical_roots)) {
            ++summary.failed_count;
            ++summary.outside_count;
        } else if (may_remove && !may_remove(path, *canonical)) {
            ++summary.failed_count;
            ++summary.refused_count;
        } else {
            // From here on the resolved path is what is measured and removed.
            PathOutcome out;
            if (mode == CleanMode::Permanent) {
                auto r = remover.remove(*canonical);
                out = {r.removed, r.freed_bytes, {}};
            } else {
                out = move_to_trash(*canonical, recycle_bin);
            }
            summary.freed_bytes += out.freed;
            ++(out.removed ? summary.deleted_count : summary.failed_count);
            if (!out.removed && summary.first_error.empty()) summary.first_error = std::move(out.error);
        }
        if (progress) progress(done, total);
    }
    return summary;
}

Json clean_summary_to_json(const CleanSummary& s) {
    Json j = Json::object();
    j["freedBytes"] = s.freed_bytes;
    j["deletedCount"] = s.deleted_count;
    j["failedCount"] = s.failed_count;
    j["missingCount"] = s.missing_count;
    j["outsideCount"] = s.outside_count;
    j["refusedCount"] = s.refused_count;
    j["firstError"] = s.first_error;
    j["stopped"] = s.stopped;
    return j;
}

}  // namespace dw
