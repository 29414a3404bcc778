/*
 * These tests drive backend commands through a test backend with scratch folder trees. The
 * large-file and duplicate scans check their root, answer with JSON, and store the accepted root
 * in app state; that stored root then opens a clean scope. The site page tests cover how addresses
 * are built, where an environment override replaces the base URL. They also check opening pages
 * through a fake link opener, the default scan root, and the support address.
 */
#include <gtest/gtest.h>

#include "fs/file_time.hpp"
#include "lib/app_state.hpp"
#include "lib/site_pages.hpp"
#include "temp_tree.hpp"
#include "test_support.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

TEST(ScanLargeFilesCommand, ValidatesStoresTheRootAndReports) {
    test::TestBackend b;
    TempTree t;
    auto file = t.file("big.MKV", 3000);
    t.file("small.txt", 10);

    // A file given as root is refused before any state changes, so large_files_root stays empty
    // afterwards.
    auto out = b.call("scan_large_files", Json{{"root", file.string()}});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), file.string() + " is not a folder");
    EXPECT_FALSE(b.app->state()->large_files_root.get().has_value());

    out = b.call("scan_large_files", Json{{"root", t.root().string()}, {"minBytes", 1000}});
    ASSERT_TRUE(out.has_value()) << out.error();
    // scannedFiles counts both files, but totalBytes sums only the reported one: 3000, not 3010.
    // The upper-case .MKV extension still maps to Video.
    const Json expected_large = Json{{"root", t.root().string()},
                                {"scannedFiles", 2},
                                {"totalBytes", 3000},
                                {"files", Json::array({Json{{"path", file.string()},
                                                            {"name", "big.MKV"},
                                                            {"bytes", 3000},
                                                            {"modifiedDaysAgo", 0},
                                                            {"kind", "Video"}}})}};
    EXPECT_EQ(out->dump(), expected_large.dump());
    EXPECT_EQ(*b.app->state()->large_files_root.get(), t.root());

    // Without minBytes the 50 MiB default applies; a future time gives null days.
    dw::testing::set_last_write(file, dw::fs::now_file_time() + 86'400'000'000'000LL);
    // A null minBytes falls back to the default, so the 3000-byte file is no longer reported.
    out = b.call("scan_large_files", Json{{"root", t.root().string()}, {"minBytes", nullptr}});
    EXPECT_EQ((*out)["files"].size(), 0u);
    // minBytes 0 keeps every file, and the last-write time moved into the future makes
    // modifiedDaysAgo null rather than negative.
    out = b.call("scan_large_files", Json{{"root", t.root().string()}, {"minBytes", 0}});
    EXPECT_TRUE((*out)["files"][0]["modifiedDaysAgo"].is_null());

    // The accepted root opens the largeFiles clean scope.
    auto cleaned = b.call("clean_files", Json{{"paths", {(t / "small.txt").string()}}, {"mode", "permanent"},
                                              {"scope", "largeFiles"}});
    ASSERT_TRUE(cleaned.has_value());
    // small.txt was never reported by any scan, yet it is deleted because it lies beneath the
    // stored root.
    EXPECT_EQ((*cleaned)["deletedCount"], 1);
}

TEST(ScanDuplicatesCommand, ReportsGroupsAndOpensTheScope) {
    test::TestBackend b;
    TempTree t;
    t.file("a/one", 4096, 3);
    t.file("b/two", 4096, 3);
    t.file("c/other", 4096, 4);

    // A missing root key is refused by the command layer before any folder check.
    EXPECT_EQ(b.call("scan_duplicates").error(), "command scan_duplicates missing required key root");
    EXPECT_EQ(b.call("scan_duplicates", Json{{"root", (t / "nothing").string()}}).error(),
              (t / "nothing").string() + " is not a folder");

    // a/one and b/two form the single group, while c/other has the same size and is left out, so
    // size alone does not group files. wastedBytes is 4096: one extra copy of 4096 bytes.
    auto out = b.call("scan_duplicates", Json{{"root", t.root().string()}});
    ASSERT_TRUE(out.has_value()) << out.error();
    const Json expected_dupes = Json{{"root", t.root().string()},
                                {"scannedFiles", 3},
                                {"wastedBytes", 4096},
                                {"groups", Json::array({Json{{"bytesEach", 4096},
                                                             {"paths", {(t / "a/one").string(), (t / "b/two").string()}}}})}};
    EXPECT_EQ(out->dump(), expected_dupes.dump());
    EXPECT_EQ(*b.app->state()->duplicates_root.get(), t.root());
}

TEST(SitePages, AddressesAndRefusals) {
    FakeEnvironment env;
    EXPECT_EQ(*site_page_address("/help", env, "https://site.test"), "https://site.test/help");
    EXPECT_EQ(*site_page_address("/download", env, "https://site.test"), "https://site.test/download");
    // Matching is exact: case, a trailing slash, a query, a fragment, a missing leading slash and
    // the bare root are all refused.
    for (const char* bad : {"", "/Help", "/help/", "/help?x=1", "help", "/help#a", "/"})
        EXPECT_EQ(site_page_address(bad, env, "https://site.test").error(), "Unknown page.") << bad;
    // An empty override is ignored and the passed base is used. A set override replaces the base,
    // including its scheme and port.
    env.set("DUSTWICK_SITE_URL", "");
    EXPECT_EQ(*site_page_address("/terms", env, "https://site.test"), "https://site.test/terms");
    env.set("DUSTWICK_SITE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(*site_page_address("/privacy", env, "https://site.test"), "http://127.0.0.1:9/privacy");
}

TEST(SitePages, OpenSitePageAndDefaultScanRoot) {
    test::TestBackend b;
    // The unknown extra key is tolerated, and success returns null.
    auto out = b.call("open_site_page", Json{{"path", "/help"}, {"extra", 1}});
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->is_null());
    EXPECT_EQ(b.links.opened(), std::vector<std::string>{std::string(built_in_site_url()) + "/help"});

    EXPECT_EQ(b.call("open_site_page", Json{{"path", "/HELP"}}).error(), "Unknown page.");
    EXPECT_EQ(b.links.opened().size(), 1u);  // nothing started for a refused page

    b.env.set("DUSTWICK_SITE_URL", "https://other.test");
    ASSERT_TRUE(b.call("open_site_page", Json{{"path", "/terms"}}).has_value());
    EXPECT_EQ(b.links.opened().back(), "https://other.test/terms");

    // An error from the link opener is passed through as the command's error text.
    b.links.failure = "Operation not supported";
    EXPECT_EQ(b.call("open_site_page", Json{{"path", "/terms"}}).error(), "Operation not supported");

    // The default root follows the profile folder; once that is unset it becomes an empty string,
    // not an error.
    EXPECT_EQ(*b.call("default_scan_root"), b.dir.path().string());
    b.folders.unset(KnownFolder::Profile);
    EXPECT_EQ(*b.call("default_scan_root"), "");

    EXPECT_EQ(*b.call("support_address"), std::string(built_in_support_address()));
}

}  // namespace
}  // namespace dw
