/*
 * Builds the fixed table of junk categories. Each platform function fills four candidate lists in
 * the order app caches, junk, logs, downloads. assemble then pairs each list with the kCategories
 * row at the same index and filters its folders. After filtering, only existing folders remain
 * that are not refused as home-like and do not repeat the one just before them. The shared helpers
 * compare locations component by component and test file names against the downloads category's
 * extensions.
 */
#include "scan/junk_locations.hpp"

#include <initializer_list>

#include "fs/path_query.hpp"
#include "scan/linux_app_caches.hpp"
#include "scan/protected_roots.hpp"

namespace dw::scan {
namespace stdfs = std::filesystem;
namespace {

// These are compared against the lowercased name exactly, without their leading dot.
constexpr std::string_view kDownloadExtensions[] = {"crdownload", "part", "partial", "download", "opdownload", "tmp"};

struct CategoryInfo {
    std::string_view id;
    std::string_view label;
    bool default_selected;
    bool filtered;
};

// The row order must match the list indexes used by both platform builders and by assemble. Only
// the downloads row is filtered by extension.
constexpr CategoryInfo kCategories[] = {
    {"app_caches", "Application caches", false, false},
    {"junk_files", "Junk & temporary files", false, false},
    {"logs", "Logs", true, false},
    {"downloads", "Incomplete downloads", true, true},
};

// Relative folders are kept as components so a table written for one system joins correctly
// on paths of the other (tests build the Windows table on Linux).
stdfs::path join(stdfs::path base, std::initializer_list<std::string_view> components) {
    for (auto c : components) base /= stdfs::path(std::string(c));
    return base;
}

// Order is kept, so the first of any two adjacent equal locations is the one that survives.
std::vector<JunkLocation> filtered(const std::vector<JunkLocation>& candidates, const ProtectedRoots& protected_roots) {
    std::vector<JunkLocation> out;
    for (const auto& c : candidates) {
        if (!dw::fs::is_existing_directory(c.path)) continue;  // links followed
        // A Downloads or temporary folder set to home (the system's way of saying "none") must
        // not turn the user's own files into junk.
        if (protected_roots.refuses(c.path, HomeRoot::Refused)) continue;
        // Only neighbours are compared: the usual case is a temporary folder that is also
        // LocalAppData\Temp, listed twice in a row.
        if (!out.empty() && same_location(out.back().path, c.path)) continue;
        out.push_back(c);
    }
    return out;
}

std::vector<JunkCategory> assemble(const std::vector<JunkLocation> (&lists)[4], const KnownFolders& folders) {
    // Built from the profile folder, which may be absent; how an absent profile is treated is up
    // to ProtectedRoots.
    const ProtectedRoots protected_roots(folders.find(KnownFolder::Profile));
    std::vector<JunkCategory> table;
    for (int i = 0; i < 4; ++i) {
        JunkCategory c;
        c.locations = filtered(lists[i], protected_roots);
        c.id = kCategories[i].id;
        c.label = kCategories[i].label;
        c.default_selected = kCategories[i].default_selected;
        if (kCategories[i].filtered) c.extensions = kDownloadExtensions;
        table.push_back(std::move(c));
    }
    return table;
}

bool is_shared_system_folder(const stdfs::path& p, const KnownFolders& folders) {
    // /tmp is matched literally even when no known folder reports it.
    if (same_location(p, "/tmp")) return true;
    for (auto which : {KnownFolder::SharedTemp, KnownFolder::CrashReports})
        if (auto shared = folders.find(which); shared && same_location(p, *shared)) return true;
    return false;
}

}  // namespace

// Walks both paths component by component and skips empty components, such as the one a trailing
// separator produces. So "C:/Temp/" equals "C:/Temp", while letter case still counts.
bool same_location(const stdfs::path& a, const stdfs::path& b) {
    auto ia = a.begin(), ib = b.begin();
    auto skip_empty = [](stdfs::path::iterator& it, const stdfs::path& p) {
        while (it != p.end() && it->empty()) ++it;
    };
    for (;;) {
        skip_empty(ia, a);
        skip_empty(ib, b);
        // The paths are equal only when both run out together, so a prefix such as "/var" against
        // "/var/tmp" is not a match.
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        if (*ia != *ib) return false;
        ++ia;
        ++ib;
    }
}

std::vector<JunkCategory> windows_junk_categories(const KnownFolders& folders, const Environment& env) {
    std::vector<JunkLocation> lists[4];
    auto& caches = lists[0];
    auto& junk = lists[1];
    auto& logs = lists[2];
    auto& downloads = lists[3];

    // The temp folder comes first and LocalAppData\Temp right after it, so the neighbour check in
    // filtered drops the second when both are the same folder.
    junk.push_back({folders.temp_dir()});
    // Without LocalAppData, the caches and logs lists stay empty and only the temp folders and
    // Downloads remain.
    if (auto local = folders.find(KnownFolder::LocalAppData)) {
        for (auto rel : std::initializer_list<std::initializer_list<std::string_view>>{
                 {"Microsoft", "Windows", "INetCache"},
                 {"Microsoft", "Windows", "Explorer"},
                 {"Google", "Chrome", "User Data", "Default", "Cache"},
                 {"Google", "Chrome", "User Data", "Default", "Code Cache"},
                 {"Microsoft", "Edge", "User Data", "Default", "Cache"},
                 {"Microsoft", "Edge", "User Data", "Default", "Code Cache"},
                 {"BraveSoftware", "Brave-Browser", "User Data", "Default", "Cache"},
                 {"D3DSCache"},
                 {"NVIDIA Corporation", "NV_Cache"},
             })
            caches.push_back({join(*local, rel)});
        logs.push_back({join(*local, {"CrashDumps"})});
        logs.push_back({join(*local, {"Microsoft", "Windows", "WER"})});
        junk.push_back({join(*local, {"Temp"})});
    }
    // The system Temp folder under WINDIR is added last and only when the variable is set.
    if (auto windir = env.get("WINDIR")) junk.push_back({join(stdfs::path(*windir), {"Temp"})});
    if (auto dl = folders.find(KnownFolder::Downloads)) downloads.push_back({*dl});
    return assemble(lists, folders);
}

std::vector<JunkCategory> linux_junk_categories(const KnownFolders& folders, const Environment& env) {
    std::vector<JunkLocation> lists[4];
    for (auto& folder : linux_app_cache_folders(folders, env))
        lists[0].push_back({std::move(folder.path), false, std::move(folder.owner)});
    stdfs::path temp = folders.temp_dir();
    // The temp folder is limited to the user's own entries only when it is a shared system folder;
    // SharedTemp and CrashReports below are always limited.
    lists[1].push_back({temp, is_shared_system_folder(temp, folders)});
    if (auto shared = folders.find(KnownFolder::SharedTemp)) lists[1].push_back({*shared, true});
    if (auto crash = folders.find(KnownFolder::CrashReports)) lists[2].push_back({*crash, true});
    if (auto data = folders.find(KnownFolder::LocalAppData)) lists[2].push_back({join(*data, {"xorg"})});
    if (auto dl = folders.find(KnownFolder::Downloads)) lists[3].push_back({*dl});
    return assemble(lists, folders);
}

// The platform is chosen at compile time, so the other builder is reachable only by calling it
// directly.
std::vector<JunkCategory> junk_categories(const KnownFolders& folders, const Environment& env) {
#ifdef _WIN32
    return windows_junk_categories(folders, env);
#else
    return linux_junk_categories(folders, env);
#endif
}

std::vector<stdfs::path> all_junk_locations(const std::vector<JunkCategory>& table) {
    std::vector<stdfs::path> out;
    for (const auto& c : table)
        for (const auto& l : c.locations) out.push_back(l.path);
    return out;
}

// Needs the name to be longer than the extension by at least one character for the dot: "a.part"
// and ".part" match "part", while "part" alone does not.
bool has_junk_extension(std::string_view name, std::span<const std::string_view> extensions) {
    for (auto ext : extensions) {
        if (name.size() < ext.size() + 1) continue;
        if (name.substr(name.size() - ext.size()) == ext && name[name.size() - ext.size() - 1] == '.') return true;
    }
    return false;
}

}  // namespace dw::scan
