// Splitting an uninstall command as Windows reads a command line: the program first, then the
// rest, which the program parses itself. A pure function: whether a candidate names an existing
// program is asked of the probe, and variables of the given environment, so the rules run anywhere.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/environment.hpp"

namespace dw {

struct CommandSplit {
    std::filesystem::path program;  // as the probe resolved it
    std::string arguments;          // the rest of the text after the program, from its first non-blank
};

// The full path of the executable a candidate names, or nothing.
using ProgramProbe = std::function<std::optional<std::filesystem::path>(std::string_view candidate)>;

// References to environment variables ("%ProgramFiles%") are expanded first: installers store
// such commands as expandable strings, which name no file until expanded. Then a program in
// double quotes is taken as quoted (an unterminated quote runs to the end). An
// unquoted program may contain spaces: the longest prefix ending before a blank (or the whole
// text) that the probe resolves is the program, so a planted "C:\Program.exe" never runs in
// place of "C:\Program Files\...". Fails with a text for the user when the text is empty or
// no candidate names an existing program.
Expected<CommandSplit, std::string> split_command_line(std::string_view text, const Environment& environment,
                                                      const ProgramProbe& probe);

}  // namespace dw
