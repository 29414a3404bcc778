/*
 * Converts the folder scans' reports and progress records into JSON objects with camel-case keys,
 * and turns every path into text through path_to_text.
 */
#include "scan/folder_scan_json.hpp"

#include "fs/path_text.hpp"

namespace dw {

Json large_files_report_to_json(const scan::LargeFilesReport& report) {
    Json files = Json::array();
    for (const auto& f : report.files) {
        Json j = Json::object();
        j["path"] = dw::fs::path_to_text(f.path);
        j["name"] = dw::fs::path_to_text(f.name);
        j["bytes"] = f.bytes;
        // A file with no known modification age gets JSON null rather than a number.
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
    // wastedBytes is copied straight from the report; it is not recomputed from the groups.
    out["wastedBytes"] = report.wasted_bytes;
    out["groups"] = std::move(groups);
    return out;
}

Json duplicate_progress_to_json(const engine::DuplicateProgress& p) {
    Json j = Json::object();
    // Any phase other than Walking is reported as "hashing".
    j["phase"] = p.phase == engine::DuplicatePhase::Walking ? "walking" : "hashing";
    j["scannedFiles"] = p.scanned_files;
    j["hashedFiles"] = p.hashed_files;
    j["totalToHash"] = p.total_to_hash;
    return j;
}

}  // namespace dw
