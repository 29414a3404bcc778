// The coarse kind of a file, from the part of its name after the last dot.
#pragma once

#include <string_view>

namespace dw::scan {

// "Video", "Photo", "Archive", "Installer or disk image", "Audio", "Document" or "Other". The key
// is the text after the last "." (the whole name without one), lower-cased.
std::string_view kind_of(std::string_view utf8_name);

}  // namespace dw::scan
