#include "fs/path_text.hpp"

#include "fs/utf8.hpp"

namespace dw::fs {

std::string path_to_text(const std::filesystem::path& path) { return utf8::sanitize(path.native()); }

// Linux names are bytes: the text's bytes are the name.
std::filesystem::path path_from_text(const std::string& utf8) { return std::filesystem::path(utf8); }

}  // namespace dw::fs
