/*
 * Lists the AppImage files directly in one folder as installed applications. Menu entries from a
 * second folder are first indexed by the program their Exec value starts. Each AppImage then looks
 * itself up by its path to claim matching entries as leftovers and to take their Name and version.
 * Failing that, name and version come from splitting the file name at dashes.
 */
#include "systools/linux/appimage_apps.hpp"

#include <array>
#include <cctype>
#include <map>

#include "fs/file_ops.hpp"
#include "fs/file_time.hpp"
#include "fs/list_children.hpp"
#include "fs/lowercase.hpp"
#include "fs/path_text.hpp"
#include "systools/desktop_entry.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxEntryBytes = 1 << 20;

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The processor names AppImage tools and packagers put last in a file name.
constexpr std::array<std::string_view, 14> kArchitectures = {
    "x86_64", "amd64", "x64", "i386", "i686", "x86", "aarch64", "arm64", "armhf", "armv7l", "arm", "riscv64",
    "ppc64le", "s390x"};

// Comparison is done in lower case, so "X86_64" also counts.
bool is_architecture(std::string_view word) {
    const std::string lower = dw::fs::lowercase_name(word);
    for (auto arch : kArchitectures)
        if (lower == arch) return true;
    return false;
}

// A word starts a version when it begins with a digit, or with v or V followed by a digit. So
// "2.1" and "v2" qualify, while "v" and "vim" do not.
bool starts_version(std::string_view word) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!word.empty() && digit(word[0])) return true;
    return word.size() > 1 && (word[0] == 'v' || word[0] == 'V') && digit(word[1]);
}

std::string join(const std::vector<std::string_view>& words, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) out += '-';
        out += words[i];
    }
    return out;
}

struct MenuEntry {
    stdfs::path path;
    std::uint64_t bytes = 0;
    DesktopEntryFields fields;
};

// Menu entries by the program their Exec starts.
std::multimap<std::string, MenuEntry> entries_by_program(const stdfs::path& folder) {
    std::multimap<std::string, MenuEntry> out;
    auto children = dw::fs::list_children(folder);
    if (!children) return out;
    for (const auto& child : *children) {
        if (child.error || child.attributes.kind != dw::fs::EntryKind::File) continue;
        if (!ends_with(dw::fs::path_to_text(child.name), ".desktop")) continue;
        auto bytes = dw::fs::read_small_file(child.path, kMaxEntryBytes);
        if (!bytes) continue;
        MenuEntry entry{child.path, child.attributes.size, read_desktop_entry(*bytes)};
        if (!entry.fields.exec) continue;
        if (auto program = desktop_exec_program(*entry.fields.exec)) out.emplace(*program, std::move(entry));
    }
    return out;
}

}  // namespace

AppImageFileName appimage_file_name(std::string_view stem) {
    std::vector<std::string_view> words;
    // Empty words are kept, so "a--b" gives "a", "", "b", and a trailing dash gives a final empty
    // word.
    for (std::size_t start = 0;;) {
        const std::size_t dash = stem.find('-', start);
        words.push_back(stem.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    std::size_t end = words.size();
    // A lone word is never taken as an architecture, so a stem of just "x86_64" keeps it as the
    // name.
    const bool has_architecture = end > 1 && is_architecture(words[end - 1]);
    if (has_architecture) --end;
    std::size_t version_at = 1;
    while (version_at < end && !starts_version(words[version_at])) ++version_at;
    const bool has_version = version_at < end;
    // "Editor-5.2.2-x86_64" yields "Editor" and "5.2.2". "My_Tool-v1-2" yields "My Tool" and
    // "1-2". "tool" and "-1.0" stay whole with no version.
    if ((!has_version && !has_architecture) || words[0].empty()) return {std::string(stem), std::nullopt};

    AppImageFileName out;
    out.name = join(words, 0, has_version ? version_at : end);
    for (char& c : out.name)
        if (c == '_') c = ' ';
    if (has_version) {
        std::string version = join(words, version_at, end);
        // The first version word starts with a digit or v plus digit, so version[0] always exists.
        if (version[0] == 'v' || version[0] == 'V') version.erase(0, 1);
        out.version = std::move(version);
    }
    return out;
}

std::vector<InstalledApp> list_appimages(const stdfs::path& applications, const std::optional<stdfs::path>& menu_entries) {
    std::vector<InstalledApp> apps;
    auto children = dw::fs::list_children(applications);
    if (!children) return apps;
    // Without a menu folder the index is empty, and every app falls back to its file name.
    const auto entries = menu_entries ? entries_by_program(*menu_entries) : std::multimap<std::string, MenuEntry>{};
    const auto now = dw::fs::now_file_time();
    for (const auto& child : *children) {
        // Only plain files: a link here would offer what it points to for cleaning.
        if (child.error || child.attributes.kind != dw::fs::EntryKind::File) continue;
        const std::string file_name = dw::fs::path_to_text(child.name);
        if (!ends_with(dw::fs::lowercase_name(file_name), ".appimage")) continue;

        InstalledApp app;
        app.id = dw::fs::path_to_text(child.path);
        // The ending is cut by its length, so any letter case the lowercase check accepted is
        // removed.
        auto from_file = appimage_file_name(
            std::string_view(file_name).substr(0, file_name.size() - std::string_view(".appimage").size()));
        app.path = app.id;
        app.app_bytes = child.attributes.size;
        app.modified_days_ago = dw::fs::whole_days_between(child.attributes.last_write, now);
        std::optional<std::string> entry_name;
        std::optional<std::string> entry_version;
        // The native path string must equal the Exec program text exactly for an entry to match.
        auto [first, last] = entries.equal_range(child.path.string());
        for (auto it = first; it != last; ++it) {
            const MenuEntry& entry = it->second;
            // The first matching entry that has a Name, or a version, supplies it. Every matching
            // entry counts as a one-file leftover.
            if (!entry_name) entry_name = entry.fields.name;
            if (!entry_version) entry_version = entry.fields.appimage_version;
            app.leftovers.push_back(AppLeftover{entry.path, entry.bytes, 1, false});
            app.leftover_bytes += entry.bytes;
        }
        // What an integration tool wrote into the menu entry is more exact than the file name.
        app.name = entry_name ? std::move(*entry_name) : std::move(from_file.name);
        if (entry_version)
            app.version = std::move(*entry_version);
        else if (from_file.version)
            app.version = std::move(*from_file.version);
        app.removable = true;  // by cleaning: the page removes "path" and the leftovers
        apps.push_back(std::move(app));
    }
    return apps;
}

}  // namespace dw
