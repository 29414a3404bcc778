// The terminal's wording and the clean's reading of reports, without the program.
#include <gtest/gtest.h>

#include "shell/cli/clean_plan.hpp"
#include "shell/cli/text_format.hpp"

namespace {

using namespace dw::cli;

// 1048575 bytes is 1023.999 KB. That is under 1024, so it stays in KB and, with no decimals,
// rounds to 1024 KB. TB is the last unit, so 2048 TB is not carried any further.
TEST(CliText, SizesReadAsOnThePage) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1048575, "1024 KB"},
        {1536000, "1.46 MB"},
        {10485760, "10.0 MB"},
        {1073741824ULL * 150, "150 GB"},
        {1099511627776ULL * 2048, "2048 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_bytes(bytes), text) << bytes;
    EXPECT_EQ(format_count(2418), "2,418");
    EXPECT_EQ(format_count(1234567), "1,234,567");
    EXPECT_EQ(format_count(999), "999");
    EXPECT_EQ(format_count(60), "60");
    EXPECT_EQ(format_count(12345), "12,345");
}

// 1.5G is 1.5 × 2^30, which is 3 << 29. The bad sizes are: no digits, a lone unit, an unknown
// unit, two dots, a sign, and a value beyond the 64-bit range.
TEST(CliText, SizesAndDaysFromTheCommandLine) {
    const std::pair<const char*, std::uint64_t> sizes[] = {
        {"2048", 2048},          {"500M", 500ULL << 20}, {"1.5G", 3ULL << 29},
        {"100mb", 100ULL << 20}, {"2GiB", 2ULL << 30},   {"10K", 10240},
    };
    for (const auto& [text, bytes] : sizes) {
        auto parsed = parse_size(text);
        ASSERT_TRUE(parsed) << text << ": " << parsed.error();
        EXPECT_EQ(*parsed, bytes) << text;
    }
    for (const char* bad : {"", "M", "12X", "1.2.3G", "-5M", "99999999999T"}) EXPECT_FALSE(parse_size(bad)) << bad;
    EXPECT_EQ(*parse_days("90d"), 90u);
    EXPECT_EQ(*parse_days("7"), 7u);
    // 3w fails because only a d suffix is read.
    for (const char* bad : {"", "d", "3w", "-1"}) EXPECT_FALSE(parse_days(bad)) << bad;
}

// é is two bytes but one column, so both paths start in the same column. SIZE is right aligned to
// its widest cell, 7 wide.
TEST(CliText, TableColumnsLineUp) {
    Table table({"SIZE", "PATH"}, {Table::Align::Right, Table::Align::Left});
    table.add({"1.00 KB", "/a"});
    table.add({"150 GB", "/été/b"});
    EXPECT_EQ(table.render(), "   SIZE  PATH\n1.00 KB  /a\n 150 GB  /été/b\n");
}

TEST(CleanPlan, PathsInsideTheReportsFolderOnly) {
    // None of these count as inside: the folder itself, a name that only shares a prefix (ab under
    // a), a path whose .. leaves, or a relative path. A trailing slash on the folder, or a . in
    // the path, still counts as inside.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"/data/a/x", "/data/a", true},   {"/data/a/", "/data/a", false},       {"/data/a", "/data/a", false},
        {"/data/ab/x", "/data/a", false}, {"/data/a/../b/x", "/data/a", false}, {"/data/a/./x", "/data/a/", true},
        {"data/a/x", "/data/a", false},   {"/data/a/b/c", "/data/a/b", true},
    };
    for (const auto& [path, folder, inside] : cases)
        EXPECT_EQ(lies_inside(path, folder), inside) << path << " in " << folder;
}

TEST(CleanPlan, ReadsEachKindOfReport) {
    // Three copies of 10 bytes each: keeping one removes two, 20 bytes in all.
    const dw::Json dupes = {{"root", "/r"}, {"groups", {{{"bytesEach", 10}, {"paths", {"/r/a", "/r/b", "/r/c"}}}}}};
    auto first = plan_from_report(dupes, KeepRule::First);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->scope, "duplicates");
    ASSERT_EQ(first->items.size(), 2u);
    EXPECT_EQ(first->items[0].path, "/r/b");
    EXPECT_EQ(first->total_bytes, 20u);
    auto last = plan_from_report(dupes, KeepRule::Last);
    EXPECT_EQ(last->items[0].path, "/r/a");
    EXPECT_EQ(last->items[1].path, "/r/b");
    // Without a keep rule, a duplicates report is a usage error, and the binary reports that with
    // status 2.
    auto no_keep = plan_from_report(dupes, std::nullopt);
    ASSERT_FALSE(no_keep);
    EXPECT_TRUE(no_keep.error().is_usage);

    const dw::Json large = {{"root", "/r"}, {"files", {{{"path", "/r/big"}, {"bytes", 5}}}}};
    EXPECT_EQ(plan_from_report(large, std::nullopt)->scope, "largeFiles");

    // Only the categories the page ticks by default.
    const dw::Json junk = {{"categories",
                            {{{"defaultSelected", true}, {"entries", {{{"path", "/c/1"}, {"bytes", 3}}}}},
                             {{"defaultSelected", false}, {"entries", {{{"path", "/c/2"}, {"bytes", 4}}}}}}}};
    auto junk_plan = plan_from_report(junk, std::nullopt);
    ASSERT_EQ(junk_plan->items.size(), 1u);
    EXPECT_EQ(junk_plan->items[0].path, "/c/1");
}

TEST(CleanPlan, RefusesAReportWhole) {
    // One bad path refuses the whole report. So do a missing root, a group listing only one path
    // and no bytesEach, and input that is not a report at all.
    const dw::Json cases[] = {
        {{"root", "/r"}, {"files", {{{"path", "/r/ok"}}, {{"path", "/elsewhere/f"}}}}},
        {{"root", "/r"}, {"groups", {{{"paths", {"/r/a", "/r/../etc/passwd"}}}}}},
        {{"files", {{{"path", "/r/ok"}}}}},
        {{"root", "/r"}, {"groups", {{{"paths", {"/r/a"}}}}}},
        dw::Json::array(),
        {{"something", 1}},
    };
    for (const auto& report : cases) {
        auto plan = plan_from_report(report, KeepRule::First);
        EXPECT_FALSE(plan) << report.dump();
        if (!plan) {
            // These are report errors, not usage errors, and the binary exits with 1 for them.
            EXPECT_FALSE(plan.error().is_usage);
        }
    }
}

}  // namespace
