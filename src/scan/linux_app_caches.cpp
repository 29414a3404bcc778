#include "scan/linux_app_caches.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "fs/path_compare.hpp"
#include "fs/path_text.hpp"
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
    std::string_view name;    // as the browser calls itself
};

// The browsers as installed from the distribution, below $XDG_CACHE_HOME.
constexpr BrowserCaches kBrowsers[] = {
    {"google-chrome", Layout::Chromium, "Google Chrome"},
    {"chromium", Layout::Chromium, "Chromium"},
    {"microsoft-edge", Layout::Chromium, "Microsoft Edge"},
    {"BraveSoftware/Brave-Browser", Layout::Chromium, "Brave"},
    {"mozilla/firefox", Layout::Mozilla, "Firefox"},
    {"thunderbird", Layout::Mozilla, "Thunderbird"},
};

struct PackagedBrowser {
    std::string_view package;  // Flatpak application id, or snap name
    BrowserCaches caches;
};

// Flatpak sets XDG_CACHE_HOME to ~/.var/app/<id>/cache, so the same layouts sit below it.
constexpr PackagedBrowser kFlatpakBrowsers[] = {
    {"com.google.Chrome", kBrowsers[0]},
    {"org.chromium.Chromium", kBrowsers[1]},
    {"com.microsoft.Edge", kBrowsers[2]},
    {"com.brave.Browser", kBrowsers[3]},
    {"org.mozilla.firefox", kBrowsers[4]},
    {"org.mozilla.Thunderbird", kBrowsers[5]},
};

// Snaps set XDG_CACHE_HOME to ~/snap/<name>/common/.cache.
constexpr PackagedBrowser kSnapBrowsers[] = {
    {"chromium", kBrowsers[1]},
    {"brave", kBrowsers[3]},
    {"firefox", kBrowsers[4]},
    {"thunderbird", kBrowsers[5]},
};

struct OwnedFolder {
    std::string_view folder;
    std::string_view owner;
};

// Below $XDG_CACHE_HOME, each emptied by its own program's "clean the cache" command and
// refilled on demand:
constexpr OwnedFolder kCacheFolders[] = {
    {"thumbnails", "Thumbnails"},                   // image previews, drawn again when a folder is shown
    {"mesa_shader_cache", "Mesa graphics driver"},  // compiled GPU shaders, compiled again on first use
    {"pip", "pip"},                                 // downloaded packages and built wheels (pip cache purge)
    {"yarn", "Yarn"},                               // downloaded packages (yarn cache clean)
    {"go-build", "Go"},                             // compiled Go packages (go clean -cache)
};

// Tools that do not follow the base-directory rules keep their caches below a home of their
// own: ~/.npm, and ~/.cargo and ~/.gradle unless CARGO_HOME or GRADLE_USER_HOME moves them.
// Only the cache folder inside each: ~/.npm holds logs, ~/.cargo the installed programs and
// credentials, ~/.gradle its properties (often with credentials). ~/.m2/repository is not here:
// Maven reads it as a repository, and what was installed into it locally cannot be fetched again.
struct ToolCache {
    std::string_view variable;      // the tool's own home when set; empty: none
    std::string_view home_default;  // below the user's home otherwise
    std::string_view cache;         // below the tool's home
    std::string_view owner;
};

constexpr ToolCache kToolCaches[] = {
    {"", ".npm", "_cacache", "npm"},  // npm's content cache (npm cache clean --force)
    // Downloaded crate archives, fetched again when a build needs them.
    {"CARGO_HOME", ".cargo", "registry/cache", "Cargo"},
    // Downloaded dependencies and build caches, fetched or built again.
    {"GRADLE_USER_HOME", ".gradle", "caches", "Gradle"},
};

stdfs::path below(const stdfs::path& base, std::string_view relative) {
    return base / stdfs::path(std::string(relative));
}

// "Firefox", "Firefox (Flatpak)", "Google Chrome (Profile 1)", "Firefox (Snap, work)".
std::string owner_text(std::string_view name, std::string_view packaging, const std::string& profile) {
    std::string qualifiers(packaging);
    if (!profile.empty()) qualifiers += (qualifiers.empty() ? "" : ", ") + profile;
    std::string out(name);
    if (!qualifiers.empty()) out += " (" + qualifiers + ")";
    return out;
}

