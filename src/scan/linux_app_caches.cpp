#include "scan/linux_app_caches.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "fs/path_compare.hpp"
#include "fs/subfolders.hpp"

namespace dw::scan {
namespace stdfs = std::filesystem;
namespace {

// How a browser lays out its caches below a cache base ($XDG_CACHE_HOME, a Flatpak
// application's cache folder, a snap's private cache folder).
enum class Layout {
    // One folder per profile ("Default", "Profile 1", ...), each holding "Cache" (the HTTP disk
    // cache) and "Code Cache" (compiled scripts). Cookies, history, logins, sessions and
    // settings live in the configuration folder (~/.config/<browser>/<profile>), never below a
    // cache base.
    Chromium,
    // One local folder per profile, holding "cache2" (the HTTP disk cache). Cookies
    // (cookies.sqlite), history (places.sqlite), logins and settings live in the roaming
    // profile (~/.mozilla, ~/.thunderbird); the local folder holds other caches too, but only
    // cache2 is taken.
    Mozilla,
};

struct BrowserCaches {
    std::string_view folder;  // below the cache base
    Layout layout;
};

// The browsers as installed from the distribution, below $XDG_CACHE_HOME.
constexpr BrowserCaches kBrowsers[] = {
    {"google-chrome", Layout::Chromium},
    {"chromium", Layout::Chromium},
    {"microsoft-edge", Layout::Chromium},
    {"BraveSoftware/Brave-Browser", Layout::Chromium},
    {"mozilla/firefox", Layout::Mozilla},
    {"thunderbird", Layout::Mozilla},
};

struct PackagedBrowser {
    std::string_view package;  // Flatpak application id, or snap name
    BrowserCaches caches;
};

// Flatpak sets XDG_CACHE_HOME to ~/.var/app/<id>/cache, so the same layouts sit below it.
constexpr PackagedBrowser kFlatpakBrowsers[] = {
    {"com.google.Chrome", {"google-chrome", Layout::Chromium}},
    {"org.chromium.Chromium", {"chromium", Layout::Chromium}},
    {"com.microsoft.Edge", {"microsoft-edge", Layout::Chromium}},
    {"com.brave.Browser", {"BraveSoftware/Brave-Browser", Layout::Chromium}},
    {"org.mozilla.firefox", {"mozilla/firefox", Layout::Mozilla}},
    {"org.mozilla.Thunderbird", {"thunderbird", Layout::Mozilla}},
};

// Snaps set XDG_CACHE_HOME to ~/snap/<name>/common/.cache.
constexpr PackagedBrowser kSnapBrowsers[] = {
    {"chromium", {"chromium", Layout::Chromium}},
    {"brave", {"BraveSoftware/Brave-Browser", Layout::Chromium}},
    {"firefox", {"mozilla/firefox", Layout::Mozilla}},
    {"thunderbird", {"thunderbird", Layout::Mozilla}},
};

// Below $XDG_CACHE_HOME, each emptied by its own program's "clean the cache" command and
// refilled on demand:
constexpr std::string_view kCacheFolders[] = {
    "thumbnails",         // image previews, drawn again when a folder is shown
    "mesa_shader_cache",  // compiled GPU shaders, compiled again on first use
    "pip",                // downloaded packages and built wheels (pip cache purge)
    "yarn",               // downloaded packages (yarn cache clean)
    "go-build",           // compiled Go packages (go clean -cache)
};

// Below home (these tools do not follow the base-directory rules). Only the cache folder
// inside each: ~/.npm holds logs, ~/.cargo the installed programs and credentials,
// ~/.gradle its properties (often with credentials). ~/.m2/repository is not here: Maven
// reads it as a repository, and what was installed into it locally cannot be fetched again.
constexpr std::string_view kHomeCacheFolders[] = {
    ".npm/_cacache",           // npm's content cache (npm cache clean --force)
    ".cargo/registry/cache",   // downloaded crate archives, fetched again when a build needs them
    ".gradle/caches",          // downloaded dependencies and build caches, fetched or built again
};

stdfs::path below(const stdfs::path& base, std::string_view relative) {
    return base / stdfs::path(std::string(relative));
}

// The real folders (links are left out) directly in `folder`, by name.
std::vector<stdfs::path> subfolder_names(const stdfs::path& folder) {
    std::vector<stdfs::path> names;
    if (auto listed = dw::fs::list_subfolders(folder))
        for (auto& s : *listed) names.push_back(std::move(s.name));
    std::sort(names.begin(), names.end());
    return names;
}

void add_browser(std::vector<stdfs::path>& out, const stdfs::path& cache_base, const BrowserCaches& browser) {
    const stdfs::path root = below(cache_base, browser.folder);
    for (const auto& profile : subfolder_names(root)) {
        if (browser.layout == Layout::Mozilla) {
            out.push_back(root / profile / "cache2");
        } else {
            out.push_back(root / profile / "Cache");
            out.push_back(root / profile / "Code Cache");
        }
    }
}

const BrowserCaches* flatpak_browser(const stdfs::path& id) {
    for (const auto& b : kFlatpakBrowsers)
        if (id == stdfs::path(std::string(b.package))) return &b.caches;
    return nullptr;
}

// Each Flatpak application's cache folder is its XDG_CACHE_HOME (its data and settings are in
// ~/.var/app/<id>/data and config). Browsers get their precise cache folders instead, like
// their native builds.
void add_flatpak_apps(std::vector<stdfs::path>& out, const stdfs::path& home,
                      const std::optional<stdfs::path>& cache_base) {
    const stdfs::path apps = home / ".var" / "app";
    for (const auto& id : subfolder_names(apps)) {
        const stdfs::path app_cache = apps / id / "cache";
        if (const BrowserCaches* browser = flatpak_browser(id)) {
            add_browser(out, app_cache, *browser);
            continue;
        }
        // This program itself run as a Flatpak: its $XDG_CACHE_HOME is one of these, and the
        // folders already taken from it must not be counted twice.
        if (cache_base && dw::fs::is_same_or_above(app_cache, *cache_base)) continue;
        out.push_back(app_cache);
    }
}

}  // namespace

std::vector<stdfs::path> linux_app_cache_folders(const KnownFolders& folders) {
    std::vector<stdfs::path> out;
    const auto cache = folders.find(KnownFolder::Cache);
    const auto home = folders.find(KnownFolder::Profile);
    if (cache) {
        for (const auto& browser : kBrowsers) add_browser(out, *cache, browser);
        for (auto relative : kCacheFolders) out.push_back(below(*cache, relative));
    }
    if (home) {
        for (auto relative : kHomeCacheFolders) out.push_back(below(*home, relative));
        add_flatpak_apps(out, *home, cache);
        for (const auto& snap : kSnapBrowsers)
            add_browser(out, below(*home, "snap") / std::string(snap.package) / "common" / ".cache", snap.caches);
    }
    return out;
}

}  // namespace dw::scan
