// The removal's rules, once for every system: what is removed in which order, what counts as
// freed and when an entry counts as removed, and which folder a batch keeps open. Each system
// supplies the raw operations (removal_folders.hpp) and the walk's adapter.
#include "fs/removal.hpp"

#include "fs/removal_folders.hpp"
#include "fs/removal_hook.hpp"
#include "fs/walk_folders.hpp"

namespace dw::fs {

namespace {

using Folder = RemovalFolders::Folder;
using RawFolder = RemovalFolders::RawFolder;
using Descend = FunctionRef<void(const WalkItem&)>;

enum class Expect { AnyKind, NonFolder, Folder };

// What removing an entry of this kind frees: a link frees nothing of what it points to, and its
// own length is not counted; a folder's own size is not its contents'.
std::uint64_t freed_by(EntryKind kind, std::uint64_t size) {
    return kind == EntryKind::Link || kind == EntryKind::Directory ? 0 : size;
}

// Removes the folder `name` of `parent`, contents first. Any failure leaves `removed` false; the
// bytes of the files that went stay counted.
RemovalOutcome remove_tree_at(RawFolder parent, NativeView name, NativeView display, Descend before_descend) {
    RemovalOutcome outcome;
    bool failed = false;
    TreeWalker walker(HolderUse::EveryItem);
    walker.run(
        parent, name, display, WalkOrder::ContentsFirst,
        [&](const WalkItem& item) {
            if (before_descend) before_descend(item);
            return false;
        },
        [&](const WalkItem& item, RawFolder holder) {
            if (item.is_error() || holder == WalkFolders::kNoFolder) {
                failed = true;
            } else if (item.depth == 0) {
                // The root was checked to be a folder; anything else here was swapped in.
                if (item.kind != EntryKind::Directory || !RemovalFolders::remove_entry(holder, name, item.kind)) {
                    failed = true;
                }
            } else if (RemovalFolders::remove_entry(holder, item.name, item.kind)) {
                outcome.freed_bytes += freed_by(item.kind, item.size);
            } else {
                failed = true;
            }
            return WalkControl::Continue;
        });
    outcome.removed = !failed;
    return outcome;
}

// Removes the entry `name` of `parent` by its own kind, if it is of the kind expected.
RemovalOutcome remove_entry_at(RawFolder parent, NativeView name, NativeView display, Expect expect) {
    EntryAttributes attributes;
    if (!RemovalFolders::read_entry(parent, name, attributes)) return {};
    const bool folder = attributes.kind == EntryKind::Directory;
    if ((expect == Expect::Folder && !folder) || (expect == Expect::NonFolder && folder)) return {};
    if (folder) return remove_tree_at(parent, name, display, {});
    if (!RemovalFolders::remove_entry(parent, name, attributes.kind)) return {};
    return {true, freed_by(attributes.kind, attributes.size)};
}

RemovalOutcome remove_checked(const std::filesystem::path& path, Expect expect) {
    Folder parent;
    NativeString name;
    if (!RemovalFolders::open_parent(path, parent, name)) return {};
    return remove_entry_at(parent.get(), name, path.native(), expect);
}

bool is_dot_or_dot_dot(NativeView name) {
    return (name.size() == 1 || name.size() == 2) && name.find_first_not_of(NativeChar('.')) == NativeView::npos;
}

}  // namespace

RemovalOutcome remove_permanently(const std::filesystem::path& path) { return remove_checked(path, Expect::AnyKind); }

RemovalOutcome remove_file(const std::filesystem::path& path) { return remove_checked(path, Expect::NonFolder); }

RemovalOutcome remove_tree_permanently(const std::filesystem::path& path) {
    return remove_checked(path, Expect::Folder);
}

RemovalOutcome remove_tree_watched(const std::filesystem::path& path, Descend before_descend) {
    Folder parent;
    NativeString name;
    if (!RemovalFolders::open_parent(path, parent, name)) return {};
    return remove_tree_at(parent.get(), name, path.native(), before_descend);
}

std::uint64_t measure_tree(const std::filesystem::path& path) {
    // Reached like removal reaches it, so a link swapped in above the entry measures nothing.
    Folder parent;
    NativeString name;
    if (!RemovalFolders::open_parent(path, parent, name)) return 0;
    std::uint64_t total = 0;
    TreeWalker walker;
    walker.run(parent.get(), name, path.native(), WalkOrder::ParentsFirst, {}, [&](const WalkItem& item, RawFolder) {
        if (!item.is_error() && item.kind == EntryKind::File) total += item.size;
        return WalkControl::Continue;
    });
    return total;
}

struct RemovalBatch::OpenFolder {
    NativeString text;  // the parent's path, as the entries name it
    Folder folder;
};

RemovalBatch::RemovalBatch() = default;
RemovalBatch::~RemovalBatch() = default;

RemovalOutcome RemovalBatch::remove(const std::filesystem::path& path) {
    const NativeString name = path.filename().native();
    // Only a plain last component names an entry of its parent folder.
    if (name.empty() || is_dot_or_dot_dot(name) || !path.is_absolute()) return remove_permanently(path);
    const std::filesystem::path parent_text = path.parent_path();
    if (!folder_ || folder_->text != parent_text.native()) {
        folder_.reset();  // closed first: the next entry may be that very folder
        Folder parent;
        NativeString ignored;
        if (!RemovalFolders::open_parent(path, parent, ignored)) return {};
        folder_ = std::make_unique<OpenFolder>(OpenFolder{parent_text.native(), std::move(parent)});
    }
    return remove_entry_at(folder_->folder.get(), name, path.native(), Expect::AnyKind);
}

}  // namespace dw::fs
