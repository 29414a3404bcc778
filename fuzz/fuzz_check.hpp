// What the fuzz targets share: a check that stops the run loudly when a reader breaks a promise
// of its header, and the input as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fs/utf8.hpp"

namespace dw::fuzz {

inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline bool is_utf8(std::string_view text) { return dw::fs::utf8::sanitize(text) == text; }

}  // namespace dw::fuzz
