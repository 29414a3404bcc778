// UTF-8 decoding and encoding with U+FFFD for ill-formed input (maximal subparts).
#pragma once

#include <string>
#include <string_view>

#include "fs/function_ref.hpp"

namespace dw::fs::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Calls `sink` with each code point; every maximal ill-formed subpart yields one U+FFFD.
void decode(std::string_view bytes, FunctionRef<void(char32_t)> sink);

void append(std::string& out, char32_t code_point);

// The input with every maximal ill-formed subpart replaced by U+FFFD.
std::string sanitize(std::string_view bytes);

}  // namespace dw::fs::utf8
