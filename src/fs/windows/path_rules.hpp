// The shapes of Windows path text, as pure rules over UTF-16 units, built on every platform so
// they are tested everywhere. Inputs are full paths (GetFullPathNameW's output, or what
// GetFinalPathNameByHandleW gives): no "." or ".." components, backslashes as separators.
//
//   has_extended_prefix       begins "\\?\" (or the device form "\\.\")
//   extended_length_form      the "\\?\" form the system takes at any length
//   without_extended_prefix   the ordinary form, for the shell's interfaces that refuse "\\?\"
//   volume_root_length        where the first folder's name starts ("\\?\C:\", "\\?\UNC\s\h\")
//   trim_trailing_separators  drops separators at the end, never the root's own
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dw::fs::windows_rules {

bool has_extended_prefix(std::u16string_view path);

// "C:\x" → "\\?\C:\x"; "\\server\share\x" → "\\?\UNC\server\share\x"; a path already in
// that form, or any other (a relative one), is returned as it is.
std::u16string extended_length_form(std::u16string_view full_path);

// "\\?\C:\x" → "C:\x"; "\\?\UNC\server\share\x" → "\\server\share\x"; others unchanged.
std::u16string without_extended_prefix(std::u16string_view path);

// The length of the volume root at the start of an extended-length path, its trailing backslash
// included; 0 when the path starts with no root this layer can open folder by folder.
std::size_t volume_root_length(std::u16string_view extended_path);

// Separators ("\" or "/") at the end removed, except one that ends a drive root ("C:\", "\\?\C:\")
// or is the whole path.
std::u16string_view trim_trailing_separators(std::u16string_view path);

constexpr bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace dw::fs::windows_rules
