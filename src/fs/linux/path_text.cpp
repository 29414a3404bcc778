#include "fs/path_text.hpp"

#include "fs/utf8.hpp"

namespace dw::fs {

std::string path_to_text(const std::filesystem::path& path) { return utf8::sanitize(path.native()); }

}  // namespace dw::fs
