/*
 * Lists installed applications from the registry's uninstall keys and starts their uninstallers.
 * list_apps opens the three sources in order, reads every subkey through read_app, keeps only the
 * first application of each display name and sorts the result by size. An application's size is
 * what its install location measures, or the registry's estimate when that measures zero.
 * run_uninstaller opens the folder when the expanded command names an existing one; otherwise it
 * splits the command into a program and its arguments and starts it through the launcher.
 */
#include "systools/windows/registry_apps.hpp"
#include "fs/path_text.hpp"

#include <algorithm>

#include "fs/path_query.hpp"
#include "fs/utf16.hpp"
#include "fs/walk.hpp"
#include "systools/command_line.hpp"
#include "systools/startup_folder.hpp"
#include "systools/windows/registry_rules.hpp"

namespace dw {

const std::vector<RegistrySource>& uninstall_sources() {
    // 64-bit machine-wide first, then 32-bit machine-wide, then the user's own: the first
    // application of a name wins, so that order decides which of two registrations is listed.
    static const std::vector<RegistrySource> sources{
        {RegistryHive::LocalMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {RegistryHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {RegistryHive::CurrentUser, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    };
    return sources;
}

// A file gives its length; a folder is walked; a link is resolved to its canonical target and that
// is walked; any other kind, or a path whose attributes cannot be read, gives 0.
std::uint64_t measure_install_location(const std::filesystem::path& location) {
    auto attributes = dw::fs::read_attributes(location);
    if (!attributes) return 0;
    if (attributes->kind == dw::fs::EntryKind::File) return attributes->size;
    if (attributes->kind != dw::fs::EntryKind::Directory && attributes->kind != dw::fs::EntryKind::Link) return 0;
    std::filesystem::path root = location;
    if (attributes->kind == dw::fs::EntryKind::Link) {
        auto resolved = dw::fs::canonical_path(location);
        if (!resolved) return 0;
        root = *resolved;
    }
    std::uint64_t total = 0;
    // Only regular files add to the total; folders add nothing, and entries the walk could not
    // read are skipped.
    dw::fs::walk_tree(root, dw::fs::WalkOrder::ParentsFirst, [&](const dw::fs::WalkItem& item) {
        if (!item.is_error() && item.kind == dw::fs::EntryKind::File) total += item.size;
        return dw::fs::WalkControl::Continue;
    });
    return total;
}

namespace {

// Null when the value is absent or, through value_text, not one of the string types.
std::optional<std::string> read_text(const RegistryKey& key, std::u16string_view name) {
    auto value = key.query_value(name);
    if (!value) return std::nullopt;
    return registry::value_text(*value);
}

// Null when the value is absent or is not a four-byte number.
std::optional<std::uint32_t> read_number(const RegistryKey& key, std::u16string_view name) {
    auto value = key.query_value(name);
    if (!value) return std::nullopt;
    return registry::value_number(*value);
}

// The application registered under one subkey, or nothing when it is hidden or has no name.
std::optional<InstalledApp> read_app(const RegistryKey& key, const std::u16string& subkey) {
    auto name = read_text(key, u"DisplayName");
    if (!name) return std::nullopt;
    // A SystemComponent of 1, or any ParentKeyName at all, keeps the entry out of the listing.
    if (read_number(key, u"SystemComponent") == 1u) return std::nullopt;
    if (read_text(key, u"ParentKeyName")) return std::nullopt;

    InstalledApp app;
    // The id is the subkey name, so the same id can come from more than one source.
    app.id = dw::fs::utf16::to_utf8(subkey);
    app.name = std::move(*name);
    app.version = read_text(key, u"DisplayVersion").value_or("Unknown");
    app.path = read_text(key, u"InstallLocation").value_or("");
    // The quiet uninstall command wins over UninstallString when both are present.
    app.uninstall_command = read_text(key, u"QuietUninstallString");
    if (!app.uninstall_command) app.uninstall_command = read_text(key, u"UninstallString");
    // An application is removable exactly when it has some uninstall command.
    app.removable = app.uninstall_command.has_value();

    // EstimatedSize is scaled by 1024 after widening to 64 bits, so it cannot overflow: 2048 gives
    // 2,097,152 bytes.
    const std::uint64_t estimated = static_cast<std::uint64_t>(read_number(key, u"EstimatedSize").value_or(0)) * 1024;
    // The location is measured exactly as stored: one kept in quotes names nothing on disk.
    const std::uint64_t measured = app.path.empty() ? 0 : measure_install_location(dw::fs::path_from_text(std::string(app.path)));
    // A measured size wins; an empty or unreadable location falls back to the estimate, which is 0
    // when none is stored.
    app.app_bytes = measured > 0 ? measured : estimated;
    return app;
}

}  // namespace

AppListing RegistryAppCatalog::list_apps() const {
    AppListing listing;
    listing.note = std::string(kWindowsAppsNote);
    // Without a registry the listing holds only the note.
    if (!registry_) return listing;
    for (const auto& source : uninstall_sources()) {
        auto root = registry_->open_key(source.hive, source.path, RegistryAccess::Read);
        // A source whose key cannot be opened is skipped, and the remaining sources are still
        // read.
        if (!root) continue;
        registry::for_each_subkey(**root, [&](const std::u16string& subkey) {
            std::u16string path(source.path);
            path += u'\\';
            path += subkey;
            auto key = registry_->open_key(source.hive, path, RegistryAccess::Read);
            if (!key) return;
            auto app = read_app(**key, subkey);
            if (!app) return;
            // Duplicates are found by display name alone, so a later source's entry with the same
            // name is dropped.
            const bool seen = std::any_of(listing.apps.begin(), listing.apps.end(),
                                          [&](const InstalledApp& a) { return a.name == app->name; });
            if (!seen) listing.apps.push_back(std::move(*app));
        });
    }
    // The sort runs after all sources are read, so it has no effect on which duplicate was kept.
    sort_apps_by_size(listing.apps);
    return listing;
}

Expected<void, std::string> RegistryAppCatalog::run_uninstaller(const std::string& command) {
    // The same text the command tests expect from a back end that cannot start programs.
    if (!launcher_) return fail(std::string("Starting programs is not available in this version of Dustwick."));
    // Environment variables are expanded first, so a command such as %ProgramFiles%\App resolves
    // to a real folder.
    const std::filesystem::path as_path = dw::fs::path_from_text(environment_.expand(command));
    if (dw::fs::is_existing_directory(as_path)) return launcher_->open_folder(std::filesystem::absolute(as_path));
    // Split here rather than handing the whole text to the shell: most uninstall commands are a
    // program followed by arguments, which the shell would take for one file name.
    auto split = split_command_line(command, environment_,
                                    [&](std::string_view candidate) { return launcher_->find_program(candidate); });
    // The splitter's error text is returned as it is.
    if (!split) return fail(split.error());
    std::vector<std::string> arguments;
    // Everything after the program goes in as one argument string, and none when it is empty.
    if (!split->arguments.empty()) arguments.push_back(split->arguments);
    return launcher_->start(split->program, arguments);
}

}  // namespace dw
