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

const Json& list(const Json& j, const char* key) {
    static const Json empty = Json::array();
    auto it = j.find(key);
    return it != j.end() && it->is_array() ? *it : empty;
}

}  // namespace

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
