/*
 * Converts paths to and from UTF-8 by treating the native wide string as UTF-16 units.
 */
#include "fs/path_text.hpp"

#include "fs/utf16.hpp"
#include "fs/windows/native_path.hpp"

namespace dw::fs {

std::string path_to_text(const std::filesystem::path& path) {
    return utf16::to_utf8(windows_impl::as_u16(path.native()));
}

std::filesystem::path path_from_text(const std::string& utf8) {
    return std::filesystem::path(windows_impl::as_wide(utf16::from_utf8(utf8)));
}

}  // namespace dw::fs
