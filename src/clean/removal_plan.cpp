#include "clean/removal_plan.hpp"

#include <algorithm>
#include <unordered_map>

namespace dw {
namespace stdfs = std::filesystem;
namespace {

using Text = stdfs::path::string_type;

bool is_separator(stdfs::path::value_type c) { return c == '/' || c == stdfs::path::preferred_separator; }

// Windows' extended-length prefix, which the canonical form carries and the library's path
// parsing does not know.
const stdfs::path::value_type kExtendedPrefix[] = {'\\', '\\', '?', '\\'};

// Absolute, with no "." or ".." component and no separator doubled or at the end: the text the
// entries below are compared by is then the only spelling of the path. Checked on the text
// itself, since a lexical normal form would also rewrite an extended-length prefix.
bool plain_spelling(const stdfs::path& given) {
    const Text& text = given.native();
    const bool extended = text.size() > 4 && std::equal(kExtendedPrefix, kExtendedPrefix + 4, text.begin());
    const stdfs::path path = extended ? stdfs::path(text.substr(4)) : given;
    if (!path.is_absolute()) return false;
    const Text rel = path.relative_path().native();
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rel.size(); ++i) {
        if (i < rel.size() && !is_separator(rel[i])) continue;
        const std::size_t length = i - start;
        if (length == 0) return false;
        if (length <= 2 && rel[start] == '.' && (length == 1 || rel[start + 1] == '.')) return false;
        start = i + 1;
    }
    return true;
}

// True when a proper ancestor of `text` (a prefix ending just before a separator) is in `removed`.
bool below_any(const Text& text, const std::unordered_map<Text, std::size_t>& removed, Text& prefix) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!is_separator(text[i]) || is_separator(text[i - 1])) continue;
        prefix.assign(text, 0, i);
        if (removed.contains(prefix)) return true;
    }
    return false;
}

}  // namespace

bool order_free(const std::vector<PlannedEntry>& entries) {
    std::unordered_map<Text, std::size_t> removed;  // canonical text -> times named
    removed.reserve(entries.size());
    for (const PlannedEntry& e : entries) {
        if (!plain_spelling(*e.given)) return false;
        if (e.resolved && e.resolved_path().native() != e.given->native()) return false;
        if (e.removes && ++removed[e.given->native()] > 1) return false;
    }
    Text prefix;
    for (const PlannedEntry& e : entries) {
        if (below_any(e.given->native(), removed, prefix)) return false;
        // A path that is not removed but names an entry that is: it would find it gone or not.
        if (!e.removes && removed.contains(e.given->native())) return false;
    }
    return true;
}

std::vector<Span> removal_spans(const std::vector<PlannedEntry>& entries, std::size_t longest) {
    std::vector<Span> spans;
    if (longest == 0) longest = 1;
    for (std::size_t i = 0; i < entries.size();) {
        const stdfs::path parent = entries[i].given->parent_path();
        std::size_t end = i + 1;
        while (end < entries.size() && end - i < longest && entries[end].given->parent_path() == parent) ++end;
        spans.push_back({i, end});
        i = end;
    }
    return spans;
}

}  // namespace dw
