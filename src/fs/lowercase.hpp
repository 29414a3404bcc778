// Case folding of file names for extension and kind keys.
#pragma once

#include <string>
#include <string_view>

namespace dw::fs {

// Unicode lower-casing of UTF-8 text, code point by code point (U+0130 expands to "i" followed by
// U+0307). Ill-formed input bytes become U+FFFD.
std::string lowercase_name(std::string_view utf8);

}  // namespace dw::fs
