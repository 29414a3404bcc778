/*
 * Drives the scan commands through TestBackend::call, as the page would, and checks their JSON
 * results against exact values. scan_junk is also checked for its scan-progress events and for the
 * scan_completed usage event that reaches a local HTTP collector. scan_large_files and
 * scan_duplicates are checked for the errors on a bad root and for the canonical root they store
 * in the app state, which then opens the matching clean scope.
 */
#include <gtest/gtest.h>

#include "fs/file_time.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "host/app_state.hpp"
#include "testing/local_http_server.hpp"
#include "testing/temp_tree.hpp"
#include "testing/test_backend.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;
using dw::testing::TempTree;

// File times count nanoseconds, so seconds are multiplied by 10^9 before being taken from now.
std::int64_t nanos_ago(std::int64_t seconds) { return dw::fs::now_file_time() - seconds * 1'000'000'000LL; }

// Paths as the page sees them: the system's text of the path (UTF-16 converted on Windows).
std::string text(const stdfs::path& path) { return dw::fs::path_to_text(path); }

// The scans report below the canonical root ("\\?\C:\…" on Windows).
stdfs::path canonical_form(const stdfs::path& path) { return dw::fs::canonical_path(path).value(); }

// The only junk here is the one 2048-byte, hour-old file in the fake Downloads folder; it shows up
// in category index 3.
TEST(ScanJunkCommand, ReportsFinalEventAndUsageEvent) {
    dw::testing::LocalHttpServer collector;
    dw::testing::TestBackend backend(UsageEventConfig{"G-TEST000001", "secret", collector.base_url(), "0.1.8"});
    auto dl = backend.dir / "dl";
    backend.folders.set(KnownFolder::Downloads, dl);
    dw::testing::write_file(dl / "movie.part", std::string(2048, 'x'));
    dw::testing::set_last_write(dl / "movie.part", nanos_ago(3600));
    std::vector<Json> events;
    std::mutex m;
    // Only scan-progress events are kept, in the order they are emitted.
    backend.app->events().attach([&](std::string_view name, const Json& payload) {
        std::lock_guard lock(m);
        if (name == "scan-progress") events.push_back(payload);
    });

    auto out = backend.call("scan_junk");
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_EQ((*out)["totalBytes"], 2048);
    EXPECT_EQ((*out)["categories"][3]["entries"][0]["name"], "movie.part");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["percent"], 0);  // the first report goes out at once
    EXPECT_EQ(events.back().dump(), R"({"percent":100,"currentPath":""})");

    // Two requests reach the collector. The check picks the one carrying scan_completed and
    // expects the 2048 bytes found to fall in the under_100mb bucket.
    auto got = collector.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    const std::string sent = dw::testing::body_containing(got, R"("name":"scan_completed")");
    EXPECT_NE(sent.find(R"("name":"scan_completed","params":{"app_version":"0.1.8","found_bucket":"under_100mb",)"
                        R"("source":"desktop_app","tool":"disk_cleaner"})"),
              std::string::npos)
        << sent;
}

// A rejected root leaves large_files_root unset, and an accepted one is stored in canonical form.
// With minBytes 1000 only big.MKV (3000) is listed, while scannedFiles counts both files; the
// upper-case extension still gives the Video kind.
TEST(ScanLargeFilesCommand, ValidatesStoresTheRootAndReports) {
    dw::testing::TestBackend b;
    TempTree t;
    auto file = t.file("big.MKV", 3000);
    t.file("small.txt", 10);
    const stdfs::path root = canonical_form(t.root());

    auto out = b.call("scan_large_files", Json{{"root", text(file)}});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error(), text(file) + " is not a folder");
    EXPECT_FALSE(b.app->state()->large_files_root.get().has_value());

    out = b.call("scan_large_files", Json{{"root", text(t.root())}, {"minBytes", 1000}});
    ASSERT_TRUE(out.has_value()) << out.error();
    const Json expected_large = Json{{"root", text(root)},
                                {"scannedFiles", 2},
                                {"totalBytes", 3000},
                                {"files", Json::array({Json{{"path", text(root / "big.MKV")},
                                                            {"name", "big.MKV"},
                                                            {"bytes", 3000},
                                                            {"modifiedDaysAgo", 0},
                                                            {"kind", "Video"}}})}};
    // Compared as dumped text, so key order is checked as well as values.
    EXPECT_EQ(out->dump(), expected_large.dump());
    EXPECT_EQ(*b.app->state()->large_files_root.get(), root);

    // Without minBytes the 50 MiB default applies; a future time gives null days.
    dw::testing::set_last_write(file, dw::fs::now_file_time() + 86'400'000'000'000LL);
    // A null minBytes falls back to 50 MiB, above the 3000-byte file. With 0 the file is listed
    // again, and its date one day ahead gives null days.
    out = b.call("scan_large_files", Json{{"root", text(t.root())}, {"minBytes", nullptr}});
    EXPECT_EQ((*out)["files"].size(), 0u);
    out = b.call("scan_large_files", Json{{"root", text(t.root())}, {"minBytes", 0}});
    EXPECT_TRUE((*out)["files"][0]["modifiedDaysAgo"].is_null());

    // The accepted root opens the largeFiles clean scope.
    auto cleaned = b.call("clean_files", Json{{"paths", {text(t / "small.txt")}}, {"mode", "permanent"},
                                              {"scope", "largeFiles"}});
    ASSERT_TRUE(cleaned.has_value());
    EXPECT_EQ((*cleaned)["deletedCount"], 1);
}

// a/one and b/two are made with the same third argument and c/other with another, and only the
// first two form a group. wastedBytes is the one extra copy, 4096. A missing root key or a missing
// folder fails before any scan.
TEST(ScanDuplicatesCommand, ReportsGroupsAndOpensTheScope) {
    dw::testing::TestBackend b;
    TempTree t;
    t.file("a/one", 4096, 3);
    t.file("b/two", 4096, 3);
    t.file("c/other", 4096, 4);
    const stdfs::path root = canonical_form(t.root());

    EXPECT_EQ(b.call("scan_duplicates").error(), "command scan_duplicates missing required key root");
    EXPECT_EQ(b.call("scan_duplicates", Json{{"root", text(t / "nothing")}}).error(),
              text(t / "nothing") + " is not a folder");

    auto out = b.call("scan_duplicates", Json{{"root", text(t.root())}});
    ASSERT_TRUE(out.has_value()) << out.error();
    const Json expected_dupes = Json{{"root", text(root)},
                                {"scannedFiles", 3},
                                {"wastedBytes", 4096},
                                {"groups", Json::array({Json{{"bytesEach", 4096},
                                                             {"paths", {text(root / "a" / "one"), text(root / "b" / "two")}}}})}};
    EXPECT_EQ(out->dump(), expected_dupes.dump());
    EXPECT_EQ(*b.app->state()->duplicates_root.get(), root);
}

}  // namespace
}  // namespace dw
