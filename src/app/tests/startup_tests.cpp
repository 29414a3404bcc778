// Start-up's housekeeping in the data folder: what saves killed part-way left there.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/testing/test_app.hpp"
#include "fs/file_time.hpp"

namespace dw {
namespace {
namespace stdfs = std::filesystem;

constexpr std::int64_t kMinute = 60'000'000'000;

TEST(StartUp, SweepsStaleTemporaryFilesOnly) {
    struct Item {
        const char* name;
        std::int64_t written;  // minutes from now
        bool folder;
        bool swept;
    };
    const Item items[] = {
        {"settings.json.tmp-0123456789ab", -60, false, true},
        {"last-scan.tmp-a1b2c3d4e5f6", -60 * 24, false, true},
        {"settings.json.tmp-00000000000f", 60 * 24, false, true},  // the clock was set back
        {"settings.json.tmp-fedcba987654", 0, false, false},       // a save under way in another copy
        {"settings.json.tmp-0123", -60, false, false},
        {"notes.tmp-0123456789AB", -60, false, false},  // upper case: not a name the writer makes
        {"settings.json.tmp-0123456789abc", -60, false, false},
        {"notes.txt", -60, false, false},
        {"settings.json.broken-1700000000", -60, false, false},
        {"cache.tmp-0123456789ab", -60, true, false},
    };
    stdfs::path data;
    dw::testing::TestApp backend({}, {}, [&](const stdfs::path& folder) {
        data = folder;
        for (const auto& item : items) {
            const stdfs::path p = folder / item.name;
            if (item.folder)
                stdfs::create_directories(p);
            else
                dw::testing::write_file(p, "{");
            dw::testing::set_last_write(p, dw::fs::now_file_time() + item.written * kMinute);
        }
    });
    for (const auto& item : items) EXPECT_EQ(stdfs::exists(data / item.name), !item.swept) << item.name;
}

}  // namespace
}  // namespace dw
