// Reading desktop entry files (".desktop") as startup items and application entries see them.
// Pure functions over the file's bytes: no input makes them fail, only yield less.
//
//   DesktopEntryFields       what the system tools take from an entry
//   read_desktop_entry       the fields of an entry file's bytes
//   desktop_exec_program     the program an Exec value starts
//   trim_white_space         Unicode white space removed from both ends
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw {

struct DesktopEntryFields {
    // The first "Name=" and "Exec=" lines that leave a non-empty value once trimmed, in any
    // section; the key must start the line, written exactly so (case-sensitive, no space before "=").
    std::optional<std::string> name;
    std::optional<std::string> exec;
    // The entry asks not to be started: "Hidden=true", or "X-GNOME-Autostart-enabled=false" as
    // desktop settings tools write it (the first line of each key counts).
    bool switched_off = false;
    // "X-AppImage-Version=", which AppImage integration tools add to the entries they make.
    std::optional<std::string> appimage_version;
};

// Lines are split at line feeds, a carriage return before the line feed removed. Bytes that are
// not UTF-8 text count as an empty file.
DesktopEntryFields read_desktop_entry(std::string_view bytes);

// The first word of an Exec value, with the entry format's quoting undone: a word in double
// quotes may hold spaces, and inside the quotes a backslash escapes the next character.
// Nothing for an empty value or an unterminated quote.
std::optional<std::string> desktop_exec_program(std::string_view exec);

std::string_view trim_white_space(std::string_view text);

}  // namespace dw
