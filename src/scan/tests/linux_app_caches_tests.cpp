/*
 * Checks that linux_junk_categories puts one cache location per browser profile, Flatpak
 * application and tool into its first category, and that a junk scan of that category sizes and
 * names each entry. CacheHome builds a fake home in a temporary tree, with Profile pointing at it
 * and Cache at its .cache. The home holds cache files, profile data that must stay out, and
 * cache-like folders that belong to no program. Each test builds the table from the fixture's
 * folders and environment and compares paths, sizes, names or owners against exact lists, so any
 * change to order, labels or what counts as a location shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

#include "fs/file_time.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "scan/junk_locations.hpp"
#include "scan/junk_scan.hpp"
#include "scan/linux_app_caches.hpp"
#include "scan/scan_json.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;
using namespace dw::scan;

// A home as a Linux desktop user has it: two Firefox profiles (their local cache folders beside
// the roaming profiles that hold cookies and history), Chrome with two profiles, a Flatpak
// application and the Flatpak Firefox, pip and npm caches, and things that are not caches.
struct CacheHome {
    // Declared before home, which is built from it: members are initialized in declaration order,
    // so moving this below home would use an unbuilt tree.
    TempTree t;
    stdfs::path home = t.folder("home");
    FakeKnownFolders folders;
    FakeEnvironment env;

    CacheHome() {
        folders.set(KnownFolder::Profile, home);
        folders.set(KnownFolder::Cache, home / ".cache");
        // Among the files the scan should count, each size is distinct, so a size or a total shows
        // which were counted. Every 7-byte file is one the expected lists leave out: cookies,
        // history, startup cache, logs, the .m2 repository, saved data and the files under
        // outside.
        const std::pair<const char*, std::uint64_t> files[] = {
            {".cache/mozilla/firefox/a1.default-release/cache2/entries/E1", 1000},
            {".cache/mozilla/firefox/a1.default-release/cache2/index", 50},
            {".cache/mozilla/firefox/a1.default-release/cookies.sqlite", 7},
            {".cache/mozilla/firefox/a1.default-release/places.sqlite", 7},
            {".cache/mozilla/firefox/a1.default-release/startupCache/s", 7},
            {".cache/mozilla/firefox/b2.work/cache2/entries/E2", 2000},
            {".mozilla/firefox/a1.default-release/cookies.sqlite", 7},
            {".mozilla/firefox/a1.default-release/places.sqlite", 7},
            {".cache/google-chrome/Default/Cache/Cache_Data/d", 300},
            {".cache/google-chrome/Profile 1/Code Cache/js/x", 400},
            {".config/google-chrome/Default/Cookies", 7},
            {".var/app/org.gnome.Maps/cache/tiles/t", 500},
            {".var/app/org.gnome.Maps/data/saved-places", 7},
            {".var/app/org.mozilla.firefox/cache/mozilla/firefox/c3.default/cache2/entries/E3", 600},
            {".var/app/org.mozilla.firefox/cache/mozilla/firefox/c3.default/cookies.sqlite", 7},
            {".cache/pip/http/p", 700},
            {".npm/_cacache/content-v2/n", 800},
            {".npm/_logs/debug.log", 7},
            {".m2/repository/org/lib.jar", 7},
            {"outside/cache/secret", 7},
            {"outside/cache2/secret", 7},
        };
        for (const auto& [rel, size] : files) {
            const stdfs::path p = t.file(stdfs::path("home") / rel, size);
            // Every file is dated one hour before now; file times count nanoseconds here, hence
            // 3600 times 10^9.
            dw::testing::set_last_write(p, dw::fs::now_file_time() - 3600LL * 1'000'000'000LL);
        }
        // Links among the profiles and applications are not followed. Wine makes no links: there
        // the table is checked without them (the Linux run checks that they are not followed).
        if (!dw::testing::running_under_wine()) {
            // Through this link outside/cache would look like an application's cache folder, and
            // through the next one outside/cache2 would look like a profile's cache. Their 7-byte
            // files appear in no expected list.
            t.link("home/.var/app/com.example.Link", home / "outside");
            t.link("home/.cache/mozilla/firefox/z9.link", home / "outside");
        }
    }
};

// A profile's location is the cache folder inside it (cache2, Cache, Code Cache), never the
// profile folder, so cookies beside it stay out. The expected list is in ascending path order, and
// no Cargo or Gradle folder exists in this fixture.
TEST(LinuxAppCaches, OneLocationPerProfileAndApplicationInStableOrder) {
    CacheHome h;
    const auto table = linux_junk_categories(h.folders, h.env);
    std::vector<stdfs::path> locations;
    for (const auto& l : table[0].locations) locations.push_back(l.path);
    const stdfs::path& home = h.home;
    EXPECT_EQ(locations, (std::vector<stdfs::path>{
                             home / ".cache/google-chrome/Default/Cache",
                             home / ".cache/google-chrome/Profile 1/Code Cache",
                             home / ".cache/mozilla/firefox/a1.default-release/cache2",
                             home / ".cache/mozilla/firefox/b2.work/cache2",
                             home / ".cache/pip",
                             home / ".npm/_cacache",
                             home / ".var/app/org.gnome.Maps/cache",
                             home / ".var/app/org.mozilla.firefox/cache/mozilla/firefox/c3.default/cache2",
                         }));
    // The scope "junk" is exactly the table.
    const auto scope = all_junk_locations(table);
    // Only containment is checked; the scope may hold more than these.
    for (const auto& l : locations) EXPECT_NE(std::find(scope.begin(), scope.end(), l), scope.end()) << l;
}

// Each entry is a direct child of a location, sized by everything beneath it. For example, cache2
// yields entries (1000) and index (50) apart, while startupCache and the cookies beside cache2
// appear nowhere.
TEST(LinuxAppCaches, ScanListsEachCacheWithItsSizeAndNothingBesideIt) {
    CacheHome h;
    std::vector<JunkCategory> table = linux_junk_categories(h.folders, h.env);
    table.resize(1);  // the caches alone, not this machine's temporary folders
    std::atomic<bool> stop{false};
    // The empty second argument is the progress callback; stop is never set, so the scan runs to
    // the end.
    const auto report = run_junk_scan(table, {}, stop);
    ASSERT_TRUE(report.has_value());
    std::map<std::string, std::uint64_t> bytes_by_path;
    for (const auto& e : report->categories[0].entries) {
        // Keyed by the path below home with forward slashes, so the comparison does not depend on
        // the temporary root.
        bytes_by_path[stdfs::relative(e.path, h.home).generic_string()] = e.bytes;
    }
    EXPECT_EQ(bytes_by_path, (std::map<std::string, std::uint64_t>{
                                 {".cache/google-chrome/Default/Cache/Cache_Data", 300},
                                 {".cache/google-chrome/Profile 1/Code Cache/js", 400},
                                 {".cache/mozilla/firefox/a1.default-release/cache2/entries", 1000},
                                 {".cache/mozilla/firefox/a1.default-release/cache2/index", 50},
                                 {".cache/mozilla/firefox/b2.work/cache2/entries", 2000},
                                 {".cache/pip/http", 700},
                                 {".npm/_cacache/content-v2", 800},
                                 {".var/app/org.gnome.Maps/cache/tiles", 500},
                                 {".var/app/org.mozilla.firefox/cache/mozilla/firefox/c3.default/cache2/entries", 600},
                             }));
    // 300 + 400 + 1000 + 50 + 2000 + 700 + 800 + 500 + 600 = 6350, the entries above summed.
    EXPECT_EQ(report->categories[0].total_bytes, 6350u);
    EXPECT_EQ(report->categories[0].locked_count, 0u);
}

// Inside a cache, names follow the program's own layout ("Cache_Data", "entries", "js"): each
// entry is shown with the program that owns it, so the user knows what they tick.
TEST(LinuxAppCaches, EachEntryNamesItsProgram) {
    // Names are read from the JSON form: owner, then a profile label in parentheses, then the
    // entry's own name. a1.default-release gives the label after the first dot. The Default folder
    // of the other browser gets no label while Profile 1 does, and a Flatpak app without its own
    // rule is named by its ID.
    CacheHome h;
    std::vector<JunkCategory> table = linux_junk_categories(h.folders, h.env);
    table.resize(1);
    std::atomic<bool> stop{false};
    const auto report = run_junk_scan(table, {}, stop);
    ASSERT_TRUE(report.has_value());
    const Json json = junk_report_to_json(*report);
    std::map<std::string, std::string> name_by_path;
    for (const auto& e : json["categories"][0]["entries"])
        name_by_path[stdfs::relative(e["path"].get<std::string>(), h.home).generic_string()] = e["name"];
    EXPECT_EQ(name_by_path,
              (std::map<std::string, std::string>{
                  {".cache/google-chrome/Default/Cache/Cache_Data", "Google Chrome: Cache_Data"},
                  {".cache/google-chrome/Profile 1/Code Cache/js", "Google Chrome (Profile 1): js"},
                  {".cache/mozilla/firefox/a1.default-release/cache2/entries", "Firefox (default-release): entries"},
                  {".cache/mozilla/firefox/a1.default-release/cache2/index", "Firefox (default-release): index"},
                  {".cache/mozilla/firefox/b2.work/cache2/entries", "Firefox (work): entries"},
                  {".cache/pip/http", "pip: http"},
                  {".npm/_cacache/content-v2", "npm: content-v2"},
                  {".var/app/org.gnome.Maps/cache/tiles", "org.gnome.Maps: tiles"},
                  {".var/app/org.mozilla.firefox/cache/mozilla/firefox/c3.default/cache2/entries",
                   "Firefox (Flatpak, default): entries"},
              }));
}

// Cargo and Gradle keep their caches where CARGO_HOME and GRADLE_USER_HOME say, when set.
TEST(LinuxAppCaches, ToolHomesFollowTheirVariables) {
    // Both the default folders and the ones under tools are created, since a tool's location is
    // listed only when its folder exists, as the last case shows.
    CacheHome h;
    for (const char* rel : {".cargo/registry/cache", ".gradle/caches", "tools/cargo/registry/cache",
                            "tools/gradle/caches"})
        h.t.folder(stdfs::path("home") / rel);
    struct Case {
        std::optional<std::string> cargo_home, gradle_home;
        std::vector<std::string> expected;  // below home
    };
    const std::string tools = (h.home / "tools").string();
    // An unset variable keeps the default under home, and an absolute value moves that tool's
    // folder. An empty or relative value is ignored. An absolute value whose folder is missing
    // drops the tool rather than falling back to its default.
    const Case cases[] = {
        {std::nullopt, std::nullopt, {".cargo/registry/cache", ".gradle/caches"}},
        {tools + "/cargo", tools + "/gradle", {"tools/cargo/registry/cache", "tools/gradle/caches"}},
        {tools + "/cargo", std::nullopt, {"tools/cargo/registry/cache", ".gradle/caches"}},
        {"", "tools/gradle", {".cargo/registry/cache", ".gradle/caches"}},  // empty, relative: not used
        {tools + "/none", std::nullopt, {".gradle/caches"}},  // moved to where nothing is yet
    };
    for (const auto& c : cases) {
        // A fresh environment per case, so a variable set by an earlier case does not carry over
        // into the table rebuilt below.
        h.env = FakeEnvironment{};
        if (c.cargo_home) h.env.set("CARGO_HOME", *c.cargo_home);
        if (c.gradle_home) h.env.set("GRADLE_USER_HOME", *c.gradle_home);
        std::vector<std::string> found;
        std::vector<std::string> owners;
        const auto table = linux_junk_categories(h.folders, h.env);
        for (const auto& l : table[0].locations) {
            const std::string rel = stdfs::relative(l.path, h.home).generic_string();
            // Keeps only the tool locations, filtering out the fixture's browser and application
            // caches by name.
            if (rel.find("cargo") != std::string::npos || rel.find("gradle") != std::string::npos) {
                found.push_back(rel);
                owners.push_back(l.owner);
            }
        }
        EXPECT_EQ(found, c.expected) << c.cargo_home.value_or("(unset)") << " " << c.gradle_home.value_or("(unset)");
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(owners[i], found[i].find("cargo") != std::string::npos ? "Cargo" : "Gradle");
    }
}

// With the Cache known folder set to an application folder under .var/app, that folder is both
// this program's cache and a Flatpak application's cache. Its subfolder is listed and the folder
// itself is not, so its bytes fall under one location only.
TEST(LinuxAppCaches, FlatpakCacheThatIsOurOwnCacheFolderIsNotCountedTwice) {
    CacheHome h;
    // This program run as a Flatpak: its cache folder is one of the applications'.
    const stdfs::path own = h.home / ".var/app/org.example.Dustwick/cache";
    // Gives the cache folder a subfolder that can be listed.
    h.t.folder("home/.var/app/org.example.Dustwick/cache/thumbnails/normal");
    h.folders.set(KnownFolder::Cache, own);
    std::vector<stdfs::path> folders;
    for (const auto& f : linux_app_cache_folders(h.folders, h.env)) folders.push_back(f.path);
    EXPECT_NE(std::find(folders.begin(), folders.end(), own / "thumbnails"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), own), folders.end());
}

}  // namespace
}  // namespace dw
