/*
 * Tests the Windows and Linux junk tables, the rules the scan applies (protected roots, junk
 * extensions, progress percent, recency), the junk scan and its JSON form. Tables are built from
 * fake known folders and a fake environment that point into a TempTree, so only folders that exist
 * are expected in them. Scan tests mix hour-old files made by old_file with just-written files,
 * which count as recent. They capture progress through Recorded. Some tests need root, or drop
 * privileges, to give files away or make folders unreadable.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "fs/file_time.hpp"
#include "platform/fake/fake_environment.hpp"
#include "platform/fake/fake_known_folders.hpp"
#include "scan/junk_locations.hpp"
#include "scan/junk_scan.hpp"
#include "scan/protected_roots.hpp"
#include "scan/scan_json.hpp"
#include "testing/temp_tree.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;
using namespace dw::scan;

// File times are in nanoseconds, so nanos_ago(3600) is now minus 3,600,000,000,000.
std::int64_t nanos_ago(std::int64_t seconds) { return dw::fs::now_file_time() - seconds * 1'000'000'000LL; }

// A file old enough to count (one hour).
stdfs::path old_file(const TempTree& t, const stdfs::path& rel, std::uint64_t size) {
    auto p = t.file(rel, size);
    // An hour back is far outside the six-second recency window checked in ExtensionPercentAndAge,
    // so the file counts as junk.
    dw::testing::set_last_write(p, nanos_ago(3600));
    return p;
}

// Paths are kept in table order, so comparisons check the order as well as the contents.
std::vector<stdfs::path> paths_of(const JunkCategory& c) {
    std::vector<stdfs::path> out;
    for (const auto& l : c.locations) out.push_back(l.path);
    return out;
}

// Every folder of the Windows table, created under `base`.
struct WindowsFixture {
    TempTree t;
    FakeKnownFolders folders;
    FakeEnvironment env;
    WindowsFixture() {
        auto local = t / "Local";
        for (const char* rel : {"Microsoft/Windows/INetCache", "Microsoft/Windows/Explorer",
                                "Google/Chrome/User Data/Default/Cache", "Google/Chrome/User Data/Default/Code Cache",
                                "Microsoft/Edge/User Data/Default/Cache", "Microsoft/Edge/User Data/Default/Code Cache",
                                "BraveSoftware/Brave-Browser/User Data/Default/Cache", "D3DSCache",
                                "NVIDIA Corporation/NV_Cache", "CrashDumps", "Microsoft/Windows/WER", "Temp"})
            stdfs::create_directories(local / rel);
        t.folder("Windows/Temp");
        t.folder("Downloads");
        t.folder("OtherTemp");
        folders.set(KnownFolder::LocalAppData, local);
        folders.set(KnownFolder::Downloads, t / "Downloads");
        folders.set_temp(local / "Temp/");  // the system query ends in a separator
        // WINDIR points into the tree, so the Windows temporary folder is taken from here and not
        // from the real system.
        env.set("WINDIR", (t / "Windows").string());
    }
};

TEST(JunkLocations, WindowsTableCountsAndOrder) {
    WindowsFixture f;
    auto table = windows_junk_categories(f.folders, f.env);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].id, "app_caches");
    EXPECT_EQ(table[1].label, "Junk & temporary files");
    EXPECT_TRUE(table[2].default_selected);
    EXPECT_EQ(table[3].extensions.size(), 6u);
    // The nine cache folders created by the fixture all count, and the four categories give 9 + 2
    // + 2 + 1 = 14 locations.
    EXPECT_EQ(table[0].locations.size(), 9u);
    EXPECT_EQ(all_junk_locations(table).size(), 14u);  // the temp folder is LocalAppData\Temp
    // The temporary folder keeps the trailing separator returned by the query.
    EXPECT_EQ(paths_of(table[1]), (std::vector<stdfs::path>{f.t / "Local/Temp/", f.t / "Windows/Temp"}));
    EXPECT_EQ(paths_of(table[2]), (std::vector<stdfs::path>{f.t / "Local/CrashDumps", f.t / "Local/Microsoft/Windows/WER"}));

    // Once the queried temporary folder differs from LocalAppData\Temp, both are listed, the
    // queried one first: 9 + 3 + 2 + 1 = 15.
    f.folders.set_temp(f.t / "OtherTemp");
    table = windows_junk_categories(f.folders, f.env);
    EXPECT_EQ(all_junk_locations(table).size(), 15u);
    EXPECT_EQ(paths_of(table[1]),
              (std::vector<stdfs::path>{f.t / "OtherTemp", f.t / "Local/Temp", f.t / "Windows/Temp"}));
}

TEST(JunkLocations, WindowsTableWithoutBases) {
    WindowsFixture f;
    // Unset known folders drop their locations, but all four categories remain.
    f.folders.unset(KnownFolder::LocalAppData);
    f.folders.unset(KnownFolder::Downloads);
    f.folders.set_temp(f.t / "OtherTemp");
    stdfs::remove_all(f.t / "Local/Google");  // a browser that is not installed
    auto table = windows_junk_categories(f.folders, f.env);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_TRUE(table[0].locations.empty());
    EXPECT_TRUE(table[2].locations.empty());
    EXPECT_TRUE(table[3].locations.empty());
    EXPECT_EQ(paths_of(table[1]), (std::vector<stdfs::path>{f.t / "OtherTemp", f.t / "Windows/Temp"}));

    // Without WINDIR the Windows temporary folder disappears, and only the queried one is left.
    f.env.unset("WINDIR");
    EXPECT_EQ(paths_of(windows_junk_categories(f.folders, f.env)[1]), (std::vector<stdfs::path>{f.t / "OtherTemp"}));

    WindowsFixture g;
    stdfs::remove_all(g.t / "Local/Google");
    // Removing the browser's folder drops its two cache locations: 9 - 2 = 7.
    EXPECT_EQ(windows_junk_categories(g.folders, g.env)[0].locations.size(), 7u);
}

TEST(JunkLocations, LinuxTable) {
    TempTree t;
    FakeKnownFolders folders;
    folders.set(KnownFolder::Cache, t / "cache");
    folders.set(KnownFolder::LocalAppData, t / "data");
    folders.set(KnownFolder::Downloads, t / "dl");
    folders.set(KnownFolder::SharedTemp, t / "vartmp");
    folders.set(KnownFolder::CrashReports, t / "crash");
    folders.set_temp(t / "tmp");
    // Only these folders exist, so other possible Linux locations are absent from the
    // expectations.
    for (const char* rel : {"cache/chromium/Default/Cache", "cache/thumbnails", "cache/mesa_shader_cache", "data/xorg",
                            "dl", "vartmp", "crash", "tmp"})
        t.folder(rel);
    auto table = linux_junk_categories(folders, FakeEnvironment{});
    EXPECT_EQ(paths_of(table[0]), (std::vector<stdfs::path>{t / "cache/chromium/Default/Cache", t / "cache/thumbnails",
                                                            t / "cache/mesa_shader_cache"}));
    // The private temporary folder comes before the shared one.
    EXPECT_EQ(paths_of(table[1]), (std::vector<stdfs::path>{t / "tmp", t / "vartmp"}));
    EXPECT_FALSE(table[1].locations[0].own_entries_only);  // a private temporary folder
    // The shared temporary folder is limited to the user's own entries; the private one is not.
    EXPECT_TRUE(table[1].locations[1].own_entries_only);
    EXPECT_EQ(paths_of(table[2]), (std::vector<stdfs::path>{t / "crash", t / "data/xorg"}));
    // The crash folder is limited to own entries as well, unlike the xorg folder under the data
    // folder.
    EXPECT_TRUE(table[2].locations[0].own_entries_only);
    EXPECT_FALSE(table[2].locations[1].own_entries_only);
    EXPECT_EQ(paths_of(table[3]), (std::vector<stdfs::path>{t / "dl"}));
    EXPECT_TRUE(table[3].default_selected);

    // When the temporary query returns /tmp, which all users share, the private location is
    // limited to own entries as well.
    folders.set_temp("/tmp");
    EXPECT_TRUE(linux_junk_categories(folders, FakeEnvironment{})[1].locations[0].own_entries_only);
}

TEST(JunkLocations, NeverTheRootHomeOrAboveIt) {
    TempTree t;
    const stdfs::path home = t.folder("home/ann");
    t.folder("home/ann/Downloads");
    t.folder("tmp");
    // A link to home checks that the rule resolves links instead of comparing text.
    t.link("home-link", home);
    FakeKnownFolders folders;
    FakeEnvironment env;
    folders.set(KnownFolder::Profile, home);
    folders.set_temp(t / "tmp");
    struct Case {
        stdfs::path downloads;
        bool kept;
    };
    // Each Downloads value is checked in both tables. Only a real subfolder of home is kept. Home
    // itself, home with a trailing separator, a link to home, home's parent and the filesystem
    // root are all dropped.
    for (const Case& c : {
             Case{home / "Downloads", true},
             Case{home, false},
             Case{home / "", false},
             Case{t / "home-link", false},
             Case{t / "home", false},
             Case{"/", false},
         }) {
        folders.set(KnownFolder::Downloads, c.downloads);
        for (const auto& table : {linux_junk_categories(folders, FakeEnvironment{}), windows_junk_categories(folders, env)}) {
            // The category stays, with no location.
            ASSERT_EQ(table.size(), 4u);
            EXPECT_EQ(paths_of(table[3]).size(), c.kept ? 1u : 0u) << c.downloads;
        }
    }
    // Any table entry, not only Downloads: a temporary folder that is home.
    folders.set_temp(home);
    EXPECT_TRUE(linux_junk_categories(folders, FakeEnvironment{})[1].locations.empty());
}

TEST(JunkRules, ProtectedRootsAsWritten) {
    struct Case {
        const char* root;
        const char* home;  // empty: unknown
        bool refused;      // as a table's root
        bool refused_as_chosen_root;
    };
    // Trailing separators and ".." are resolved as text: /h/ann/x/.. is home, while /h/annex only
    // shares a prefix and is not home. A chosen root may be home itself, but never / or home's
    // parent. With home unknown, only / is refused.
    const Case cases[] = {
        {"/", "/h/ann", true, true},          {"/h", "/h/ann", true, true},
        {"/h/ann", "/h/ann", true, false},    {"/h/ann/", "/h/ann", true, false},
        {"/h/ann/x/..", "/h/ann", true, false}, {"/h/ann/x", "/h/ann", false, false},
        {"/h/annex", "/h/ann", false, false}, {"/other", "/h/ann", false, false},
        {"/", "", true, true},                {"/h", "", false, false},
    };
    for (const auto& c : cases) {
        std::optional<stdfs::path> home;
        // An empty home string stands for an unknown home, passed as nullopt.
        if (*c.home) home = c.home;
        EXPECT_EQ(is_protected_root_as_written(c.root, home, HomeRoot::Refused), c.refused) << c.root;
        EXPECT_EQ(is_protected_root_as_written(c.root, home, HomeRoot::Allowed), c.refused_as_chosen_root) << c.root;
    }
}

TEST(JunkRules, ExtensionPercentAndAge) {
    // Only the text after the last dot counts. A name with no dot, a longer suffix such as .parts,
    // or .tmp followed by another extension all fail, while a name made only of a dot and the
    // extension passes.
    for (const char* yes : {"report.pdf.crdownload", "movie.part", "setup.tmp", "a.b.opdownload", ".partial"})
        EXPECT_TRUE(has_junk_extension(yes, windows_junk_categories(FakeKnownFolders{}, FakeEnvironment{})[3].extensions)) << yes;
    for (const char* no : {"crdownload", "file.parts", "tmp", "x.tmp.txt", "xpart"})
        EXPECT_FALSE(has_junk_extension(no, windows_junk_categories(FakeKnownFolders{}, FakeEnvironment{})[3].extensions)) << no;

    // The percent is truncated and capped at 99, so 1 of 3 gives 33 and 4 of 4 gives 99, leaving
    // 100 for the final report.
    EXPECT_EQ(location_percent(0, 4), 0);
    EXPECT_EQ(location_percent(1, 4), 25);
    EXPECT_EQ(location_percent(3, 4), 75);
    EXPECT_EQ(location_percent(199, 200), 99);
    EXPECT_EQ(location_percent(1, 3), 33);
    EXPECT_EQ(location_percent(4, 4), 99);

    // A file is recent when its time is less than six seconds before the scan start, up to and
    // including the start itself.
    const std::int64_t start = 1'000'000'000'000;
    EXPECT_TRUE(is_recent(start, start));
    EXPECT_TRUE(is_recent(start - 5'999'999'999, start));
    EXPECT_FALSE(is_recent(start - 6'000'000'000, start));
    EXPECT_FALSE(is_recent(start + 1, start));  // the future counts as old

    // A trailing separator makes no difference, but a longer name that shares a prefix is a
    // different location.
    EXPECT_TRUE(same_location("/a/b/", "/a/b"));
    EXPECT_FALSE(same_location("/a/b", "/a/bc"));
}

// Builds a test category with one default location per path and, when filtered is set, the six
// download extensions.
JunkCategory category(std::string_view id, std::vector<stdfs::path> locations, bool filtered = false) {
    JunkCategory c;
    c.id = id;
    c.label = id;
    for (auto& l : locations) c.locations.push_back({l});
    static const std::string_view exts[] = {"crdownload", "part", "partial", "download", "opdownload", "tmp"};
    if (filtered) c.extensions = exts;
    return c;
}

// Stores each report as its percent and path text. The callback captures this, so the Recorded
// must outlive the scan that uses it.
struct Recorded {
    std::vector<std::pair<int, std::string>> reports;
    JunkProgress callback() {
        return [this](std::uint8_t p, const stdfs::path& path) { reports.emplace_back(p, path.string()); };
    }
};

// Compares entries by name only, and returns nullptr when none matches.
const JunkEntry* find_entry(const JunkCategoryReport& c, std::string_view name) {
    for (const auto& e : c.entries)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(JunkScan, MeasuresOneLevelDeepWithTheAgeRules) {
    TempTree t;
    old_file(t, "loc/old.bin", 100);
    t.file("loc/recent.bin", 50);
    auto future = t.file("loc/future.bin", 7);
    // A file dated a day in the future counts as old, so it is listed.
    dw::testing::set_last_write(future, dw::fs::now_file_time() + 86'400'000'000'000LL);
    old_file(t, "loc/dir/a", 10);
    old_file(t, "loc/dir/deep/b", 20);
    t.file("loc/dir/deep/recent", 1000);
    t.file("loc/only-recent/x", 5);
    old_file(t, "loc/zeros/empty1", 0);
    old_file(t, "loc/zeros/empty2", 0);
    t.folder("loc/empty");
    // A link to a folder and a link to a file inside a folder are neither listed nor summed.
    t.link("loc/link-to-dir", t / "loc/dir");
    t.link("loc/dir/link-inside", t / "loc/old.bin");
    old_file(t, "dl/Report.PDF.CRDOWNLOAD", 30);
    old_file(t, "dl/setup.exe", 40);
    // A folder whose name has a junk extension must not be listed by the filtered category.
    old_file(t, "dl/x.crdownload/inner", 50);

    std::atomic<bool> cancel{false};
    Recorded rec;
    auto report = run_junk_scan({category("junk", {t / "loc"}), category("downloads", {t / "dl"}, true)},
                                rec.callback(), cancel);
    ASSERT_TRUE(report.has_value());
    const auto& junk = report->categories[0];
    // Entries are sorted largest first: old.bin 100, dir 30 (a 10 + deep/b 20, with its recent
    // file and link left out), future.bin 7, and zeros with 0 bytes in 2 files. Recent files, the
    // recent-only folder, the empty folder and the link are not listed.
    ASSERT_EQ(junk.entries.size(), 4u);
    EXPECT_EQ(junk.entries[0].name, "old.bin");
    EXPECT_EQ(junk.entries[1].name, "dir");
    EXPECT_EQ(junk.entries[1].bytes, 30u);
    EXPECT_EQ(junk.entries[1].files, 2u);
    EXPECT_TRUE(junk.entries[1].is_dir);
    EXPECT_EQ(junk.entries[2].name, "future.bin");
    EXPECT_EQ(junk.entries[3].name, "zeros");
    EXPECT_EQ(junk.entries[3].bytes, 0u);
    EXPECT_EQ(junk.entries[3].files, 2u);
    EXPECT_EQ(find_entry(junk, "only-recent"), nullptr);
    EXPECT_EQ(find_entry(junk, "link-to-dir"), nullptr);
    // 100 + 30 + 7 + 0 = 137.
    EXPECT_EQ(junk.total_bytes, 137u);
    EXPECT_EQ(junk.locked_count, 0u);

    const auto& dl = report->categories[1];
    ASSERT_EQ(dl.entries.size(), 1u);
    EXPECT_EQ(dl.entries[0].name, "Report.PDF.CRDOWNLOAD");
    // 137 + 30 from the one download that matched, even though its name is upper case.
    EXPECT_EQ(report->total_bytes, 167u);

    // No report for the link; the last call is the final 100 with no path.
    for (const auto& [p, path] : rec.reports) EXPECT_EQ(path.find("link-to-dir"), std::string::npos);
    EXPECT_EQ(rec.reports.back(), (std::pair<int, std::string>{100, ""}));

    // One more old file makes the recent-only folder appear with one file.
    old_file(t, "loc/only-recent/y", 3);
    // An empty progress callback is accepted.
    report = run_junk_scan({category("junk", {t / "loc"})}, {}, cancel);
    ASSERT_NE(find_entry(report->categories[0], "only-recent"), nullptr);
    EXPECT_EQ(find_entry(report->categories[0], "only-recent")->files, 1u);
}

TEST(JunkScan, EqualSizesKeepListingOrderAndJsonKeyOrder) {
    TempTree t;
    // One entry per location: the order in which the scan meets them is then the table's, whatever
    // order the system lists a folder in. More entries than a sort of a short range would keep in
    // order by chance.
    const std::pair<const char*, std::uint64_t> found[] = {
        {"t", 10}, {"o", 30}, {"b", 10}, {"q", 10}, {"e", 30}, {"a", 10}, {"s", 10}, {"j", 10}, {"m", 30}, {"c", 10},
        {"r", 10}, {"g", 10}, {"p", 10}, {"d", 30}, {"k", 10}, {"h", 10}, {"n", 10}, {"f", 10}, {"l", 10}, {"i", 10},
    };
    std::vector<stdfs::path> locations;
    for (const auto& [name, size] : found) {
        locations.push_back(t / (std::string("loc-") + name));
        old_file(t, locations.back() / name, size);
    }
    std::atomic<bool> cancel{false};
    auto children = run_junk_scan({category("junk", locations)}, {}, cancel);
    ASSERT_TRUE(children.has_value());
    std::vector<std::string> reported;
    for (auto& e : children->categories[0].entries) reported.push_back(e.name.string());
    // The 30-byte entries come first, then the 10-byte ones. Within each size, entries keep the
    // order in which their locations were met (o, e, m, d, then t, b, q and so on), so the sort is
    // stable.
    EXPECT_EQ(reported, (std::vector<std::string>{"o", "e", "m", "d", "t", "b", "q", "a", "s", "j", "c", "r", "g", "p",
                                                  "k", "h", "n", "f", "l", "i"}));

    auto json = junk_report_to_json(*children);
    // The first key of the top object is categories, and each record's keys follow the order
    // junk_report_to_json sets them in.
    EXPECT_EQ(json.begin().key(), "categories");
    std::vector<std::string> keys;
    for (auto& [k, v] : json["categories"][0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "totalBytes", "lockedCount", "entries", "defaultSelected"}));
    keys.clear();
    for (auto& [k, v] : json["categories"][0]["entries"][0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "bytes", "files", "isDir"}));
}

TEST(JunkScan, PercentPerLocationAndEmptyCategories) {
    TempTree t;
    std::vector<JunkCategory> table;
    for (const char* id : {"a", "b", "c", "d"}) {
        old_file(t, stdfs::path(id) / "f", 1);
        table.push_back(category(id, {t / id}));
    }
    std::atomic<bool> cancel{false};
    Recorded rec;
    ASSERT_TRUE(run_junk_scan(table, rec.callback(), cancel).has_value());
    std::vector<int> percents;
    for (auto& [p, path] : rec.reports) percents.push_back(p);
    // Each location has one child, reported with its location's percent as each location starts:
    // 0, 25, 50 and 75, then the final 100.
    EXPECT_EQ(percents, (std::vector<int>{0, 25, 50, 75, 100}));

    // Categories with no locations stay in the report, empty and with zero totals.
    auto empty = run_junk_scan({category("a", {}), category("b", {}), category("c", {}), category("d", {})}, {}, cancel);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->categories.size(), 4u);
    EXPECT_EQ(empty->total_bytes, 0u);
    for (auto& c : empty->categories) EXPECT_TRUE(c.entries.empty() && c.locked_count == 0);
}

TEST(JunkScan, ProgressFlowsWhileALargeFolderIsSummed) {
    TempTree t;
    // One child folder of 2,500 files, walked in one go: the reports of the entries beneath it
    // carry the location's percent and a path inside the folder.
    for (int i = 0; i < 2500; ++i) t.file("loc/big/sub/f" + std::to_string(i), 1);
    std::atomic<bool> cancel{false};
    Recorded rec;
    auto report = run_junk_scan({category("a", {t / "loc"}), category("b", {t / "other"})}, rec.callback(), cancel);
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(rec.reports.size(), 1u + 2u + 1u) << "the child, two inside it, the end";
    // The first report names the location's child. The 2,500 files beneath it yield only two more
    // reports, not one per file.
    EXPECT_EQ(rec.reports[0].second, (t / "loc/big").string());
    // Reports from inside the folder keep its location's percent: 0, for the first of two
    // locations.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(rec.reports[i].first, 0);
        EXPECT_EQ(stdfs::path(rec.reports[i].second).parent_path(), t / "loc/big/sub") << rec.reports[i].second;
    }
    EXPECT_EQ(rec.reports[3].first, 100);
}

TEST(JunkScan, SocketsAndOtherUsersEntriesAreNeverListed) {
    // Root is needed to hand a file to an unprivileged user.
    if (!dw::testing::running_as_root()) GTEST_SKIP() << "needs root to give files to another user";
    TempTree t;
    old_file(t, "shared/mine", 5);
    auto theirs = old_file(t, "shared/theirs", 6);
    dw::testing::give_to_unprivileged(theirs);
    old_file(t, "shared/agent/other", 9);
    // A live socket, directly in the location and inside a folder.
    for (auto socket_path : {t / "shared/sock", t / "shared/agent/sock"}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf cuts off a path that is too long for sun_path instead of writing past it.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    JunkCategory shared = category("junk", {});
    // The second field marks the location as own entries only, like a shared temporary folder.
    shared.locations.push_back({t / "shared", true});
    std::atomic<bool> cancel{false};
    auto report = run_junk_scan({shared}, {}, cancel);
    ASSERT_TRUE(report.has_value());
    // Only mine is listed: theirs belongs to another user and sock is a socket. Agent, which holds
    // a socket next to an old file of this user, is not listed either.
    ASSERT_EQ(report->categories[0].entries.size(), 1u);
    EXPECT_EQ(report->categories[0].entries[0].name, "mine");

    // Outside the shared folders, other users' files are listed.
    report = run_junk_scan({category("junk", {t / "shared"})}, {}, cancel);
    EXPECT_NE(find_entry(report->categories[0], "theirs"), nullptr);
}

TEST(JunkScan, UnreadableLocationAndSubfolderAreCounted) {
    TempTree t;
    old_file(t, "locked/f", 1);
    old_file(t, "loc/dir/a", 10);
    old_file(t, "loc/dir/closed/b", 20);
    ::chmod((t / "locked").c_str(), 0);
    ::chmod((t / "loc/dir/closed").c_str(), 0);
    auto junk_table = std::vector<JunkCategory>{category("junk", {t / "locked", t / "loc"})};
    // The scan runs unprivileged, because root could read folders with mode 0. The lambda returns
    // a description of the first mismatch, or an empty string when all checks pass.
    std::string outcome = dw::testing::run_unprivileged([&]() -> std::string {
        std::atomic<bool> cancel{false};
        auto report = run_junk_scan(junk_table, {}, cancel);
        if (!report) return "scan failed";
        const auto& c = report->categories[0];
        // The unreadable location and the unreadable subfolder each count as locked. Dir is still
        // listed with a alone, 10 bytes in 1 file.
        if (c.locked_count != 2) return "locked " + std::to_string(c.locked_count);
        if (c.entries.size() != 1 || c.entries[0].bytes != 10 || c.entries[0].files != 1) return "entries wrong";
        return "";
    });
    EXPECT_EQ(outcome, "");
}

// A location wide enough to be summed folder by folder on several threads, and one holding a
// single narrow tree that has to be listed a few levels deep before it can be split. Both hold
// folders that cannot be opened (directly in the location, and at each depth of the split),
// links, folders of recent files only, equal sizes, and enough files for progress reports from
// inside the folders whichever thread sums them.
std::vector<JunkCategory> spread_fixture(const TempTree& t) {
    // Forty folders, each with a small file, a nested file and 100 one-byte files so progress
    // reports come from inside. Every ninth links to d39, every eleventh also holds a recent file,
    // and the sizes d % 4 and d * 7 % 5 repeat often.
    for (int d = 0; d < 40; ++d) {
        const std::string dir = "wide/d" + std::to_string(d);
        old_file(t, dir + "/f", d % 4);
        old_file(t, dir + "/sub/g", (d * 7) % 5);
        if (d % 9 == 0) t.link(dir + "/to-big", t / "wide/d39");
        if (d % 11 == 0) t.file(dir + "/recent", 100);
        for (int i = 0; i < 100; ++i) old_file(t, dir + "/many/f" + std::to_string(i), 1);
    }
    t.file("wide/d40-recent-only/x", 5);
    // d07/closed and the whole of d21 are made unreadable, so their 1000-byte files must not be
    // counted.
    old_file(t, "wide/d07/closed/lost", 1000);
    old_file(t, "wide/d21/lost", 1000);
    old_file(t, "wide/top", 3);
    t.link("wide/link", t / "wide/d01");
    // A three-by-three grid under one child, so the tree has to be listed several levels deep
    // before it splits. Each cell links back up to narrow, which would form a loop if links were
    // followed.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const std::string dir = "narrow/only/a" + std::to_string(a) + "/b" + std::to_string(b);
            old_file(t, dir + "/f", 2);
            old_file(t, dir + "/c/d/e/g", a + b);
            t.link(dir + "/c/up", t / "narrow");
        }
    old_file(t, "narrow/only/a1/f", 4);
    old_file(t, "narrow/only/a2/b0/closed/lost", 1000);
    old_file(t, "narrow/only/a0/closed/lost", 1000);
    old_file(t, "dl/a.part", 8);
    old_file(t, "dl/b.tmp", 8);
    for (const char* closed : {"wide/d07/closed", "wide/d21", "narrow/only/a2/b0/closed", "narrow/only/a0/closed"})
        ::chmod((t / closed).c_str(), 0);
    // The wide category also names a location that does not exist.
    return {category("wide", {t / "wide", t / "missing"}), category("narrow", {t / "narrow"}),
            category("downloads", {t / "dl"}, true)};
}

TEST(JunkScan, FoldersSummedSideBySideGiveTheOneThreadReport) {
    TempTree t;
    const auto table = spread_fixture(t);
    std::string outcome = dw::testing::run_unprivileged([&]() -> std::string {
        std::atomic<bool> cancel{false};
        // The one-thread report is the reference, and every other thread count must give the same
        // JSON text.
        auto one = run_junk_scan(table, {}, cancel, 1);
        if (!one) return "one-thread scan failed";
        // The fixture is what it claims: every kind of locked entry was met, and entries came
        // from folders split at several depths.
        if (one->categories[0].locked_count != 3 || one->categories[1].locked_count != 2)
            return "locked " + std::to_string(one->categories[0].locked_count) + " and " +
                   std::to_string(one->categories[1].locked_count);
        const std::string expected = junk_report_to_json(*one).dump();
        // For each thread count, the report must match character for character, and progress must
        // come only on the calling thread. The percent must never go down, and the last report
        // must be 100 with no path.
        for (const std::size_t threads : {2u, 3u, 8u}) {
            Recorded rec;
            const auto caller = std::this_thread::get_id();
            bool elsewhere = false;
            auto scanned = run_junk_scan(
                table,
                [&](std::uint8_t percent, const stdfs::path& path) {
                    elsewhere = elsewhere || std::this_thread::get_id() != caller;
                    rec.reports.emplace_back(percent, path.string());
                },
                cancel, threads);
            const std::string with = " with " + std::to_string(threads) + " threads";
            if (!scanned) return "scan failed" + with;
            if (junk_report_to_json(*scanned).dump() != expected) return "another report" + with;
            if (elsewhere) return "progress reported from another thread" + with;
            for (std::size_t i = 1; i < rec.reports.size(); ++i)
                if (rec.reports[i].first < rec.reports[i - 1].first) return "percent went down" + with;
            if (rec.reports.back() != std::pair<int, std::string>{100, ""}) return "no final report" + with;

            // A stop seen while the folders are summed ends the scan at the walks' next items.
            std::atomic<bool> stop{false};
            int after_stop = 0;
            auto stopped = run_junk_scan(
                table,
                [&](std::uint8_t, const stdfs::path& path) {
                    if (stop) ++after_stop;
                    // The first report whose path is not a direct child of wide comes from inside
                    // a folder being summed. The stop is set there, and any later report fails the
                    // test.
                    if (path.parent_path() != t / "wide") stop = true;  // beneath a folder
                },
                stop, threads);
            // A stopped scan must fail with the cancelled error text.
            if (stopped || stopped.error().text() != "operation cancelled") return "not stopped" + with;
            if (after_stop != 0) return "reports after the stop" + with;
        }
        return "";
    });
    EXPECT_EQ(outcome, "");
}

TEST(JunkScan, StopsAtTheNextCheckpoint) {
    TempTree t;
    old_file(t, "loc/a/f1", 1);
    // f1 is written a second time, so the folder holds 50 files.
    for (int i = 0; i < 50; ++i) old_file(t, "loc/a/f" + std::to_string(i), 1);
    std::atomic<bool> cancel{false};
    int reports = 0;
    // Set while the folder's child is reported, so the folder walk's first item sees it.
    auto result = run_junk_scan({category("junk", {t / "loc"}), category("more", {t / "loc"})},
                                [&](std::uint8_t, const stdfs::path&) {
                                    ++reports;
                                    cancel = true;
                                },
                                cancel);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), "operation cancelled");
    // Only child a is reported, and the second category over the same location never starts.
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace dw
