#include "settings/settings_store.hpp"

#include <chrono>
#include <system_error>

#include "fs/file_ops.hpp"
#include "platform/atomic_file.hpp"

namespace dw {
namespace stdfs = std::filesystem;
namespace {

// Far above any record this program writes; a larger file is not ours to hold in memory.
constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;

// A free name beside `file` for keeping it aside, or nothing when none could be found.
std::optional<stdfs::path> aside_name(const stdfs::path& file) {
    using namespace std::chrono;
    const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    for (int n = 1; n <= 100; ++n) {
        stdfs::path candidate = file;
        candidate += std::string(kBrokenSuffix) + std::to_string(seconds);
        if (n > 1) candidate += "-" + std::to_string(n);
        std::error_code ec;
        const auto status = stdfs::symlink_status(candidate, ec);
        if (status.type() == stdfs::file_type::not_found) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::optional<stdfs::path> app_data_dir(const KnownFolders& folders) {
    auto roaming = folders.find(KnownFolder::RoamingAppData);
    if (!roaming) return std::nullopt;
    return *roaming / "Dustwick";
}

std::optional<stdfs::path> settings_path(const KnownFolders& folders) {
    auto dir = app_data_dir(folders);
    if (!dir) return std::nullopt;
    return *dir / "settings.json";
}

SettingsFile read_settings_file(const KnownFolders& folders) {
    SettingsFile out;
    auto path = settings_path(folders);
    if (!path) return out;
    std::error_code ec;
    if (stdfs::status(*path, ec).type() == stdfs::file_type::not_found) return out;
    auto text = dw::fs::read_small_file(*path, kMaxSettingsBytes);
    if (!text) {
        out.state = SettingsFileState::Unreadable;
        out.settings = settings_for_unreadable_file();
        return out;
    }
    SettingsReading reading = read_settings_text(*text);
    out.state = reading.is_object ? SettingsFileState::Read : SettingsFileState::Damaged;
    out.settings = std::move(reading.settings);
    out.unread = std::move(reading.unread);
    return out;
}

Settings load_settings(const KnownFolders& folders) { return read_settings_file(folders).settings; }

Expected<void, std::string> store_settings(const KnownFolders& folders, const Settings& s) {
    auto path = settings_path(folders);
    if (!path) return fail(std::string("no per-user data folder"));
    std::error_code ec;
    stdfs::create_directories(path->parent_path(), ec);
    // A failure here shows up as the write's own failure below.

    // What the user had in a file we cannot read stays theirs to look at or mend.
    const SettingsFileState state = read_settings_file(folders).state;
    if (state == SettingsFileState::Unreadable || state == SettingsFileState::Damaged) {
        auto aside = aside_name(*path);
        if (!aside) return fail(std::string("no free name to keep the damaged settings file under"));
        if (auto moved = dw::fs::move_replacing(*path, *aside); !moved)
            return fail("could not keep the damaged settings file: " + moved.error());
    }
    return write_file_atomically(*path, settings_file_text(s));
}

}  // namespace dw
