#include "settings/settings_store.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/atomic_file.hpp"

namespace dw {
namespace fs = std::filesystem;

std::optional<fs::path> app_data_dir(const KnownFolders& folders) {
    auto roaming = folders.find(KnownFolder::RoamingAppData);
    if (!roaming) return std::nullopt;
    return *roaming / "Dustwick";
}

std::optional<fs::path> settings_path(const KnownFolders& folders) {
    auto dir = app_data_dir(folders);
    if (!dir) return std::nullopt;
    return *dir / "settings.json";
}

Settings load_settings(const KnownFolders& folders) {
    auto path = settings_path(folders);
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    auto parsed = parse_settings_text(text);
    return parsed ? *parsed : Settings{};
}

Expected<void, std::string> store_settings(const KnownFolders& folders, const Settings& s) {
    auto path = settings_path(folders);
    if (!path) return fail(std::string("no per-user data folder"));
    std::error_code ec;
    fs::create_directories(path->parent_path(), ec);
    // A failure here shows up as the write's own failure below.
    return write_file_atomically(*path, settings_file_text(s));
}

}  // namespace dw
