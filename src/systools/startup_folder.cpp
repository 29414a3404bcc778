/*
 * Lists the startup files of one folder and of the hidden disabled folder beside it, and switches
 * a file off or on by moving it between the two. list_startup_folder walks both folders through
 * append_folder_files, which keeps only visible files (links followed) that the caller's describe
 * callback accepts. Each item's id and path are the file's full path as text. switch_startup_file
 * takes such an id back, checks that it lies directly in an unprotected folder or in that folder's
 * disabled folder, and only then moves it.
 */
#include "systools/startup_folder.hpp"

#include "fs/file_ops.hpp"
#include "fs/list_children.hpp"
#include "fs/lowercase.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"

namespace dw {
namespace stdfs = std::filesystem;

namespace {

// A link counts only when the entry it points to, read through the link, is a file; an entry whose
// attributes could not be read never counts.
bool is_file_following_links(const dw::fs::ChildEntry& child) {
    if (child.error) return false;
    if (child.attributes.kind == dw::fs::EntryKind::File) return true;
    if (child.attributes.kind != dw::fs::EntryKind::Link) return false;
    auto target = dw::fs::read_attributes_following(child.path);
    return target && target->kind == dw::fs::EntryKind::File;
}

// Items are appended in the order list_children gives. With `disabled` set, every item is marked
// kept aside and switched off, whatever the file says about itself.
void append_folder_files(const stdfs::path& folder, const StartupFolder& owner, bool disabled,
                         const DescribeStartupFile& describe, std::vector<StartupItem>& out) {
    auto children = dw::fs::list_children(folder);
    if (!children) return;
    for (const auto& child : *children) {
        const std::string name = dw::fs::path_to_text(child.name);
        // Names starting with '.' are skipped, and a file without an extension is never offered to
        // describe.
        if (name.empty() || name.front() == '.') continue;
        if (!is_file_following_links(child)) continue;
        std::string extension = dw::fs::path_to_text(child.name.extension());
        if (extension.empty()) continue;
        // The dot is dropped before lower-casing, so "Run.DESKTOP" reaches describe as "desktop".
        auto info = describe(child.path, dw::fs::lowercase_name(extension.substr(1)));
        if (!info) continue;
        StartupItem item;
        item.id = dw::fs::path_to_text(child.path);
        item.name = std::move(info->name);
        item.path = item.id;
        item.source = owner.label;
        item.command = std::move(info->command);
        // An item is on only when both its place and the file allow it: a file inside the disabled
        // folder is off even if the file itself says nothing.
        item.enabled = !disabled && !info->switched_off;
        item.is_protected = owner.is_protected;
        item.kept_aside = disabled;
        out.push_back(std::move(item));
    }
}

// Looks at every element of the path, not only its last one.
bool has_dot_parts(const stdfs::path& p) {
    for (const auto& part : p)
        if (part == "." || part == "..") return true;
    return false;
}

}  // namespace

std::vector<StartupItem> list_startup_folder(const StartupFolder& folder, const DescribeStartupFile& describe) {
    std::vector<StartupItem> items;
    append_folder_files(folder.path, folder, false, describe, items);
    // The disabled folder of a protected folder is never listed, just as switch_startup_file never
    // moves files into or out of it.
    if (!folder.is_protected) {
        const stdfs::path disabled = folder.path / stdfs::path(kDisabledFolderName);
        if (dw::fs::is_existing_directory(disabled)) append_folder_files(disabled, folder, true, describe, items);
    }
    return items;
}

Expected<void, TaskError> switch_startup_file(const std::vector<StartupFolder>& folders, std::string_view id,
                                              bool enabled,
                                              const std::function<bool(const stdfs::path&)>& keeps_itself_off) {
    const TaskError outside = TaskError::outside_scope(std::string(id));
    const stdfs::path path = dw::fs::path_from_text(std::string(id));
    // Only the files the listing shows can be switched: a file directly in a startup folder or
    // directly in its disabled folder. "." and ".." parts could otherwise walk out of the folder
    // while still looking as if they lay inside it.
    if (!path.is_absolute() || has_dot_parts(path) || !path.has_filename()) return fail(outside);
    const stdfs::path parent = path.parent_path();
    const stdfs::path name = path.filename();
    const StartupFolder* owner = nullptr;
    bool switched_off = false;
    for (const auto& folder : folders) {
        if (folder.is_protected) continue;
        // The disabled folder's own name is refused here, so the hidden folder can never be moved
        // into itself.
        if (parent == folder.path && name != stdfs::path(kDisabledFolderName)) {
            owner = &folder;
            break;
        }
        if (parent == folder.path / stdfs::path(kDisabledFolderName)) {
            owner = &folder;
            switched_off = true;
            break;
        }
    }
    if (!owner) return fail(outside);

    stdfs::path target;
    if (enabled) {
        // The item is already on, so this succeeds without moving anything.
        if (!switched_off) return {};
        target = owner->path / name;
    } else {
        // The item is already off, either because it lies in the disabled folder or because the
        // caller's test says so; nothing is moved.
        if (switched_off || (keeps_itself_off && keeps_itself_off(path))) return {};
        const stdfs::path disabled = owner->path / stdfs::path(kDisabledFolderName);
        // The disabled folder is created the first time an item is switched off.
        if (auto made = dw::fs::create_folders(disabled); !made) return fail(TaskError::io(made.error()));
        target = disabled / name;
    }
    // Checked before the target is cleared: a vanished item must not cost the copy kept there.
    if (auto source = dw::fs::read_attributes(path); !source) return fail(TaskError::io(source.error()));
    // Only a target that exists (links followed) is deleted here; the move then takes its place.
    if (dw::fs::read_attributes_following(target)) {
        if (auto removed = dw::fs::delete_file(target); !removed) return fail(TaskError::io(removed.error()));
    }
    if (auto moved = dw::fs::move_replacing(path, target); !moved) return fail(TaskError::io(moved.error()));
    return {};
}

}  // namespace dw
