#include "platform/environment.hpp"

#include <string>

#include "fs/utf8.hpp"

namespace dw {

std::optional<std::string> Environment::non_empty(std::string_view name) const {
    auto v = get(name);
    if (!v || v->empty() || !is_valid_utf8(*v)) return std::nullopt;
    return v;
}

bool is_valid_utf8(std::string_view s) {
    // Well-formed text is exactly the text that replacement leaves as it is.
    return dw::fs::utf8::sanitize(s) == s;
}

}  // namespace dw
