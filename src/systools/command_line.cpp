/*
 * Splits an uninstall command into a resolved program and its argument text. The command is first
 * expanded and trimmed of blanks. A quoted program is then taken up to its closing quote. Unquoted
 * text is tried against the probe at each blank boundary, longest prefix first. Every failure
 * comes back as a text meant for the user.
 */
#include "systools/command_line.hpp"

#include <vector>

namespace dw {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The longest command line Windows accepts, in characters.
constexpr std::size_t kMaxCommandLine = 32767;

}  // namespace

Expected<CommandSplit, std::string> split_command_line(std::string_view text, const Environment& environment,
                                                      const ProgramProbe& probe) {
    const std::string expanded = environment.expand(text);
    const std::string_view line = trim_blanks(expanded);
    if (line.empty()) return fail(std::string("There is no uninstall command to run."));
    // The length is checked after expansion, since variables can make the text longer.
    if (line.size() > kMaxCommandLine) return fail(std::string("The uninstall command is too long to run."));

    if (line.front() == '"') {
        const std::size_t close = line.find('"', 1);
        const std::string_view program =
            close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
        const std::string_view rest = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
        // An empty pair of quotes is never passed to the probe.
        auto found = program.empty() ? std::nullopt : probe(program);
        if (!found) return fail("The uninstaller was not found: " + std::string(program));
        return CommandSplit{*found, std::string(trim_blanks(rest))};
    }

    // Every place where the program could end: before each run of blanks, and at the end.
    std::vector<std::size_t> ends;
    // Only the first blank of each run marks an end. For "a b  c" the ends are 1, 3 and then 6 for
    // the whole text.
    for (std::size_t i = 1; i < line.size(); ++i)
        if (is_blank(line[i]) && !is_blank(line[i - 1])) ends.push_back(i);
    ends.push_back(line.size());
    // Walking the ends backwards tries the longest prefix first, so the first hit is the longest
    // program the probe resolves.
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        if (auto found = probe(line.substr(0, *it))) return CommandSplit{*found, std::string(trim_blanks(line.substr(*it)))};
    }
    return fail("The uninstaller was not found: " + std::string(line));
}

}  // namespace dw
