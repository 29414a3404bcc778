/*
 * Turns the scans' JSON replies into text. Each view reads fields through helpers that give 0,
 * empty text or an empty list when a field is missing or has the wrong type, so a partial reply
 * still prints. Each view fills a Table with aligned columns and adds a one-line summary.
 * space_view walks the tree's nested arrays recursively through space_rows. Any children past
 * `top`, and entries the reply has already folded, are merged into one row. keep_older_than is
 * applied to a large-files reply before printing, so the JSON and text output show the same files.
 */
#include "shell/cli/scan_views.hpp"

#include "shell/cli/text_format.hpp"

namespace dw::cli {
namespace {

using Align = Table::Align;

std::uint64_t number(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() && it->get<std::int64_t>() >= 0 ? it->get<std::uint64_t>() : 0;
}

std::string text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a reference to a static empty array, so callers can loop over the result without
// checking for it first.
const Json& list(const Json& j, const char* key) {
    static const Json empty = Json::array();
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

}  // namespace

// ITEMS counts each category's entries. The selected total adds only the categories marked
// defaultSelected. The junk total printed in the summary comes from the reply's totalBytes, not
// from the rows.
std::string junk_view(const Json& reply) {
    Table table({"CATEGORY", "ITEMS", "SIZE", "SELECTED"}, {Align::Left, Align::Right, Align::Right, Align::Left});
    std::uint64_t items = 0, selected_bytes = 0;
    for (const auto& c : list(reply, "categories")) {
        const bool selected = c.value("defaultSelected", false);
        const std::uint64_t count = list(c, "entries").size();
        items += count;
        if (selected) selected_bytes += number(c, "totalBytes");
        table.add(
            {text(c, "name"), format_count(count), format_bytes(number(c, "totalBytes")), selected ? "yes" : "no"});
    }
    std::string out = table.render();
    out += format_bytes(number(reply, "totalBytes")) + " of junk in " + count_of(items, "item", "items") + ", " +
           format_bytes(selected_bytes) + " selected for cleaning\n";
    return out;
}

std::string large_files_view(const Json& reply) {
    Table table({"SIZE", "CHANGED", "KIND", "PATH"}, {Align::Right, Align::Left, Align::Left, Align::Left});
    const Json& files = list(reply, "files");
    for (const auto& f : files) {
        std::optional<std::uint64_t> age;
        if (auto it = f.find("modifiedDaysAgo"); it != f.end() && it->is_number_unsigned())
            age = it->get<std::uint64_t>();
        table.add({format_bytes(number(f, "bytes")), format_age(age), text(f, "kind"), text(f, "path")});
    }
    // With no files, only the summary line is printed and the bare header is left out.
    std::string out = files.empty() ? std::string() : table.render();
    out += count_of(files.size(), "large file", "large files") + ", " + format_bytes(number(reply, "totalBytes")) +
           " in " + text(reply, "root") + " (" + count_of(number(reply, "scannedFiles"), "file", "files") +
           " looked at)\n";
    return out;
}

std::string duplicates_view(const Json& reply) {
    Table table({"SET", "SIZE EACH", "PATH"}, {Align::Right, Align::Right, Align::Left});
    const Json& groups = list(reply, "groups");
    std::size_t set = 0;
    for (const auto& g : groups) {
        ++set;
        bool first = true;
        for (const auto& p : list(g, "paths")) {
            // The set number and size appear only on the first path of each group. Later copies
            // get blank cells, so they read as part of that set.
            table.add({first ? std::to_string(set) : "", first ? format_bytes(number(g, "bytesEach")) : "",
                       p.is_string() ? p.get<std::string>() : std::string()});
            first = false;
        }
    }
    std::string out = groups.empty() ? std::string() : table.render();
    out += count_of(groups.size(), "set", "sets") + " of duplicates, " + format_bytes(number(reply, "wastedBytes")) +
           " wasted in " + text(reply, "root") + " (" + count_of(number(reply, "scannedFiles"), "file", "files") +
           " looked at)\n";
    return out;
}

namespace {

// Rounds to tenths of a percent. For example, part 1 and whole 3 gives (1000+1)/3 = 333, which
// prints as "33.3%". A whole of 0 prints "-".
std::string share_of(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return "-";
    const std::uint64_t tenths = (part * 1000 + whole / 2) / whole;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

// Rows of a folder Node's children (folders [0,…], files [1,…], smaller items [2,…]).
void space_rows(Table& table, const Json& folder, const std::string& prefix, std::uint64_t total,
                std::uint64_t depth, std::uint64_t top) {
    // A folder's children are at index 5, and anything else counts as no children. Index 0 holds
    // the type. For types 0 and 1, index 1 is the name, index 2 the bytes, and for a folder index
    // 3 the file count.
    const Json& children = folder.size() > 5 && folder[5].is_array() ? folder[5] : Json::array();
    std::uint64_t shown = 0, rest_items = 0, rest_bytes = 0, rest_files = 0;
    for (const Json& node : children) {
        if (!node.is_array() || node.empty()) continue;
        const int type = node[0].get<int>();
        // Type 2 entries, and every child after `top` have been shown, are summed into one row.
        // For example, with top 2 and children A, B and a 10-byte file C, C becomes "(1 smaller
        // item)" with 1 file.
        if (type == 2 || shown == top) {
            const bool folded = type == 2;
            // A folded entry holds its own item count at index 1. Any other child counts as one
            // item.
            rest_items += folded ? node[1].get<std::uint64_t>() : 1;
            rest_bytes += node[2].get<std::uint64_t>();
            // File counts: a folded entry or a folder uses index 3, and a single file counts as 1.
            rest_files += folded ? node[3].get<std::uint64_t>() : type == 0 ? node[3].get<std::uint64_t>() : 1;
            continue;
        }
        ++shown;
        const std::uint64_t bytes = node[2].get<std::uint64_t>();
        const std::string name = node[1].get<std::string>();
        if (type == 0) {
            const std::uint64_t files = node[3].get<std::uint64_t>();
            table.add({format_bytes(bytes), share_of(bytes, total), format_count(files), prefix + name + "/"});
            // Each level passes depth-1 and a longer prefix, so depth 1 lists only the top
            // folder's children. Shares are always measured against the whole total, not against
            // the parent folder.
            if (depth > 1) space_rows(table, node, prefix + name + "/", total, depth - 1, top);
        } else {
            table.add({format_bytes(bytes), share_of(bytes, total), "1", prefix + name});
        }
    }
    if (rest_items > 0)
        table.add({format_bytes(rest_bytes), share_of(rest_bytes, total), format_count(rest_files),
                   prefix + "(" + count_of(rest_items, "smaller item", "smaller items") + ")"});
}

}  // namespace

std::string space_view(const Json& reply, std::uint64_t depth, std::uint64_t top) {
    Table table({"SIZE", "SHARE", "FILES", "PATH"}, {Align::Right, Align::Right, Align::Right, Align::Left});
    const std::uint64_t total = number(reply, "totalBytes");
    // Without an array "tree", the table stays empty and only the summary is printed.
    if (auto it = reply.find("tree"); it != reply.end() && it->is_array()) space_rows(table, *it, "", total, depth, top);
    std::string out = table.empty() ? std::string() : table.render();
    out += format_bytes(total) + " in " + count_of(number(reply, "fileCount"), "file", "files") + " and " +
           count_of(number(reply, "folderCount"), "folder", "folders") + " under " + text(reply, "root");
    if (const std::uint64_t unreadable = number(reply, "unreadableFolders"); unreadable > 0)
        out += " (" + count_of(unreadable, "folder", "folders") + " could not be read)";
    return out + "\n";
}

// Files without an unsigned modifiedDaysAgo are dropped. Files are kept when their age is at least
// `days`, so `days` 0 keeps every file that has an age. totalBytes is recomputed over the kept
// files only.
Json keep_older_than(Json reply, std::uint64_t days) {
    Json kept = Json::array();
    std::uint64_t total = 0;
    for (auto& f : reply["files"]) {
        auto it = f.find("modifiedDaysAgo");
        if (it == f.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() < days) continue;
        total += number(f, "bytes");
        kept.push_back(std::move(f));
    }
    reply["files"] = std::move(kept);
    reply["totalBytes"] = total;
    return reply;
}

}  // namespace dw::cli
