/*
 * Tests the clean's scope check and mode parsing, the removal-plan rules of order_free and
 * removal_spans, run_clean's handling of a stop and of each kind of failure, and the clean_files
 * command as the bridge serves it. The command tests build a TestBackend whose usage events go to
 * a LocalHttpServer, so they can check both the JSON reply and the event that was sent. Paths are
 * built with the native root and separator, so the same cases run on Windows and elsewhere.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <fstream>

#include "clean/clean_files.hpp"
#include "clean/clean_rules.hpp"
#include "clean/removal_plan.hpp"
#include "clean_run.hpp"
#include "testing/local_http_server.hpp"
#include "testing/temp_tree.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

// The cases show that a trailing separator on the root still matches its children, and that a path
// equal to the root is not inside it. "/x/Temp2/a" is refused although its text starts with
// "/x/Temp", so components are compared whole, and "/x/temp/a" is refused, so case counts.
TEST(CleanRules, ScopeTestComparesWholeComponents) {
    struct Case {
        const char* path;
        const char* root;
        bool inside;
    };
    const Case cases[] = {
        {"/x/Temp/a", "/x/Temp", true},   {"/x/Temp/a/b", "/x/Temp/", true}, {"/x/Temp", "/x/Temp", false},
        {"/x/Temp/", "/x/Temp", false},   {"/x/Temp2/a", "/x/Temp", false},  {"/x", "/x/Temp", false},
        {"/x/temp/a", "/x/Temp", false},  {"/y/Temp/a", "/x/Temp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(strictly_inside(c.path, c.root), c.inside) << c.path << " in " << c.root;
    // A path equal to one root is still inside when another root contains it.
    EXPECT_TRUE(inside_any("/x/Temp", {"/x/Temp", "/x"}));

    // Only the exact lowercase words parse; "Trash" and the empty text give no mode.
    EXPECT_EQ(parse_clean_mode("permanent"), CleanMode::Permanent);
    EXPECT_EQ(parse_clean_mode("trash"), CleanMode::Trash);
    EXPECT_FALSE(parse_clean_mode("Trash").has_value());
    EXPECT_FALSE(parse_clean_mode("").has_value());
}

// An absolute path on the system the tests run on, from components joined with its separator.
stdfs::path absolute(std::initializer_list<const char*> parts) {
#ifdef _WIN32
    // A drive root, so that is_absolute holds for the joined path on Windows as it does for "/"
    // elsewhere.
    stdfs::path p("C:\\");
#else
    stdfs::path p("/");
#endif
    for (const char* part : parts) p /= part;
    return p;
}

// One thread or two may remove the entries only when no entry's outcome depends on another's.
TEST(RemovalPlan, OrderFreeOnlyWhenNoEntryCanChangeAnother) {
    const stdfs::path a = absolute({"r", "a"}), b = absolute({"r", "b"}), ab = absolute({"r", "ab"});
    const stdfs::path a_x = absolute({"r", "a", "x"}), out = absolute({"elsewhere", "x"});
    const auto sep = stdfs::path::preferred_separator;
    // Spells r, two separators, then a, x: it normalises to a_x, but its raw text has an empty
    // component, which plain_spelling refuses.
    const stdfs::path a_x_doubled(absolute({"r"}).native() + sep + sep + stdfs::path("a").native() + sep +
                                  stdfs::path("x").native());
    // A trailing separator leaves an empty last component, which is refused as well.
    const stdfs::path b_slash(b.native() + sep);
    // `dotted` has a "." component and `relative` has no root, so neither is a plain spelling.
    const stdfs::path link = absolute({"r", "link"}), dotted = absolute({"r", ".", "a"}), relative = stdfs::path("r") / "a";
    // Entries as the clean plans them: removed (resolved inside the scope), missing, outside, and
    // resolved through a link (to `to`, removed or not).
    auto removed = [](const stdfs::path& p) { return PlannedEntry{&p, {}, true, true}; };
    auto missing = [](const stdfs::path& p) { return PlannedEntry{&p, {}, false, false}; };
    auto outside = [](const stdfs::path& p) { return PlannedEntry{&p, {}, true, false}; };
    auto through = [](const stdfs::path& p, const stdfs::path& to, bool removes) {
        return PlannedEntry{&p, to, true, removes};
    };
    struct Case {
        const char* why;
        std::vector<PlannedEntry> entries;
        bool free;
    };
    const std::vector<Case> cases = {
        {"unrelated entries, one missing, one outside", {removed(a), removed(ab), missing(b), outside(out)}, true},
        {"a file inside a folder removed before it", {removed(a), removed(a_x)}, false},
        {"a file inside a folder removed after it", {removed(a_x), removed(a)}, false},
        {"a missing path inside a folder removed", {removed(a), missing(a_x)}, false},
        {"the same entry twice", {removed(a), removed(b), removed(a)}, false},
        {"a path through a link", {through(link, b, true), removed(a)}, false},
        {"a path through a link out of the scope", {through(link, out, false), removed(a)}, false},
        {"a path not in its plain spelling", {through(dotted, a, true), removed(b)}, false},
        {"a relative path", {through(relative, a, true), removed(b)}, false},
        {"a missing path inside a removed folder, spelled with a doubled separator", {removed(a), missing(a_x_doubled)}, false},
        {"a missing path ending in a separator", {removed(a), missing(b_slash)}, false},
        {"an outside path below a removed folder", {removed(a), through(a_x, out, false)}, false},
    };
    // Each case is checked on its own, and `why` names the case that fails.
    for (const Case& c : cases) EXPECT_EQ(order_free(c.entries), c.free) << c.why;
}

// Folders f1 f1 f1 f2 f1 f2 f2 give runs only of consecutive entries, so the second f1 entry forms
// its own run. With longest 2, the first run of three is cut into 0..2 and 2..3, while the closing
// run of two is left whole.
TEST(RemovalPlan, SpansFollowTheFoldersAndStayShort) {
    std::vector<stdfs::path> paths;
    for (const char* folder : {"f1", "f1", "f1", "f2", "f1", "f2", "f2"}) paths.push_back(absolute({"r", folder, "x"}));
    std::vector<PlannedEntry> entries;
    for (const stdfs::path& p : paths) entries.push_back({&p, {}, true, true});
    auto spans_of = [&](std::size_t longest) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const Span& s : removal_spans(entries, longest)) out.emplace_back(s.begin, s.end);
        return out;
    };
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(spans_of(8), (Spans{{0, 3}, {3, 4}, {4, 5}, {5, 7}}));
    EXPECT_EQ(spans_of(2), (Spans{{0, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 7}}));
    // No entries give no spans, even though the loop would otherwise start a run at index 0.
    EXPECT_TRUE(removal_spans({}, 8).empty());
}

// A stop between paths ends the clean with what was done so far, so the page can say so.
TEST(CleanFiles, StopsBetweenPathsWithTheCountsSoFar) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/a", 3);
    t.file("junk/b", 1);
    CleanRun r;
    // The progress callback asks to stop after the first path, so "a" (3 bytes) is removed and "b"
    // is never reached. This shows that progress comes after each path and that the stop is
    // checked before the next one.
    auto s = run_clean({root / "a", root / "b"}, CleanMode::Permanent, {root}, nullptr, r.cancel,
                       [&](std::uint64_t, std::uint64_t) { r.cancel = true; });
    ASSERT_TRUE(s.has_value()) << s.error().text();
    EXPECT_TRUE(s->stopped);
    EXPECT_EQ(s->freed_bytes, 3u);
    EXPECT_EQ(s->deleted_count, 1u);
    EXPECT_EQ(s->failed_count, 0u);
    EXPECT_FALSE(stdfs::exists(root / "a"));
    EXPECT_TRUE(stdfs::exists(root / "b"));
}

// The page tells the user why entries were not removed, so the summary keeps the kinds apart.
TEST(CleanFiles, CountsWhyEntriesFailed) {
    TempTree t;
    auto root = t.folder("junk");
    t.file("junk/kept", 1);
    auto outside = t.file("elsewhere/keep", 1);
    FailingBin bin;
    CleanRun r;
    // "gone" and "gone-too" do not exist, `outside` lies beyond the root, and "kept" exists but
    // the bin refuses it. All four count as failed, and only the bin's refusal supplies
    // first_error.
    auto s = r.run({root / "gone", outside, root / "kept", root / "gone-too"}, {root}, CleanMode::Trash, &bin);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->failed_count, 4u);
    EXPECT_EQ(s->missing_count, 2u);
    EXPECT_EQ(s->outside_count, 1u);
    EXPECT_EQ(s->first_error, "no trash here");  // the bin's words for "kept"
    EXPECT_FALSE(s->stopped);
    EXPECT_TRUE(stdfs::exists(outside));
    // refusedCount stays 0: none of these failures falls into that kind.
    EXPECT_EQ(clean_summary_to_json(*s).dump(),
              R"({"freedBytes":0,"deletedCount":0,"failedCount":4,"missingCount":2,"outsideCount":1,"refusedCount":0,)"
              R"("firstError":"no trash here","stopped":false})");
}

// clean_files through the bridge, with the junk table pointed at a scratch tree.
struct CleanBackend {
    dw::testing::LocalHttpServer collector;
    std::unique_ptr<dw::testing::TestBackend> backend;
    stdfs::path downloads;
    // Downloads is pointed at a folder in the backend's scratch directory, so the junk scope works
    // inside the test tree.
    CleanBackend() {
        backend = std::make_unique<dw::testing::TestBackend>(
            UsageEventConfig{"G-TEST000001", "secret", collector.base_url(), "0.1.8"});
        downloads = backend->dir / "Downloads";
        stdfs::create_directories(downloads);
        backend->folders.set(KnownFolder::Downloads, downloads);
    }
    CommandOutcome clean(Json paths, std::string mode, std::string scope) {
        // Each call sends all three arguments, so every test reaches the command's own checks of
        // mode and scope.
        return backend->call("clean_files", Json{{"paths", paths}, {"mode", mode}, {"scope", scope}});
    }
};

TEST(CleanCommand, ErrorsInOrder) {
    CleanBackend b;
    // "delete" with "nope" reports the mode, so the mode is checked before the scope. "Junk" shows
    // that scope names are case-sensitive. In a fresh backend the other three scopes refuse with
    // the same message.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Trash", "junk", "invalid clean mode"},
        {"delete", "nope", "invalid clean mode"},
        {"trash", "Junk", "invalid scope"},
        {"permanent", "largeFiles", "Nothing is allowed to be cleaned in this scope."},
        {"permanent", "duplicates", "Nothing is allowed to be cleaned in this scope."},
        {"permanent", "apps", "Nothing is allowed to be cleaned in this scope."},
    };
    for (auto [mode, scope, error] : cases) {
        auto out = b.clean(Json::array({(b.downloads / "x").string()}), mode, scope);
        ASSERT_FALSE(out.has_value()) << mode << scope;
        EXPECT_EQ(out.error(), error);
    }
}

// Whatever the tables or the stored scan roots say, a clean never works inside the file-system
// root or a folder above home, and inside home only for the folder the user chose to scan.
TEST(CleanCommand, NeverInsideTheRootOrAboveHome) {
    CleanBackend b;
    const stdfs::path home = b.backend->dir.root();
    stdfs::create_directories(b.backend->dir / "tmp");
    const auto stray = b.backend->dir.file("stray.part", 10);
    b.backend->folders.set(KnownFolder::Downloads, home);  // switched off the xdg-user-dirs way
    // With Downloads set to home itself, the stray file is only counted as outside; nothing is
    // removed.
    auto out = b.clean(Json::array({stray.string()}), "permanent", "junk");
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->dump(), R"({"freedBytes":0,"deletedCount":0,"failedCount":1,"missingCount":0,"outsideCount":1,"refusedCount":0,"firstError":"","stopped":false})");
    EXPECT_TRUE(stdfs::exists(stray));

    auto* state = b.backend->app->state();
    // Both the file-system root and the folder above home are refused outright for each stored
    // root, before any path is looked at.
    for (const stdfs::path& root : {stdfs::path("/"), home.parent_path()}) {
        state->large_files_root.set(root);
        state->duplicates_root.set(root);
        for (const char* scope : {"largeFiles", "duplicates"}) {
            out = b.clean(Json::array({stray.string()}), "permanent", scope);
            ASSERT_FALSE(out.has_value()) << root << " " << scope;
            EXPECT_EQ(out.error(), "Nothing is allowed to be cleaned in this scope.");
        }
    }
    EXPECT_TRUE(stdfs::exists(stray));
    // Home itself, the default root of Large & Old Files, still works.
    state->large_files_root.set(home);
    // The same file, now inside a permitted root, is removed and its 10 bytes are counted.
    out = b.clean(Json::array({stray.string()}), "permanent", "largeFiles");
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->dump(), R"({"freedBytes":10,"deletedCount":1,"failedCount":0,"missingCount":0,"outsideCount":0,"refusedCount":0,"firstError":"","stopped":false})");
}

// A browser profile's local folder holds more than its cache: only the cache folder is junk
// (Firefox's cache2 on Linux, Chrome's Cache on Windows).
TEST(CleanCommand, JunkScopeTakesABrowserCacheButNothingBesideIt) {
    CleanBackend b;
    const stdfs::path home = b.backend->dir.root();
#ifdef _WIN32
    const stdfs::path local = home / "AppData" / "Local";
    b.backend->folders.set(KnownFolder::LocalAppData, local);
    const stdfs::path profile = local / "Google" / "Chrome" / "User Data" / "Default";
    const stdfs::path location = profile / "Cache";
    // The cached file lies under the cache location, while the kept files sit beside it in the
    // profile or in the profile's parent folder.
    const auto cached = b.backend->dir.file(location / "Cache_Data" / "d", 10);
    const std::vector<stdfs::path> kept = {
        b.backend->dir.file(profile / "Network" / "Cookies", 1),
        b.backend->dir.file(profile / "History", 1),
        b.backend->dir.file(profile.parent_path() / "Local State", 1),
    };
#else
    b.backend->folders.set(KnownFolder::Cache, home / ".cache");
    const stdfs::path profile = home / ".cache/mozilla/firefox/a1.default-release";
    const stdfs::path location = profile / "cache2";
    // places.sqlite lies under .mozilla rather than .cache, outside the cache folder altogether.
    const auto cached = b.backend->dir.file(".cache/mozilla/firefox/a1.default-release/cache2/entries/E1", 10);
    const std::vector<stdfs::path> kept = {
        b.backend->dir.file(".cache/mozilla/firefox/a1.default-release/cookies.sqlite", 1),
        b.backend->dir.file(".cache/mozilla/firefox/a1.default-release/startupCache/s", 1),
        b.backend->dir.file(".mozilla/firefox/a1.default-release/places.sqlite", 1),
    };
#endif
    Json paths = Json::array({cached.string()});
    for (const auto& p : kept) paths.push_back(p.string());
    paths.push_back(location.string());  // a location itself is not inside the scope
    auto out = b.clean(paths, "permanent", "junk");
    ASSERT_TRUE(out.has_value()) << out.error();
    // Four outside entries: the three kept files and the location itself. Only the file under the
    // cache location is removed.
    EXPECT_EQ(out->dump(), R"({"freedBytes":10,"deletedCount":1,"failedCount":4,"missingCount":0,"outsideCount":4,"refusedCount":0,"firstError":"","stopped":false})");
    EXPECT_FALSE(stdfs::exists(cached));
    for (const auto& p : kept) EXPECT_TRUE(stdfs::exists(p)) << p;
    EXPECT_TRUE(stdfs::exists(location));
}

TEST(CleanCommand, SummaryProgressAndUsageEvent) {
    CleanBackend b;
    std::vector<std::string> events;
    std::mutex m;
    b.backend->app->events().attach([&](std::string_view name, const Json& payload) {
        std::lock_guard lock(m);
        events.push_back(std::string(name) + " " + payload.dump());
    });
    // A stop request from an earlier scan does not stop this clean.
    b.backend->call("cancel_scan");
    // An empty clean still sends one progress event with done and total both 0 and answers with
    // all counts zero.
    auto out = b.clean(Json::array(), "trash", "junk");
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->dump(), R"({"freedBytes":0,"deletedCount":0,"failedCount":0,"missingCount":0,"outsideCount":0,"refusedCount":0,"firstError":"","stopped":false})");
    EXPECT_EQ(events, std::vector<std::string>{R"(clean-progress {"done":0,"total":0})"});

    // The empty clean still sends clean_completed, with both buckets "none".
    auto got = b.collector.wait_for(2);  // app_started and clean_completed
    ASSERT_EQ(got.size(), 2u);
    const std::string sent = dw::testing::body_containing(got, R"("name":"clean_completed")");
    EXPECT_NE(sent.find(R"("name":"clean_completed","params":{"app_version":"0.1.8","freed_bucket":"none",)"
                        R"("had_failures":false,"items_bucket":"none","mode":"trash","scope":"junk",)"
                        R"("source":"desktop_app"})"),
              std::string::npos)
        << sent;

    // Through the duplicates scope, once a search has found a copy.
    auto root = b.backend->dir / "dupes";
    dw::testing::write_file(root / "copy", std::string(1024, 'x'));
    dw::testing::write_file(root / "kept", std::string(1024, 'x'));
    // Two equal 1024-byte files make one group, and the clean takes its first path exactly as the
    // search reported it.
    auto report = b.backend->call("scan_duplicates", Json{{"root", root.string()}});
    ASSERT_TRUE(report.has_value()) << report.error();
    const std::string copy = (*report)["groups"][0]["paths"][0];
    out = b.clean(Json::array({copy, (root / "nope").string()}), "permanent", "duplicates");
    ASSERT_TRUE(out.has_value());
    // The missing path makes had_failures true in the third event, although nothing else went
    // wrong.
    EXPECT_EQ(out->dump(), R"({"freedBytes":1024,"deletedCount":1,"failedCount":1,"missingCount":1,"outsideCount":0,"refusedCount":0,"firstError":"","stopped":false})");
    got = b.collector.wait_for(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[2].body.find(R"("had_failures":true,"items_bucket":"1_to_9","mode":"permanent","scope":"duplicates")"),
              std::string::npos);
}

// A stop request (the page's Stop on a scan) during a clean: the reply says so with what was
// removed before it; the clean sends no final report and no usage event.
TEST(CleanCommand, StoppedCleanRepliesWithItsSummarySoFar) {
    CleanBackend b;
    const auto first = b.backend->dir.file("Downloads/a.part", 4);
    const auto second = b.backend->dir.file("Downloads/b.part", 6);
    std::vector<std::string> events;
    std::mutex m;
    auto* state = b.backend->app->state();
    b.backend->app->events().attach([&](std::string_view name, const Json& payload) {
        std::lock_guard lock(m);
        events.push_back(std::string(name) + " " + payload.dump());
        // The handler runs at the first progress event, so the stop lands between the two entries.
        state->operations.stop_all();  // as if Stop were pressed right after the first entry
    });
    auto out = b.clean(Json::array({first.string(), second.string()}), "permanent", "junk");
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ(out->dump(), R"({"freedBytes":4,"deletedCount":1,"failedCount":0,"missingCount":0,"outsideCount":0,"refusedCount":0,)"
                           R"("firstError":"","stopped":true})");
    // Only one progress event arrives: the clean sends none after the stop.
    EXPECT_EQ(events, std::vector<std::string>{R"(clean-progress {"done":1,"total":2})"});
    EXPECT_FALSE(stdfs::exists(first));
    EXPECT_TRUE(stdfs::exists(second));
    // Waits up to 500 ms for bodies and checks that none of them is a clean_completed event.
    for (const auto& sent : b.collector.wait_for(2, std::chrono::milliseconds(500)))
        EXPECT_EQ(sent.body.find("clean_completed"), std::string::npos) << sent.body;
}

}  // namespace
}  // namespace dw
