/*
 * Turns a cut of the Space Map tree into the page's JSON arrays: a folder is [0, name, bytes,
 * files, id, children or null, mark], a file is [1, name, bytes, kind, mark] and a folded
 * remainder is [2, items, bytes, files]. NodeWriterJson walks only the folders the cut expanded,
 * depth first. It grows one shared native path buffer and trims it back after each child, and it
 * builds full paths only when junk locations or extra copies need matching. A junk mark passes
 * down to everything below a marked folder. space_report_json cuts from the root and wraps that
 * tree with the scan's totals.
 */
#include "space/space_json.hpp"

#include "fs/path_text.hpp"
#include "fs/utf8.hpp"
#include "space/space_kind.hpp"

#ifdef _WIN32
#include "fs/utf16.hpp"
#endif

namespace dw::space {
namespace {

constexpr fs::NativeChar kSeparator = std::filesystem::path::preferred_separator;

// Accepts '/' on every platform as well as the preferred separator, so on Windows a trailing '/'
// or '\\' both count.
bool ends_with_separator(fs::NativeView path) { return !path.empty() && (path.back() == '/' || path.back() == kSeparator); }

// On Linux the stored bytes are the system's and may not be valid UTF-8, so they are sanitized
// before they go into JSON; on Windows the tree already converted them when the node was added.
std::string name_text(std::string_view stored) {
#ifdef _WIN32
    return std::string(stored);  // stored as UTF-8 already
#else
    return fs::utf8::sanitize(stored);
#endif
}

// The reverse of SpaceTree::stored_name: it rebuilds the platform's path characters so the built
// path can be compared with the native strings in MarkRules.
fs::NativeString native_name(std::string_view stored) {
#ifdef _WIN32
    const std::u16string units = fs::utf16::from_utf8(stored);
    return fs::NativeString(units.begin(), units.end());
#else
    return fs::NativeString(stored);
#endif
}

// A separator is added only when the path lacks one, so a root "/" plus "home" gives "/home", not
// "//home".
void append_child(fs::NativeString& path, std::string_view stored) {
    if (!ends_with_separator(path)) path.push_back(kSeparator);
    path += native_name(stored);
}

class NodeWriterJson {
public:
    NodeWriterJson(const SpaceTree& tree, const TreeCut& cut, const MarkRules& rules)
        : tree_(tree), cut_(cut), rules_(rules), paths_(!rules.junk_locations.empty() || !rules.extra_copies.empty()) {}

    // An inherited junk mark skips the path lookup. A folder absent from cut_.expanded keeps null
    // children, while an expanded one gets an array even if nothing was shown.
    Json folder(NodeId id, fs::NativeString& path, std::string name, int inherited) {
        const int mark = inherited == kJunkMark || (paths_ && mark_of_folder(path, rules_) == kJunkMark) ? kJunkMark : kNoMark;
        Json children = nullptr;
        if (auto it = cut_.expanded.find(id); it != cut_.expanded.end()) {
            children = Json::array();
            for (NodeId child : it->second.shown) {
                // The length is saved so the child's name can be cut off again after the call,
                // which reuses one buffer for the whole walk.
                const std::size_t length = path.size();
                if (paths_) append_child(path, tree_.name(child));
                if (tree_.type(child) == NodeType::Folder) {
                    children.push_back(folder(child, path, name_text(tree_.name(child)), mark));
                } else {
                    children.push_back(file(child, path, mark));
                }
                path.resize(length);
            }
            const Folded& rest = it->second.rest;
            // The folded remainder always comes last, after the shown children.
            if (rest.items > 0) children.push_back(Json::array({2, rest.items, rest.bytes, rest.files}));
        }
        const Node& node = tree_.node(id);
        return Json::array({0, std::move(name), node.bytes, tree_.files_of(id), id, std::move(children), mark});
    }

private:
    // A file inherits its folder's mark, so a junk mark wins. Only an unmarked file is looked up
    // among the extra copies, by exact full path.
    Json file(NodeId id, const fs::NativeString& path, int folder_mark) const {
        const std::string name = name_text(tree_.name(id));
        int mark = folder_mark;
        // A non-empty extra_copies sets paths_, so path holds this file's full path here.
        if (mark == kNoMark && !rules_.extra_copies.empty() && rules_.extra_copies.count(path) != 0) mark = kExtraCopyMark;
        return Json::array({1, name, tree_.node(id).bytes, static_cast<int>(kind_of_name(name)), mark});
    }

    const SpaceTree& tree_;
    const TreeCut& cut_;
    const MarkRules& rules_;
    const bool paths_;  // full paths are built only when a mark needs them
};

}  // namespace

// A prefix match counts only at a component boundary: location "/tmp" marks "/tmp" and "/tmp/x"
// but not "/tmpfiles". A location that ends in a separator marks any path it prefixes.
int mark_of_folder(fs::NativeView path, const MarkRules& rules) {
    for (const fs::NativeString& location : rules.junk_locations) {
        if (path.size() < location.size() || path.compare(0, location.size(), location) != 0) continue;
        if (path.size() == location.size() || ends_with_separator(location) || path[location.size()] == '/' ||
            path[location.size()] == kSeparator)
            return kJunkMark;
    }
    return kNoMark;
}

// For "/" or a path ending in a separator such as "/home/", filename() is empty, so the whole path
// text is used.
std::string root_name(const std::filesystem::path& root) {
    const std::filesystem::path name = root.filename();
    if (name.empty()) return fs::path_to_text(root);
    return fs::path_to_text(name);
}

Json folder_node_json(const SpaceTree& tree, const TreeCut& cut, NodeId folder, const fs::NativeString& folder_path,
                      const std::string& name, const MarkRules& rules) {
    // Copied because the writer extends and trims the path in place.
    fs::NativeString path = folder_path;
    NodeWriterJson writer(tree, cut, rules);
    return writer.folder(folder, path, name.empty() ? root_name(std::filesystem::path(folder_path)) : name, kNoMark);
}

Json space_report_json(const HeldMap& map, std::uint64_t budget, const MarkRules& rules) {
    const SpaceTree& tree = map.scan.tree;
    // The cut here always starts at the map's root.
    const TreeCut cut = cut_tree(tree, tree.root(), budget);
    return Json{{"root", fs::path_to_text(map.root)},
                {"map", map.generation},
                {"totalBytes", tree.node(tree.root()).bytes},
                {"fileCount", tree.files_of(tree.root())},
                {"folderCount", map.scan.folder_count},
                {"unreadableFolders", map.scan.unreadable_folders},
                {"tree", folder_node_json(tree, cut, tree.root(), map.root.native(), root_name(map.root), rules)}};
}

}  // namespace dw::space
