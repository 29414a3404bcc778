// The Windows layer's pure rules on fixed data: links and junctions cannot be made where the
// Windows build is tested (Wine), so the reparse-tag decisions are checked here, on every platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fs/windows/entry_rules.hpp"
#include "fs/windows/path_rules.hpp"

namespace {

using dw::fs::EntryKind;
namespace rules = dw::fs::windows_rules;

TEST(WindowsEntryKind, NameSurrogateReparsePointsAreLinksWhateverElseTheyAre) {
    struct Case {
        const char* what;
        std::uint32_t attributes;
        std::uint32_t tag;
        EntryKind kind;
    };
    constexpr std::uint32_t kDir = rules::kAttributeDirectory;
    constexpr std::uint32_t kReparse = rules::kAttributeReparsePoint;
    const std::vector<Case> cases{
        {"plain file", 0x20, 0, EntryKind::File},
        {"read-only hidden file", 0x1 | 0x2, 0, EntryKind::File},
        {"folder", kDir, 0, EntryKind::Directory},
        {"symbolic link to a file", kReparse, rules::kTagSymlink, EntryKind::Link},
        {"symbolic link to a folder", kReparse | kDir, rules::kTagSymlink, EntryKind::Link},
        {"junction", kReparse | kDir, rules::kTagMountPoint, EntryKind::Link},
        {"another name-surrogate tag", kReparse, 0x2000ABCD, EntryKind::Link},
        // Reparse points that do not name another entry are what they hold.
        {"cloud placeholder folder", kReparse | kDir, 0x9000701A, EntryKind::Directory},
        {"deduplicated file", kReparse, 0x80000013, EntryKind::File},
        {"app execution alias", kReparse, 0x8000001B, EntryKind::File},
        {"container file", kReparse, 0x90001018, EntryKind::File},
        // A listing may leave other data where the tag goes when the reparse bit is not set.
        {"surrogate bits without the reparse attribute", kDir, rules::kTagSymlink, EntryKind::Directory},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::kind_of_entry(c.attributes, c.tag), c.kind) << c.what;
}

TEST(WindowsFileTime, ConvertsBetweenTicksSince1601AndNanosSince1970) {
    EXPECT_EQ(rules::file_time_from_ticks(rules::kTicksFrom1601To1970), 0);
    EXPECT_EQ(rules::file_time_from_ticks(rules::kTicksFrom1601To1970 + 1), 100);
    // The earliest and latest 100 ns steps the layer's nanoseconds since 1970 can hold.
    EXPECT_EQ(rules::file_time_from_ticks(24'211'015'631'452'242), -9'223'372'036'854'775'800);
    EXPECT_EQ(rules::file_time_from_ticks(208'678'456'368'547'758), 9'223'372'036'854'775'800);
    // 2020-09-13T12:26:40.1234567Z
    const dw::fs::FileTime when = 1'600'000'000'123'456'700;
    EXPECT_EQ(rules::file_time_from_ticks(rules::ticks_from_file_time(when)), when);
    // Finer than a tick is dropped towards the past, before 1970 as after it.
    EXPECT_EQ(rules::ticks_from_file_time(1'600'000'000'123'456'789), rules::ticks_from_file_time(when));
    EXPECT_EQ(rules::ticks_from_file_time(-1), rules::kTicksFrom1601To1970 - 1);
}

TEST(WindowsFileTime, TimesBeyondTheLayersRangeSaturate) {
    constexpr auto kEarliest = std::numeric_limits<dw::fs::FileTime>::min();
    constexpr auto kLatest = std::numeric_limits<dw::fs::FileTime>::max();
    struct Case {
        const char* what;
        std::int64_t ticks;
        dw::fs::FileTime time;
    };
    const std::vector<Case> cases{
        {"a zero FILETIME (1601-01-01)", 0, kEarliest},
        {"1677-09-21, one step before the earliest", 24'211'015'631'452'241, kEarliest},
        {"a FILETIME with its top bit set", std::numeric_limits<std::int64_t>::min(), kEarliest},
        {"2262-04-11, one step after the latest", 208'678'456'368'547'759, kLatest},
        {"the largest FILETIME (year 30828)", std::numeric_limits<std::int64_t>::max(), kLatest},
    };
    for (const auto& c : cases) EXPECT_EQ(rules::file_time_from_ticks(c.ticks), c.time) << c.what;
    // The ends go back to a FILETIME without overflowing: the earliest and latest 100 ns steps.
    EXPECT_EQ(rules::ticks_from_file_time(kEarliest), kEarliest / 100 - 1 + rules::kTicksFrom1601To1970);
    EXPECT_EQ(rules::ticks_from_file_time(kLatest), kLatest / 100 + rules::kTicksFrom1601To1970);
}

TEST(WindowsPathRules, ExtendedLengthFormAndBack) {
    struct Case {
        std::u16string full;
        std::u16string extended;
        std::u16string ordinary;  // without_extended_prefix(extended)
    };
    const std::vector<Case> cases{
        {u"C:\\Users\\ann\\x.txt", u"\\\\?\\C:\\Users\\ann\\x.txt", u"C:\\Users\\ann\\x.txt"},
        {u"d:\\", u"\\\\?\\d:\\", u"d:\\"},
        {u"\\\\server\\share\\dir", u"\\\\?\\UNC\\server\\share\\dir", u"\\\\server\\share\\dir"},
        {u"\\\\?\\C:\\already", u"\\\\?\\C:\\already", u"C:\\already"},
        {u"\\\\?\\Volume{1234}\\x", u"\\\\?\\Volume{1234}\\x", u"\\\\?\\Volume{1234}\\x"},
        {u"relative\\x", u"relative\\x", u"relative\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::extended_length_form(c.full), c.extended);
        EXPECT_EQ(rules::without_extended_prefix(c.extended), c.ordinary);
    }
}

TEST(WindowsPathRules, VolumeRootsAndTrailingSeparators) {
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\C:\\a\\b"), 7u);
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\C:\\"), 7u);
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\UNC\\srv\\share\\a"), 18u);
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\UNC\\srv\\share"), 0u);  // nothing below the share
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\UNC\\\\share\\a"), 0u);   // no server
    EXPECT_EQ(rules::volume_root_length(u"C:\\a"), 0u);                     // not extended
    EXPECT_EQ(rules::volume_root_length(u"\\\\?\\Volume{1234}\\a"), 0u);

    EXPECT_EQ(rules::trim_trailing_separators(u"C:\\a\\b\\\\"), u"C:\\a\\b");
    EXPECT_EQ(rules::trim_trailing_separators(u"C:/a/"), u"C:/a");
    EXPECT_EQ(rules::trim_trailing_separators(u"C:\\"), u"C:\\");
    EXPECT_EQ(rules::trim_trailing_separators(u"\\\\?\\C:\\"), u"\\\\?\\C:\\");
    EXPECT_EQ(rules::trim_trailing_separators(u"\\"), u"\\");
    EXPECT_EQ(rules::trim_trailing_separators(u"a"), u"a");
}

}  // namespace
