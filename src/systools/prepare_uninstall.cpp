#include "systools/prepare_uninstall.hpp"

#include "fs/file_ops.hpp"
#include "fs/path_query.hpp"
#include "fs/removal.hpp"
#include "platform/autostart.hpp"

namespace dw {

namespace {

// The path with every link above its last component resolved, the last component kept as it is;
// the path unchanged when that cannot be done.
std::filesystem::path resolved_parent(const std::filesystem::path& path) {
    const auto named = path.has_filename() ? path : path.parent_path();
    const auto name = named.filename();
    if (name.empty() || name == "." || name == "..") return path;
    auto parent = dw::fs::canonical_path(named.parent_path());
    return parent ? *parent / name : path;
}

}  // namespace

RemovalSummary prepare_uninstall(StartupCatalog& startup, Autostart* autostart,
                                 const std::optional<std::filesystem::path>& data_dir, std::string finish_hint) {
    RemovalSummary summary;
    summary.finish_hint = std::move(finish_hint);

    // Only what Dustwick itself switched off: files in a disabled folder and the user's
    // registry entries kept in its own key. Items that are off for other reasons (Task Manager's
    // switch, an entry that hides itself) stay off.
    for (const auto& item : startup.collect_startup_items()) {
        if (item.enabled || item.is_protected || !item.kept_aside) continue;
        if (startup.set_startup_item_enabled(item.id, true)) summary.restored_startup_items.push_back(item.name);
    }

    // Only an empty folder goes: one still holding a file that could not be moved back stays.
    for (const auto& folder : startup.startup_folders()) {
        if (folder.is_protected) continue;
        const auto disabled = folder.path / std::filesystem::path(kDisabledFolderName);
        if (dw::fs::is_existing_directory(disabled)) (void)dw::fs::remove_empty_folder(disabled);
    }

    if (autostart) (void)autostart->disable();

    if (data_dir && data_dir->has_relative_path() && dw::fs::read_attributes(*data_dir)) {
        // Links above the data folder (a configuration folder kept on another disk) are the
        // user's layout, so the removal starts from where they lead. The folder itself is removed
        // without following links, so a link in its place goes, not whatever it points at.
        summary.settings_removed = dw::fs::remove_permanently(resolved_parent(*data_dir)).removed;
    }
    return summary;
}

Json removal_summary_to_json(const RemovalSummary& summary) {
    Json j = Json::object();
    j["restoredStartupItems"] = summary.restored_startup_items;
    j["settingsRemoved"] = summary.settings_removed;
    j["finishHint"] = summary.finish_hint;
    return j;
}

}  // namespace dw
