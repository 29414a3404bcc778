/*
 * Sorts application records by size and turns a listing into nested JSON objects with camelCase
 * keys. Absent optional values become JSON null rather than being left out, so every app object
 * carries the same keys.
 */
#include "systools/installed_apps.hpp"

#include <algorithm>

#include "fs/path_text.hpp"

namespace dw {

void sort_apps_by_size(std::vector<InstalledApp>& apps) {
    // A stable sort keeps apps of equal size in the order the source gave them.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.app_bytes > b.app_bytes; });
}

namespace {

Json leftover_to_json(const AppLeftover& l) {
    Json j = Json::object();
    j["path"] = dw::fs::path_to_text(l.path);
    // The name is not stored; it is derived here as the last component of the path.
    j["name"] = dw::fs::path_to_text(l.path.filename());
    j["bytes"] = l.bytes;
    j["files"] = l.files;
    j["isDir"] = l.is_dir;
    return j;
}

Json app_to_json(const InstalledApp& app) {
    Json leftovers = Json::array();
    for (const auto& l : app.leftovers) leftovers.push_back(leftover_to_json(l));
    Json j = Json::object();
    j["id"] = app.id;
    j["name"] = app.name;
    j["version"] = app.version;
    j["path"] = app.path;
    j["appBytes"] = app.app_bytes;
    j["leftovers"] = std::move(leftovers);
    j["leftoverBytes"] = app.leftover_bytes;
    j["modifiedDaysAgo"] = app.modified_days_ago ? Json(*app.modified_days_ago) : Json();
    j["uninstallCommand"] = app.uninstall_command ? Json(*app.uninstall_command) : Json();
    j["removable"] = app.removable;
    return j;
}

}  // namespace

Json app_listing_to_json(const AppListing& listing) {
    Json apps = Json::array();
    for (const auto& a : listing.apps) apps.push_back(app_to_json(a));
    Json j = Json::object();
    j["apps"] = std::move(apps);
    j["supported"] = listing.supported;
    j["note"] = listing.note;
    return j;
}

}  // namespace dw
