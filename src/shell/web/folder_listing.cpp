/*
 * Turns a typed path into a JSON listing of its sub-folders. The text is first checked as a plain
 * absolute path, then checked to be a directory and made canonical, and then its children are
 * read. The children are sorted visible-first in case-blind order and cut to the limit. Each
 * failure returns a message that names the path as typed or, once it is canonical, as resolved.
 */
#include "shell/web/folder_listing.hpp"

#include <algorithm>
#include <vector>

#include "fs/lowercase.hpp"
#include "fs/path_query.hpp"
#include "fs/path_text.hpp"
#include "fs/subfolders.hpp"
#include "fs/utf8.hpp"

namespace dw {
namespace {

// Longer than any path the system accepts (PATH_MAX is 4096 bytes).
constexpr std::size_t kMaxPathBytes = 4096;

// One sub-folder as the page will see it, with the fields the sort and the reply need.
struct Listed {
    std::string name;
    std::string key;  // case-blind sort key
    bool hidden;
    bool openable;
};

#ifdef _WIN32
constexpr std::string_view kSeparators = "/\\";
constexpr const char* kNotAbsolute = "Type the folder's full path, starting with a drive, like \"C:\\\".";
#else
constexpr std::string_view kSeparators = "/";
constexpr const char* kNotAbsolute = "Type the folder's full path, starting with \"/\".";
#endif

// Splits on every separator and compares each step with "..". Because the loop runs while start <=
// size, the step after a trailing separator is checked too, as an empty step. For example,
// "/a/../b" yields the steps "", "a", ".." and returns true, while "/a..b" does not.
bool has_parent_step(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(kSeparators, start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

Expected<std::filesystem::path, std::string> checked_folder_request(std::string_view text) {
    if (text.empty()) return fail(std::string("Type the full path of a folder."));
    if (text.size() > kMaxPathBytes) return fail(std::string("That path is too long."));
    // Text that sanitizing would change is not valid UTF-8, so comparing the two catches it. The
    // NUL test comes first, since a NUL could otherwise cut the path short once it reaches the
    // system.
    if (text.find('\0') != std::string_view::npos || fs::utf8::sanitize(text) != text)
        return fail(std::string("That path is not valid text."));
    if (!fs::path_from_text(std::string(text)).is_absolute()) return fail(std::string(kNotAbsolute));
    if (has_parent_step(text)) return fail(std::string("Type the folder's path without \"..\" in it."));
    return std::filesystem::path(std::string(text));
}

Expected<Json, std::string> list_folder(std::string_view text, std::size_t max_folders) {
    auto requested = checked_folder_request(text);
    if (!requested) return fail(requested.error());
    const std::string shown(text);
    if (!fs::is_existing_directory(*requested)) return fail(shown + " is not a folder");
    auto canonical = fs::canonical_path(*requested);
    if (!canonical) return fail(shown + " cannot be opened: " + canonical.error());
    const std::string path_text = fs::path_to_text(*canonical);
    auto children = fs::list_subfolders(*canonical);
    if (!children) return fail(path_text + " cannot be opened: " + children.error());

    std::vector<Listed> listed;
    listed.reserve(children->size());
    for (const auto& child : *children) {
        std::string name = fs::path_to_text(child.name);
        // The name must convert back to exactly the same path. If it does not, the page could not
        // send the name back to open it.
        const bool nameable = fs::path_from_text(name) == child.name;
        listed.push_back({name, fs::lowercase_name(name), name.front() == '.', child.openable && nameable});
    }
    // Visible folders sort before hidden ones, then by the case-blind key. The raw name breaks
    // ties between names that differ only in case, which keeps the order stable from one listing
    // to the next.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.hidden != b.hidden) return !a.hidden;
        if (a.key != b.key) return a.key < b.key;
        return a.name < b.name;
    });
    const bool truncated = listed.size() > max_folders;
    // The cut happens after sorting, so the first max_folders in display order are the ones kept.
    if (truncated) listed.resize(max_folders);

    Json folders = Json::array();
    for (const auto& f : listed) folders.push_back(Json{{"name", f.name}, {"openable", f.openable}});
    const auto parent = canonical->parent_path();
    Json reply = Json::object();
    reply["path"] = path_text;
    // At the root, parent_path() returns the same path, so "parent" is null there.
    reply["parent"] = parent == *canonical ? Json(nullptr) : Json(fs::path_to_text(parent));
    reply["folders"] = std::move(folders);
    reply["truncated"] = truncated;
    return reply;
}

}  // namespace dw
