/*
 * Turns the junk, large-files and duplicate reports, and the duplicate finder's progress, into
 * JSON objects for the page. Each object's keys are set in a fixed order. Each nested record is
 * built in full and then moved into its parent array. Paths are written through path_to_text
 * rather than as native paths. Each function reads only its own argument, so they can be called in
 * any order.
 */
#include "scan/scan_json.hpp"

#include "fs/path_text.hpp"

namespace dw {

// Each category's entry array is built before the category object, so a category with no entries
// still gets an empty entries array. The top-level totalBytes is copied from the report, not
// summed here.
Json junk_report_to_json(const scan::JunkReport& report) {
    Json categories = Json::array();
    for (const auto& c : report.categories) {
        Json entries = Json::array();
        for (const auto& e : c.entries) {
            Json j = Json::object();
            j["path"] = dw::fs::path_to_text(e.path);
            // Many caches hold entries named only by their program's layout ("Cache_Data",
            // "entries"): the owner tells the user what they are ticking.
            j["name"] = e.owner.empty() ? dw::fs::path_to_text(e.name) : e.owner + ": " + dw::fs::path_to_text(e.name);
            j["bytes"] = e.bytes;
            j["files"] = e.files;
            j["isDir"] = e.is_dir;
            entries.push_back(std::move(j));
        }
        Json j = Json::object();
        // The id and name are copied into owned strings before they are stored.
        j["id"] = std::string(c.id);
        j["name"] = std::string(c.name);
        j["totalBytes"] = c.total_bytes;
        j["lockedCount"] = c.locked_count;
        j["entries"] = std::move(entries);
        j["defaultSelected"] = c.default_selected;
        categories.push_back(std::move(j));
    }
    Json out = Json::object();
    out["categories"] = std::move(categories);
    out["totalBytes"] = report.total_bytes;
    return out;
}

Json large_files_report_to_json(const scan::LargeFilesReport& report) {
    Json files = Json::array();
    for (const auto& f : report.files) {
        Json j = Json::object();
        j["path"] = dw::fs::path_to_text(f.path);
        j["name"] = dw::fs::path_to_text(f.name);
        j["bytes"] = f.bytes;
        // A missing age becomes JSON null rather than 0, so the page can tell a file changed today
        // (0) from one with no age, such as a file dated in the future.
        j["modifiedDaysAgo"] = f.modified_days_ago ? Json(*f.modified_days_ago) : Json(nullptr);
        j["kind"] = std::string(f.kind);
        files.push_back(std::move(j));
    }
    Json out = Json::object();
    out["root"] = dw::fs::path_to_text(report.root);
    out["scannedFiles"] = report.scanned_files;
    out["totalBytes"] = report.total_bytes;
    out["files"] = std::move(files);
    return out;
}

// Each group gives the size of one copy and the path of every copy. wastedBytes comes from the
// report and is not recomputed from the groups.
Json duplicate_report_to_json(const engine::DuplicateReport& report) {
    Json groups = Json::array();
    for (const auto& g : report.groups) {
        Json paths = Json::array();
        for (const auto& p : g.paths) paths.push_back(dw::fs::path_to_text(p));
        Json j = Json::object();
        j["bytesEach"] = g.bytes_each;
        j["paths"] = std::move(paths);
        groups.push_back(std::move(j));
    }
    Json out = Json::object();
    out["root"] = dw::fs::path_to_text(report.root);
    out["scannedFiles"] = report.scanned_files;
    out["wastedBytes"] = report.wasted_bytes;
    out["groups"] = std::move(groups);
    return out;
}

Json duplicate_progress_to_json(const engine::DuplicateProgress& p) {
    Json j = Json::object();
    // Any phase other than Walking is written as "hashing".
    j["phase"] = p.phase == engine::DuplicatePhase::Walking ? "walking" : "hashing";
    j["scannedFiles"] = p.scanned_files;
    j["hashedFiles"] = p.hashed_files;
    j["totalToHash"] = p.total_to_hash;
    return j;
}

}  // namespace dw
