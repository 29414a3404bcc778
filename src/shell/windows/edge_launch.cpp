/*
 * Locates Edge's executable through the registry key kEdgeAppPathsKey and builds its app-mode
 * command line. find_edge tries the current user, then the machine in the native and then the
 * 32-bit view. It takes the first default value that is a string and, after trimming and, for
 * expandable strings, %NAME% expansion, is absolute and exists. quote_argument applies Windows
 * command-line quoting so each argument arrives as one.
 */
#include "shell/windows/edge_launch.hpp"

#include "fs/utf16.hpp"
#include "systools/windows/registry_rules.hpp"

namespace dw::winshell {

namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

// Quotes and blanks go from both ends only: a value holding "C:\x\msedge.exe" with a trailing
// space becomes C:\x\msedge.exe, while inner quotes stay.
std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && (is_blank(text.front()) || text.front() == u'"')) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == u'"')) text.remove_suffix(1);
    return text;
}

bool is_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "C:\…" or "\\server\share\…"; a relative name would be looked up wherever the program runs.
bool is_absolute(std::u16string_view path) {
    if (path.size() >= 3 && is_letter(path[0]) && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/'))
        return true;
    // Only a double backslash starts a share name here; forward slashes count only after a drive
    // letter.
    return path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\';
}

std::optional<std::u16string> edge_in(Registry& registry, RegistryHive hive, RegistryView view, const Environment& env,
                                      const FileExists& exists) {
    auto key = registry.open_key(hive, kEdgeAppPathsKey, RegistryAccess::Read, view);
    if (!key) return std::nullopt;
    // The empty name asks for the key's default value.
    auto value = (*key)->query_value(u"");
    if (!value) return std::nullopt;
    if (value->type != static_cast<std::uint32_t>(RegistryType::Sz) &&
        value->type != static_cast<std::uint32_t>(RegistryType::ExpandSz))
        return std::nullopt;
    auto units = registry::value_units(*value);
    if (!units) return std::nullopt;
    std::u16string path(trimmed(*units));
    // Trimmed again after expansion, since a variable's value may bring blanks or quotes of its
    // own.
    if (value->type == static_cast<std::uint32_t>(RegistryType::ExpandSz))
        path = std::u16string(trimmed(expand_variables(path, env)));
    if (!is_absolute(path) || !exists(path)) return std::nullopt;
    return path;
}

}  // namespace

std::optional<std::u16string> find_edge(Registry& registry, const Environment& env, const FileExists& exists) {
    struct Place {
        RegistryHive hive;
        RegistryView view;
    };
    for (Place place : {Place{RegistryHive::CurrentUser, RegistryView::Native},
                        Place{RegistryHive::LocalMachine, RegistryView::Native},
                        Place{RegistryHive::LocalMachine, RegistryView::Force32}}) {
        // The first place giving a usable path wins, so a per-user entry is used before a machine
        // one.
        if (auto found = edge_in(registry, place.hive, place.view, env, exists)) return found;
    }
    return std::nullopt;
}

std::u16string expand_variables(std::u16string_view text, const Environment& env) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find(u'%', i);
        // An unmatched % ends the scan; the append after the loop keeps the rest of the text
        // unchanged.
        if (open == std::u16string_view::npos) break;
        std::size_t close = text.find(u'%', open + 1);
        if (close == std::u16string_view::npos) break;
        out.append(text.substr(i, open - i));
        std::u16string_view name = text.substr(open + 1, close - open - 1);
        std::optional<std::string> value;
        // An empty name, as in %%, is not looked up: "%%A" keeps the first %, resumes at the
        // second and comes out as "%%A".
        if (!name.empty()) value = env.get(fs::utf16::to_utf8(name));
        if (value) {
            out += fs::utf16::from_utf8(*value);
            i = close + 1;
        } else {
            // The closing % may open the next name ("%NOPE%PATH%").
            out.append(text.substr(open, close - open));
            // For "%NOPE%PATH%", "%NOPE" is kept and scanning resumes at the second %, which then
            // opens PATH.
            i = close;
        }
    }
    out.append(text.substr(i));
    return out;
}

std::u16string quote_argument(std::u16string_view argument) {
    // An argument with no blank, tab, newline, vertical tab or quote goes through as it is; an
    // empty one becomes "" so it is not lost.
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each one is doubled and the
        // quote escaped.
        if (c == u'"') {
            // For a\"b, the one backslash becomes two and the quote gets a third, giving "a\\\"b".
            out.append(backslashes * 2 + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    // The closing quote follows: backslashes before it are doubled too.
    out.append(backslashes * 2, u'\\');
    out.push_back(u'"');
    return out;
}

std::u16string edge_command_line(std::u16string_view edge, std::u16string_view url, std::u16string_view profile) {
    std::u16string line = quote_argument(edge);
    // Each flag is joined to its value before quoting, so a profile path with spaces becomes one
    // quoted "--user-data-dir=…" argument.
    for (std::u16string argument : {u"--app=" + std::u16string(url), u"--user-data-dir=" + std::u16string(profile),
                                    std::u16string(u"--no-first-run"), std::u16string(u"--no-default-browser-check")}) {
        line += u' ';
        line += quote_argument(argument);
    }
    return line;
}

}  // namespace dw::winshell
