// UTF-16 text (the registry's and Windows' own) to and from UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace dw::fs::utf16 {

// UTF-8 form of UTF-16 units; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view units);

// UTF-16 form of UTF-8 text; every maximal ill-formed subpart becomes U+FFFD.
std::u16string from_utf8(std::string_view text);

// False when the units hold an unpaired surrogate.
bool is_well_formed(std::u16string_view units);

}  // namespace dw::fs::utf16
