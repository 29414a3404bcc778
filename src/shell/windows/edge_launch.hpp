// How the Windows front end starts Edge as the page's window, as pure rules over the Registry
// and Environment interfaces so they run (and are tested) everywhere.
//
//   kEdgeAppPathsKey      where Edge registers its program file ("App Paths\msedge.exe")
//   find_edge             the program file from App Paths: the user's entry, then the machine's
//   quote_argument        one argument as CommandLineToArgvW reads it back unchanged
//   edge_command_line     Edge in app mode on the page, with the program's own profile
//   kEdgeProfileFolder    that profile's folder name inside the program's local data folder
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.hpp"
#include "platform/registry.hpp"

namespace dw::winshell {

inline constexpr std::u16string_view kEdgeAppPathsKey =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

inline constexpr std::string_view kEdgeProfileFolder = "edge-profile";

// Tells whether a program file exists (UTF-16 path).
using FileExists = std::function<bool(const std::u16string&)>;

// The default value of App Paths\msedge.exe under the current user, then under the machine (its
// own view, then the 32-bit one, where Edge's installer writes on 64-bit Windows). A value counts
// when it is a string (an expandable one is expanded from `env`), names an absolute path once
// surrounding blanks and quotes are gone, and that file exists.
std::optional<std::u16string> find_edge(Registry& registry, const Environment& env, const FileExists& exists);

// %NAME% replaced by the variable's value; unknown names and a lone % stay as written, as
// ExpandEnvironmentStringsW leaves them.
std::u16string expand_variables(std::u16string_view text, const Environment& env);

std::u16string quote_argument(std::u16string_view argument);

// The whole command line: the program, "--app=URL", "--user-data-dir=PROFILE", and the switches
// that keep a fresh profile from greeting the user or asking to be the default browser.
std::u16string edge_command_line(std::u16string_view edge, std::u16string_view url, std::u16string_view profile);

}  // namespace dw::winshell