// The profile as the browser names it to the user. Chromium's first profile, "Default", goes
// unnamed: most users have no other. Mozilla's folders are "<random>.<name>", and the name
// after the first dot is what its profile manager shows, "default-release" included.
std::string profile_text(const stdfs::path& folder, Layout layout) {
    std::string name = dw::fs::path_to_text(folder);
    if (layout == Layout::Chromium) return name == "Default" ? std::string() : name;
    const auto dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

// The real folders (links are left out) directly in `folder`, by name.
std::vector<stdfs::path> subfolder_names(const stdfs::path& folder) {
    std::vector<stdfs::path> names;
    if (auto listed = dw::fs::list_subfolders(folder))
        for (auto& s : *listed) names.push_back(std::move(s.name));
    std::sort(names.begin(), names.end());
    return names;
}

void add_browser(std::vector<AppCacheFolder>& out, const stdfs::path& cache_base, const BrowserCaches& browser,
                 std::string_view packaging = {}) {
    const stdfs::path root = below(cache_base, browser.folder);
    for (const auto& profile : subfolder_names(root)) {
        std::string owner = owner_text(browser.name, packaging, profile_text(profile, browser.layout));
        if (browser.layout == Layout::Mozilla) {
            out.push_back({root / profile / "cache2", owner});
        } else {
            out.push_back({root / profile / "Cache", owner});
            out.push_back({root / profile / "Code Cache", owner});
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
void add_flatpak_apps(std::vector<AppCacheFolder>& out, const stdfs::path& home,
                      const std::optional<stdfs::path>& cache_base) {
    const stdfs::path apps = home / ".var" / "app";
    for (const auto& id : subfolder_names(apps)) {
        const stdfs::path app_cache = apps / id / "cache";
        if (const BrowserCaches* browser = flatpak_browser(id)) {
            add_browser(out, app_cache, *browser, "Flatpak");
            continue;
        }
        // This program itself run as a Flatpak: its $XDG_CACHE_HOME is one of these, and the
        // folders already taken from it must not be counted twice.
        if (cache_base && dw::fs::is_same_or_above(app_cache, *cache_base)) continue;
        // The application id ("org.gnome.Maps") is the one name every Flatpak has.
        out.push_back({app_cache, dw::fs::path_to_text(id)});
    }
}

// The tool's home from its variable when that holds an absolute path (the tool would read a
// relative one against a working folder we do not share), else the default below home.
std::optional<stdfs::path> tool_home(const ToolCache& tool, const std::optional<stdfs::path>& home,
                                     const Environment& env) {
    if (!tool.variable.empty())
        if (auto value = env.non_empty(tool.variable)) {
            stdfs::path set = dw::fs::path_from_text(*value);
            if (set.is_absolute()) return set;
        }
    if (!home) return std::nullopt;
    return below(*home, tool.home_default);
}

}  // namespace

std::vector<AppCacheFolder> linux_app_cache_folders(const KnownFolders& folders, const Environment& env) {
    std::vector<AppCacheFolder> out;
    const auto cache = folders.find(KnownFolder::Cache);
    const auto home = folders.find(KnownFolder::Profile);
    if (cache) {
        for (const auto& browser : kBrowsers) add_browser(out, *cache, browser);
        for (const auto& c : kCacheFolders) out.push_back({below(*cache, c.folder), std::string(c.owner)});
    }
    for (const auto& tool : kToolCaches)
        if (auto tool_base = tool_home(tool, home, env))
            out.push_back({below(*tool_base, tool.cache), std::string(tool.owner)});
    if (home) {
        add_flatpak_apps(out, *home, cache);
        for (const auto& snap : kSnapBrowsers)
            add_browser(out, below(*home, "snap") / std::string(snap.package) / "common" / ".cache", snap.caches,
                        "Snap");
    }
    return out;
}

}  // namespace dw::scan
